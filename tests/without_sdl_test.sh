#!/usr/bin/env bash
# What is worked out without SDL is tested without it: none of the test programs given loads
# an SDL library. (That art/ and render/ include no SDL header is tools/check_layers.py's.)
#
#   without_sdl_test.sh TEST_PROGRAM...
set -euo pipefail

status=0
for program in "$@"; do
    if ldd "$program" | grep -i 'libSDL'; then
        echo "$program loads SDL"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "without-SDL test: $# test programs run without SDL"
exit "$status"
