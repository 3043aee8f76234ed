/*
 * Runs a pool of traffic cars in a real world, frame by frame, and checks which car is shown,
 * where it stands and when it gives way to the next. Apart from the descriptor check, the tests
 * build a lane with MakeLane, adjust it if needed, then advance time with Step and look at the
 * cars after each frame. The world's random generator has a fixed seed, so the draws repeat from
 * run to run and a second generator with that seed can foretell them. Error events go to a sink
 * owned by the fixture, which shows whether a broken lane reports once or over and over.
 */
#include "traffic/TrafficPooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "traffic/Traffic.h"
#include "traffic/TrafficTypes.h"

namespace taxi {
namespace {

// Keeps only the text of "error" events and drops the rest, so an empty list means that the run
// reported no error.
class ErrorLines : public EventSink {
public:
    void Emit(std::string_view event, Json fields) override {
        if (event == "error") lines.push_back(fields["text"].get<std::string>());
    }
    std::vector<std::string> lines;
};

// A lane: a start point on a turned road, `carCount` hidden cars (each with a body), and the
// pool last in scene order, so a car shown in a frame drives from the next one on.
class TrafficPoolerTest : public ::testing::Test {
protected:
    TrafficPoolerTest() {
        RegisterEngineTypes(types_);
        RegisterTrafficTypes(types_);
        world_ = std::make_unique<World>(types_);
        world_->Services().trace = &errors_;
        world_->Services().random.SetSeed(kSeed);
    }

    // The pool gets its settings after AddComponent, and some tests change them again after this
    // returns. That works because the lane first acts in the first Step, so any change must come
    // before it.
    void MakeLane(int carCount, float speed, float stayTime) {
        Object* road = world_->CreateObject("Road");
        road->SetLocalPosition({3, 0, 40});
        road->SetLocalEulerAngles({0, 90, 0});
        start_ = world_->CreateObject("Start", road);
        // Start is offset inside a moved and turned parent, so its world position differs from its
        // local one. A pool that copied the local position would fail AtStart.
        start_->SetLocalPosition({0, 0, -6});
        for (int i = 0; i < carCount; ++i) {
            Object* car = world_->CreateObject("Car" + std::to_string(i));
            car->SetLocalPosition({static_cast<float>(i) * 10, 0, -50});
            // Each car gets a yaw of its own (90, 135, 180 and so on), so a rotation taken from
            // the start point or from another car would be noticed.
            car->SetLocalEulerAngles({0, 90.0f + 45.0f * static_cast<float>(i), 0});
            world_->CreateObject("Body", car);
            car->AddComponent<Traffic>()->Speed = speed;
            car->SetActive(false);
            cars_.push_back(car);
        }
        Object* poolObject = world_->CreateObject("Lane");
        pool_ = poolObject->AddComponent<TrafficPooler>();
        pool_->StartPoint = start_;
        pool_->StayTime = stayTime;
        for (Object* car : cars_) pool_->Cars.emplace_back(car);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world_->Frame(dt_, PointerSample{});
    }

    std::vector<Object*> ShownCars() const {
        std::vector<Object*> shown;
        for (Object* car : cars_) {
            if (car->ActiveSelf()) shown.push_back(car);
        }
        return shown;
    }
    // Uses EXPECT because a gtest ASSERT cannot return from a function that yields a value. With
    // several cars shown it records a failure and still returns the first; with none it returns
    // null, which callers check before using the car.
    Object* OnlyShownCar() const {
        std::vector<Object*> shown = ShownCars();
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? nullptr : shown.front();
    }
    bool AtStart(const Object& car) const {
        return PointsEqual(car.Position(), start_->Position());
    }

    static constexpr int32_t kSeed = 4242;
    // The sink is declared before the world, which holds a bare pointer to it, so it is destroyed
    // after the world.
    TypeRegistry types_;
    ErrorLines errors_;
    std::unique_ptr<World> world_;
    double dt_ = 1.0 / 60;
    Object* start_ = nullptr;
    std::vector<Object*> cars_;
    TrafficPooler* pool_ = nullptr;
};

TEST_F(TrafficPoolerTest, DescriptorListsItsSettingsAndKeepsTheIndexPrivate) {
    const TypeDescriptor& d = TrafficPooler::Descriptor();
    ASSERT_EQ(d.fields.size(), 3u);
    EXPECT_EQ(d.fields[0].name, "StartPoint");
    EXPECT_EQ(d.fields[1].name, "StayTime");
    EXPECT_EQ(d.fields[2].name, "Cars");
    EXPECT_EQ(d.fields[2].defaultValue, Json::array());
    EXPECT_EQ(d.FindField("Temp"), nullptr);
    EXPECT_EQ(types_.Find("TrafficPooler"), &d);
}

TEST_F(TrafficPoolerTest, ShowsOneCarAtATimeAtTheStartPointWithItsOwnRotation) {
    // With speed 0 a shown car never leaves the start point, so AtStart must hold in every frame
    // and not just in swap frames. A stay of 0.5 s is 30 frames, so 600 frames hold 20 draws,
    // enough for this seed to bring up all three cars.
    MakeLane(3, 0, 0.5f);
    std::vector<Quat> rotations;
    for (Object* car : cars_) rotations.push_back(car->Rotation());
    std::vector<bool> everShown(cars_.size(), false);
    for (int frame = 1; frame <= 600; ++frame) {
        Step();
        Object* car = OnlyShownCar();
        ASSERT_NE(car, nullptr) << "frame " << frame;
        EXPECT_TRUE(AtStart(*car)) << "frame " << frame;
        size_t index =
            static_cast<size_t>(std::find(cars_.begin(), cars_.end(), car) - cars_.begin());
        EXPECT_EQ(car->Rotation(), rotations[index]) << "frame " << frame;
        everShown[index] = true;
    }
    EXPECT_EQ(std::count(everShown.begin(), everShown.end(), true), 3);
    EXPECT_TRUE(errors_.lines.empty());
}

// The period is the stay time multiplied by the frame rate, for example 0.25 s at 144 frames per
// second is 36 frames, and it is at least 1 because a lane swaps no more than once a frame.
struct SwapCase {
    const char* name;
    double fps;
    float stayTime;
    int cars;
    int period;  // frames between swaps
};
// gtest finds this overload through the type's namespace and uses it to show the case's name in
// failure messages instead of raw bytes.
void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << c.name;
}

class TrafficPoolerSwapTest : public TrafficPoolerTest,
                              public ::testing::WithParamInterface<SwapCase> {};

// A swap shows its car exactly at the start point after the frame's drive steps, so a car at
// the start point at the end of a frame marks a swap; in any other frame it has driven on.
TEST_P(TrafficPoolerSwapTest, SwapsEveryStayTimeToTheSharedGeneratorsDraw) {
    const SwapCase& c = GetParam();
    dt_ = 1.0 / c.fps;
    MakeLane(c.cars, 2, c.stayTime);
    Random expected(kSeed);
    // One first frame plus five whole periods: with a period of 30 that is 151 frames, with swaps
    // in frames 1, 31, 61, 91, 121 and 151.
    const int frames = 1 + 5 * c.period;
    for (int frame = 1; frame <= frames; ++frame) {
        Step();
        Object* car = OnlyShownCar();
        ASSERT_NE(car, nullptr) << "frame " << frame;
        bool swapFrame = (frame - 1) % c.period == 0;
        ASSERT_EQ(AtStart(*car), swapFrame) << "frame " << frame;
        if (swapFrame) {
            // Below is called once per swap, in step with the pool. An extra or missing draw from
            // the world's generator would shift all later picks away from the expected ones.
            EXPECT_EQ(car, cars_[static_cast<size_t>(expected.Below(c.cars))]) << "frame " << frame;
        } else {
            // Driving on from the start point along its own forward axis.
            int driven = (frame - 1) % c.period;
            Vec3 offset = car->Position() - start_->Position();
            // The pool runs after the cars, so the frame that shows a car adds no movement. In
            // frame 2 one step has been driven: 2 × 1/60, about 0.033 at 60 frames per second.
            EXPECT_NEAR(Dot(offset, car->Forward()), 2.0f * static_cast<float>(dt_) * driven,
                        1e-3f);
        }
    }
    EXPECT_TRUE(errors_.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Lanes, TrafficPoolerSwapTest,
                         ::testing::Values(SwapCase{"HalfSecondAt60", 60, 0.5f, 3, 30},
                                           SwapCase{"OneSecondAt30", 30, 1.0f, 4, 30},
                                           SwapCase{"QuarterSecondAt144", 144, 0.25f, 2, 36},
                                           SwapCase{"OneCarIsShownAgain", 60, 0.5f, 1, 30},
                                           SwapCase{"NoStayMeansOneSwapAFrame", 60, 0.0f, 3, 1},
                                           SwapCase{"NegativeStayMeansOneSwapAFrame", 60, -2.0f, 3,
                                                    1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrafficPoolerTest, HidingThePoolEndsTheSwapsForGood) {
    MakeLane(2, 3, 0.5f);
    Step(10);
    Object* shown = OnlyShownCar();
    ASSERT_NE(shown, nullptr);
    pool_->GetObject().SetActive(false);
    Vec3 at = shown->Position();
    Step(120);
    EXPECT_EQ(OnlyShownCar(), shown);
    // 120 frames at speed 3 cover 6 units, so 5 leaves some margin.
    EXPECT_GT(Distance(shown->Position(), at), 5.0f) << "the shown car drives on";

    pool_->GetObject().SetActive(true);
    // Four stays of 30 frames would fit in here, so a routine that resumed with the pool would put
    // a car back at the start point.
    for (int frame = 0; frame < 120; ++frame) {
        Step();
        ASSERT_EQ(OnlyShownCar(), shown);
        ASSERT_FALSE(AtStart(*shown));
    }
}

TEST_F(TrafficPoolerTest, StoppedGameTimeHoldsTheShownCarAndTheStay) {
    MakeLane(3, 3, 0.5f);
    Step(10);
    Object* shown = OnlyShownCar();
    ASSERT_NE(shown, nullptr);
    world_->SetTimeScale(0);
    Vec3 at = shown->Position();
    Step(300);
    EXPECT_EQ(OnlyShownCar(), shown);
    EXPECT_EQ(shown->Position(), at);

    // The stay goes on where it stopped: 9 frames were used, 21 are left.
    world_->SetTimeScale(1);
    // The stay ends in the 31st frame of running time: 10 before the stop and 21 after it. The 300
    // stopped frames must not count.
    for (int frame = 1; frame <= 21; ++frame) {
        Step();
        Object* car = OnlyShownCar();
        ASSERT_NE(car, nullptr);
        ASSERT_EQ(AtStart(*car), frame == 21) << "frame " << frame;
    }
}

TEST_F(TrafficPoolerTest, AHitCarStandsAtTheStartPointAndStopsSpinningWhenShownAgain) {
    MakeLane(1, 4, 0.5f);
    Object* car = cars_[0];
    Object* body = car->Child(0);
    Step(10);
    car->GetComponent<Traffic>()->StartRotate();
    const Quat spinStart = body->LocalRotation();
    Step(20);  // frame 30: the last of the first stay
    EXPECT_GT(AngleBetween(body->LocalRotation(), spinStart), 50.0f) << "spinning before the swap";
    EXPECT_FALSE(AtStart(*car));

    Step();  // frame 31: hidden and at once shown again
    ASSERT_TRUE(car->ActiveSelf());
    ASSERT_TRUE(AtStart(*car));
    const Quat shownAgain = body->LocalRotation();
    // These 200 frames take in six more swaps of the only car. Being shown again must neither
    // restart the spin nor let the car drive off at its speed of 4.
    for (int frame = 0; frame < 200; ++frame) {
        Step();
        ASSERT_TRUE(AtStart(*car)) << "frame " << frame;
        ASSERT_EQ(body->LocalRotation(), shownAgain) << "frame " << frame;
    }
    EXPECT_TRUE(car->GetComponent<Traffic>()->StopCar);
}

TEST_F(TrafficPoolerTest, AnEmptyListReportsOnceAndEndsTheLane) {
    MakeLane(0, 1, 0.5f);
    Step(200);
    ASSERT_EQ(errors_.lines.size(), 1u);
    EXPECT_NE(errors_.lines[0].find("Lane"), std::string::npos) << errors_.lines[0];
    EXPECT_EQ(world_->Scheduler().RunningRoutineCount(), 0u);
}

TEST_F(TrafficPoolerTest, MissingEntriesAreSkippedWithOneErrorLine) {
    MakeLane(3, 0, 0.1f);
    Object* goner = world_->CreateObject("Goner");
    // The list becomes car 0, an empty entry, car 1, car 2 and a destroyed object. Both kinds of
    // gap must be passed over without leaving a frame with no car, and share one error line across
    // dozens of swaps.
    pool_->Cars.insert(pool_->Cars.begin() + 1, Ref<Object>());
    pool_->Cars.emplace_back(goner);
    world_->Destroy(goner);
    std::vector<bool> everShown(cars_.size(), false);
    for (int frame = 1; frame <= 300; ++frame) {
        Step();
        Object* car = OnlyShownCar();
        ASSERT_NE(car, nullptr) << "frame " << frame;
        EXPECT_TRUE(AtStart(*car));
        everShown[static_cast<size_t>(std::find(cars_.begin(), cars_.end(), car) - cars_.begin())] =
            true;
    }
    EXPECT_EQ(std::count(everShown.begin(), everShown.end(), true), 3);
    ASSERT_EQ(errors_.lines.size(), 1u);
    EXPECT_NE(errors_.lines[0].find("Lane"), std::string::npos) << errors_.lines[0];
}

TEST_F(TrafficPoolerTest, ALaneWhoseCarsAreAllGoneReportsOnceAndEnds) {
    MakeLane(2, 0, 0.1f);
    // Lets the lane start and show a car first, so the cars vanish in the middle of a stay and the
    // loss is met at a later swap.
    Step(3);
    for (Object* car : cars_) world_->Destroy(car);
    // These are raw pointers and must not be used once their objects are destroyed. The pool keeps
    // its own entries, so it still has a list of two, both gone.
    cars_.clear();
    Step(60);
    EXPECT_EQ(errors_.lines.size(), 1u);
    EXPECT_EQ(world_->Scheduler().RunningRoutineCount(), 0u);
}

TEST_F(TrafficPoolerTest, WithoutAStartPointCarsAreShownWhereTheyStand) {
    MakeLane(2, 0, 0.1f);
    // Clears only the pool's reference; the Start object stays in the scene. With speed 0 each car
    // must keep the exact place MakeLane gave it, and the missing start point is reported once,
    // not at each swap.
    pool_->StartPoint = Ref<Object>();
    std::vector<Vec3> places;
    for (Object* car : cars_) places.push_back(car->Position());
    for (int frame = 1; frame <= 60; ++frame) {
        Step();
        Object* car = OnlyShownCar();
        ASSERT_NE(car, nullptr);
        size_t index =
            static_cast<size_t>(std::find(cars_.begin(), cars_.end(), car) - cars_.begin());
        EXPECT_EQ(car->Position(), places[index]);
    }
    EXPECT_EQ(errors_.lines.size(), 1u);
}

}  // namespace
}  // namespace taxi
