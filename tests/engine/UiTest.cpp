/*
 * Covers the screen-space side of the engine: where rects land, which control a pointer hits, when
 * a button fires, and what texts and sounds report. The layout tests call ComputeScreenRect
 * directly and need no frames. The button tests feed pointer samples through World::Frame, because
 * a click is made of a press in one frame and a release in a later one; the button then calls an
 * operation on a Recorder, whose list of arguments tells which control fired. The text and sound
 * tests read their events from the world's trace.
 */
#include "engine/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestComponents.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/SceneFile.h"
#include "engine/World.h"

namespace taxi {
namespace {

using test::Recorder;
using test::TestWorld;
using Strings = std::vector<std::string>;

// The portrait size has canvas scale 1, so there canvas units and pixels are the same. In
// landscape the height decides: 720 / 1280 = 0.5625.
constexpr Vec2 kPortrait{720, 1280};
constexpr Vec2 kLandscape{1280, 720};

// Anchors and pivot are fractions, of the parent and of the rect itself, with y growing downward;
// position and size are in canvas units. The size is added to the span between the anchors, so a
// full stretch with size -40 on a 720 wide screen is 680 wide. Tests fill this by position in
// braces, so the order of the members matters.
struct RectSpec {
    Vec2 anchorMin, anchorMax, pivot, position, size;
};

UiRect* AddRect(Object* o, const RectSpec& s) {
    auto* r = o->AddComponent<UiRect>();
    r->AnchorMin = s.anchorMin;
    r->AnchorMax = s.anchorMax;
    r->Pivot = s.pivot;
    r->Position = s.position;
    r->Size = s.size;
    return r;
}

::testing::AssertionResult SameRect(const ScreenRect& a, const ScreenRect& b) {
    // Scaled coordinates are floats, so a thousandth of a pixel of difference is let through. A
    // NaN fails the comparison and so counts as different.
    auto near = [](float x, float y) { return std::fabs(x - y) <= 1e-3f; };
    if (near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) && near(a.height, b.height)) {
        return ::testing::AssertionSuccess();
    }
    // The first rect printed is the computed one, the second the expected one, as the tests pass
    // them in that order.
    return ::testing::AssertionFailure()
           << "{" << a.x << ", " << a.y << ", " << a.width << ", " << a.height << "} is not {"
           << b.x << ", " << b.y << ", " << b.width << ", " << b.height << "}";
}

// ---------------------------------------------------------------- layout

struct LayoutCase {
    const char* name;
    RectSpec rect;
    Vec2 screen;
    ScreenRect expected;  // worked out by hand: canvas scale 1 portrait, 0.5625 landscape
};

// The pivot is the point of the rect that sits at the anchor plus the position. For "centre pivot
// moved" the anchor is (360, 640), the position moves it to (360, 740), and pivot (0, 1) puts the
// rect's bottom left there, so y is 740 - 40 = 700. With anchors apart, the anchor point is taken
// at the pivot's fraction of the span: "upper half" spans 720 x 640, shrinks to 700 x 620 and
// keeps its bottom right at (720, 640), so it starts at (20, 20).
const LayoutCase kLayouts[] = {
    {"centred",
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}},
     kPortrait,
     {310, 590, 100, 100}},
    {"top left corner",
     {{0, 0}, {0, 0}, {0, 0}, {20, 30}, {200, 80}},
     kPortrait,
     {20, 30, 200, 80}},
    {"bottom right corner",
     {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}},
     kPortrait,
     {610, 1220, 100, 50}},
    {"centre pivot moved",
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 100}, {100, 40}},
     kPortrait,
     {360, 700, 100, 40}},
    {"whole screen", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, kPortrait, {0, 0, 720, 1280}},
    {"inset", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}}, kPortrait, {20, 20, 680, 1240}},
    {"top bar, pivot at its top left",
     {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 100}},
     kPortrait,
     {0, 0, 720, 100}},
    {"bottom bar, pivot at its bottom",
     {{0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-100, 150}},
     kPortrait,
     {50, 1110, 620, 150}},
    {"upper half, shrunk toward its pivot",
     {{0, 0}, {1, 0.5f}, {1, 1}, {0, 0}, {-20, -20}},
     kPortrait,
     {20, 20, 700, 620}},
    {"centred, landscape",
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}},
     kLandscape,
     {611.875f, 331.875f, 56.25f, 56.25f}},
    {"top left corner, landscape",
     {{0, 0}, {0, 0}, {0, 0}, {20, 30}, {200, 80}},
     kLandscape,
     {11.25f, 16.875f, 112.5f, 45}},
    {"whole screen, landscape",
     {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
     kLandscape,
     {0, 0, 1280, 720}},
    {"top bar, landscape",
     {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 100}},
     kLandscape,
     {0, 0, 1280, 56.25f}},
    {"twice the reference",
     {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {100, 50}},
     {1440, 2560},
     {1220, 20, 200, 100}},
};

TEST(LayoutTest, ScreenRectOfOneElement) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        Object* o = w.world->CreateObject("Element");
        AddRect(o, c.rect);
        EXPECT_TRUE(SameRect(ComputeScreenRect(*o, c.screen), c.expected));
    }
    // The scale is the smaller of width / 720 and height / 1280. For 720 x 2000 these are 1 and
    // 1.5625, so it stays 1 and the layout never grows wider than the screen.
    EXPECT_FLOAT_EQ(CanvasScale(kPortrait), 1);
    EXPECT_FLOAT_EQ(CanvasScale(kLandscape), 0.5625f);
    EXPECT_FLOAT_EQ(CanvasScale({1080, 1920}), 1.5f);
    EXPECT_FLOAT_EQ(CanvasScale({720, 2000}), 1);  // a taller phone: the width decides
}

TEST(LayoutTest, NestedRectsGoThroughTheirParents) {
    struct Case {
        Vec2 screen;
        ScreenRect panel, inner, badge, loose;
    };
    // The panel is 400 x 300 canvas units in the middle; the inner rect fills it less 10 units
    // a side; the badge sits 5 units in from the inner rect's top right corner; the loose rect
    // has a plain object between it and the inner rect.
    const Case cases[] = {
        {kPortrait,
         {160, 490, 400, 300},
         {170, 500, 380, 280},
         {495, 505, 50, 40},
         {170, 500, 380, 280}},
        {kLandscape,
         {527.5f, 275.625f, 225, 168.75f},
         {533.125f, 281.25f, 213.75f, 157.5f},
         {715.9375f, 284.0625f, 28.125f, 22.5f},
         {533.125f, 281.25f, 213.75f, 157.5f}},
    };
    TestWorld w;
    World& world = *w.world;
    Object* panel = world.CreateObject("Panel");
    AddRect(panel, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300}});
    Object* inner = world.CreateObject("Inner", panel);
    AddRect(inner, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}});
    // On the portrait screen the inner rect's top right corner is (550, 500). The position moves
    // the pivot to (545, 505), and as the pivot is the badge's own top right, its left edge is 545
    // - 50 = 495.
    Object* badge = world.CreateObject("Badge", inner);
    AddRect(badge, {{1, 0}, {1, 0}, {1, 0}, {-5, 5}, {50, 40}});
    // Plain has no rect, so Loose must look past it and stretch over Inner; its expected values
    // equal Inner's.
    Object* plain = world.CreateObject("Plain", inner);
    Object* loose = world.CreateObject("Loose", plain);
    AddRect(loose, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + " x " + std::to_string(c.screen.y));
        EXPECT_TRUE(SameRect(ComputeScreenRect(*panel, c.screen), c.panel));
        EXPECT_TRUE(SameRect(ComputeScreenRect(*inner, c.screen), c.inner));
        EXPECT_TRUE(SameRect(ComputeScreenRect(*badge, c.screen), c.badge));
        EXPECT_TRUE(SameRect(ComputeScreenRect(*loose, c.screen), c.loose));
        // An object without a rect covers its nearest rect, or the screen.
        EXPECT_TRUE(SameRect(ComputeScreenRect(*plain, c.screen), c.inner));
        Object* bare = world.CreateObject("Bare");
        EXPECT_TRUE(SameRect(ComputeScreenRect(*bare, c.screen), {0, 0, c.screen.x, c.screen.y}));
        world.Destroy(bare);
    }
}

// ---------------------------------------------------------------- controls

// Two controls side by side on a portrait screen and a third over the first's right half,
// later in scene order; each calls Take on the Receiver with its own argument.
struct ControlScene {
    // The receiver comes first because AddControl points each button at it. The single frame run
    // at the end is frame 1, so a test's first tap presses in frame 2.
    ControlScene() {
        receiver = w.AddRecorder("Receiver");
        left = AddControl("Left", {0, 0}, 1);      // x 0..200, y 0..100
        right = AddControl("Right", {400, 0}, 2);  // x 400..600
        over = AddControl("Over", {100, 0}, 3);    // x 100..300, drawn over Left
        w.Run(1);
    }

    // All anchors and the pivot are at the top left, so the position is the control's top left
    // corner in pixels at scale 1. The type and operation are plain names that are looked up when
    // the button fires, which lets BadTargetsGiveOneErrorLineEach spoil them after the scene is
    // built.
    Button* AddControl(const char* name, Vec2 position, int argument) {
        Object* o = w.world->CreateObject(name);
        AddRect(o, {{0, 0}, {0, 0}, {0, 0}, position, {200, 100}});
        auto* b = o->AddComponent<Button>();
        b->Target = Ref<Object>(&receiver->GetObject());
        b->ComponentType = "Recorder";
        b->Operation = "Take";
        b->Argument = argument;
        return b;
    }

    // Presses at `down`, holds for `holdFrames` more frames, releases at `up` and runs one
    // more frame; `between` runs while the pointer is held.
    void Tap(Vec2 down, Vec2 up, int holdFrames = 0, const std::function<void()>& between = {}) {
        w.world->Frame(1.0 / 60, PointerSample{true, down});
        // Runs once, after the world has seen the press and before any later frame, so a change
        // made here always falls between press and release.
        if (between) between();
        for (int i = 0; i < holdFrames; ++i) w.world->Frame(1.0 / 60, PointerSample{true, down});
        w.world->Frame(1.0 / 60, PointerSample{false, up});
        // Gives a click that fires late or twice a frame in which to show up in the receiver's
        // list.
        w.Run(1);
    }

    TestWorld w;
    Recorder* receiver = nullptr;
    Button *left = nullptr, *right = nullptr, *over = nullptr;
};

class ButtonTest : public ::testing::Test {
protected:
    // Has to stay the first member: the references below bind to its parts. They refer to the
    // scene's own pointers and are not copies of them.
    ControlScene s;
    TestWorld& w = s.w;
    Recorder*& receiver = s.receiver;
    Button*& left = s.left;
    Button*& right = s.right;
    Button*& over = s.over;
    void Tap(Vec2 down, Vec2 up) { s.Tap(down, up); }
};

TEST_F(ButtonTest, FiresWhenReleasedOverTheControlItWentDownOn) {
    struct Case {
        const char* name;
        Vec2 down, up;
        int holdFrames;
        std::vector<int> taken;
    };
    // A click needs the same control to be topmost at the press and at the release; what lies
    // between does not matter. At x 150 both Left (0 to 200) and Over (100 to 300) are hit, and
    // Over wins as the later one. So down at 50 and up at 150 goes from Left to Over and fires
    // nothing, while 250 to 150 stays on Over and gives 3. Edges belong to the control: (600, 100)
    // is still Right.
    const Case cases[] = {
        {"tap on Left", {50, 50}, {50, 50}, 0, {1}},
        {"tap on Right, held a while", {450, 50}, {590, 90}, 10, {2}},
        {"down on Left, moved off, up elsewhere", {50, 50}, {50, 500}, 1, {}},
        {"down elsewhere, up over Left", {50, 500}, {50, 50}, 0, {}},
        {"down on Left, up over Right", {50, 50}, {450, 50}, 0, {}},
        {"down where Over covers Left: Over is on top", {150, 50}, {150, 50}, 0, {3}},
        {"down on Left, up where Over covers it", {50, 50}, {150, 50}, 0, {}},
        {"down on Over's own part, up where it covers Left", {250, 50}, {150, 50}, 0, {3}},
        {"the very corner counts", {400, 0}, {600, 100}, 0, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scene, so arguments from the case before must be dropped.
        receiver->taken.clear();
        s.Tap(c.down, c.up, c.holdFrames);
        EXPECT_EQ(receiver->taken, c.taken);
    }
}

TEST(ButtonChangeTest, NotWhenTheControlWentAwayInBetween) {
    struct Case {
        const char* name;
        void (*change)(ControlScene&);
    };
    const Case cases[] = {
        {"deactivated", [](ControlScene& s) { s.left->GetObject().SetActive(false); }},
        {"its parent deactivated",
         [](ControlScene& s) {
             // Left's own active flag stays set here; it is hidden through its parent alone.
             // Holder has no rect, so Left keeps its place on the screen.
             Object* holder = s.w.world->CreateObject("Holder");
             s.left->GetObject().SetParent(holder);
             holder->SetActive(false);
         }},
        {"made not interactable", [](ControlScene& s) { s.left->Interactable = false; }},
        {"destroyed", [](ControlScene& s) { s.w.world->Destroy(&s.left->GetObject()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlScene s;
        // The change comes after the press frame, then one frame with the pointer still held, then
        // the release over the same spot.
        s.Tap({50, 50}, {50, 50}, 1, [&] { c.change(s); });
        EXPECT_TRUE(s.receiver->taken.empty());
        EXPECT_TRUE(s.w.trace.HookEvents("Receiver", "Take").empty());
        // Shown again, the next tap works.
        if (std::string(c.name) != "destroyed") {
            s.left->GetObject().SetParent(nullptr);
            s.left->GetObject().SetActive(true);
            s.left->Interactable = true;
            s.Tap({50, 50}, {50, 50});
            EXPECT_EQ(s.receiver->taken, (std::vector<int>{1}));
        }
    }
}

TEST_F(ButtonTest, InactiveAndNonInteractableControlsAreNotHit) {
    over->GetObject().SetActive(false);
    EXPECT_EQ(HitTestControls(*w.world, {150, 50}), left);
    over->GetObject().SetActive(true);
    EXPECT_EQ(HitTestControls(*w.world, {150, 50}), over);
    over->Interactable = false;
    EXPECT_EQ(HitTestControls(*w.world, {150, 50}), left);
    // Falls in the gap between Over, which ends at 300, and Right, which begins at 400.
    EXPECT_EQ(HitTestControls(*w.world, {350, 50}), nullptr);
    // Pressing where a non-interactable control lies over another presses the one below.
    receiver->taken.clear();
    Tap({150, 50}, {150, 50});
    EXPECT_EQ(receiver->taken, (std::vector<int>{1}));
}

TEST_F(ButtonTest, ClickFiresAfterTheUpdatesOfItsFrame) {
    w.trace.Clear();
    Tap({450, 50}, {450, 50});
    Strings hooks = w.trace.Hooks();
    auto take = std::find(hooks.begin(), hooks.end(), "Receiver.Take");
    ASSERT_NE(take, hooks.end());
    // Needed before stepping back from take below.
    ASSERT_NE(take, hooks.begin());
    // The Receiver is the only Recorder in the scene, so the hook just before Take is its own
    // update in the frame of the release.
    EXPECT_EQ(*(take - 1), "Receiver.Update");
    auto event = w.trace.HookEvents("Receiver", "Take");
    ASSERT_EQ(event.size(), 1u);
    EXPECT_EQ(event[0]["frame"], 3);  // after the setup's frame and the press
    EXPECT_EQ(event[0]["value"], 2);
}

TEST_F(ButtonTest, BadTargetsGiveOneErrorLineEach) {
    struct Case {
        const char* name;
        std::function<void(Button&)> spoil;
        const char* mentions;
    };
    const Case cases[] = {
        {"no target", [](Button& b) { b.Target = Ref<Object>(); }, "target"},
        {"unknown component type", [](Button& b) { b.ComponentType = "Nope"; }, "Nope"},
        {"target without the component", [](Button& b) { b.ComponentType = "Text"; }, "Text"},
        {"unknown operation", [](Button& b) { b.Operation = "Fly"; }, "Fly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(*right);
        // Drops the events of the case before, so the count below belongs to this tap alone.
        w.trace.Clear();
        Tap({450, 50}, {450, 50});
        Strings errors = w.trace.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.mentions), std::string::npos) << errors[0];
        // The line must name the button as well as what is wrong, so that a bad scene entry can be
        // found from the message.
        EXPECT_NE(errors[0].find("Right"), std::string::npos) << errors[0];
        EXPECT_TRUE(receiver->taken.empty());
        // The button is shared by all cases, so each of the three settings is put back, whichever
        // was spoiled.
        right->Target = Ref<Object>(&receiver->GetObject());
        right->ComponentType = "Recorder";
        right->Operation = "Take";
    }
    // A no-argument operation is called the same way.
    right->Operation = "Ping";
    Tap({450, 50}, {450, 50});
    EXPECT_EQ(receiver->pings, 1);
}

// ---------------------------------------------------------------- texts and sounds

TEST(UiEventsTest, SetTextReportsEveryWrite) {
    TestWorld w;
    Object* o = w.world->CreateObject("Fare");
    auto* text = o->AddComponent<Text>();
    text->SetText("$5");
    // The same text again still counts as a write, as does the empty text below: no comparison
    // with the old value holds an event back.
    text->SetText("$5");
    text->SetText("");
    auto events = w.trace.Named("text");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].fields["object"], "Fare");
    EXPECT_EQ(events[0].fields["value"], "$5");
    EXPECT_EQ(events[1].fields["value"], "$5");
    EXPECT_EQ(events[2].fields["value"], "");
    EXPECT_EQ(text->Value, "");
    // Writing the field directly is not a reported write.
    text->Value = "quiet";
    EXPECT_EQ(w.trace.Named("text").size(), 3u);
}

TEST(UiEventsTest, SoundSourcePlayAndStopAreReported) {
    TestWorld w;
    Object* parent = w.world->CreateObject("Car");
    Object* o = w.world->CreateObject("Horn", parent);
    auto* sound = o->AddComponent<SoundSource>();
    EXPECT_FALSE(sound->IsPlaying());
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
    // Playing while already playing counts and reports again, so there are two plays before the
    // one stop. Stopping leaves the count as it is.
    sound->Play();
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->PlayCount(), 2u);
    auto events = w.trace.Named("sound");
    ASSERT_EQ(events.size(), 3u);
    const char* actions[] = {"play", "play", "stop"};
    for (size_t i = 0; i < 3; ++i) {
        // The event holds the object's path from its root, not just its name.
        EXPECT_EQ(events[i].fields["object"], "Car/Horn");
        EXPECT_EQ(events[i].fields["action"], actions[i]);
    }
}

TEST(UiEventsTest, PlayOnStartPlaysWhenLoaded) {
    TestWorld w;
    std::string error;
    ASSERT_TRUE(LoadSceneJson(*w.world, Json::parse(R"({"objects": [
        {"name": "Music",
         "components": [{"type": "SoundSource", "Clip": "theme", "PlayOnStart": true}]},
        {"name": "Quiet", "components": [{"type": "SoundSource", "Clip": "beep"}]}]})"),
                              "sounds.json", error))
        << error;
    // No frame has been run, so the one play event comes from loading itself. Quiet leaves
    // PlayOnStart out and stays silent.
    auto events = w.trace.Named("sound");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].fields["object"], "Music");
    EXPECT_TRUE(w.world->Find("Music")->GetComponent<SoundSource>()->IsPlaying());
    EXPECT_FALSE(w.world->Find("Quiet")->GetComponent<SoundSource>()->IsPlaying());
}

}  // namespace
}  // namespace taxi
