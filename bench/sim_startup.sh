#!/usr/bin/env bash
# Times whole `taxi sim` processes on two cores (taskset -c 0,1), each beside the floor
# program `/bin/true` (a process that starts and exits) in the same run, interleaved:
#   taxi sim --frames 1     start, the first frame of the bundled content, exit
#   taxi sim --seconds 10   start, an empty 10-second run (600 frames of the menu), exit
#   taxi sim --autoplay     start, the five levels played (125 game seconds), exit
# Prints the median and the fastest of RUNS runs of each, in milliseconds. Given a second
# binary (another build of taxi), its three runs go in turn with the first one's, in the same
# loop, so that both see the same load.
# Usage: bench/sim_startup.sh [TAXI_BINARY] [RUNS] [OTHER_TAXI_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
taxi="${1:-build/release/src/app/taxi}"
runs="${2:-21}"
other="${3:-}"
[ -x "$taxi" ] || { echo "sim_startup: no $taxi; build the release preset first" >&2; exit 2; }
[ -z "$other" ] || [ -x "$other" ] || { echo "sim_startup: no $other" >&2; exit 2; }
exec taskset -c 0,1 python3 - "$taxi" "$runs" "$other" <<'PY'
import statistics, subprocess, sys, time

taxi, runs, other = sys.argv[1], int(sys.argv[2]), sys.argv[3]
cases = [("/bin/true (floor)", ["/bin/true"])]
for label, binary in [("taxi", taxi)] + ([("other", other)] if other else []):
    cases += [
        ("%s sim --frames 1" % label, [binary, "sim", "--frames", "1"]),
        ("%s sim --seconds 10" % label, [binary, "sim", "--seconds", "10"]),
        ("%s sim --autoplay" % label, [binary, "sim", "--autoplay"]),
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
for label in ["taxi"] + (["other"] if other else []):
    autoplay = statistics.median(times["%s sim --autoplay" % label])
    print("%s autoplay: %.0f x real time over 125.85 game seconds (median)"
          % (label, 125.85 / (autoplay / 1000.0)))
PY
