"""The five levels: streets driven, stops, passengers, fares and traffic, easiest first."""

from .geometry import LANE_OFFSET, add, mul, right_of, street_x, street_z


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
    # 0: north to a stop line before one lane of slow traffic, across it, a right turn.
    Level(
        "Main Street",
        [(0, 0), (0, street_z(2)), (street_x(2) + 10, street_z(2))],
        [Pool("h", street_z(1), +1, -18, 6.0, [("sedan", 5.5), ("van", 5.0)])],
        stops=[(0, street_z(1) - 5, "stop")],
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
