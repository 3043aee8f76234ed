/*
 * Runs the scene helpers in a bare World, frame by frame, and checks the exact frame in which they
 * act. The shared fixture registers the engine and gameflow types, builds the world on that
 * registry and points its trace at a recording sink, so tests can read both object state and
 * emitted events. Tests that need scenes write them as JSON to a scratch folder, load scene 0 and
 * then step. The activation tests build their objects directly and seed the world's random
 * generator before the first frame. The batch size function is tested without a world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "gameflow/DealyedActivation.h"
#include "gameflow/GameflowTypes.h"
#include "gameflow/Gesture.h"
#include "gameflow/SceneSwitch.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

// Keeps the emitted events in order, with the name copied out of the string_view so that it
// outlives the call.
class RecordingSink : public EventSink {
public:
    void Emit(std::string_view event, Json fields) override {
        events.push_back({std::string(event), std::move(fields)});
    }
    // Only for events whose fields hold a string under "text", such as "error"; the field is read
    // without a check.
    std::vector<std::string> Texts(std::string_view event) const {
        std::vector<std::string> out;
        for (const auto& [name, fields] : events) {
            if (name == event) out.push_back(fields["text"].get<std::string>());
        }
        return out;
    }
    size_t Count(std::string_view event) const {
        return static_cast<size_t>(std::count_if(events.begin(), events.end(),
                                                 [&](const auto& e) { return e.first == event; }));
    }
    std::vector<std::pair<std::string, Json>> events;
};

class SceneHelpersTest : public ::testing::Test {
protected:
    SceneHelpersTest() {
        RegisterEngineTypes(types_);
        RegisterGameflowTypes(types_);
        world_ = std::make_unique<World>(types_);
        world_->Services().trace = &sink_;
    }
    // Writes the scene files to a fresh folder with a list naming them in order, and gives
    // the list to the world.
    void UseScenes(const std::vector<Json>& scenes) {
        Json list = Json::array();
        for (size_t i = 0; i < scenes.size(); ++i) {
            std::string file = "scene" + std::to_string(i) + ".json";
            folder_.Write(file, scenes[i].dump(2));
            list.push_back(file);
        }
        folder_.Write("scenes.json", list.dump());
        auto sceneList = std::make_shared<SceneList>();
        std::string error;
        ASSERT_TRUE(SceneList::Load(folder_ / "scenes.json", *sceneList, error)) << error;
        world_->SetSceneList(sceneList);
    }

    // The default pointer sample is passed each time, so these frames carry no input of their own.
    // dt is the time of one frame in seconds.
    void Step(int frames, double dt) {
        for (int i = 0; i < frames; ++i) world_->Frame(dt, PointerSample{});
    }

    // Members are destroyed in reverse order, so the world goes before the sink it points to and
    // the registry it was built on. Keep world_ below both.
    TypeRegistry types_;
    RecordingSink sink_;
    std::unique_ptr<World> world_;
    testing::ScratchFolder folder_;
};

// A scene with one object whose SceneSwitch waits the given number of whole seconds.
Json SplashScene(int time) {
    return {{"objects",
             Json::array(
                 {{{"name", "Splash"},
                   {"components", Json::array({{{"type", "SceneSwitch"}, {"time", time}}})}}})}};
}
// The target scene needs only one object with a name of its own, so that finding "Town" proves
// which scene is loaded.
Json GameScene() {
    return {{"objects", Json::array({{{"name", "Town"}}})}};
}

// ---------------------------------------------------------------- SceneSwitch

struct SwitchCase {
    const char* name;
    int time;
    double fps;
    // Frame 1 only starts the component, so time * fps further frames are needed: 3 s at 60 gives
    // 1 + 180 = 181, and 1 s at 144 gives 145.
    int switchFrame;  // the frame at whose end the game scene is in place
};
// GoogleTest finds PrintTo by argument lookup and uses it to show the case's name in failure
// messages.
void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneSwitchTest : public SceneHelpersTest,
                        public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SceneSwitchTest, LoadsTheGameSceneTimeSecondsAfterItStarts) {
    const SwitchCase& c = GetParam();
    UseScenes({SplashScene(c.time), GameScene()});
    ASSERT_TRUE(world_->LoadSceneNow(0));
    // Every earlier frame is checked too, so a switch that comes too soon fails with the frame it
    // happened in.
    for (int frame = 1; frame < c.switchFrame; ++frame) {
        Step(1, 1.0 / c.fps);
        ASSERT_EQ(world_->CurrentScene(), 0) << "frame " << frame;
        ASSERT_NE(world_->Find("Splash"), nullptr);
    }
    Step(1, 1.0 / c.fps);
    EXPECT_EQ(world_->CurrentScene(), 1);
    EXPECT_EQ(world_->Find("Splash"), nullptr);
    EXPECT_NE(world_->Find("Town"), nullptr);
    EXPECT_FALSE(world_->FatalError().has_value());
}

// The start hook runs in frame 1; a call due "now" still waits for the next frame.
INSTANTIATE_TEST_SUITE_P(Delays, SceneSwitchTest,
                         ::testing::Values(SwitchCase{"AtOnce", 0, 60, 2},
                                           SwitchCase{"ThreeSecondsAt60", 3, 60, 181},
                                           SwitchCase{"ThreeSecondsAt30", 3, 30, 91},
                                           SwitchCase{"OneSecondAt144", 1, 144, 145}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneHelpersTest, SceneSwitchWaitsWhileGameTimeIsStopped) {
    UseScenes({SplashScene(1), GameScene()});
    ASSERT_TRUE(world_->LoadSceneNow(0));
    // The first of these frames only starts the component, so 29/60 s of the wait has passed when
    // time stops.
    Step(30, 1.0 / 60);
    world_->SetTimeScale(0);
    // Ten seconds' worth of frames at time scale 0 must add nothing to the wait.
    Step(600, 1.0 / 60);
    EXPECT_EQ(world_->CurrentScene(), 0);
    // The time of the starting frame comes before the start, so 31 more frames make 1 s.
    world_->SetTimeScale(1);
    // 29 + 30 = 59 frames counted, one short of the 60 that make a second; the single step after
    // this completes it.
    Step(30, 1.0 / 60);
    EXPECT_EQ(world_->CurrentScene(), 0);
    Step(1, 1.0 / 60);
    EXPECT_EQ(world_->CurrentScene(), 1);
}

// ---------------------------------------------------------------- DealyedActivation

struct BatchCase {
    float delay;
    float frameTime;
    int expected;
};

// The size is delay / frameTime rounded to the nearest whole number, ties to even, times 200. Only
// a result of 0 is raised to 1, so negative sizes stay: -1.25 / 0.5 = -2.5 rounds to -2 and gives
// -400. Results too large for int are held at its maximum, as with 1e9 / 1e-3, and 0 / 0 gives 1.
TEST(ActivationBatchSizeTest, NearestWholeFramesInTheDelayTimes200AndAtLeastOne) {
    constexpr int kMax = std::numeric_limits<int>::max();
    const BatchCase cases[] = {
        {0.5f, 1.0f / 60, 6000},   // 29.999998 frames
        {1.0f, 1.0f / 60, 12000},  //
        {1.25f, 0.5f, 400},        // 2.5 goes down to the even 2
        {1.75f, 0.5f, 800},        // 3.5 goes up to the even 4
        {0.75f, 0.5f, 400},        // 1.5 goes up to 2
        {0.25f, 0.5f, 1},          // 0.5 goes down to 0, and 0 becomes 1
        {0.0f, 1.0f / 60, 1},     {0.004f, 1.0f / 60, 1},
        {1.0f, 0.0f, kMax},  // time stood still in the starting frame
        {0.0f, 0.0f, 1},          {1e9f, 1e-3f, kMax},
        {-1.25f, 0.5f, -400},     {-0.004f, 1.0f / 60, 1},
    };
    for (const BatchCase& c : cases) {
        EXPECT_EQ(ActivationBatchSize(c.delay, c.frameTime), c.expected)
            << "delay " << c.delay << ", frame time " << c.frameTime;
    }
}

struct ActivationCase {
    const char* name;
    double fps;
    float delay;
    int children;
    // Frame 1 hides the children and the delay is counted from there: 0.5 s at 30 is 15 frames, so
    // they return in frame 16. Without a delay the first returns in frame 2.
    int firstFrame;  // the frame in which the first child comes back
    bool oneAFrame;  // one child a frame from then on; otherwise all at once
    // Expected number of "error" events; only the negative delay produces one.
    int errorLines;
};
void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << c.name;
}

class DealyedActivationTest : public SceneHelpersTest,
                              public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(DealyedActivationTest, HidesTheChildrenAtStartAndShowsThemInRandomOrder) {
    const ActivationCase& c = GetParam();
    constexpr int32_t kSeed = 777;
    // The seed must be set before the first frame, because the reference generator below has to
    // start from the same state.
    world_->Services().random.SetSeed(kSeed);
    Object* panel = world_->CreateObject("Panel");
    std::vector<Object*> children;
    for (int i = 0; i < c.children; ++i) {
        children.push_back(world_->CreateObject("Child" + std::to_string(i), panel));
    }
    auto* activation = panel->AddComponent<DealyedActivation>();
    activation->delay = c.delay;

    // The same draws and re-seeds on a generator of our own give the expected order.
    Random reference(kSeed);
    std::vector<Object*> waiting = children;
    std::vector<Object*> expectedOrder;
    while (!waiting.empty()) {
        // Draws an index among the children still waiting. Erasing keeps the others in order, so
        // the same index means the same child in the next round.
        size_t i = static_cast<size_t>(reference.Below(static_cast<int32_t>(waiting.size())));
        expectedOrder.push_back(waiting[i]);
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
        // Each activation moves the seed up by one, which is why the loop below expects the seed
        // to be kSeed plus the number of children shown.
        reference.SetSeed(reference.Seed() + 1);
    }

    // The last child is due by firstFrame + children - 1; the extra frames show that nothing more
    // happens afterwards.
    const int lastFrame = c.firstFrame + (c.oneAFrame ? c.children : 0) + 5;
    std::vector<Object*> shownOrder;
    for (int frame = 1; frame <= lastFrame; ++frame) {
        Step(1, 1.0 / c.fps);
        int expectedShown = 0;
        if (frame >= c.firstFrame) {
            expectedShown =
                c.oneAFrame ? std::min(frame - c.firstFrame + 1, c.children) : c.children;
        }
        int shown = 0;
        for (Object* child : children) {
            if (!child->ActiveSelf()) continue;
            ++shown;
            // Notes a child the first time it is seen active. Children that appear in the same
            // frame are noted in creation order, not in the order they were activated.
            if (std::find(shownOrder.begin(), shownOrder.end(), child) == shownOrder.end()) {
                shownOrder.push_back(child);
            }
        }
        ASSERT_EQ(shown, expectedShown) << "frame " << frame;
        EXPECT_EQ(world_->Services().random.Seed(), kSeed + shown) << "frame " << frame;
    }
    // The order can be seen only when children come back in separate frames; for the all-at-once
    // cases the seed count stands in for it.
    if (c.oneAFrame) {
        EXPECT_EQ(shownOrder, expectedOrder);
    }
    // The routine must have ended by itself, also when there were no children to show.
    EXPECT_EQ(world_->Scheduler().RunningRoutineCount(), 0u);

    std::vector<std::string> errors = sink_.Texts("error");
    ASSERT_EQ(static_cast<int>(errors.size()), c.errorLines);
    for (const std::string& line : errors) EXPECT_NE(line.find("Panel"), std::string::npos) << line;
}

// With a delay of 1 s at 60 the batch is 60 * 200 = 12000, far above five children, so they all
// return together. A delay of 0.008 s is 0.48 of a frame, which rounds to 0 and becomes a batch of
// 1, hence one child a frame.
INSTANTIATE_TEST_SUITE_P(
    Panels, DealyedActivationTest,
    ::testing::Values(ActivationCase{"OneSecondAt60AllTogether", 60, 1.0f, 5, 61, false, 0},
                      ActivationCase{"HalfSecondAt30AllTogether", 30, 0.5f, 5, 16, false, 0},
                      ActivationCase{"TwoSecondsAt144AllTogether", 144, 2.0f, 3, 289, false, 0},
                      ActivationCase{"NoDelayOneAFrame", 60, 0.0f, 5, 2, true, 0},
                      ActivationCase{"UnderHalfAFrameOneAFrame", 60, 0.008f, 4, 2, true, 0},
                      ActivationCase{"NegativeDelayIsTakenAsZero", 60, -0.5f, 5, 2, true, 1},
                      ActivationCase{"NoChildren", 60, 1.0f, 0, 1, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneHelpersTest, AChildShownBySomeoneElseIsShownAgainWithoutAnyChange) {
    world_->Services().random.SetSeed(5);
    Object* panel = world_->CreateObject("Panel");
    std::vector<Object*> children;
    for (int i = 0; i < 3; ++i)
        children.push_back(world_->CreateObject("C" + std::to_string(i), panel));
    panel->AddComponent<DealyedActivation>()->delay = 0;
    // This frame hides all three children; the first activation is due in the next one.
    Step(1, 1.0 / 60);
    children[1]->SetActive(true);
    // Its turn still comes: three activations, three re-seeds, one frame each.
    Step(3, 1.0 / 60);
    for (Object* child : children) EXPECT_TRUE(child->ActiveSelf());
    EXPECT_EQ(world_->Services().random.Seed(), 5 + 3);
    EXPECT_EQ(world_->Scheduler().RunningRoutineCount(), 0u);
}

// ---------------------------------------------------------------- Gesture

TEST_F(SceneHelpersTest, DisableGestureHidesItsObjectAndLeavesAHiddenOneAlone) {
    Json hint = {
        {"name", "Hint"},
        {"components", Json::array({{{"type", "Gesture"}}})},
        {"children", Json::array({{{"name", "Hand"}}, {{"name", "Arrow"}, {"active", false}}})}};
    // Json copies by value, so renaming and hiding this one leaves the first hint as it was.
    Json hidden = hint;
    hidden["name"] = "HiddenHint";
    hidden["active"] = false;
    UseScenes({{{"objects", Json::array({hint, hidden})}}});
    ASSERT_TRUE(world_->LoadSceneNow(0));
    Step(1, 1.0 / 60);
    // The operation is looked up by its registered name, so the test also fails if the descriptor
    // stops listing it.
    const OpInfo* op = Gesture::Descriptor().FindOp("DisableGesture");
    ASSERT_NE(op, nullptr);

    struct Case {
        const char* object;
        // Hiding a shown object reports one "active" event; hiding one that is already hidden
        // reports none.
        size_t hiddenEvents;
    };
    for (const Case& c : {Case{"Hint", 1}, Case{"HiddenHint", 0}}) {
        Object* object = world_->Find(c.object);
        ASSERT_NE(object, nullptr);
        // A component on an object that was never shown still exists and can be called.
        auto* gesture = object->GetComponent<Gesture>();
        ASSERT_NE(gesture, nullptr);
        // Cleared for each object, so the count below covers only this call and the frame after
        // it.
        sink_.events.clear();
        op->call(*gesture, 0);
        Step(1, 1.0 / 60);
        EXPECT_FALSE(object->ActiveSelf()) << c.object;
        // The child is out of sight only through its parent: its own flag stays on, and Arrow's
        // stays off, so the call has not touched the children.
        EXPECT_FALSE(object->Child(0)->ActiveInHierarchy()) << c.object;
        EXPECT_TRUE(object->Child(0)->ActiveSelf()) << c.object;
        EXPECT_FALSE(object->Child(1)->ActiveSelf()) << c.object;
        EXPECT_EQ(sink_.Count("active"), c.hiddenEvents) << c.object;
    }
}

}  // namespace
}  // namespace taxi
