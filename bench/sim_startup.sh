#!/usr/bin/env bash
# Times whole `taxi sim` processes on two cores (taskset -c 0,1), each beside the floor
# program `/bin/true` (a process that starts and exits) in the same run, interleaved:
#   taxi sim --frames 1     start, the first frame of the bundled content, exit
#   taxi sim --seconds 10   start, an empty 10-second run (600 frames of the menu), exit
#   taxi sim --autoplay     start, the five levels played (125 game seconds), exit
# Prints the median and the fastest of RUNS runs of each, in milliseconds.
# Usage: bench/sim_startup.sh [TAXI_BINARY] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
taxi="${1:-build/release/src/app/taxi}"
runs="${2:-21}"
[ -x "$taxi" ] || { echo "sim_startup: no $taxi; build the release preset first" >&2; exit 2; }
exec taskset -c 0,1 python3 - "$taxi" "$runs" <<'PY'
import statistics, subprocess, sys, time

taxi, runs = sys.argv[1], int(sys.argv[2])
cases = [
    ("/bin/true (floor)", ["/bin/true"]),
    ("taxi sim --frames 1", [taxi, "sim", "--frames", "1"]),
    ("taxi sim --seconds 10", [taxi, "sim", "--seconds", "10"]),
    ("taxi sim --autoplay", [taxi, "sim", "--autoplay"]),
]
times = {name: [] for name, _ in cases}
for _ in range(runs):
    for name, argv in cases:
        started = time.perf_counter()
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[name].append((time.perf_counter() - started) * 1000.0)
print("| process | median | fastest |")
print("|---|---|---|")
for name, _ in cases:
    t = times[name]
    print("| %s | %.1f ms | %.1f ms |" % (name, statistics.median(t), min(t)))
autoplay = statistics.median(times["taxi sim --autoplay"])
print("autoplay: %.0f x real time over 125.85 game seconds (median)" % (125.85 / (autoplay / 1000.0)))
PY
