#!/usr/bin/env bash
# Times the game in a window, on a display of its own (Xvfb), limited to two cores:
#   - start to the first frame on screen (process launch to the first presented frame);
#   - frame time (the work of a frame: update, drawing, presenting; not the wait for the
#     next one), median and 99th percentile over a run, with the software renderer and with
#     the OpenGL one (on Xvfb that is Mesa's software OpenGL);
#   - peak memory (maximum resident set, /usr/bin/time -v);
#   - the size of the executable plus content/.
#
# Usage: bench/window_bench.sh [BUILD_DIR] [FRAMES]
#   BUILD_DIR  a release build (build/release by default)
#   FRAMES     frames a run (900: fifteen seconds at sixty frames a second)
# Environment, to time other scenes than the demo town:
#   TAXI_BENCH_BINARY   the command that plays (default: the demo window of the tests)
#   TAXI_BENCH_CONTENT  its scenes (default: tests/platform/sdl/scenes)
#   TAXI_BENCH_SCENE    the scene to run (default: 1, the town driving by itself)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
frames="${2:-900}"
binary="${TAXI_BENCH_BINARY:-$build/tests/platform/sdl/sdl_demo}"
content="${TAXI_BENCH_CONTENT:-tests/platform/sdl/scenes}"
scene="${TAXI_BENCH_SCENE:-1}"
taxi="$build/src/app/taxi"

for tool in Xvfb taskset python3; do
    command -v "$tool" >/dev/null || { echo "window_bench: $tool is needed" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "window_bench: /usr/bin/time is needed (Debian: time)" >&2; exit 1; }
[ -x "$binary" ] || { echo "window_bench: no $binary; build it first" >&2; exit 1; }

work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1000x1400x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -1 "$work/display")"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data"

for renderer in software opengl; do
    launched=$(date +%s%3N)
    /usr/bin/time -v -o "$work/time-$renderer" taskset -c 0,1 \
        "$binary" play --content "$content" --scene "$scene" --window 720x1280 \
        --renderer "$renderer" --no-vsync --frames "$frames" --frame-times \
        --prefs "$work/prefs-$renderer.db" --trace "$work/trace-$renderer.jsonl" >/dev/null
    echo "$launched" >"$work/launched-$renderer"
done

python3 - "$work" "$binary" "$taxi" <<'PY'
import json, os, re, statistics, sys

work, binary, taxi = sys.argv[1:4]

def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]

print("%-10s %12s %12s %10s %10s %10s" % ("renderer", "first frame", "in process", "median",
                                          "p99", "peak RSS"))
for renderer in ("software", "opengl"):
    events = [json.loads(line) for line in open("%s/trace-%s.jsonl" % (work, renderer))]
    window = next(e for e in events if e["ev"] == "window")
    launched = int(open("%s/launched-%s" % (work, renderer)).read())
    first = window["epoch_ms"] - launched
    # The first frames paint the pictures they need; the steady state follows.
    times = [e["work_ms"] for e in events if e["ev"] == "frame"][30:]
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)",
                        open("%s/time-%s" % (work, renderer)).read()).group(1))
    print("%-10s %9.0f ms %9.0f ms %7.2f ms %7.2f ms %7.1f MB" % (
        window["renderer"], first, window["startup_ms"], statistics.median(times),
        percentile(times, 99), rss / 1024))

def folder_size(path):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(path) for f in files)

content = folder_size("content")
for exe in (taxi, binary):
    if os.path.exists(exe):
        size = os.path.getsize(exe)
        print("%s: %.2f MB, with content/ (%.2f MB): %.2f MB" % (
            exe, size / 2**20, content / 2**20, (size + content) / 2**20))
PY
