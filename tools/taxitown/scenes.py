"""The game scene (game flow, the taxi, camera, ground, effect templates, levels, screens)
and the splash scene."""

from .geometry import (CAR_BODY, CAR_SIZE, CAR_START, MAX_SPEED, MIN_SPEED, PASSENGER_SIDE,
                       STREET_WIDTH, VEHICLES, ZONE_BODY, ZONE_PICTURE, ContentError, add, arc_lengths,
                       comp, ground, mul, obj, polyline_distance, project_arc, ref, right_of,
                       segment_distance, segments_come_close, segments_intersect, street_x, street_z,
                       vec, yaw_of)
from .route import Route
from .screens import screens, stretch, text, title_sign, ui_rect
from .town import Town

# The store pages the game links to, and the settings lists it fetches. The lists are files of
# the content folder (addresses relative to it); a game served from a web server gives full
# http or https addresses here instead.
LINKS = {
    # The store's page of an app, up to its id= key; RateUs appends the package identifier.
    "details": "https://apps.example.com/store/apps/details?id=",
    "developer": "https://apps.example.com/store/apps/developer?id=Taxi+Town+Games",
    "product": "https://apps.example.com/store/apps/details?id=app.onetouch.taxi",
    "settings": "settings.plist",
    "rating": "rating.plist",
}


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
    base = "Level%d" % index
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
        figure = [comp("Animator"), comp("SpriteRenderer", Sprite=who, Size=[1.3, 1.3], Order=6)]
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
        path = "%s/Lane%d" % (base, k)
        cars = []
        names = []
        for kind, speed in pool.cars:
            car_name = kind.capitalize()
            while car_name in names:
                car_name += "2"
            names.append(car_name)
            vehicle = VEHICLES[kind]
            cars.append(obj(car_name, [
                comp("Traffic", Speed=speed),
                comp("RigidBody", Kind="dynamic", Mass=1, LinearDamping=1.5, AngularDamping=2),
                comp("ContactBody", Size=vec(vehicle["body"][0], 1, vehicle["body"][1])),
            ], [
                obj("Body", [comp("SpriteRenderer", Sprite=kind, Size=vec(*vehicle["picture"]), Order=5)]),
            ], rot=(0, yaw_of(pool.heading()), 0), active=False, tag="traffic"))
        # The lane's object stands where its cars appear and is its own start point.
        lanes.append(obj("Lane%d" % k, [comp("TrafficPooler", StartPoint=ref(path), StayTime=pool.stay,
                                             Cars=[ref(path + "/" + n) for n in names])],
                         cars, pos=ground(*a)))

    town = Town(level, points)
    buildings, greenery, props = town.scenery()
    town_object = obj("Town", children=[
        obj("Roads", children=town.roads()),
        obj("Buildings", children=buildings),
        # Trees and props pop in a moment after the level appears.
        obj("Greenery", [comp("DealyedActivation", delay=0.3)], greenery),
        obj("Props", [comp("DealyedActivation", delay=0.6)], props),
    ])

    # Child 0 and 1 are the phases and child 2 the route's nodes; the traffic lanes sit right
    # under the level, so that moving cars have few parents to place them through.
    level_obj = obj("Level%d" % index, children=[
        phase(1), phase(2),
        obj("Nodes", children=node_objects),
    ] + lanes + [town_object], active=False)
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
        CurrentLevel=ref("Canvas/GamePlay/TopBar/CurrentLevel", "Text"),
        NextLevel=ref("Canvas/GamePlay/TopBar/NextLevel", "Text"),
        Phase1Green=ref("Canvas/GamePlay/TopBar/Phase1Green"),
        Phase1Blue=ref("Canvas/GamePlay/TopBar/Phase1Blue"),
        Phase2Green=ref("Canvas/GamePlay/TopBar/Phase2Green"),
        Phase2Blue=ref("Canvas/GamePlay/TopBar/Phase2Blue"),
        Levels=[ref("Level%d" % i) for i in range(len(levels))],
        PlayerSprite=ref("Car/Body"),
        LevelCompleteText=ref("Canvas/GameCompleteScreen/Panel/Title", "Text"),
        CarSelection=ref("Canvas/CarSelection"),
        GamePlay=ref("Canvas/GamePlay"),
        MainMenu=ref("Canvas/MainMenu"),
        CarSprites=["car0", "car1", "car2", "car3"],
        ActiveCarRamp=ref("Canvas/CarSelection/Panel/Preview"),
        SElectionScoreTExt=ref("Canvas/CarSelection/Panel/Money", "Text"),
        DetailsPageUrl=LINKS["details"],
        DeveloperPageUrl=LINKS["developer"],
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
        # The rating switch, fetched once the game scene starts.
        obj("Rating", [comp("Rating", serverUrl=LINKS["rating"])]),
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
    ] + level_objects + [
        screens(LINKS),
    ]
    return {"objects": objects}, all_nodes


def splash_scene():
    return {"objects": [
        obj("Camera", [comp("Camera", FieldOfView=50)], pos=(0, 20, -12), rot=(60, 0, 0)),
        obj("Switch", [comp("SceneSwitch", time=2)]),
        obj("Ads", [comp("AdsIds", secondNetworkSdkKey="taxitown-house-key-0001",
                         mainPlistUrl=LINKS["settings"], firstNetworkId="4410021")]),
        obj("AdsReceiver", [comp("Lovin")]),
        # Copies the remote settings list into the store; its address comes from the
        # identifiers above.
        obj("SplashLink", [comp("GetSplashLink")]),
        stretch("Canvas", children=[
            stretch("Background", [comp("Image", Tint=[1, 0.78, 0.1, 1])]),
            title_sign((0, -160), (600, 300)),
            text("Tagline", "press and hold to drive", 42, (0, 60), (640, 80), bold=False),
            obj("Car", [ui_rect((0, 300), (110, 220)), comp("Image", Sprite="car0")]),
            text("Loading", "loading...", 34, (0, -90), (640, 60), anchor=(0.5, 1), bold=False),
        ]),
    ]}
