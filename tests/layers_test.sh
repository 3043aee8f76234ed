#!/usr/bin/env bash
# The folders under the window include only what lies below them, and what is worked out
# without SDL is built and tested without it:
#
#   layers_test.sh SRC_DIR TEST_BINARY...
#
#   src/engine/  includes nothing of art/, render/ or platform/
#   src/art/     includes only engine/ and art/
#   src/render/  includes only engine/, art/ and render/
#   neither art/ nor render/ includes an SDL header, and the test binaries given do not
#   load the SDL libraries.
set -euo pipefail

src=$1
shift
status=0

# Lines of the files under FOLDER that include a project header outside ALLOWED (a regular
# expression of folder names), or any SDL header.
check() {
    local folder=$1 allowed=$2
    local bad
    bad=$(grep -rnE '^\s*#\s*include\s*[<"]' "$src/$folder" |
        grep -vE "#\s*include\s*\"($allowed)/" |
        grep -E '#\s*include\s*("|<SDL)' || true)
    if [ -n "$bad" ]; then
        echo "$folder includes what it may not:"
        echo "$bad"
        status=1
    fi
}

bad=$(grep -rnE '#\s*include\s*"(art|render|platform)/' "$src/engine" || true)
if [ -n "$bad" ]; then
    echo "engine includes a folder above it:"
    echo "$bad"
    status=1
fi
check art 'engine|art'
check render 'engine|art|render'

for binary in "$@"; do
    if ldd "$binary" | grep -i 'libSDL'; then
        echo "$binary loads SDL"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "layers test: art and render stand on the engine alone, without SDL"
exit "$status"
