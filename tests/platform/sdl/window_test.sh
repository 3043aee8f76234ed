#!/usr/bin/env bash
# The game in a real X window on a display of its own (Xvfb): the menu shows, the play
# control answers a click, a held pointer drives the car, and the window ends cleanly.
#
#   window_test.sh BINARY CONTENT PLAY_AT CAR MENU [SCENE]
#
#   BINARY   the command that plays (`taxi`, or the demo window with its test components)
#   CONTENT  the folder with scenes.json
#   PLAY_AT  the centre of the play control, as fractions of the view: "0.5,0.7"
#   CAR      the object that drives while the pointer is held ("Car")
#   MENU     the object the play control hides ("Canvas/Menu")
#   SCENE    the first scene (0)
#
# Exit status 77 (a skip to ctest) when Xvfb or xdotool is missing. With WINDOW_TEST_KEEP set
# to a folder, the screenshots and traces are copied there.
set -euo pipefail

binary=$1 content=$2 play_at=$3 car=$4 menu=$5 scene=${6:-0}
source "$(dirname "$0")/../../support/xvfb.sh"
xvfb_need xdotool python3

xvfb_start 900x1000x24 game '*.png' '*.jsonl'
# No sound card here.
export SDL_AUDIODRIVER=dummy
export XDG_DATA_HOME="$work/data"

play=("$binary" play --content "$content" --scene "$scene" --prefs "$work/prefs.db"
      --window 450x800)

# The menu as it first shows.
"${play[@]}" --frames 20 --screenshot "$work/menu.png" --trace "$work/menu.jsonl"

# The game: click play, hold the pointer for two seconds, let go, close.
"${play[@]}" --screenshot "$work/drive.png" --trace "$work/trace.jsonl" --dump "$car" \
    2>"$work/game.log" &
game=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Taxi Town" | head -1)
[ -n "$window" ] || { echo "no window appeared"; cat "$work/game.log"; exit 1; }
for _ in $(seq 100); do
    grep -q '"ev":"window"' "$work/trace.jsonl" 2>/dev/null && break
    sleep 0.1
done
grep -q '"ev":"window"' "$work/trace.jsonl" || { echo "no frame was shown"; exit 1; }

# Where the view sits in the window, from the first frame's report.
read -r click_x click_y hold_x hold_y < <(python3 - "$work/trace.jsonl" "$play_at" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["ev"] == "window":
        x, y, w, h = e["box"]
        break
fx, fy = (float(v) for v in sys.argv[2].split(","))
print(round(x + fx * w), round(y + fy * h), round(x + 0.5 * w), round(y + 0.8 * h))
PY
)
xdotool windowfocus "$window" 2>/dev/null || true
xdotool mousemove --window "$window" "$click_x" "$click_y" click 1
sleep 0.5
xdotool mousemove --window "$window" "$hold_x" "$hold_y" mousedown 1
sleep 2
xdotool mouseup 1
sleep 0.3
# As a window manager's close button does, the game is asked to quit; it must end cleanly.
kill -TERM "$game"
status=0
wait "$game" || status=$?
game=""
[ "$status" -eq 0 ] || { echo "the game ended with status $status"; cat "$work/game.log"; exit 1; }

python3 - "$work" "$car" "$menu" <<'PY'
import json, sys, zlib, struct

work, car, menu = sys.argv[1:4]
events = [json.loads(line) for line in open(work + "/trace.jsonl")]
names = [e["ev"] for e in events]
assert names[-1] == "end", "the game did not end cleanly: last event " + names[-1]

hidden = [e for e in events if e["ev"] == "active" and e["object"] == menu and e["value"] is False]
assert hidden, "the play control did not fire: " + menu + " was never hidden"

dumps = [e for e in events if e["ev"] == "dump" and e["object"] == car]
assert len(dumps) == 2, "expected the car at the start and at the end, got %d dumps" % len(dumps)
start, end = dumps[0]["position"], dumps[-1]["position"]
moved = sum((a - b) ** 2 for a, b in zip(start, end)) ** 0.5
assert moved > 2, "the car moved only %.2f units while the pointer was held" % moved

def pixels(path):
    """Width, height and the RGB bytes of each row of an 8-bit RGB PNG, every row's filter
    (none, sub, up, average, Paeth) undone and every chunk's checksum checked."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + " is not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert zlib.crc32(kind + body) == crc, "%s: bad checksum in %s" % (path, kind)
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 2, 0), path + " is not 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    assert len(raw) == height * (1 + stride), path + ": wrong amount of pixel data"
    rows, above = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (1 + stride)], raw[y * (1 + stride) + 1:(y + 1) * (1 + stride)]
        row = bytearray(stride)
        for i in range(stride):
            a = row[i - 3] if i >= 3 else 0
            b = above[i]
            c = above[i - 3] if i >= 3 else 0
            if kind == 0:
                predicted = 0
            elif kind == 1:
                predicted = a
            elif kind == 2:
                predicted = b
            elif kind == 3:
                predicted = (a + b) // 2
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predicted = a if pa <= pb and pa <= pc else b if pb <= pc else c
            else:
                raise AssertionError("%s: row %d has filter %d" % (path, y, kind))
            row[i] = (line[i] + predicted) & 0xff
        rows.append(bytes(row))
        above = row
    return width, height, rows

w1, h1, menu_rows = pixels(work + "/menu.png")
w2, h2, drive_rows = pixels(work + "/drive.png")
assert (w1, h1) == (w2, h2) == (450, 800), "screenshots of %dx%d and %dx%d" % (w1, h1, w2, h2)
colours = {row[i:i + 3] for row in drive_rows[::8] for i in range(0, len(row), 24)}
assert len(colours) > 200, "the frame looks blank: %d colours" % len(colours)
differ = sum(1 for a, b in zip(menu_rows, drive_rows) for i in range(0, len(a), 3)
             if abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > 60)
share = differ / (w1 * h1)
assert share > 0.1, "the frame after driving is too like the menu: %.1f%% differs" % (share * 100)
print("window test: car moved %.1f units, %d colours, %.0f%% of the frame changed from the menu"
      % (moved, len(colours), share * 100))
PY
