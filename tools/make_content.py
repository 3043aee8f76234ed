#!/usr/bin/env python3
"""Makes the bundled scenes: the splash scene and the game scene with its five levels.

    tools/make_content.py --taxi build/dev/src/app/taxi            # writes content/
    tools/make_content.py --taxi TAXI --out DIR                      # writes DIR/ instead

Writes splash.json, game.json and scenes.json into the output folder. The curve nodes'
stored start and end points come from `taxi bake`: the script writes the routes of all
levels into a scratch scene with the levels shown (the bake derives the points of shown
objects only, and the game scene keeps its levels hidden, so baking game.json itself would
leave them unset), bakes it with the given taxi command, checks the baked points against its
own arithmetic and copies them into game.json.

The levels are described in tools/taxitown/levels.py; the rest of that package lays out the
routes, the towns around them and the screens. Standard library only, and the output depends
on nothing else: run the script again after changing a level and commit both.

Town coordinates: x east, z north, y up, in scene units. Streets run on a grid, north-south
ones at x = 22 i and east-west ones at z = 12 + 22 j; a street is 8 wide with its sidewalks
(6 of asphalt, two lanes of 2.5 and a little), blocks are 14 across. Cars keep to the right:
the lane centre is 1.5 to the right of the street's centre line. Every level starts with the
taxi at (1.5, 0, 0) heading north.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

# The package beside this script; no bytecode left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from taxitown.geometry import CAR_START, ContentError, comp, ground, obj, ref  # noqa: E402
from taxitown.levels import LEVELS  # noqa: E402
from taxitown.scenes import game_scene, splash_scene  # noqa: E402

# ----------------------------------------------------------------------------- baking


def bake(taxi, levels_nodes, scratch_dir):
    """Bakes the curve nodes of every level with `taxi bake` and returns their stored
    points by node path. Checks them against the script's own arithmetic."""
    levels = []
    for index, nodes in enumerate(levels_nodes):
        base = "Level%d" % index
        children = []
        for i, n in enumerate(nodes):
            fields = {"Car": ref("Car")}
            if n["kind"] == "curve":
                fields.update(CurvePoint=True, EntryDistance=n["entry"], ExitDistance=n["exit"])
            elif n["kind"] == "stop":
                fields["StopPoint"] = True
            if i > 0:
                fields["BefNode"] = ref("%s/Nodes/%s" % (base, nodes[i - 1]["name"]))
            if i + 1 < len(nodes):
                fields["AftNode"] = ref("%s/Nodes/%s" % (base, nodes[i + 1]["name"]))
            children.append(obj(n["name"], [comp("NodeScript", **fields)], pos=ground(*n["pos"])))
        levels.append(obj("Level%d" % index, children=[obj("Nodes", children=children)]))
    scene = {"objects": [obj("Car", [comp("CarPath", Repeat=False)], pos=CAR_START),
                         ] + levels}
    path = os.path.join(scratch_dir, "routes.json")
    with open(path, "w") as f:
        json.dump(scene, f)
    result = subprocess.run([taxi, "bake", path], capture_output=True, text=True)
    if result.returncode != 0 or result.stderr.strip():
        raise ContentError("taxi bake failed:\n" + result.stderr)
    with open(path) as f:
        baked = json.load(f)

    stored = {}

    def walk(o, prefix):
        p = prefix + o["name"]
        for c in o.get("components", []):
            if c["type"] == "NodeScript" and c.get("CurvePoint"):
                stored[p] = (c.get("CurveStartPoint", [0, 0, 0]), c.get("CurveEndPoint", [0, 0, 0]))
        for child in o.get("children", []):
            walk(child, p + "/")

    for o in baked["objects"]:
        walk(o, "")
    for index, nodes in enumerate(levels_nodes):
        for n in nodes:
            if n["kind"] != "curve":
                continue
            key = "Level%d/Nodes/%s" % (index, n["name"])
            if key not in stored:
                raise ContentError("the bake left no curve points on " + key)
            start, end = stored[key]
            for mine, theirs in ((n["start"], start), (n["end"], end)):
                if abs(mine[0] - theirs[0]) > 1e-4 or abs(mine[1] - theirs[2]) > 1e-4 or abs(theirs[1]) > 1e-6:
                    raise ContentError("%s: baked %s, expected %s" % (key, theirs, mine))
    return stored


def apply_bake(scene, stored):
    def walk(o, prefix):
        p = prefix + o["name"]
        if p in stored:
            for c in o["components"]:
                if c["type"] == "NodeScript":
                    c["CurveStartPoint"] = stored[p][0]
                    c["CurveEndPoint"] = stored[p][1]
        for child in o.get("children", []):
            walk(child, p + "/")

    for o in scene["objects"]:
        walk(o, "")


# ----------------------------------------------------------------------------- writing


def dumps(scene):
    """The scene as text: one object a line group, one component a line, so that diffs of
    the generated files stay readable."""
    lines = ['{ "objects": [']

    def write(o, depth, last):
        pad = "  " * depth
        head = {k: v for k, v in o.items() if k not in ("components", "children")}
        text_ = json.dumps(head, separators=(", ", ": "))[:-1]
        comps = o.get("components", [])
        kids = o.get("children", [])
        if not comps and not kids:
            lines.append(pad + text_ + "}" + ("" if last else ","))
            return
        lines.append(pad + text_ + ",")
        if comps:
            lines.append(pad + ' "components": [')
            for k, c in enumerate(comps):
                lines.append(pad + "   " + json.dumps(c, separators=(", ", ": ")) +
                             ("" if k + 1 == len(comps) else ","))
            lines.append(pad + " ]" + ("," if kids else ""))
        if kids:
            lines.append(pad + ' "children": [')
            for k, child in enumerate(kids):
                write(child, depth + 2, k + 1 == len(kids))
            lines.append(pad + " ]")
        lines.append(pad + "}" + ("" if last else ","))

    for k, o in enumerate(scene["objects"]):
        write(o, 1, k + 1 == len(scene["objects"]))
    lines.append("] }")
    return "\n".join(lines) + "\n"


def default_taxi():
    here = os.path.dirname(os.path.abspath(__file__))
    for folder in ("dev", "release", "content", "mine"):
        candidate = os.path.join(here, "..", "build", folder, "src", "app", "taxi")
        if os.path.exists(candidate):
            return os.path.normpath(candidate)
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "content")),
                        help="folder to write the scenes into (default: content/)")
    parser.add_argument("--taxi", default=default_taxi(),
                        help="the built taxi command, which bakes the curve nodes")
    args = parser.parse_args()
    if not args.taxi or not os.path.exists(args.taxi):
        sys.exit("make_content: give --taxi PATH, the built taxi command (it bakes the routes)")

    try:
        scene, all_nodes = game_scene(LEVELS)
        os.makedirs(args.out, exist_ok=True)
        with tempfile.TemporaryDirectory() as scratch:
            stored = bake(args.taxi, all_nodes, scratch)
        apply_bake(scene, stored)
    except ContentError as e:
        sys.exit("make_content: " + str(e))

    with open(os.path.join(args.out, "game.json"), "w") as f:
        f.write(dumps(scene))
    with open(os.path.join(args.out, "splash.json"), "w") as f:
        f.write(dumps(splash_scene()))
    with open(os.path.join(args.out, "scenes.json"), "w") as f:
        f.write('["splash.json", "game.json"]\n')
    print("make_content: wrote %s (%d levels)" % (args.out, len(LEVELS)))


if __name__ == "__main__":
    main()
