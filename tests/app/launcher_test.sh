#!/usr/bin/env bash
# The `taxi` command: headless runs load no window, sound or font library (nor libcurl, when
# nothing is fetched over the network); everything else reaches the window program beside
# it, and without that program the command says so.
#
#   launcher_test.sh TAXI
set -euo pipefail
taxi="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# Every library the process opens, while it starts and while it runs.
LD_DEBUG=files "$taxi" sim --frames 60 --offline --prefs "$work/prefs.db" \
    >"$work/trace" 2>"$work/libraries"
grep -q '"ev":"scene"' "$work/trace" || { echo "taxi sim ran no scene"; status=1; }
if grep -Eo 'file=[^ ]*lib(SDL2|X11|xcb|asound|pulse|freetype|harfbuzz|GL|EGL|wayland|curl)[^ ]*' \
    "$work/libraries" | sort -u | grep .; then
    echo "taxi sim loads the libraries above"
    status=1
fi

# The physics library's profiling timer is the program's own, which reads no clock: the
# program must export it for the library's calls to reach it.
nm -D --defined-only "$taxi" >"$work/symbols"
if ! grep -q ' _ZNK7b2Timer15GetMillisecondsEv$' "$work/symbols"; then
    echo "taxi does not give Box2D its own timer"
    status=1
fi

# Help comes from the window program, which knows the play options.
"$taxi" --help >"$work/help"
grep -q -- '--renderer' "$work/help" || { echo "taxi --help lacks the play options"; status=1; }
grep -q 'taxi sim' "$work/help" || { echo "taxi --help lacks taxi sim"; status=1; }

# Bad arguments of the headless commands are the command's own to report.
if "$taxi" bake 2>"$work/bake"; then echo "taxi bake without scenes succeeded"; status=1; fi
grep -q 'name at least one scene file' "$work/bake" || { echo "taxi bake: no clear error"; status=1; }

# A lone copy of the command, without the window program: a clear error, status 2.
cp "$taxi" "$work/taxi"
set +e
"$work/taxi" play --frames 1 2>"$work/lone"
code=$?
set -e
[ "$code" -eq 2 ] || { echo "a lone taxi play exited $code, not 2"; status=1; }
grep -q 'cannot start the window program .*taxi-window' "$work/lone" ||
    { echo "a lone taxi play: $(cat "$work/lone")"; status=1; }
"$work/taxi" sim --frames 1 --prefs "$work/lone.db" >/dev/null ||
    { echo "a lone taxi cannot run taxi sim"; status=1; }

[ "$status" -eq 0 ] && echo "launcher test: headless without window libraries, the rest handed on"
exit "$status"
