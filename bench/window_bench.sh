#!/usr/bin/env bash
# Times the game in a window beside the platform's floor (bench/WindowFloor.cpp: the same
# window, renderer and audio device, clearing and presenting only), in the same run, on a
# display of its own (Xvfb), limited to two cores (taskset -c 0,1), 720 x 1280:
#   - launch to the first frame on screen (process start to the first presented frame), with
#     the software renderer, with `--renderer auto` and with OpenGL (on Xvfb, Mesa's software
#     OpenGL, which shares the two cores);
#   - the whole process of one frame (`taxi play --frames 1`: start, one frame, exit);
#   - frame work while the game is driven (update, drawing, presenting; not the wait for the
#     next frame): median, 99th percentile and worst, for the frames after the autoplayer
#     has tapped play;
#   - peak memory (maximum resident set, /usr/bin/time -v) while driving.
# Each figure is the median over RUNS runs, game and floor taking turns.
#
# Usage: bench/window_bench.sh [BUILD_DIR] [FRAMES] [RUNS]
#   BUILD_DIR  a release build (build/release by default)
#   FRAMES     frames of a driven run (1200: the menu, then about 15 s of driving)
#   RUNS       runs of each (5)
# The game runs its own game scene (content/, scene 1) with `--autoplay`. To time the demo
# town of the tests instead: TAXI_BENCH_BINARY=BUILD_DIR/tests/platform/sdl/sdl_demo
# TAXI_BENCH_CONTENT=tests/platform/sdl/scenes TAXI_BENCH_SCENE=1 TAXI_BENCH_AUTOPLAY=
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
frames="${2:-1200}"
runs="${3:-5}"
binary="${TAXI_BENCH_BINARY:-$build/src/app/taxi}"
content="${TAXI_BENCH_CONTENT:-content}"
scene="${TAXI_BENCH_SCENE:-1}"
autoplay="${TAXI_BENCH_AUTOPLAY---autoplay}"
floor="$build/bench/window_floor"

for tool in Xvfb taskset python3; do
    command -v "$tool" >/dev/null || { echo "window_bench: $tool is needed" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "window_bench: /usr/bin/time is needed (Debian: time)" >&2; exit 1; }
for exe in "$binary" "$floor"; do
    [ -x "$exe" ] || { echo "window_bench: no $exe; build it first" >&2; exit 1; }
done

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

# run NAME COMMAND...: the command on two cores, its launch time, its peak memory and its
# whole time kept under NAME.
run() {
    local name=$1
    shift
    date +%s%3N >"$work/$name.launched"
    /usr/bin/time -f "%e %M" -o "$work/$name.time" taskset -c 0,1 "$@" >/dev/null 2>"$work/$name.err"
    date +%s%3N >"$work/$name.ended"
}
play=("$binary" play --content "$content" --scene "$scene" --window 720x1280 --no-vsync
      --seed 1)
for r in $(seq "$runs"); do
    for renderer in software opengl; do
        run "game-$renderer-$r" "${play[@]}" --renderer "$renderer" --frames "$frames" \
            --frame-times $autoplay --prefs "$work/prefs-$renderer-$r.db" \
            --trace "$work/game-$renderer-$r.jsonl"
        run "floor-$renderer-$r" "$floor" "$renderer" "$frames" "$work/floor-$renderer-$r.jsonl"
    done
    run "game-auto-$r" "${play[@]}" --renderer auto --frames 1 \
        --prefs "$work/prefs-auto-$r.db" --trace "$work/game-auto-$r.jsonl"
    run "game-one-$r" "${play[@]}" --renderer software --frames 1 \
        --prefs "$work/prefs-one-$r.db" --trace "$work/game-one-$r.jsonl"
    run "floor-one-$r" "$floor" software 1 "$work/floor-one-$r.jsonl" --audio
done

python3 - "$work" "$runs" <<'PY'
import json, os, statistics, sys

work, runs = sys.argv[1], int(sys.argv[2])

def events(name):
    return [json.loads(line) for line in open("%s/%s.jsonl" % (work, name))]

def first_frame(name):
    window = next(e for e in events(name) if e["ev"] == "window")
    return window["epoch_ms"] - int(open("%s/%s.launched" % (work, name)).read())

def whole(name):
    return (int(open("%s/%s.ended" % (work, name)).read()) -
            int(open("%s/%s.launched" % (work, name)).read()))

def peak(name):
    return int(open("%s/%s.time" % (work, name)).read().split()[1]) / 1024

def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]

def driven(name):
    """Frame work after the menu went (the autoplayer tapped play), else after 30 frames."""
    times, driving = [], False
    evs = events(name)
    tapped = any(e["ev"] == "active" and e.get("object") == "Canvas/MainMenu" for e in evs)
    for e in evs:
        if e["ev"] == "active" and e.get("object") == "Canvas/MainMenu" and not e["value"]:
            driving = True
        if e["ev"] == "frame":
            times.append((driving or not tapped, e["work_ms"]))
    kept = [t for ok, t in times if ok]
    return kept if tapped else kept[30:]

def med(values):
    return statistics.median(values)

rows = []
def row(label, game, floor, unit="ms"):
    rows.append((label, game, floor, unit))

for renderer in ("software", "opengl"):
    games = ["game-%s-%d" % (renderer, r) for r in range(1, runs + 1)]
    floors = ["floor-%s-%d" % (renderer, r) for r in range(1, runs + 1)]
    row("first frame, %s" % renderer, med([first_frame(g) for g in games]),
        med([first_frame(f) for f in floors]))
    frame_stats = [driven(g) for g in games]
    floor_stats = [driven(f) for f in floors]
    for label, p in (("median", 50), ("99th percentile", 99), ("worst", 100)):
        row("frame work %s, %s" % (label, renderer),
            med([percentile(t, p) for t in frame_stats]),
            med([percentile(t, p) for t in floor_stats]))
    row("peak memory, %s" % renderer, med([peak(g) for g in games]),
        med([peak(f) for f in floors]), "MiB")
autos = ["game-auto-%d" % r for r in range(1, runs + 1)]
row("first frame, --renderer auto (%s)" % next(
        e for e in events(autos[0]) if e["ev"] == "window")["renderer"],
    med([first_frame(g) for g in autos]),
    med([first_frame("floor-software-%d" % r) for r in range(1, runs + 1)]))
row("whole process, play --frames 1", med([whole("game-one-%d" % r) for r in range(1, runs + 1)]),
    med([whole("floor-one-%d" % r) for r in range(1, runs + 1)]))

print("%-44s %10s %10s %7s" % ("figure (median of %d runs)" % runs, "game", "floor", "ratio"))
for label, game, floor, unit in rows:
    print("%-44s %7.2f %-2s %7.2f %-2s %6.2fx" % (label, game, unit[:3], floor, unit[:3],
                                                   game / floor if floor else 0))
PY
