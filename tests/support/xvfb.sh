# A display of the test's own for the tests that open real windows, sourced by them:
#
#   source "$(dirname "$0")/../support/xvfb.sh"   # from tests/editor/
#   xvfb_need xdotool python3          # exits 77 (a skip to ctest) when one is missing
#   xvfb_start 900x1000x24 game '*.png' '*.jsonl'
#
# xvfb_need also asks for Xvfb itself. xvfb_start makes the scratch folder $work, starts
# Xvfb on a free display of that size and exports DISPLAY, with a real window's video
# driver instead of the invisible one the unit tests use. When the test ends, the program
# whose process id is in the named variable (`game` above; empty when none runs) and Xvfb
# are stopped, the files of $work matching the patterns are copied to $WINDOW_TEST_KEEP
# when it is set, and $work is removed.

# The Debian package of each tool.
declare -A xvfb_packages=([Xvfb]=xvfb [xdotool]=xdotool [import]=imagemagick
                          [python3]=python3)

xvfb_need() {
    local tools=(Xvfb "$@") packages=() tool
    for tool in "${tools[@]}"; do packages+=("${xvfb_packages[$tool]:-$tool}"); done
    local list
    printf -v list '%s, ' "${packages[@]}"
    for tool in "${tools[@]}"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (Debian: ${list%, })"
            exit 77
        fi
    done
}

xvfb_cleanup() {
    local program=${!xvfb_program:-}
    [ -n "$program" ] && kill "$program" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    if [ -n "${WINDOW_TEST_KEEP:-}" ]; then
        mkdir -p "$WINDOW_TEST_KEEP"
        local pattern
        for pattern in "${xvfb_keep[@]}"; do
            # shellcheck disable=SC2086 # the pattern is to be expanded
            cp "$work"/$pattern "$WINDOW_TEST_KEEP" 2>/dev/null || true
        done
    fi
    rm -rf "$work"
}

xvfb_start() {
    local screen=$1
    xvfb_program=$2
    xvfb_keep=("${@:3}")
    printf -v "$xvfb_program" '%s' ""
    work=$(mktemp -d)
    xvfb=""
    trap xvfb_cleanup EXIT

    # Xvfb picks a free number and writes it to the descriptor given.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$(head -1 "$work/display")"
    unset SDL_VIDEODRIVER
    # Under the sanitizers: the X11, D-Bus and OpenGL libraries keep allocations for the life
    # of the process, which the leak checker would count; our own code's leaks are the unit
    # tests' to find.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}
