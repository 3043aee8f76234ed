"""The screens of the game scene and the splash scene's sign, in canvas units of a 720 x 1280
reference layout."""

from .geometry import DARK, WHITE, comp, obj, ref, vec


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


def button(name, operation, label, pos, size, tint, anchor=(0.5, 0.5), icon=None, label_color=WHITE,
           label_size=52, target="GameManager", component="GameManager"):
    """A control (of the game flow, unless another target is given): a button picture with its
    label, and an icon at its left."""
    components = [ui_rect(pos, size, anchor), comp("Image", Sprite="button", Tint=tint, CornerRadius=32),
                  comp("Button", Target=ref(target), ComponentType=component, Operation=operation)]
    children = []
    if icon:
        children.append(obj("Icon", [ui_rect((-size[0] / 2 + 70, 0), (84, 84)), comp("Image", Sprite=icon)]))
    if label:
        components.append(comp("Text", Value=("   " if icon else "") + label, FontSize=label_size,
                               TextColor=label_color))
    return obj(name, components, children)


def title_sign(pos, size, anchor=(0.5, 0.5), pivot=None):
    """The game's sign: a roof sign picture with the name lettered over its upper part."""
    return obj("Title", [ui_rect(pos, size, anchor, pivot), comp("Image", Sprite="title")], [
        text("Name", "TAXI TOWN", round(size[1] * 0.3), (0, -size[1] * 0.12), (size[0] * 0.85, size[1] * 0.4)),
    ])


def dimmed(alpha=0.45, color=(0.05, 0.07, 0.12)):
    """A screen's own picture: the game dimmed behind it."""
    return [comp("Image", Tint=[color[0], color[1], color[2], alpha])]


def rate_popup(product_page):
    """The rate-for-coins popup over the main menu, hidden until the remote switch lets
    CheckRating show it: a rate control that opens the product page and pays the coins, and
    a control that only closes it."""
    green = [0.24, 0.72, 0.36, 1]
    grey = [0.55, 0.58, 0.64, 1]
    path = "Canvas/MainMenu/RatePopup"
    return stretch("RatePopup", dimmed(0.6) + [comp("IncentiveRate", ProductPageUrl=product_page)], [
        obj("Panel", [ui_rect((0, 0), (600, 700)), comp("Image", Sprite="panel", CornerRadius=40)], [
            text("Title", "ENJOYING THE RIDE?", 50, (0, -270), (560, 80)),
            obj("Coin", [ui_rect((0, -150), (120, 120)), comp("Image", Sprite="coin")]),
            text("Offer", "Rate Taxi Town and get", 36, (0, -40), (560, 60), bold=False),
            text("Reward", "1000 COINS", 64, (0, 30), (560, 90)),
            button("RateButton", "Clicked", "RATE", (0, 160), (400, 120), green, label_size=56,
                   target=path, component="IncentiveRate"),
            button("CloseButton", "Close", "NOT NOW", (0, 280), (300, 84), grey, label_size=38,
                   target=path, component="IncentiveRate"),
        ]),
    ], active=False)


def screens(links):
    """The canvas: main menu, in-game display, message panel, garage, game over and level
    complete, in drawing order (later ones over earlier ones)."""
    yellow = [1.0, 0.78, 0.12, 1]
    blue = [0.26, 0.56, 0.95, 1]
    green = [0.24, 0.72, 0.36, 1]
    orange = [0.96, 0.52, 0.2, 1]

    main_menu = stretch("MainMenu", dimmed(0.3) + [comp("CheckRating", incentiveRating=ref("Canvas/MainMenu/RatePopup"))], [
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
        button("RateUsButton", "RateUs", "RATE US", (-165, 1110), (300, 96), green, (0.5, 0), label_size=36),
        button("MoreGamesButton", "MoreGAmes", "MORE GAMES", (165, 1110), (300, 96), orange, (0.5, 0),
               label_size=36),
        rate_popup(links["product"]),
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
        obj("CurrentLevel", [ui_rect((70, 0), (96, 96), (0, 0.5)),
                             comp("Image", Sprite="rounded", Tint=yellow, CornerRadius=48),
                             comp("Text", Value="0", FontSize=52, TextColor=DARK)]),
        obj("NextLevel", [ui_rect((-70, 0), (96, 96), (1, 0.5)),
                          comp("Image", Sprite="rounded", Tint=yellow, CornerRadius=48),
                          comp("Text", Value="1", FontSize=52, TextColor=DARK)]),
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
            ui_rect((-228 + 152 * k, 270), (136, 210)),
            comp("Image", Sprite="rounded", Tint=[0.93, 0.95, 1, 1], CornerRadius=24),
            comp("Button", Target=ref("GameManager"), ComponentType="GameManager", Operation="ActiveCar",
                 Argument=k)], [
            obj("Chosen", [ui_rect((0, 0), (136, 210)),
                           comp("Image", Sprite="rounded", Tint=yellow, CornerRadius=24)], [
                obj("Check", [ui_rect((-26, 26), (44, 44), (1, 0)), comp("Image", Sprite="check")]),
            ], active=False),
            obj("Picture", [ui_rect((0, 0), (80, 160)), comp("Image", Sprite="car%d" % k)]),
        ]))
    garage = stretch("CarSelection", dimmed(0.55), [
        obj("Panel", [ui_rect((0, 0), (660, 1160)), comp("Image", Sprite="panel", CornerRadius=40),
                      comp("GarageChoice",
                           Marks=[ref("Canvas/CarSelection/Panel/Car%d/Chosen" % k) for k in range(4)])], [
            text("Title", "GARAGE", 68, (0, -500), (600, 90)),
            obj("Coin", [ui_rect((-70, -415), (64, 64)), comp("Image", Sprite="coin")]),
            text("Money", "0", 52, (50, -415), (200, 70), align="left"),
            button("VideoButton", "ShowRewardedAd", "WATCH A VIDEO: +100", (0, -300), (620, 104), green,
                   icon="video", label_size=32),
            obj("Preview", [ui_rect((0, -40), (150, 300)), comp("Image", Sprite="car0")]),
        ] + cars + [
            button("BackButton", "Back", "BACK", (0, 490), (320, 110), orange, icon="arrow-left"),
        ]),
    ], active=False)

    game_over = stretch("GameOverPanel", dimmed(0.5, (0.25, 0.04, 0.04)), [
        obj("Panel", [ui_rect((0, 0), (600, 660)), comp("Image", Sprite="panel", CornerRadius=40)], [
            text("Title", "CRASH!", 88, (0, -220), (560, 110)),
            text("Subtitle", "Let go when a car is coming.", 34, (0, -130), (560, 60), bold=False),
            button("ReviveButton", "Revive", "REVIVE", (0, 20), (440, 136), green, icon="play"),
            button("RestartButton", "Restart", "RESTART", (0, 200), (440, 120), orange, label_size=46),
        ]),
    ], active=False)

    complete = stretch("GameCompleteScreen", dimmed(0.5), [
        obj("Panel", [ui_rect((0, 0), (640, 920)), comp("Image", Sprite="panel", CornerRadius=40)], [
            text("Title", "LEVEL 1 COMPLETE", 56, (0, -360), (600, 90)),
            obj("Coins", [ui_rect((0, -245), (96, 96)), comp("Image", Sprite="coin")]),
            text("FareLabel", "FARE", 38, (-140, -130), (220, 70), bold=False),
            text("Fare", "0", 64, (120, -130), (260, 80)),
            text("MoneyLabel", "MONEY", 38, (-140, -20), (220, 70), bold=False),
            text("Money", "$0", 64, (120, -20), (260, 80)),
            button("DoubleButton", "ShowReward", "DOUBLE YOUR MONEY", (0, 125), (600, 110), green,
                   icon="video", label_size=32),
            button("NextButton", "Next", "NEXT", (0, 310), (440, 140), yellow, icon="arrow-right",
                   label_color=DARK, label_size=60),
        ]),
    ], active=False)

    return stretch("Canvas", children=[main_menu, game_play, message, garage, game_over, complete])
