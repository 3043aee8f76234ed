#!/usr/bin/env bash
# A day of play headless: `taxi sim --autoplay` for 1 hour and for 24 hours of game time,
# with the peak memory of each run side by side. The two must match within 1 MB: memory that
# grows with play would show as a gap.
#
#   bench/soak.sh [BUILD]     (build/release by default)
set -euo pipefail
build="${1:-build/release}"
taxi="$build/src/app/taxi"
[ -x "$taxi" ] || { echo "soak: no $taxi; build the release preset first" >&2; exit 2; }
python3 - "$taxi" <<'PY'
import resource, subprocess, sys, time

taxi = sys.argv[1]
def run(seconds):
    started = time.monotonic()
    # A child of its own, so that the peak is this run's alone.
    probe = ("import resource, subprocess, sys;"
             "subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL,"
             " stderr=subprocess.DEVNULL);"
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    out = subprocess.run([sys.executable, "-c", probe, taxi, "sim", "--autoplay", "--seed", "1",
                          "--seconds", str(seconds)], check=True, capture_output=True, text=True)
    return int(out.stdout.strip()) / 1024.0, time.monotonic() - started

short, short_time = run(3600)
long, long_time = run(86400)
print("| game time | wall time | peak memory |")
print("|---|---|---|")
print("| 1 h | %.1f s | %.1f MiB |" % (short_time, short))
print("| 24 h | %.1f s | %.1f MiB |" % (long_time, long))
gap = long - short
print("gap: %.2f MiB (must be under 1)" % gap)
sys.exit(0 if abs(gap) < 1.0 else 1)
PY
