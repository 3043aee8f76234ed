#!/usr/bin/env bash
# The `taxi` command: headless runs load no window, sound or font library (nor libcurl, when
# nothing is fetched over the network); everything else reaches the window program beside
# it, and without that program the command says so. A headless run that ends the process
# itself leaves its output whole.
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

# The heap of a headless run lies in large pages where the system gives them on request: the
# five levels then touch a few hundred pages, not the 770 or so they take in 4 KB pages
# (unless the system had no large page to give at the time, which it counts). A build with
# the address sanitizer has an allocator of its own.
thp=/sys/kernel/mm/transparent_hugepage
if grep -qE '\[(always|madvise)\]' "$thp/enabled" 2>/dev/null && ! ldd "$taxi" | grep -q libasan
then
    fallbacks() { awk '$1 == "thp_fault_fallback" { print $2 }' /proc/vmstat; }
    before=$(fallbacks)
    # Spawned without a fork, so that only the program's own faults are counted.
    faults=$(python3 -c 'import os, sys
null = os.open(os.devnull, os.O_WRONLY)
pid = os.posix_spawn(sys.argv[1], sys.argv[1:], os.environ,
                     file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
_, status, usage = os.wait4(pid, 0)
print(usage.ru_minflt if status == 0 else 0)' "$taxi" sim --autoplay)
    if [ "$faults" -eq 0 ]; then
        echo "taxi sim --autoplay failed"
        status=1
    elif [ "$faults" -ge 450 ] && [ "$(fallbacks)" = "$before" ]; then
        echo "taxi sim --autoplay took $faults page faults: its heap is not in large pages"
        status=1
    fi
fi

# A run with a fresh store ends the process itself once it is over: what it wrote is all
# there, on standard output as in a trace file, and the status is the run's.
"$taxi" sim --autoplay --frames 240 >"$work/stdout-trace" 2>"$work/stderr" ||
    { echo "taxi sim --autoplay --frames 240 failed"; status=1; }
tail -n 1 "$work/stdout-trace" | grep -q '^{"ev":"end","f":240,.*"frames":240' ||
    { echo "taxi sim: the trace on standard output does not end with its end"; status=1; }
"$taxi" sim --autoplay --frames 240 --trace "$work/file-trace" >/dev/null 2>&1
cmp -s "$work/stdout-trace" "$work/file-trace" ||
    { echo "taxi sim: the trace file differs from the trace on standard output"; status=1; }
mkdir "$work/broken"
echo '["missing.json"]' >"$work/broken/scenes.json"
set +e
"$taxi" sim --content "$work/broken" --frames 10 >"$work/broken-trace" 2>"$work/broken-errors"
code=$?
set -e
[ "$code" -eq 2 ] || { echo "taxi sim of a missing scene exited $code, not 2"; status=1; }
grep -q 'missing.json: cannot be read' "$work/broken-errors" ||
    { echo "taxi sim of a missing scene: $(cat "$work/broken-errors")"; status=1; }
tail -n 1 "$work/broken-trace" | grep -q '^{"ev":"end"' ||
    { echo "taxi sim of a missing scene: its trace does not end with its end"; status=1; }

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
