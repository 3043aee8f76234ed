#!/usr/bin/env python3
"""Makes the bundled scenes: the splash scene and the game scene with its five levels.

    tools/make_content.py --taxi build/dev/src/app/taxi            # writes content/
    tools/make_content.py --taxi TAXI --out DIR                      # writes DIR/ instead

Writes splash.json, game.json and scenes.json into the output folder. The curve nodes'
stored start and end points come from `taxi bake`: the script writes the routes of all
levels into a scratch scene (levels shown, since the bake only derives the points of what is
shown), bakes it with the given taxi command, checks the baked points against its own
arithmetic and copies them into game.json.

Standard library only. The output depends on nothing but this file: run it again after
changing a level and commit both.

Town coordinates: x east, z north, y up, in scene units. Streets run on a grid, north-south
ones at x = 22 i and east-west ones at z = 12 + 22 j; a street is 8 wide with its sidewalks
(6 of asphalt, two lanes of 2.5 and a little), blocks are 14 across. Cars keep to the right:
the lane centre is 1.5 to the right of the street's centre line. Every level starts with the
taxi at (1.5, 0, 0) heading north.
"""

import argparse
import json
import math
import os
import random
import subprocess
import sys
import tempfile

# ----------------------------------------------------------------------------- constants

GRID_X = 22.0  # north-south streets at x = GRID_X * i
GRID_Z = 22.0  # east-west streets at z = Z0 + GRID_Z * j
Z0 = 12.0
STREET_WIDTH = 8.0  # asphalt and both sidewalks
LANE_OFFSET = 1.5  # lane centre from the street's centre line
CAR_START = (1.5, 0.0, 0.0)

CAR_SIZE = (1.0, 2.0)  # player car picture, across and along
CAR_BODY = (0.95, 1.95)  # its contact body
ZONE_BODY = 2.6  # side of a passenger zone's contact body
ZONE_PICTURE = 3.2
PASSENGER_SIDE = 2.9  # a waiting passenger stands this far right of the lane centre
PASSENGER_WALK = 2.4  # units a passenger walks before getting in (3 units/s for 0.8 s)

MAX_SPEED = 8.0  # the taxi's speed while the pointer is held
MIN_SPEED = 0.0  # and after a release: the taxi stops

# Traffic cars: picture, contact body (across, along) and picture size.
VEHICLES = {
    "sedan": {"body": (0.95, 1.95), "picture": (1.0, 2.0)},
    "sports": {"body": (0.95, 1.95), "picture": (1.0, 2.0)},
    "van": {"body": (1.05, 2.25), "picture": (1.1, 2.38)},
    "bus": {"body": (1.15, 3.4), "picture": (1.2, 3.6)},
}

CURVE_SAMPLES = 100  # what CarPath samples along a curve node

DARK = [0.12, 0.14, 0.2, 1]
WHITE = [1, 1, 1, 1]

# ----------------------------------------------------------------------------- small helpers


def r(v, digits=3):
    """A number as the scene file stores it: whole numbers as ints, others rounded."""
    v = round(float(v), digits)
    if v == int(v):
        return int(v)
    return v


def vec(*values):
    return [r(v) for v in values]


def street_x(i):
    return GRID_X * i


def street_z(j):
    return Z0 + GRID_Z * j


def right_of(d):
    """The right-hand direction of a ground direction (dx, dz): x right, z forward."""
    return (d[1], -d[0])


def yaw_of(d):
    """Euler y angle (degrees) that turns forward (+z) onto the direction (dx, dz)."""
    return (math.degrees(math.atan2(d[0], d[1])) + 360.0) % 360.0


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def mul(a, s):
    return (a[0] * s, a[1] * s)


def length(a):
    return math.hypot(a[0], a[1])


def unit(a):
    n = length(a)
    return (a[0] / n, a[1] / n)


def move_towards(current, target, max_delta):
    d = sub(target, current)
    n = length(d)
    if n <= max_delta or n == 0:
        return target
    return add(current, mul(d, max_delta / n))


def segment_distance(p, a, b):
    ab = sub(b, a)
    n2 = ab[0] * ab[0] + ab[1] * ab[1]
    t = 0.0 if n2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / n2))
    return length(sub(p, add(a, mul(ab, t))))


def polyline_distance(p, points):
    return min(segment_distance(p, points[k], points[k + 1]) for k in range(len(points) - 1))


def obj(name, components=(), children=(), pos=None, rot=None, active=True, tag=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if pos is not None and any(abs(v) > 1e-9 for v in pos):
        o["position"] = vec(*pos)
    if rot is not None and any(abs(v) > 1e-9 for v in rot):
        o["rotation"] = vec(*rot)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(type_name, **fields):
    c = {"type": type_name}
    c.update(fields)
    return c


def ref(path, component=None):
    out = {"ref": path}
    if component:
        out["component"] = component
    return out


def ground(x, z):
    """A point of the ground plane as a scene position."""
    return (x, 0.0, z)


class ContentError(Exception):
    pass


# ----------------------------------------------------------------------------- levels


class Pool:
    """One lane of traffic: cars shown one at a time at a start point on a street and
    driving straight along it. `street` is "h" (east-west, at z = coord) or "v"
    (north-south, at x = coord); `direction` +1 drives east or north, -1 west or south;
    `start` is where along the street the cars appear."""

    def __init__(self, street, coord, direction, start, stay, cars):
        self.street = street
        self.coord = coord
        self.direction = direction
        self.start = start
        self.stay = stay
        self.cars = cars  # [(vehicle kind, speed)]

    def heading(self):
        if self.street == "h":
            return (float(self.direction), 0.0)
        return (0.0, float(self.direction))

    def lane(self):
        """The lane's centre line: from the start point to as far as the fastest car gets
        during one stay."""
        d = self.heading()
        side = mul(right_of(d), LANE_OFFSET)
        if self.street == "h":
            a = (self.start, self.coord)
        else:
            a = (self.coord, self.start)
        a = add(a, side)
        reach = max(speed for _, speed in self.cars) * self.stay
        return a, add(a, mul(d, reach))


class Level:
    """A level: the streets the taxi drives (centre-line corners from the start), where it
    stops, where the passengers wait and get out, and the traffic.

    Positions along the route are given as (segment, coordinate): the segment of the street
    path (0 for the first) and the x or z coordinate along it."""

    def __init__(self, title, street_path, pools, stops=(), zones=None, fares=(0, 0),
                 texts=None, seed=0, passengers=(1, 2)):
        self.title = title
        self.street_path = street_path
        self.pools = pools
        self.stops = stops  # [(segment, coordinate, kind)], kind "stop", "smooth", "pull"
        self.zones = zones  # {"pick1": (seg, c), "drop1": ..., "pick2": ..., "drop2": ...}
        self.fares = fares  # (first drop, second drop); only the second one is paid
        self.texts = texts  # {"pick1": location, "drop1": compliment, ...}
        self.seed = seed
        self.passengers = passengers


LEVELS = [
    # 0: one straight run north, a right turn, one lane of slow traffic.
    Level(
        "Main Street",
        [(0, 0), (0, street_z(2)), (street_x(2) + 10, street_z(2))],
        [Pool("h", street_z(1), +1, -18, 6.0, [("sedan", 5.5), ("van", 5.0)])],
        zones={"pick1": (0, 22), "drop1": (0, 45), "pick2": (1, 14), "drop2": (1, 36)},
        fares=(15, 40),
        texts={
            "pick1": "To the bakery on Main Street, please!",
            "drop1": "Thanks! Smells like fresh bread.",
            "pick2": "The park, please. I'm late!",
            "drop2": "Right on time. Keep the change!",
        },
        seed=11,
        passengers=(1, 2),
    ),
    # 1: north across two streets with traffic, a stop line before the second, a left turn.
    Level(
        "Harbour Road",
        [(0, 0), (0, street_z(3)), (-street_x(2) - 10, street_z(3))],
        [
            Pool("h", street_z(0), -1, 18, 5.0, [("sedan", 6.0), ("sports", 7.5)]),
            Pool("h", street_z(2), +1, -18, 6.0, [("van", 5.0), ("sedan", 6.0)]),
        ],
        stops=[(0, street_z(2) - 5, "stop")],
        zones={"pick1": (0, 23), "drop1": (0, 45), "pick2": (0, 67), "drop2": (1, -33)},
        fares=(20, 60),
        texts={
            "pick1": "Harbour market, quickly!",
            "drop1": "Lovely driving, thank you!",
            "pick2": "To the ferry, please.",
            "drop2": "Made it! Five stars.",
        },
        seed=23,
        passengers=(3, 1),
    ),
    # 2: right and left turns, a crossing on the way east, a smooth stop before a busy street.
    Level(
        "Elm Avenue",
        [(0, 0), (0, street_z(1)), (street_x(2), street_z(1)), (street_x(2), street_z(4) + 14)],
        [
            Pool("v", street_x(1), -1, street_z(1) + 18, 6.0, [("sedan", 6.0), ("van", 5.0)]),
            Pool("h", street_z(3), -1, street_x(2) + 18, 5.0, [("sports", 7.5), ("sedan", 6.5)]),
            Pool("h", street_z(3), +1, street_x(2) - 18, 6.0, [("van", 5.0), ("sedan", 6.0)]),
        ],
        stops=[(2, street_z(3) - 5, "smooth"), (2, street_z(3) + 8, "pull")],
        zones={"pick1": (0, 23), "drop1": (1, 11), "pick2": (1, 33), "drop2": (2, 91)},
        fares=(25, 80),
        texts={
            "pick1": "Elm Avenue library, please.",
            "drop1": "Quiet and smooth. Thanks!",
            "pick2": "The bus station, please.",
            "drop2": "Perfect, I'll catch my bus!",
        },
        seed=37,
        passengers=(2, 3),
    ),
    # 3: up, across and back down over the same busy street, then east over a third lane.
    Level(
        "Market Square",
        [(0, 0), (0, street_z(2)), (street_x(2), street_z(2)), (street_x(2), street_z(0)),
         (street_x(4) + 12, street_z(0))],
        [
            Pool("h", street_z(1), +1, -18, 5.5, [("sedan", 6.0), ("van", 5.5)]),
            Pool("h", street_z(1), -1, street_x(2) + 18, 4.5, [("sports", 8.0), ("sedan", 7.0)]),
            Pool("v", street_x(3), +1, -8, 6.5, [("van", 5.0), ("sedan", 6.0), ("bus", 4.5)]),
        ],
        stops=[(0, street_z(1) - 5, "stop"), (3, street_x(3) - 5, "smooth"),
               (3, street_x(3) + 6, "pull")],
        zones={"pick1": (0, 23), "drop1": (1, 14), "pick2": (2, 46), "drop2": (3, 78)},
        fares=(30, 100),
        texts={
            "pick1": "Market Square, I need apples!",
            "drop1": "What a view from up here. Thanks!",
            "pick2": "Town hall, I have a meeting.",
            "drop2": "Just in time for the mayor!",
        },
        seed=41,
        passengers=(1, 3),
    ),
    # 4: the long run: three busy streets, fast cars and short gaps.
    Level(
        "Rush Hour",
        [(0, 0), (0, street_z(3)), (street_x(2), street_z(3)), (street_x(2), street_z(6) + 8)],
        [
            Pool("h", street_z(1), -1, 18, 4.0, [("sports", 8.5), ("sedan", 7.5)]),
            Pool("h", street_z(2), +1, -18, 5.5, [("van", 5.5), ("sedan", 7.0), ("bus", 5.0)]),
            Pool("h", street_z(5), +1, street_x(2) - 18, 4.0, [("sports", 8.5), ("sedan", 7.5)]),
        ],
        stops=[(0, street_z(1) - 5, "smooth"), (0, street_z(1) + 9, "pull"),
               (0, street_z(2) - 5, "stop")],
        zones={"pick1": (0, 23), "drop1": (0, 67), "pick2": (1, 30), "drop2": (2, 133)},
        fares=(40, 150),
        texts={
            "pick1": "Rush hour! The station, please.",
            "drop1": "Phew, we made it. Thank you!",
            "pick2": "The stadium, the match starts soon!",
            "drop2": "Goal! I mean, great driving!",
        },
        seed=53,
        passengers=(3, 2),
    ),
]

# ----------------------------------------------------------------------------- route geometry


class Route:
    """The lane the taxi drives: from the street path, with the curve nodes at the corners,
    stop nodes and the sampled point list as CarPath builds it."""

    def __init__(self, level):
        path = level.street_path
        if len(path) < 2:
            raise ContentError(level.title + ": a route needs two street points")
        self.dirs = []
        for a, b in zip(path, path[1:]):
            d = sub(b, a)
            if (d[0] != 0) == (d[1] != 0):
                raise ContentError(level.title + ": street segments must run north-south or east-west")
            self.dirs.append(unit(d))
        offsets = [mul(right_of(d), LANE_OFFSET) for d in self.dirs]
        # Lane points: the start, a corner for every turn, the end.
        self.corners = [add(path[0], offsets[0])]
        self.turns = []
        for k in range(1, len(path) - 1):
            corner = add(add(path[k], offsets[k - 1]), offsets[k])
            din, dout = self.dirs[k - 1], self.dirs[k]
            cross = din[0] * dout[1] - din[1] * dout[0]
            # Left-handed ground frame: turning from north to east (a right turn) gives -1.
            self.turns.append("right" if cross < 0 else "left")
            self.corners.append(corner)
        self.corners.append(add(path[-1], offsets[-1]))
        if abs(self.corners[0][0] - CAR_START[0]) > 1e-6 or abs(self.corners[0][1] - CAR_START[2]) > 1e-6:
            raise ContentError(level.title + ": the route must start where the taxi stands")
        self.level = level

    def along(self, segment, coordinate):
        """The lane point on segment `segment` at x (east-west) or z (north-south) =
        coordinate."""
        a, b = self.corners[segment], self.corners[segment + 1]
        d = self.dirs[segment]
        if d[0] != 0:
            p = (coordinate, a[1])
        else:
            p = (a[0], coordinate)
        if segment_distance(p, a, b) > 1e-6:
            raise ContentError("%s: %s is not on segment %d" % (self.level.title, p, segment))
        return p

    def nodes(self):
        """The route nodes in order: dicts with name, kind, position and settings."""
        stops_by_segment = {}
        for seg, coordinate, kind in self.level.stops:
            stops_by_segment.setdefault(seg, []).append((coordinate, kind))
        out = [{"kind": "straight", "pos": self.corners[0]}]
        for seg in range(len(self.dirs)):
            d = self.dirs[seg]
            axis = 0 if d[0] != 0 else 1
            sign = d[axis]
            for coordinate, kind in sorted(stops_by_segment.get(seg, []), key=lambda s: s[0] * sign):
                p = self.along(seg, coordinate)
                if kind == "stop":
                    out.append({"kind": "stop", "pos": p, "smooth": False, "time": 1.0})
                elif kind == "smooth":
                    out.append({"kind": "stop", "pos": p, "smooth": True, "time": 1.0})
                else:
                    out.append({"kind": "straight", "pos": p})
            if seg + 1 < len(self.dirs):
                turn = self.turns[seg]
                distance = 3.0 if turn == "right" else 4.5
                out.append({"kind": "curve", "pos": self.corners[seg + 1], "entry": distance,
                            "exit": distance})
        out.append({"kind": "straight", "pos": self.corners[-1]})
        for i, n in enumerate(out):
            n["name"] = "Node%02d" % i
        # Derived curve points, as the bake derives them (checked against it later).
        for i, n in enumerate(out):
            if n["kind"] == "curve":
                n["start"] = move_towards(n["pos"], out[i - 1]["pos"], n["entry"])
                n["end"] = move_towards(n["pos"], out[i + 1]["pos"], n["exit"])
        self.check_nodes(out)
        return out

    def check_nodes(self, nodes):
        title = self.level.title
        if nodes[0]["kind"] != "straight":
            raise ContentError(title + ": the first node must be a straight node")
        for i, n in enumerate(nodes):
            if n["kind"] == "stop" and n.get("smooth"):
                if i == 0:
                    raise ContentError(title + ": a smooth stop cannot come first")
                if nodes[i + 1]["kind"] != "straight":
                    # The pull-away ramp after a smooth stop is meant for one point: a curve
                    # right after it would cut its corner.
                    raise ContentError(title + ": a smooth stop must be followed by a straight node")
            if n["kind"] == "curve":
                for j in (i - 1, i + 1):
                    if length(sub(nodes[j]["pos"], n["pos"])) < 2 * max(n["entry"], n["exit"]):
                        raise ContentError(title + ": node %d is too close to curve node %d" % (j, i))

    @staticmethod
    def points(nodes):
        """The route point list, as CarPath builds it from the stored node values."""
        pts = []
        for n in nodes:
            if n["kind"] == "curve":
                s, c, e = n["start"], n["pos"], n["end"]
                for j in range(CURVE_SAMPLES):
                    t = j / (CURVE_SAMPLES - 1)
                    u = 1 - t
                    pts.append((u * u * s[0] + 2 * t * u * c[0] + t * t * e[0],
                                u * u * s[1] + 2 * t * u * c[1] + t * t * e[1]))
            else:
                pts.append(n["pos"])
        return pts


# ----------------------------------------------------------------------------- the town


PALETTE_WALLS = [
    [0.96, 0.86, 0.72], [0.88, 0.82, 0.94], [0.99, 0.94, 0.8], [0.82, 0.9, 0.78],
    [0.96, 0.78, 0.74], [0.78, 0.88, 0.96], [0.98, 0.9, 0.6], [0.9, 0.9, 0.88],
]
PALETTE_ROOFS = [
    [0.8, 0.42, 0.36], [0.5, 0.56, 0.52], [0.74, 0.46, 0.38], [0.42, 0.5, 0.66],
    [0.64, 0.52, 0.44], [0.56, 0.38, 0.42],
]
PALETTE_TREES = [[0.44, 0.72, 0.3], [0.36, 0.68, 0.3], [0.3, 0.62, 0.34], [0.5, 0.76, 0.36]]
PALETTE_CARS = [[0.85, 0.25, 0.25], [0.25, 0.45, 0.85], [0.95, 0.95, 0.95], [0.3, 0.3, 0.35],
                [0.35, 0.7, 0.4]]


class Town:
    """Roads, buildings, greenery and props around one level's route."""

    def __init__(self, level, route, route_points):
        self.level = level
        self.route = route
        self.points = route_points
        self.rng = random.Random(level.seed)
        xs = [p[0] for p in route_points]
        zs = [p[1] for p in route_points]
        for pool in level.pools:
            a, b = pool.lane()
            xs += [a[0], b[0]]
            zs += [a[1], b[1]]
        # Streets around everything that moves.
        self.i_range = range(math.floor(min(xs) / GRID_X), math.ceil(max(xs) / GRID_X) + 1)
        self.j_range = range(math.floor((min(zs) - Z0) / GRID_Z), math.ceil((max(zs) - Z0) / GRID_Z) + 1)

    def x_span(self):
        return street_x(self.i_range[0]), street_x(self.i_range[-1])

    def z_span(self):
        return street_z(self.j_range[0]), street_z(self.j_range[-1])

    def roads(self):
        """One long road per street and a crossing tile where two streets meet."""
        out = []
        x0, x1 = self.x_span()
        z0, z1 = self.z_span()
        for i in self.i_range:
            length_ = z1 - z0 + STREET_WIDTH
            out.append(obj("NS%d" % i, [comp("SpriteRenderer", Sprite="road", Size=vec(STREET_WIDTH, length_),
                                             Tiling=vec(1, round(length_ / 3)), Order=-5)],
                           pos=ground(street_x(i), (z0 + z1) / 2)))
        for j in self.j_range:
            length_ = x1 - x0 + STREET_WIDTH
            out.append(obj("EW%d" % j, [comp("SpriteRenderer", Sprite="road", Size=vec(STREET_WIDTH, length_),
                                             Tiling=vec(1, round(length_ / 3)), Order=-5)],
                           pos=ground((x0 + x1) / 2, street_z(j)), rot=(0, 90, 0)))
        for i in self.i_range:
            for j in self.j_range:
                out.append(obj("X%d_%d" % (i, j), [comp("SpriteRenderer", Sprite="road-cross",
                                                        Size=vec(STREET_WIDTH, STREET_WIDTH), Order=-4)],
                               pos=ground(street_x(i), street_z(j))))
        return out

    def cell_distance(self, cx0, cz0, cx1, cz1):
        """Distance from the route to the nearest point of a block."""
        best = 1e9
        for p in self.points[:: max(1, len(self.points) // 400)] + [self.points[-1]]:
            dx = max(cx0 - p[0], 0, p[0] - cx1)
            dz = max(cz0 - p[1], 0, p[1] - cz1)
            best = min(best, math.hypot(dx, dz))
        return best

    def scenery(self):
        """Buildings, greenery (trees, hedges) and props (lamps, benches, parked cars)."""
        buildings, greenery, props = [], [], []
        margin = STREET_WIDTH / 2 + 0.6
        counter = {"n": 0}

        def name(prefix):
            counter["n"] += 1
            return "%s%d" % (prefix, counter["n"])

        def building(cx, cz, sx, sz, height):
            rng = self.rng
            buildings.append(obj(name("House"), [comp(
                "Block", Kind="building", Size=vec(sx, sz), Height=r(height, 1),
                Color=rng.choice(PALETTE_WALLS), RoofColor=rng.choice(PALETTE_ROOFS))],
                pos=ground(cx, cz)))

        def tree(cx, cz, size=None):
            rng = self.rng
            size = size or rng.uniform(3.0, 4.4)
            greenery.append(obj(name("Tree"), [comp(
                "Block", Kind="tree", Size=vec(size, size), Height=r(size + rng.uniform(1.0, 2.2), 2),
                Color=rng.choice(PALETTE_TREES))], pos=ground(cx, cz)))

        def hedge(cx, cz, sx, sz, yaw=0):
            greenery.append(obj(name("Hedge"), [comp(
                "Block", Kind="hedge", Size=vec(sx, sz), Height=1, Color=[0.3, 0.58, 0.3])],
                pos=ground(cx, cz), rot=(0, yaw, 0)))

        def bench(cx, cz, yaw=0):
            props.append(obj(name("Bench"), [comp(
                "Block", Kind="bench", Size=vec(2, 0.7), Height=0.5, Color=[0.62, 0.42, 0.26])],
                pos=ground(cx, cz), rot=(0, yaw, 0)))

        def parked(cx, cz, yaw):
            rng = self.rng
            kind = rng.choice(["sedan", "sedan", "van", "sports"])
            w, l = VEHICLES[kind]["picture"]
            props.append(obj(name("Parked"), [comp(
                "Block", Kind="car", Size=vec(w, l), Height=1.2, Color=rng.choice(PALETTE_CARS),
                Sprite=kind)], pos=ground(cx, cz), rot=(0, yaw, 0)))

        for i in list(self.i_range)[:-1]:
            for j in list(self.j_range)[:-1]:
                ax, bx = street_x(i) + margin, street_x(i + 1) - margin
                az, bz = street_z(j) + margin, street_z(j + 1) - margin
                cx, cz = (ax + bx) / 2, (az + bz) / 2
                w, h = bx - ax, bz - az
                distance = self.cell_distance(ax, az, bx, bz)
                rng = self.rng
                if distance > 26:
                    continue
                if distance > 12:
                    # Out of the way: a few trees on the grass.
                    for _ in range(rng.randint(1, 3)):
                        tree(rng.uniform(ax + 2, bx - 2), rng.uniform(az + 2, bz - 2))
                    continue
                kind = rng.choices(["tower", "houses", "row", "park", "lot", "mixed"],
                                   weights=[2, 3, 3, 2, 1, 2])[0]
                if kind == "tower":
                    building(cx, cz, w - rng.uniform(0.5, 1.5), h - rng.uniform(0.5, 1.5),
                             rng.uniform(10, 17))
                elif kind == "houses":
                    qx, qz = w / 4, h / 4
                    for sx in (-1, 1):
                        for sz in (-1, 1):
                            if rng.random() < 0.2:
                                tree(cx + sx * qx, cz + sz * qz)
                            else:
                                building(cx + sx * qx, cz + sz * qz, w / 2 - rng.uniform(0.6, 1.4),
                                         h / 2 - rng.uniform(0.6, 1.4), rng.uniform(3.5, 7.5))
                elif kind == "row":
                    along_x = rng.random() < 0.5
                    for s in (-1, 1):
                        if along_x:
                            building(cx, cz + s * h / 4, w - 0.6, h / 2 - rng.uniform(0.8, 1.4),
                                     rng.uniform(5, 10))
                        else:
                            building(cx + s * w / 4, cz, w / 2 - rng.uniform(0.8, 1.4), h - 0.6,
                                     rng.uniform(5, 10))
                elif kind == "park":
                    placed = []
                    for _ in range(rng.randint(5, 8)):
                        for _attempt in range(20):
                            px, pz = rng.uniform(ax + 2, bx - 2), rng.uniform(az + 2, bz - 2)
                            if all(math.hypot(px - qx, pz - qz) > 3.4 for qx, qz in placed):
                                placed.append((px, pz))
                                tree(px, pz)
                                break
                    hedge(cx, az + 0.5, w - 1, 1)
                    bench(cx - 2.5, bz - 1.0)
                    bench(cx + 2.5, bz - 1.0)
                elif kind == "lot":
                    for row in (-1, 1):
                        for k in range(4):
                            parked(ax + 2.0 + k * (w - 4) / 3, cz + row * 3.0, 0 if row < 0 else 180)
                    hedge(cx, bz - 0.5, w - 1, 1)
                else:
                    building(cx - w / 4, cz, w / 2 - 0.8, h - 1.0, rng.uniform(6, 12))
                    for k in range(3):
                        tree(cx + w / 4, az + 2.5 + k * (h - 5) / 2, 3.2)

        # Street lamps on the corners of the crossings the route goes through.
        for i in self.i_range:
            for j in self.j_range:
                x, z = street_x(i), street_z(j)
                near = min(length(sub(p, (x, z))) for p in self.points[:: max(1, len(self.points) // 400)])
                if near > 6:
                    continue
                for sx, sz in ((1, 1), (-1, -1)):
                    props.append(obj(name("Lamp"), [comp(
                        "Block", Kind="lamp", Size=vec(0.4, 0.4), Height=4.2, Color=[0.35, 0.38, 0.42])],
                        pos=ground(x + sx * 3.6, z + sz * 3.6)))
        return buildings, greenery, props


# ----------------------------------------------------------------------------- the game scene


def text(name, value, size, pos=(0, 0), rect=(600, 80), color=DARK, anchor=(0.5, 0.5), pivot=None,
         bold=True, align=None, active=True):
    fields = {"Value": value, "FontSize": size, "TextColor": color}
    if not bold:
        fields["Bold"] = False
    if align:
        fields["Align"] = align
    return obj(name, [ui_rect(pos, rect, anchor, pivot), comp("Text", **fields)], active=active)


def ui_rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=None, anchor_max=None):
    fields = {}
    if anchor != (0.5, 0.5) or anchor_max:
        fields["AnchorMin"] = vec(*anchor)
        fields["AnchorMax"] = vec(*(anchor_max or anchor))
    if pivot:
        fields["Pivot"] = vec(*pivot)
    if any(pos):
        fields["Position"] = vec(*pos)
    fields["Size"] = vec(*size)
    return comp("UiRect", **fields)


def stretch(name, components=(), children=(), active=True):
    return obj(name, [comp("UiRect", AnchorMin=[0, 0], AnchorMax=[1, 1], Size=[0, 0])] + list(components),
               children, active=active)


def button(name, operation, label, pos, size, tint, anchor=(0.5, 0.5), argument=None, icon=None,
           label_color=WHITE, label_size=52, target="GameManager", component="GameManager",
           extra=()):
    fields = {"Target": ref(target), "ComponentType": component, "Operation": operation}
    if argument is not None:
        fields["Argument"] = argument
    children = []
    if icon:
        children.append(obj("Icon", [ui_rect((-size[0] / 2 + 70, 0), (84, 84)), comp("Image", Sprite=icon)]))
    if label:
        children.append(obj("Label", [ui_rect((30 if icon else 0, 0), (size[0] - 40, size[1])),
                                      comp("Text", Value=label, FontSize=label_size, TextColor=label_color)]))
    children += list(extra)
    return obj(name, [ui_rect(pos, size, anchor), comp("Image", Sprite="button", Tint=tint, CornerRadius=32),
                      comp("Button", **fields)], children)


def title_sign(pos, size, anchor=(0.5, 0.5), pivot=None):
    """The game's sign: a roof sign picture with the name lettered over its upper part."""
    return obj("Title", [ui_rect(pos, size, anchor, pivot), comp("Image", Sprite="title")], [
        text("Name", "TAXI TOWN", round(size[1] * 0.3), (0, -size[1] * 0.12), (size[0] * 0.85, size[1] * 0.4)),
    ])


def dim(alpha=0.45, color=(0.05, 0.07, 0.12)):
    return stretch("Dim", [comp("Image", Tint=[color[0], color[1], color[2], alpha])])


def screens():
    """The canvas: main menu, in-game display, message panel, garage, game over and level
    complete, in drawing order (later ones over earlier ones)."""
    yellow = [1.0, 0.78, 0.12, 1]
    blue = [0.26, 0.56, 0.95, 1]
    green = [0.24, 0.72, 0.36, 1]
    orange = [0.96, 0.52, 0.2, 1]

    main_menu = stretch("MainMenu", children=[
        dim(0.3),
        title_sign((0, 120), (560, 280), (0.5, 0), (0.5, 0)),
        text("Tagline", "Pick them up. Drop them off. Mind the traffic!", 34, (0, 420), (640, 60),
             WHITE, (0.5, 0), (0.5, 0), bold=False),
        button("PlayButton", "Play", "PLAY", (0, 780), (440, 150), yellow, (0.5, 0), icon="play",
               label_color=DARK, label_size=68),
        button("GarageButton", "Garage", "GARAGE", (0, 960), (360, 112), blue, (0.5, 0)),
        obj("MuteButton", [ui_rect((-28, 28), (112, 112), (1, 0), (1, 0)), comp("Image", Sprite="sound-on"),
                           comp("MuteToggle"),
                           comp("Button", Target=ref("Canvas/MainMenu/MuteButton"), ComponentType="MuteToggle",
                                Operation="Toggle")]),
    ])

    slots = []
    markers = []
    for k, (name, sprite) in enumerate([("Phase1Blue", "marker-blue"), ("Phase1Green", "marker-green"),
                                        ("Phase2Blue", "marker-blue"), ("Phase2Green", "marker-green")]):
        x = -150 + 100 * k
        slots.append(obj("Slot%d" % (k + 1), [ui_rect((x, 0), (72, 72)), comp("Image", Sprite="marker-grey")]))
        markers.append(obj(name, [ui_rect((x, 0), (72, 72)), comp("Image", Sprite=sprite)], active=False))
    top_bar = obj("TopBar", [ui_rect((0, 24), (-48, 124), (0, 0), (0.5, 0), anchor_max=(1, 0)),
                             comp("Image", Sprite="rounded", Tint=[1, 1, 1, 0.92], CornerRadius=40)], [
        obj("LevelFrom", [ui_rect((70, 0), (96, 96), (0, 0.5)), comp("Image", Sprite="rounded", Tint=yellow,
                                                                      CornerRadius=48)],
            [text("CurrentLevel", "0", 52, rect=(96, 96))]),
        obj("LevelTo", [ui_rect((-70, 0), (96, 96), (1, 0.5)), comp("Image", Sprite="rounded", Tint=yellow,
                                                                     CornerRadius=48)],
            [text("NextLevel", "1", 52, rect=(96, 96))]),
    ] + slots + markers)
    hint = stretch("Hint", [comp("Gesture"), comp("Button", Target=ref("Canvas/GamePlay/Hint"),
                                                  ComponentType="Gesture", Operation="DisableGesture")], [
        obj("Hand", [ui_rect((0, -250), (150, 150), (0.5, 1)), comp("Image", Sprite="tap")]),
        text("Label", "HOLD TO DRIVE", 56, (0, -140), (640, 80), WHITE, (0.5, 1)),
        text("Sublabel", "let go to brake", 36, (0, -84), (640, 60), WHITE, (0.5, 1), bold=False),
    ])
    game_play = stretch("GamePlay", children=[top_bar, hint], active=False)

    message = stretch("GesturePanel", children=[
        obj("Panel", [ui_rect((0, 176), (640, 270), (0.5, 0), (0.5, 0)),
                      comp("Image", Sprite="panel", CornerRadius=36)], [
            text("Message", "", 40, (0, -50), (580, 130)),
            button("CloseButton", "DisableGesturePanel", "OK", (0, 70), (240, 100), green, label_size=48),
        ]),
    ], active=False)

    cars = []
    for k in range(4):
        cars.append(obj("Car%d" % k, [
            ui_rect((-228 + 152 * k, 250), (136, 210)),
            comp("Image", Sprite="rounded", Tint=[0.93, 0.95, 1, 1], CornerRadius=24),
            comp("Button", Target=ref("GameManager"), ComponentType="GameManager", Operation="ActiveCar",
                 Argument=k)], [
            obj("Picture", [ui_rect((0, 0), (80, 160)), comp("Image", Sprite="car%d" % k)]),
        ]))
    garage = stretch("CarSelection", children=[
        dim(0.55),
        obj("Panel", [ui_rect((0, 0), (660, 1040)), comp("Image", Sprite="panel", CornerRadius=40)], [
            text("Title", "GARAGE", 68, (0, -440), (600, 90)),
            obj("Coin", [ui_rect((-70, -350), (64, 64)), comp("Image", Sprite="coin")]),
            text("Money", "0", 52, (50, -350), (200, 70), align="left"),
            obj("Preview", [ui_rect((0, -60), (170, 340)), comp("Image", Sprite="car0")]),
        ] + cars + [
            button("BackButton", "Back", "BACK", (0, 430), (320, 110), orange, icon="arrow-left"),
        ]),
    ], active=False)

    game_over = stretch("GameOverPanel", children=[
        dim(0.5, (0.25, 0.04, 0.04)),
        obj("Panel", [ui_rect((0, 0), (600, 660)), comp("Image", Sprite="panel", CornerRadius=40)], [
            text("Title", "CRASH!", 88, (0, -220), (560, 110)),
            text("Subtitle", "Let go when a car is coming.", 34, (0, -130), (560, 60), bold=False),
            button("ReviveButton", "Revive", "REVIVE", (0, 20), (440, 136), green, icon="play"),
            button("RestartButton", "Restart", "RESTART", (0, 200), (440, 120), orange, label_size=46),
        ]),
    ], active=False)

    complete = stretch("GameCompleteScreen", children=[
        dim(0.5),
        obj("Panel", [ui_rect((0, 0), (640, 780)), comp("Image", Sprite="panel", CornerRadius=40)], [
            text("Title", "LEVEL 1 COMPLETE", 56, (0, -290), (600, 90)),
            obj("Coins", [ui_rect((0, -175), (96, 96)), comp("Image", Sprite="coin")]),
            text("FareLabel", "FARE", 38, (-140, -60), (220, 70), bold=False),
            text("Fare", "0", 64, (120, -60), (260, 80)),
            text("MoneyLabel", "MONEY", 38, (-140, 50), (220, 70), bold=False),
            text("Money", "$0", 64, (120, 50), (260, 80)),
            button("NextButton", "Next", "NEXT", (0, 250), (440, 140), yellow, icon="arrow-right",
                   label_color=DARK, label_size=60),
        ]),
    ], active=False)

    return stretch("Canvas", children=[main_menu, game_play, message, garage, game_over, complete])


def passenger_zone(name, tag, component, fields, sprite, spot, heading):
    """A pickup or drop zone on the lane at `spot`: its marker, its sensor and its component."""
    return obj(name, [
        comp(component, **fields),
        comp("SpriteRenderer", Sprite=sprite, Size=vec(ZONE_PICTURE, ZONE_PICTURE), Order=2),
        comp("ContactBody", Size=vec(ZONE_BODY, 1, ZONE_BODY), Sensor=True),
    ], pos=ground(*spot), rot=(0, yaw_of(heading), 0), tag=tag)


def level_object(index, level):
    route = Route(level)
    nodes = route.nodes()
    points = Route.points(nodes)
    base = "Levels/Level%d" % index
    check_level(level, route, nodes, points)

    def zone_spot(key):
        seg, coordinate = level.zones[key]
        return route.along(seg, coordinate), route.dirs[seg]

    def phase(number):
        pick_spot, pick_dir = zone_spot("pick%d" % number)
        drop_spot, drop_dir = zone_spot("drop%d" % number)
        # The taxi halts with its nose at the zone's edge; the passenger waits beside its door.
        halt = ZONE_BODY / 2 + CAR_SIZE[1] / 2
        pick_car = add(pick_spot, mul(pick_dir, -halt + 0.3))
        drop_car = add(drop_spot, mul(drop_dir, -halt + 0.3))
        waiting = add(pick_car, mul(right_of(pick_dir), PASSENGER_SIDE))
        leaving = add(drop_car, mul(right_of(drop_dir), CAR_SIZE[0] / 2 + 0.3))
        who = "passenger%d" % level.passengers[number - 1]
        path = "%s/Phase%d" % (base, number)
        figure = [comp("Animator"), comp("SpriteRenderer", Sprite=who, Size=[0.9, 0.9], Order=6)]
        reward = level.fares[number - 1]
        return obj("Phase%d" % number, children=[
            passenger_zone("Pickup", "pick", "PickUpPoint",
                           {"Passenger": ref(path + "/Waiting"), "Location": level.texts["pick%d" % number]},
                           "zone-pickup", pick_spot, pick_dir),
            # Turned with the road, so that its own -x axis points at the taxi's door.
            obj("Waiting", figure, pos=ground(*waiting), rot=(0, yaw_of(pick_dir), 0)),
            passenger_zone("Drop", "drop", "DropPoint",
                           {"Passenger": ref(path + "/Leaving"), "Compliment": level.texts["drop%d" % number],
                            "Reward": reward},
                           "zone-drop", drop_spot, drop_dir),
            # Turned away from the road: it walks from the door to the sidewalk.
            obj("Leaving", figure, pos=ground(*leaving), rot=(0, (yaw_of(drop_dir) + 180) % 360, 0),
                active=False),
        ], active=number == 1)

    node_objects = []
    for i, n in enumerate(nodes):
        fields = {}
        if n["kind"] == "curve":
            fields.update(CurvePoint=True, EntryDistance=n["entry"], ExitDistance=n["exit"])
        elif n["kind"] == "stop":
            fields.update(StopPoint=True, StopTime=n["time"])
            if n["smooth"]:
                fields["SmoothStopping"] = True
        if i > 0:
            fields["BefNode"] = ref("%s/Nodes/%s" % (base, nodes[i - 1]["name"]))
        if i + 1 < len(nodes):
            fields["AftNode"] = ref("%s/Nodes/%s" % (base, nodes[i + 1]["name"]))
        if n["kind"] == "curve":
            fields["CurveStartPoint"] = vec(n["start"][0], 0, n["start"][1])
            fields["CurveEndPoint"] = vec(n["end"][0], 0, n["end"][1])
        fields["Car"] = ref("Car")
        node_objects.append(obj(n["name"], [comp("NodeScript", **fields)], pos=ground(*n["pos"])))

    lanes = []
    for k, pool in enumerate(level.pools):
        a, _ = pool.lane()
        path = "%s/Traffic/Lane%d" % (base, k)
        cars = []
        names = []
        for kind, speed in pool.cars:
            car_name = kind.capitalize()
            while car_name in names:
                car_name += "2"
            names.append(car_name)
            spec = VEHICLES[kind]
            cars.append(obj(car_name, [
                comp("Traffic", Speed=speed),
                comp("RigidBody", Kind="dynamic", Mass=1, LinearDamping=1.5, AngularDamping=2),
                comp("ContactBody", Size=vec(spec["body"][0], 1, spec["body"][1])),
            ], [
                obj("Body", [comp("SpriteRenderer", Sprite=kind, Size=vec(*spec["picture"]), Order=5)]),
            ], pos=ground(*a), rot=(0, yaw_of(pool.heading()), 0), active=False, tag="traffic"))
        lanes.append(obj("Lane%d" % k, [comp("TrafficPooler", StartPoint=ref(path + "/Start"), StayTime=pool.stay,
                                             Cars=[ref(path + "/" + n) for n in names])],
                         [obj("Start", pos=ground(*a))] + cars))

    town = Town(level, route, points)
    buildings, greenery, props = town.scenery()
    town_object = obj("Town", children=[
        obj("Roads", children=town.roads()),
        obj("Buildings", children=buildings),
        # Trees and props pop in a moment after the level appears.
        obj("Greenery", [comp("DealyedActivation", delay=0.3)], greenery),
        obj("Props", [comp("DealyedActivation", delay=0.6)], props),
    ])

    level_obj = obj("Level%d" % index, children=[
        phase(1), phase(2),
        obj("Nodes", children=node_objects),
        obj("Traffic", children=lanes),
        town_object,
    ], active=False)
    return level_obj, nodes


def check_level(level, route, nodes, points):
    """Layout rules a level must keep: traffic that crosses the route and nothing else that
    moves, zones away from the lanes, start points off the route."""
    title = level.title
    lanes = [p.lane() for p in level.pools]
    if not 1 <= len(lanes) <= 3:
        raise ContentError(title + ": a level has one to three traffic lanes")
    for k, (a, b) in enumerate(lanes):
        if polyline_distance(a, points) < 12:
            raise ContentError(title + ": lane %d starts too near the route" % k)
        crossings = [k for k in range(len(points) - 1)
                     if segments_intersect(points[k], points[k + 1], a, b)]
        if not crossings:
            raise ContentError(title + ": lane %d never crosses the route" % k)
        for key, (seg, coordinate) in level.zones.items():
            spot = route.along(seg, coordinate)
            if segment_distance(spot, a, b) < 6:
                raise ContentError(title + ": zone %s is too near lane %d" % (key, k))
        for n in nodes:
            if n["kind"] == "stop" and segment_distance(n["pos"], a, b) < 3.4:
                raise ContentError(title + ": a stop node stands too near lane %d" % k)
    for k, (a, b) in enumerate(lanes):
        for m in range(k + 1, len(lanes)):
            c, d = lanes[m]
            # Lanes never meet: parallel ones keep apart, crossing ones end before they meet.
            if segments_come_close(a, b, c, d, 2.6):
                raise ContentError(title + ": lanes %d and %d meet" % (k, m))
    # Zones lie between crossings, not on them.
    for key, (seg, coordinate) in level.zones.items():
        if route.dirs[seg][0] != 0:
            gap = min(abs(coordinate - street_x(i)) for i in range(-10, 11))
        else:
            gap = min(abs(coordinate - street_z(j)) for j in range(-10, 11))
        if gap < STREET_WIDTH / 2 + ZONE_PICTURE / 2 + 1:
            raise ContentError(title + ": zone %s lies on a crossing" % key)
    # The zones come in trip order along the route, on straight stretches.
    arcs = arc_lengths(points)
    order = []
    for key in ("pick1", "drop1", "pick2", "drop2"):
        seg, coordinate = level.zones[key]
        spot = route.along(seg, coordinate)
        if polyline_distance(spot, points) > 0.01:
            raise ContentError(title + ": zone %s lies off the route's points" % key)
        order.append(project_arc(spot, points, arcs))
    if order != sorted(order):
        raise ContentError(title + ": the zones are not in trip order along the route")
    if arcs[-1] - order[-1] < 8:
        raise ContentError(title + ": the route must go on past the last drop")


def arc_lengths(points):
    out = [0.0]
    for a, b in zip(points, points[1:]):
        out.append(out[-1] + length(sub(b, a)))
    return out


def project_arc(p, points, arcs):
    best, best_s = 1e9, 0.0
    for k in range(len(points) - 1):
        a, b = points[k], points[k + 1]
        ab = sub(b, a)
        n2 = ab[0] * ab[0] + ab[1] * ab[1]
        t = 0.0 if n2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / n2))
        q = add(a, mul(ab, t))
        d = length(sub(p, q))
        if d < best:
            best, best_s = d, arcs[k] + t * math.sqrt(n2)
    return best_s


def segments_come_close(a, b, c, d, gap):
    """Whether two segments come within `gap` of each other."""
    if segments_intersect(a, b, c, d):
        return True
    return min(segment_distance(a, c, d), segment_distance(b, c, d),
               segment_distance(c, a, b), segment_distance(d, a, b)) < gap


def segments_intersect(a, b, c, d):
    def orient(p, q, s):
        return (q[0] - p[0]) * (s[1] - p[1]) - (q[1] - p[1]) * (s[0] - p[0])
    o1, o2, o3, o4 = orient(a, b, c), orient(a, b, d), orient(c, d, a), orient(c, d, b)
    return o1 * o2 < 0 and o3 * o4 < 0


def game_scene(levels):
    level_objects = []
    all_nodes = []
    for index, level in enumerate(levels):
        level_obj, nodes = level_object(index, level)
        level_objects.append(level_obj)
        all_nodes.append(nodes)

    gm = comp(
        "GameManager",
        IsFirstTime=False,
        GameOverPanel=ref("Canvas/GameOverPanel"),
        GameCompleteScreen=ref("Canvas/GameCompleteScreen"),
        ScoreText=ref("Canvas/GameCompleteScreen/Panel/Fare", "Text"),
        TotalScoreText=ref("Canvas/GameCompleteScreen/Panel/Money", "Text"),
        GesturePanel=ref("Canvas/GesturePanel"),
        GestureTExt=ref("Canvas/GesturePanel/Panel/Message", "Text"),
        CurrentLevel=ref("Canvas/GamePlay/TopBar/LevelFrom/CurrentLevel", "Text"),
        NextLevel=ref("Canvas/GamePlay/TopBar/LevelTo/NextLevel", "Text"),
        Phase1Green=ref("Canvas/GamePlay/TopBar/Phase1Green"),
        Phase1Blue=ref("Canvas/GamePlay/TopBar/Phase1Blue"),
        Phase2Green=ref("Canvas/GamePlay/TopBar/Phase2Green"),
        Phase2Blue=ref("Canvas/GamePlay/TopBar/Phase2Blue"),
        Levels=[ref("Levels/Level%d" % i) for i in range(len(levels))],
        PlayerSprite=ref("Car/Body"),
        LevelCompleteText=ref("Canvas/GameCompleteScreen/Panel/Title", "Text"),
        CarSelection=ref("Canvas/CarSelection"),
        GamePlay=ref("Canvas/GamePlay"),
        MainMenu=ref("Canvas/MainMenu"),
        CarSprites=["car0", "car1", "car2", "car3"],
        ActiveCarRamp=ref("Canvas/CarSelection/Panel/Preview"),
        SElectionScoreTExt=ref("Canvas/CarSelection/Panel/Money", "Text"),
    )

    def sound(name, clip, volume=1.0, loop=False):
        fields = {"Clip": clip}
        if volume != 1.0:
            fields["Volume"] = volume
        if loop:
            fields["Loop"] = True
        return obj(name, [comp("SoundSource", **fields)])

    car = obj("Car", [
        comp("PlayerController", MaxSpeed=MAX_SPEED, MinSpeed=MIN_SPEED,
             Tires=[ref("Car/TyreLeft", "Trail"), ref("Car/TyreRight", "Trail")],
             HitAffect=ref("Templates/HitEffect"), CanControl=False, groundObject=ref("Ground"),
             EngineSound=ref("Car/EngineSound", "SoundSource"), CrashSound=ref("Car/CrashSound", "SoundSource"),
             PickSound=ref("Car/PickSound", "SoundSource"), Success=ref("Car/SuccessSound", "SoundSource"),
             DoorOpenCLose=ref("Car/DoorSound", "SoundSource"), Dust=ref("Car/Dust", "ParticleEffect"),
             Cash=ref("Templates/CashEffect", "ParticleEffect"), offset=0.125),
        comp("CarPath", Repeat=False),
        comp("RigidBody", Kind="kinematic"),
        comp("ContactBody", Size=vec(CAR_BODY[0], 1, CAR_BODY[1])),
    ], [
        obj("Body", [comp("SpriteRenderer", Sprite="car0", Size=vec(*CAR_SIZE), Order=5)]),
        obj("TyreLeft", [comp("Trail", Width=0.18, Lifetime=2)], pos=(-0.36, 0, -0.62)),
        obj("TyreRight", [comp("Trail", Width=0.18, Lifetime=2)], pos=(0.36, 0, -0.62)),
        obj("Dust", [comp("ParticleEffect", Kind="dust", Rate=16, Lifetime=0.7,
                          Tint=[0.78, 0.76, 0.72, 0.8])], pos=(0, 0, -1.1)),
        sound("EngineSound", "engine", 0.01, loop=True),
        sound("CrashSound", "crash"),
        sound("PickSound", "pickup"),
        sound("SuccessSound", "success"),
        sound("DoorSound", "door", 0.8),
    ], pos=CAR_START, tag="Player")

    objects = [
        obj("GameManager", [gm]),
        obj("Camera", [comp("Camera", FieldOfView=55, Far=300, Background=[0.42, 0.66, 0.31]),
                       comp("CameraFollow", target=ref("Car"))],
            pos=(CAR_START[0], 30, CAR_START[2] - 12), rot=(60, 0, 0)),
        obj("Ground", [comp("SpriteRenderer", Sprite="ground-grass", Size=[260, 260], Tiling=[32.5, 32.5],
                            Order=-10)], pos=(CAR_START[0], -0.29, CAR_START[2])),
        car,
        # Effect templates: copies are made where they burst. The parent stays hidden, so the
        # templates never play themselves.
        obj("Templates", children=[
            obj("CashEffect", [comp("ParticleEffect", Kind="cash", PlayOnStart=True, Rate=0, BurstCount=24,
                                    Lifetime=1)]),
            obj("HitEffect", [comp("ParticleEffect", Kind="hit", PlayOnStart=True, Rate=0, BurstCount=18,
                                   Lifetime=0.8)]),
        ], active=False),
        obj("Levels", children=level_objects),
        screens(),
    ]
    return {"objects": objects}, all_nodes


def splash_scene():
    return {"objects": [
        obj("Camera", [comp("Camera", FieldOfView=50)], pos=(0, 20, -12), rot=(60, 0, 0)),
        obj("Switch", [comp("SceneSwitch", time=2)]),
        stretch("Canvas", children=[
            stretch("Background", [comp("Image", Tint=[1, 0.78, 0.1, 1])]),
            title_sign((0, -160), (600, 300)),
            text("Tagline", "press and hold to drive", 42, (0, 60), (640, 80), bold=False),
            obj("Car", [ui_rect((0, 300), (110, 220)), comp("Image", Sprite="car0")]),
            text("Loading", "loading...", 34, (0, -90), (640, 60), anchor=(0.5, 1), bold=False),
        ]),
    ]}


# ----------------------------------------------------------------------------- baking


def bake(taxi, levels_nodes, scratch_dir):
    """Bakes the curve nodes of every level with `taxi bake` and returns their stored
    points by node path. Checks them against the script's own arithmetic."""
    levels = []
    for index, nodes in enumerate(levels_nodes):
        base = "Levels/Level%d" % index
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
                         obj("Levels", children=levels)]}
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
            key = "Levels/Level%d/Nodes/%s" % (index, n["name"])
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
