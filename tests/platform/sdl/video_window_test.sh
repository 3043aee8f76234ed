#!/usr/bin/env bash
# A rewarded video in a real X window on a display of its own (Xvfb), on the bundled game
# with a fresh store: from the splash to the main menu, into the garage, a click on its
# "watch a video" control; the video covers the garage, plays to its end, and the garage's
# money shows the 100 it paid, with no jump in game time over the video.
#
#   video_window_test.sh BINARY CONTENT
#
# Exit status 77 (a skip to ctest) when Xvfb, xdotool or ImageMagick's import is missing.
# With WINDOW_TEST_KEEP set to a folder, the screenshots and the trace are copied there.
# Every wait is a poll with a generous limit, for a slow machine.
set -euo pipefail

binary=$1 content=$2
source "$(dirname "$0")/../../support/xvfb.sh"
xvfb_need xdotool import python3

xvfb_start 900x1000x24 game '*.png' '*.jsonl'
export SDL_AUDIODRIVER=dummy
export XDG_DATA_HOME="$work/data"

trace="$work/trace.jsonl"
"$binary" play --content "$content" --prefs "$work/prefs.db" --window 450x800 \
    --trace "$trace" 2>"$work/game.log" &
game=$!

fail() {
    echo "video window test: $*"
    echo "--- game.log"; cat "$work/game.log"
    echo "--- last of the trace"; tail -20 "$trace" 2>/dev/null || true
    exit 1
}

# Waits up to $1 seconds for a trace event that the Python expression $2 accepts (`e` is the
# event); prints the first such event's line number.
await() {
    local limit=$1 test=$2
    python3 - "$trace" "$limit" "$test" <<'PY' || return 1
import json, sys, time
path, limit, test = sys.argv[1], float(sys.argv[2]), sys.argv[3]
deadline = time.monotonic() + limit
while time.monotonic() < deadline:
    try:
        lines = open(path).read().splitlines()
    except FileNotFoundError:
        lines = []
    for n, line in enumerate(lines):
        try:
            e = json.loads(line)
        except ValueError:
            continue  # a line still being written
        if eval(test):
            print(n)
            sys.exit(0)
    time.sleep(0.2)
sys.exit(1)
PY
}

window=$(timeout 30 xdotool search --sync --onlyvisible --name "Taxi Town" | head -1)
[ -n "$window" ] || fail "no window appeared"
await 60 'e["ev"] == "window"' >/dev/null || fail "no frame was shown"

# Where a point of the view (fractions) is in the window, from the first frame's report.
at() {
    python3 - "$trace" "$1" "$2" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["ev"] == "window":
        x, y, w, h = e["box"]
        break
print(round(x + float(sys.argv[2]) * w), round(y + float(sys.argv[3]) * h))
PY
}
click() {
    read -r x y < <(at "$1" "$2")
    xdotool mousemove --window "$window" "$x" "$y" click 1
}
xdotool windowfocus "$window" 2>/dev/null || true

# The splash hands over to the game scene with its main menu, and the first network has a
# video ready once it has loaded one.
await 90 'e["ev"] == "scene" and e["index"] == 1' >/dev/null || fail "the game scene never came"
await 60 'e["ev"] == "ad" and e["network"] == "first" and e["what"] == "loaded" and e["filled"]' \
    >/dev/null || fail "the first network never had a video"
sleep 1

# The garage: its control sits at the middle of the view, 960 of 1280 units down.
for _ in 1 2 3; do
    click 0.5 0.75
    if await 10 'e["ev"] == "active" and e["object"] == "Canvas/CarSelection" and e["value"]' \
        >/dev/null; then
        break
    fi
done
await 1 'e["ev"] == "active" and e["object"] == "Canvas/CarSelection" and e["value"]' \
    >/dev/null || fail "the garage did not open"
sleep 1
import -window "$window" -depth 8 "rgb:$work/garage.rgb"
import -window "$window" "$work/garage.png"

# Its video control: 340 of 1280 units down. The video covers the garage.
click 0.5 0.2656
shown=$(await 20 'e["ev"] == "ad" and e["what"] == "show"') || fail "the video control did not show a video"
sleep 1.5
import -window "$window" -depth 8 "rgb:$work/video.rgb"
import -window "$window" "$work/video.png"

await 90 'e["ev"] == "ad" and e["what"] == "result"' >/dev/null || fail "the video never ended"
await 30 'e["ev"] == "text" and e["object"] == "Canvas/CarSelection/Panel/Money" and e["value"] == "100"' \
    >/dev/null || fail "the garage's money did not show 100 after the video"
sleep 0.5
import -window "$window" "$work/after.png"

kill -TERM "$game"
status=0
wait "$game" || status=$?
game=""
[ "$status" -eq 0 ] || fail "the game ended with status $status"

python3 - "$work" "$shown" <<'PY'
import json, sys

work, shown = sys.argv[1], int(sys.argv[2])
events = [json.loads(line) for line in open(work + "/trace.jsonl")]
assert events[-1]["ev"] == "end", "the game did not end cleanly: last event " + events[-1]["ev"]

show = events[shown]
results = [e for e in events[shown:] if e["ev"] == "ad" and e["what"] == "result"]
assert [r["outcome"] for r in results][:1] == ["finished"], "outcomes: %s" % results
paid = next(e for e in events[shown:] if e["ev"] == "text"
            and e["object"] == "Canvas/CarSelection/Panel/Money" and e["value"] == "100")
# The video played for seconds of real time, but the game's clock stood still meanwhile.
assert paid["t"] - show["t"] < 1.0, "game time ran on over the video: %.2f s" % (
    paid["t"] - show["t"])
saved = [e for e in events if e["ev"] == "pref" and e["key"] == "TotalScore"]
assert saved and saved[-1].get("int") == 100, "TotalScore saved: %s" % saved

garage = open(work + "/garage.rgb", "rb").read()
video = open(work + "/video.rgb", "rb").read()
assert len(garage) == len(video) > 0, "screenshots of %d and %d bytes" % (len(garage), len(video))
pixels = len(garage) // 3
differ = sum(1 for i in range(0, len(garage), 3)
             if abs(garage[i] - video[i]) + abs(garage[i + 1] - video[i + 1])
             + abs(garage[i + 2] - video[i + 2]) > 60)
share = differ / pixels
assert share > 0.3, "the video looks too like the garage: %.1f%% differs" % (share * 100)
print("video window test: %.0f%% of the window changed under the video; paid 100 after %.3f s "
      "of game time" % (share * 100, paid["t"] - show["t"]))
PY
