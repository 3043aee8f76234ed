"""A level's town: roads, buildings, greenery and props around its route."""

import math
import random

from .geometry import (GRID_X, GRID_Z, STREET_WIDTH, VEHICLES, Z0, add, comp, ground, length, mul, obj,
                       polyline_distance, r, street_x, street_z, sub, vec)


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
    """Roads, buildings, greenery and props around one level's route: the blocks along the
    route are built up, the streets near it paved, and the streets the traffic drives paved
    all along their lanes."""

    # A block this near the route is built up; one a little farther gets a house or trees.
    BUILT = 8.0
    OUTSKIRTS = 8.0
    # A stretch of street between two crossings this near the route is paved.
    PAVED = 12.0

    def __init__(self, level, route_points):
        self.level = level
        self.rng = random.Random(level.seed)
        # The route a point every unit or so, for distance tests: long straights filled in,
        # curves without their hundred samples.
        self.points = [route_points[0]]
        for p in route_points[1:]:
            gap = length(sub(p, self.points[-1]))
            if gap < 1.0:
                continue
            start = self.points[-1]
            steps = int(gap)
            for k in range(1, steps):
                self.points.append(add(start, mul(sub(p, start), k / steps)))
            self.points.append(p)
        self.lanes = [(pool, pool.lane()) for pool in level.pools]
        xs = [p[0] for p in self.points]
        zs = [p[1] for p in self.points]
        self.i_range = range(math.floor((min(xs) - 6) / GRID_X), math.ceil((max(xs) + 6) / GRID_X) + 1)
        self.j_range = range(math.floor((min(zs) - 6 - Z0) / GRID_Z),
                             math.ceil((max(zs) + 6 - Z0) / GRID_Z) + 1)

    def distance(self, p):
        return polyline_distance(p, self.points)

    def rect_distance(self, x0, z0, x1, z1):
        """Distance from the route to the nearest point of a rectangle."""
        best = 1e9
        for p in self.points:
            dx = max(x0 - p[0], 0, p[0] - x1)
            dz = max(z0 - p[1], 0, p[1] - z1)
            best = min(best, math.hypot(dx, dz))
        return best

    def street_spans(self):
        """Paved stretches of every street: {("v", i) or ("h", j): [(from, to), ...]} along the
        street's own axis, merged."""
        spans = {}
        for i in self.i_range:
            x = street_x(i)
            for j in list(self.j_range)[:-1]:
                z0, z1 = street_z(j), street_z(j + 1)
                if self.distance((x, (z0 + z1) / 2)) <= self.PAVED:
                    spans.setdefault(("v", i), []).append((z0, z1))
        for j in self.j_range:
            z = street_z(j)
            for i in list(self.i_range)[:-1]:
                x0, x1 = street_x(i), street_x(i + 1)
                if self.distance(((x0 + x1) / 2, z)) <= self.PAVED:
                    spans.setdefault(("h", j), []).append((x0, x1))
        # The traffic's streets are paved wherever their cars drive.
        for pool, (a, b) in self.lanes:
            if pool.street == "v":
                key = ("v", round(pool.coord / GRID_X))
                lo, hi = sorted((a[1], b[1]))
            else:
                key = ("h", round((pool.coord - Z0) / GRID_Z))
                lo, hi = sorted((a[0], b[0]))
            spans.setdefault(key, []).append((lo - 4, hi + 4))
        merged = {}
        for key, pieces in spans.items():
            pieces.sort()
            out = [list(pieces[0])]
            for lo, hi in pieces[1:]:
                if lo <= out[-1][1] + 1e-6:
                    out[-1][1] = max(out[-1][1], hi)
                else:
                    out.append([lo, hi])
            merged[key] = [tuple(span) for span in out]
        return merged

    def roads(self):
        """One road a paved stretch of street and a crossing where two paved streets meet."""
        spans = self.street_spans()
        out = []
        half = STREET_WIDTH / 2

        def covered(key, at):
            return any(lo - 1e-6 <= at <= hi + 1e-6 for lo, hi in spans.get(key, []))

        def end_reach(axis, k, at):
            """How far a stretch of street ends past `at`: into a crossing there, short of a
            street that is not paved there, right at the end of a traffic lane."""
            if axis == "v":
                j = (at - Z0) / GRID_Z
                on_grid = abs(j - round(j)) < 1e-6
                crossing = on_grid and covered(("h", round(j)), street_x(k))
            else:
                i = at / GRID_X
                on_grid = abs(i - round(i)) < 1e-6
                crossing = on_grid and covered(("v", round(i)), street_z(k))
            if crossing:
                return half
            return -half if on_grid else 0.0

        for (axis, k), pieces in sorted(spans.items()):
            for n, (lo, hi) in enumerate(pieces):
                lo, hi = lo - end_reach(axis, k, lo), hi + end_reach(axis, k, hi)
                length_ = hi - lo
                name = "%s%d_%d" % ("NS" if axis == "v" else "EW", k, n)
                fields = dict(Sprite="road", Size=vec(STREET_WIDTH, length_), Tiling=vec(1, round(length_ / 3)),
                              Order=-5)
                if axis == "v":
                    out.append(obj(name, [comp("SpriteRenderer", **fields)], pos=ground(street_x(k), (lo + hi) / 2)))
                else:
                    out.append(obj(name, [comp("SpriteRenderer", **fields)], pos=ground((lo + hi) / 2, street_z(k)),
                                   rot=(0, 90, 0)))
        for i in self.i_range:
            for j in self.j_range:
                x, z = street_x(i), street_z(j)
                if covered(("v", i), z) and covered(("h", j), x):
                    out.append(obj("X%d_%d" % (i, j), [comp("SpriteRenderer", Sprite="road-cross",
                                                            Size=vec(STREET_WIDTH, STREET_WIDTH), Order=-4)],
                                   pos=ground(x, z)))
        return out

    def scenery(self):
        """Buildings, greenery (trees, hedges) and props (lamps, benches, parked cars)."""
        buildings, greenery, props = [], [], []
        margin = STREET_WIDTH / 2 + 0.6
        counter = {"n": 0}
        rng = self.rng

        def name(prefix):
            counter["n"] += 1
            return "%s%d" % (prefix, counter["n"])

        def building(cx, cz, sx, sz, height):
            buildings.append(obj(name("House"), [comp(
                "Block", Kind="building", Size=vec(sx, sz), Height=r(height, 1),
                Color=rng.choice(PALETTE_WALLS), RoofColor=rng.choice(PALETTE_ROOFS))],
                pos=ground(cx, cz)))

        def tree(cx, cz, size=None):
            size = size or rng.uniform(3.4, 4.8)
            greenery.append(obj(name("Tree"), [comp(
                "Block", Kind="tree", Size=vec(size, size), Height=r(size + rng.uniform(1.0, 2.2), 2),
                Color=rng.choice(PALETTE_TREES))], pos=ground(cx, cz)))

        def hedge(cx, cz, sx, sz):
            greenery.append(obj(name("Hedge"), [comp(
                "Block", Kind="hedge", Size=vec(sx, sz), Height=1, Color=[0.3, 0.58, 0.3])],
                pos=ground(cx, cz)))

        def bench(cx, cz):
            props.append(obj(name("Bench"), [comp(
                "Block", Kind="bench", Size=vec(2, 0.7), Height=0.5, Color=[0.62, 0.42, 0.26])],
                pos=ground(cx, cz)))

        def parked(cx, cz, yaw):
            kind = rng.choice(["sedan", "sedan", "van", "sports"])
            w, l = VEHICLES[kind]["picture"]
            props.append(obj(name("Parked"), [comp(
                "Block", Kind="car", Size=vec(w, l), Height=1.2, Color=rng.choice(PALETTE_CARS),
                Sprite=kind)], pos=ground(cx, cz), rot=(0, yaw, 0)))

        def lamp(x, z):
            props.append(obj(name("Lamp"), [comp(
                "Block", Kind="lamp", Size=vec(0.4, 0.4), Height=4.2, Color=[0.35, 0.38, 0.42])],
                pos=ground(x, z)))

        for i in list(self.i_range)[:-1]:
            for j in list(self.j_range)[:-1]:
                ax, bx = street_x(i) + margin, street_x(i + 1) - margin
                az, bz = street_z(j) + margin, street_z(j + 1) - margin
                cx, cz = (ax + bx) / 2, (az + bz) / 2
                w, h = bx - ax, bz - az
                distance = self.rect_distance(ax, az, bx, bz)
                if distance > self.OUTSKIRTS:
                    continue
                if distance > self.BUILT:
                    # The edge of town: a house in its garden, or a pair of trees.
                    if rng.random() < 0.5:
                        building(cx + rng.uniform(-2, 2), cz + rng.uniform(-2, 2), rng.uniform(5, 7),
                                 rng.uniform(5, 7), rng.uniform(3.5, 5.5))
                    else:
                        tree(cx - 3, cz + rng.uniform(-3, 3))
                        tree(cx + 3, cz + rng.uniform(-3, 3))
                    continue
                kind = rng.choices(["tower", "pair", "corner", "park", "lot"], weights=[4, 2, 2, 1, 1])[0]
                if kind == "tower":
                    building(cx, cz, w - rng.uniform(0.4, 1.2), h - rng.uniform(0.4, 1.2), rng.uniform(9, 16))
                elif kind == "pair":
                    if rng.random() < 0.5:
                        for s in (-1, 1):
                            building(cx, cz + s * h / 4, w - 0.6, h / 2 - rng.uniform(0.7, 1.2), rng.uniform(5, 11))
                    else:
                        for s in (-1, 1):
                            building(cx + s * w / 4, cz, w / 2 - rng.uniform(0.7, 1.2), h - 0.6, rng.uniform(5, 11))
                elif kind == "corner":
                    building(cx - w / 4, cz, w / 2 - 0.8, h - 0.8, rng.uniform(6, 12))
                    tree(cx + w / 4, cz - h / 4, 3.6)
                    tree(cx + w / 4, cz + h / 4, 3.6)
                elif kind == "park":
                    for px, pz in ((-3.0, -2.8), (3.2, -2.2), (-1.8, 3.2), (3.0, 3.0))[: rng.randint(2, 3)]:
                        tree(cx + px + rng.uniform(-0.6, 0.6), cz + pz + rng.uniform(-0.6, 0.6), 4.6)
                    bench(cx, cz)
                else:
                    # A paved car park with a few cars and a lamp.
                    props.append(obj(name("CarPark"), [comp(
                        "SpriteRenderer", Sprite="ground-pavement", Size=vec(w, h), Tiling=vec(w / 8, h / 8),
                        Order=-6)], pos=ground(cx, cz)))
                    for k in range(3):
                        parked(ax + 2.5 + k * (w - 5) / 2, cz + (k % 2) * 1.5 - 0.75, 0 if k != 1 else 180)
                    lamp(cx, cz + 4)

        # A street lamp at a corner of each crossing the route goes through.
        for i in self.i_range:
            for j in self.j_range:
                x, z = street_x(i), street_z(j)
                if self.distance((x, z)) <= 3:
                    sx, sz = ((1, 1), (-1, 1), (-1, -1), (1, -1))[(i + j) % 4]
                    lamp(x + sx * 3.6, z + sz * 3.6)
        return buildings, greenery, props
