#!/usr/bin/env bash
# Times whole `taxi sim` processes: start, an empty 10-second run, exit.
# Usage: bench/sim_startup.sh [TAXI_BINARY] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
taxi="${1:-build/release/src/app/taxi}"
runs="${2:-20}"
best=""; total=0
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$taxi" sim --seconds 10 >/dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    total=$(( total + ms ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "taxi sim, empty 10 s run: best ${best} ms, mean $(( total / runs )) ms over ${runs} runs"
