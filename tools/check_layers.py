#!/usr/bin/env python3
"""Checks that the folders of src/ include each other in one direction only.

Each folder may include itself and the folders listed for it below; anything else (a game
folder reaching into the platform, the engine into the game, a lower game folder into a
higher one) is named with its file and line. SDL's headers belong to the platform and to
what wires or edits it: the engine, the game, art/ and render/ never include them. Run from
anywhere; exits 1 on a break.
"""

import os
import re
import sys

GAME = ["traffic", "route", "gameflow", "passengers", "remote", "ads"]

# What each folder may include besides itself. The game folders are listed from the bottom
# up: each may use the ones before it.
ALLOWED = {
    "engine": [],
    "art": ["engine"],
    "render": ["engine", "art"],
    "platform": ["engine", "art", "render"],
    "editor": ["engine", "art", "render", "platform"] + GAME,
    "app": ["engine", "art", "render", "platform", "editor"] + GAME,
}
for i, folder in enumerate(GAME):
    ALLOWED[folder] = ["engine"] + GAME[:i]

# The folders that may include SDL's headers.
SDL = ["platform", "editor", "app"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')
SDL_INCLUDE = re.compile(r'^\s*#\s*include\s+<(SDL2?/|SDL[_.])')


def main():
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    breaks = []
    for root, _, files in os.walk(src):
        folder = os.path.relpath(root, src).split(os.sep)[0]
        if folder == ".":
            continue
        if folder not in ALLOWED:
            breaks.append("src/%s: a folder the layer check does not know; add it to %s"
                          % (folder, os.path.basename(__file__)))
            continue
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    if folder not in SDL and SDL_INCLUDE.match(line):
                        breaks.append("%s:%d: %s includes SDL" % (
                            os.path.relpath(path, os.path.join(src, "..")), number, folder))
                        continue
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if target != folder and target not in ALLOWED[folder]:
                        breaks.append("%s:%d: %s includes %s/" % (
                            os.path.relpath(path, os.path.join(src, "..")), number, folder,
                            target))
    for b in breaks:
        print(b, file=sys.stderr)
    if breaks:
        print("check_layers: %d include(s) against the direction of the layers" % len(breaks),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
