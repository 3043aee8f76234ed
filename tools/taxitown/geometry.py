"""Numbers, ground-plane geometry and the pieces scene files are made of.

Ground points are (x, z) pairs: x east, z north. Scene positions are (x, y, z) with y up.
"""

import math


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
