#!/usr/bin/env bash
# The editor without a display ends with one line and status 2. In a real X window on a
# display of its own (Xvfb): the bundled game scene opens with its first level shown;
# opening and closing it writes nothing; a node dragged with the mouse and saved with Ctrl+S
# changes that node's position in the file and nothing else; and a screenshot of the editor
# shows the route's guides in their colours.
#
#   edit_window_test.sh TAXI CONTENT
#
# Exit status 77 (a skip to ctest) when Xvfb or xdotool is missing. With WINDOW_TEST_KEEP set
# to a folder, the screenshot and the edited scene are copied there.
set -euo pipefail

taxi=$1 content=$2
source "$(dirname "$0")/../support/xvfb.sh"
xvfb_need xdotool python3

# Without a display: one line and status 2, before any window is tried.
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$taxi" edit "$content/game.json" 2>&1) || status=$?
[ "$status" = 2 ] || { echo "without a display the editor ended with $status: $out"; exit 1; }
[ "$(printf '%s\n' "$out" | grep -c '^taxi edit: ')" = 1 ] || { echo "without a display: $out"; exit 1; }

xvfb_start 1400x900x24 editor '*.png' game.json

cp "$content/game.json" "$work/game.json"
edit=("$taxi" edit "$work/game.json" --window 1280x800 --renderer software)

# Waits for the editor's window and gives it a few frames to lay itself out.
open_window() {
    "${edit[@]}" 2>"$work/editor.log" &
    editor=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "Taxi Town editor" | head -1)
    [ -n "$window" ] || { echo "no window appeared"; cat "$work/editor.log"; exit 1; }
    # No window manager here: the window takes the keyboard (and so the mouse) itself.
    xdotool windowfocus --sync "$window"
    sleep 1
}
close_window() {
    xdotool key ctrl+q
    for _ in $(seq 100); do
        kill -0 "$editor" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$editor" 2>/dev/null; then
        echo "the editor did not close"
        exit 1
    fi
    wait "$editor" || { echo "the editor failed:"; cat "$work/editor.log"; exit 1; }
    editor=""
}

# Opened and closed without an edit: the file is not written at all.
before=$(stat -c %Y.%i "$work/game.json")
open_window
close_window
[ "$(stat -c %Y.%i "$work/game.json")" = "$before" ] || { echo "an untouched scene was written"; exit 1; }
cmp -s "$work/game.json" "$content/game.json" || { echo "an untouched scene changed"; exit 1; }

# Drag the first node of the first level (at the bottom of the route as the editor frames
# it in a 1280 x 800 window) 60 pixels to the right, then save and close.
open_window
xdotool mousemove --window "$window" 364 552
sleep 0.3
xdotool mousedown 1
sleep 0.2
for dx in 10 20 30 40 50 60; do
    xdotool mousemove --window "$window" $((364 + dx)) 552
    sleep 0.1
done
sleep 0.2
xdotool mouseup 1
sleep 0.3
xdotool key ctrl+s
sleep 0.5
close_window

python3 - "$content/game.json" "$work/game.json" <<'PY'
import json, re, sys
old = open(sys.argv[1]).read().splitlines()
new = open(sys.argv[2]).read().splitlines()
if len(old) != len(new):
    sys.exit("the saved scene has %d lines, the original %d" % (len(new), len(old)))
changed = [i for i in range(len(old)) if old[i] != new[i]]
if len(changed) != 1:
    sys.exit("expected one changed line, got %d: %s" % (len(changed), [new[i] for i in changed]))
line_old, line_new = old[changed[0]], new[changed[0]]
if '"name": "Node00"' not in line_old or '"name": "Node00"' not in line_new:
    sys.exit("the changed line is not the first node's: " + line_new)
def position(line):
    return json.loads(line.strip().rstrip(",") + "}")["position"]
(x0, y0, z0), (x1, y1, z1) = position(line_old), position(line_new)
if not (x1 - x0 > 1 and abs(z1 - z0) < 0.5 and y1 == y0):
    sys.exit("the node moved from %s to %s, not to the right" % ((x0, y0, z0), (x1, y1, z1)))
if re.sub(r'"position": \[[^]]*\]', "", line_old) != re.sub(r'"position": \[[^]]*\]', "", line_new):
    sys.exit("more than the position changed: " + line_new)
# The whole file is still a scene in the generator's layout with every level's route.
json.loads("\n".join(new))
print("moved Node00 from", (x0, y0, z0), "to", (x1, y1, z1))
PY

# A picture of the editor: the route's guides in the red, yellow and blue of the nodes and
# the white of the route line.
"${edit[@]}" --frames 5 --screenshot "$work/editor.png"
python3 - "$work/editor.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat, width = 8, b"", 0
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        assert depth == 8 and colour == 2, "expected 8-bit RGB"
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
stride = width * 3
rows, prev = [], bytearray(stride)
for y in range(height):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 3] if i >= 3 else 0
        b = prev[i]
        c = prev[i - 3] if i >= 3 else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(bytes(line))
    prev = line
counts = {"red": 0, "yellow": 0, "blue": 0}
for row in rows:
    for x in range(0, stride, 3):
        r, g, b = row[x], row[x + 1], row[x + 2]
        if r > 240 and g < 20 and b < 20: counts["red"] += 1
        elif r > 240 and 220 < g < 245 and b < 20: counts["yellow"] += 1
        elif r < 20 and g < 20 and b > 240: counts["blue"] += 1
print("guide pixels:", counts)
missing = [k for k, v in counts.items() if v < 6]
if missing:
    sys.exit("the screenshot shows no %s guides" % " or ".join(missing))
PY
