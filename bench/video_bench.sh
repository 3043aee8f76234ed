#!/usr/bin/env bash
# Times the window while a rewarded video plays, on a display of its own (Xvfb), limited to
# two cores, with the floor program's frames beside it in the same run:
#   - the game (`taxi play`, bundled content with a 30-second first-network video, 720 x 1280,
#     the software renderer) is driven by clicks to its garage and its video control, and the
#     frames of the video are timed (the work of a frame: laying out, drawing, presenting; not
#     the wait for the next one);
#   - the floor (`window_floor`, bench/WindowFloor.cpp: the same window and renderer,
#     clearing and presenting) runs as many frames, timed the same way.
# Prints the median, 99th percentile and worst frame of each.
#
# Usage: bench/video_bench.sh [BUILD_DIR]   (a release build, build/release by default)
# Environment: TAXI_BENCH_VIDEO_SECONDS, the video's length (30).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
taxi="$build/src/app/taxi"
floor="$build/bench/window_floor"

for tool in Xvfb xdotool taskset python3; do
    command -v "$tool" >/dev/null || { echo "video_bench: $tool is needed" >&2; exit 1; }
done
for exe in "$taxi" "$floor"; do
    [ -x "$exe" ] || { echo "video_bench: no $exe; build it first" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=""
game=""
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null || true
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

# The bundled game with a longer video, so that the run has some 1,800 frames of it.
cp -r content "$work/content"
python3 - "$work/content/ads.json" "${TAXI_BENCH_VIDEO_SECONDS:-30}" <<'PY'
import json, sys
path = sys.argv[1]
ads = json.load(open(path))
ads.setdefault("first", {})["videoSeconds"] = float(sys.argv[2])
json.dump(ads, open(path, "w"))
PY

trace="$work/trace.jsonl"
taskset -c 0,1 "$taxi" play --content "$work/content" --window 720x1280 --renderer software \
    --no-vsync --frame-times --prefs "$work/prefs.db" --trace "$trace" 2>"$work/game.log" &
game=$!

await() {
    python3 - "$trace" "$1" "$2" <<'PY'
import json, sys, time
path, limit, test = sys.argv[1], float(sys.argv[2]), sys.argv[3]
deadline = time.monotonic() + limit
while time.monotonic() < deadline:
    try:
        lines = open(path).read().splitlines()
    except FileNotFoundError:
        lines = []
    for line in lines:
        try:
            e = json.loads(line)
        except ValueError:
            continue
        if eval(test):
            sys.exit(0)
    time.sleep(0.2)
print("video_bench: gave up waiting for", test, file=sys.stderr)
sys.exit(1)
PY
}
click() {
    read -r x y < <(python3 - "$trace" "$1" "$2" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["ev"] == "window":
        x, y, w, h = e["box"]
        break
print(round(x + float(sys.argv[2]) * w), round(y + float(sys.argv[3]) * h))
PY
)
    xdotool mousemove --window "$window" "$x" "$y" click 1
}

window=$(timeout 30 xdotool search --sync --onlyvisible --name "Taxi Town" | head -1)
await 60 'e["ev"] == "scene" and e["index"] == 1'
await 60 'e["ev"] == "ad" and e["network"] == "first" and e["what"] == "loaded" and e["filled"]'
sleep 1
xdotool windowfocus "$window" 2>/dev/null || true
garage='e["ev"] == "active" and e["object"] == "Canvas/CarSelection" and e["value"]'
for _ in 1 2 3; do
    click 0.5 0.75  # the main menu's garage control
    await 10 "$garage" 2>/dev/null && break
done
await 1 "$garage"
sleep 1
click 0.5 0.2656  # the garage's video control
await 20 'e["ev"] == "ad" and e["what"] == "show"'
await 120 'e["ev"] == "ad" and e["what"] == "result"'
kill -TERM "$game"
wait "$game" || true
game=""

frames=$(python3 -c '
import json, sys
print(sum(1 for line in open(sys.argv[1]) if "\"video\":true" in line))' "$trace")
taskset -c 0,1 "$floor" software "$frames" "$work/floor.jsonl"

python3 - "$trace" "$work/floor.jsonl" <<'PY'
import json, statistics, sys

def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]

game = [json.loads(line) for line in open(sys.argv[1])]
video = [e["work_ms"] for e in game if e["ev"] == "frame" and e.get("video")]
floor = [e["work_ms"] for e in map(json.loads, open(sys.argv[2])) if e["ev"] == "frame"]
print("%-28s %7s %9s %9s %9s" % ("", "frames", "median", "p99", "worst"))
# The first frames of each paint the pictures and texts they need; the steady state follows.
for name, times in (("video (taxi play, software)", video[30:]),
                    ("floor (clear and present)", floor[30:])):
    print("%-28s %7d %6.2f ms %6.2f ms %6.2f ms" % (
        name, len(times), statistics.median(times), percentile(times, 99), max(times)))
print("first 30 video frames: worst %.2f ms" % max(video[:30]))
PY
