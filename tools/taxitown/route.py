"""The lane a level's taxi drives, its route nodes and the point list CarPath builds."""

from .geometry import (CAR_START, CURVE_SAMPLES, LANE_OFFSET, ContentError, add, length, move_towards,
                       mul, right_of, segment_distance, sub, unit)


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
