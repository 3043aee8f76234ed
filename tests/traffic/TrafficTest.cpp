/*
 * Checks how a Traffic car drives along its forward axis, stops for good once StartRotate is
 * called, and rolls its body for a fixed number of frames. The fixture builds a fresh World for
 * each test, MakeCar places cars in it, Step advances it frame by frame, and CallStartRotate
 * triggers the spin between two frames. That call already makes the first turn, so the spin tests
 * count one turn for the call and one for each later frame until 167 is reached. Results are read
 * back from the object transforms and the scheduler's count of running routines.
 */
#include "traffic/Traffic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "traffic/TrafficTypes.h"

namespace taxi {
namespace {

// The spin lasts a number of frames, not seconds, so its total angle depends on the frame rate: at
// 60 frames per second it is 167 turns of 5 degrees, 835 in all, and at 30 it is twice that.
constexpr int kSpinFrames = 167;
constexpr float kSpinRate = 300.0f;  // degrees per second

// The turn of a rotation in degrees, 0 to 180.
float TurnDegrees(const Quat& q) {
    Quat n = q.Normalized();
    float s = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The absolute value of w gives q and -q, which are the same rotation, the same angle and
    // keeps it at 180 or below. The direction of the turn is lost.
    float angle = 2.0f * std::atan2(s, std::fabs(n.w)) * kRadToDeg;
    return angle;
}

// Signed difference of two angles in degrees, in (-180, 180].
float AngleDiff(float a, float b) {
    // fmod leaves d strictly between -360 and 360, so one correction is enough: 350 against 0
    // becomes -10, and 348 against -12 becomes 0.
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

class TrafficTest : public ::testing::Test {
protected:
    TrafficTest() {
        RegisterEngineTypes(types_);
        RegisterTrafficTypes(types_);
        world_ = std::make_unique<World>(types_);
    }

    // A car at `position` turned by `euler`, with a body child turned by `bodyEuler`.
    Traffic* MakeCar(const Vec3& position, const Vec3& euler, float speed, bool withBody = true,
                     const Vec3& bodyEuler = {20, 40, 0}, Object* parent = nullptr) {
        Object* car = world_->CreateObject("Car", parent);
        car->SetTag("traffic");
        car->SetLocalPosition(position);
        car->SetLocalEulerAngles(euler);
        if (withBody) {
            // The body has to be the car's first child, because the tests fetch it as Child(0).
            Object* body = world_->CreateObject("Body", car);
            body->SetLocalEulerAngles(bodyEuler);
        }
        auto* traffic = car->AddComponent<Traffic>();
        traffic->Speed = speed;
        return traffic;
    }

    void Step(int frames, double dt) {
        for (int i = 0; i < frames; ++i) world_->Frame(dt, PointerSample{});
    }

    // As a control or the player's car would: through the registered operation.
    static void CallStartRotate(Traffic& traffic) {
        const OpInfo* op = Traffic::Descriptor().FindOp("StartRotate");
        // A failed ASSERT returns from this helper only, which avoids the null call below; the
        // calling test carries on.
        ASSERT_NE(op, nullptr);
        op->call(traffic, 0);
    }

    // Declared before world_, which is built from it, so that it is destroyed after world_.
    TypeRegistry types_;
    std::unique_ptr<World> world_;
};

TEST_F(TrafficTest, DescriptorListsItsSettingsInOrder) {
    const TypeDescriptor& d = Traffic::Descriptor();
    // Fatal on failure, since the lines below index both entries.
    ASSERT_EQ(d.fields.size(), 2u);
    EXPECT_EQ(d.fields[0].name, "Speed");
    EXPECT_EQ(d.fields[1].name, "StopCar");
    EXPECT_EQ(d.fields[1].defaultValue, false);
    // Compares addresses: the registry must return this very descriptor, not a copy of it.
    EXPECT_EQ(types_.Find("Traffic"), &d);
}

// One drive to check. The expected travel is speed * frames / fps, so TurnedRight covers 3 * 45 /
// 30 = 4.5 units.
struct DriveCase {
    const char* name;
    Vec3 euler;
    Vec3 parentEuler;
    float speed;
    double fps;
    int frames;
    bool stopCar;
};
// GoogleTest finds this overload through the argument's namespace and shows the case name in place
// of raw bytes.
void PrintTo(const DriveCase& c, std::ostream* os) {
    *os << c.name;
}

class TrafficDriveTest : public TrafficTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(TrafficDriveTest, DrivesSpeedTimesTimeAlongItsOwnForwardAxis) {
    const DriveCase& c = GetParam();
    Object* road = world_->CreateObject("Road");
    road->SetLocalPosition({10, 0, -4});
    road->SetLocalEulerAngles(c.parentEuler);
    Traffic* car = MakeCar({1, 0, 2}, c.euler, c.speed, true, {20, 40, 0}, road);
    car->StopCar = c.stopCar;
    Object& object = car->GetObject();
    // Taken in world space before the first frame, so the road's offset and turn are already
    // included in the start and in the forward axis.
    const Vec3 start = object.Position();
    const Quat rotation = object.Rotation();
    const Vec3 forward = rotation * kVecForward;

    Step(c.frames, 1.0 / c.fps);

    float dt = static_cast<float>(1.0 / c.fps);
    float distance = c.stopCar ? 0.0f : c.speed * dt * static_cast<float>(c.frames);
    Vec3 expected = start + forward * distance;
    Vec3 at = object.Position();
    EXPECT_NEAR(at.x, expected.x, 1e-3f);
    EXPECT_NEAR(at.y, expected.y, 1e-3f);
    EXPECT_NEAR(at.z, expected.z, 1e-3f);
    // Nothing steers it.
    EXPECT_LT(AngleBetween(object.Rotation(), rotation), 1e-3f);
}

// OnATurnedRoad adds the road's 90 degrees to the car's own 90, so the car must head opposite to
// world forward; using the local rotation as if it were the world one would fail here. The names
// become part of the test names, which allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cars, TrafficDriveTest,
    ::testing::Values(DriveCase{"Straight", {0, 0, 0}, {0, 0, 0}, 5, 60, 60, false},
                      DriveCase{"TurnedRight", {0, 90, 0}, {0, 0, 0}, 3, 30, 45, false},
                      DriveCase{"TurnedAndTilted", {10, 225, 0}, {0, 0, 0}, 10, 144, 200, false},
                      DriveCase{"OnATurnedRoad", {0, 90, 0}, {0, 90, 0}, 4, 60, 90, false},
                      DriveCase{"Reversing", {0, 30, 0}, {0, 0, 0}, -2, 60, 30, false},
                      DriveCase{"StoppedInTheScene", {0, 45, 0}, {0, 0, 0}, 8, 60, 60, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrafficTest, StartRotateStopsTheCarForGood) {
    Traffic* car = MakeCar({0, 0, 0}, {0, 60, 0}, 6);
    Object& object = car->GetObject();
    // At speed 6, 20 frames cover 6 * 20 / 60 = 2 units, so the car is clearly moving before it is
    // stopped.
    Step(20, 1.0 / 60);
    Vec3 before = object.Position();
    EXPECT_GT(Distance(before, kVecZero), 1.0f);

    CallStartRotate(*car);
    EXPECT_TRUE(car->StopCar);
    // Twice the spin's length, so the position is watched during the spin and about as long after
    // it.
    for (int i = 0; i < 2 * kSpinFrames; ++i) {
        Step(1, 1.0 / 60);
        ASSERT_EQ(object.Position(), before) << "frame " << i;
    }
    // Hidden and shown again: still parked.
    object.SetActive(false);
    Step(10, 1.0 / 60);
    object.SetActive(true);
    Step(60, 1.0 / 60);
    EXPECT_EQ(object.Position(), before);
    EXPECT_TRUE(car->StopCar);
}

class TrafficSpinTest : public TrafficTest, public ::testing::WithParamInterface<double> {};

TEST_P(TrafficSpinTest, BodyTurnsAboutItsOwnZAtAConstantRateForExactly167Frames) {
    const double fps = GetParam();
    const float dt = static_cast<float>(1.0 / fps);
    Traffic* car = MakeCar({0, 0, 0}, {0, 30, 0}, 5);
    Object* body = car->GetObject().Child(0);
    // These frames give the world a last frame time for the first turn to use.
    Step(5, 1.0 / fps);

    const Quat initial = body->LocalRotation();
    const Vec3 ownZ = initial * kVecForward;
    // Called between frames, the first turn uses the last frame's time.
    CallStartRotate(*car);
    std::vector<float> turns;
    Quat previous = initial;
    auto recordTurn = [&] {
        Quat now = body->LocalRotation();
        // The turn expressed in the body's own axes must be about z alone.
        Quat relative = previous.Inverse() * now;
        float turn = TurnDegrees(relative);
        // Without a turn there is no axis to check, and s would be close to zero in the division
        // below.
        if (turn > 1e-3f) {
            float s = std::sqrt(relative.x * relative.x + relative.y * relative.y +
                                relative.z * relative.z);
            EXPECT_NEAR(std::fabs(relative.z) / s, 1.0f, 1e-3f) << "step " << turns.size();
        }
        turns.push_back(turn);
        previous = now;
    };
    // Records the turn made inside CallStartRotate as turns[0]; the loop then adds one entry per
    // frame, so the 167 turns fill indexes 0 to 166.
    recordTurn();
    for (int i = 0; i < 2 * kSpinFrames; ++i) {
        Step(1, 1.0 / fps);
        recordTurn();
    }

    int turning = 0;
    for (size_t i = 0; i < turns.size(); ++i) {
        if (i < kSpinFrames) {
            // At 60 frames per second each step is 300 / 60 = 5 degrees.
            EXPECT_NEAR(turns[i], kSpinRate * dt, 2e-3f) << "step " << i;
            ++turning;
        } else {
            EXPECT_LT(turns[i], 1e-4f) << "step " << i;
        }
    }
    EXPECT_EQ(turning, kSpinFrames);
    // The body's own z axis does not move: the spin is a roll about it.
    Vec3 z = body->LocalRotation() * kVecForward;
    EXPECT_NEAR(z.x, ownZ.x, 1e-3f);
    EXPECT_NEAR(z.y, ownZ.y, 1e-3f);
    EXPECT_NEAR(z.z, ownZ.z, 1e-3f);
    // The recorded turns carry no sign, so this comparison is what fixes the direction of the
    // roll. Its tolerance is wider because rounding adds up over 167 steps.
    Quat expected = initial * Quat::AngleAxis(kSpinRate * dt * kSpinFrames, kVecForward);
    EXPECT_LT(AngleBetween(body->LocalRotation(), expected), 0.05f);
    EXPECT_EQ(world_->Scheduler().RunningRoutineCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, TrafficSpinTest, ::testing::Values(30.0, 60.0, 144.0),
                         [](const auto& info) {
                             // The cast to int gives names such as 30fps; the decimal point of a
                             // printed double is not allowed in a test name.
                             return std::to_string(static_cast<int>(info.param)) + "fps";
                         });

TEST_F(TrafficTest, TheSpinRoutineEndsOnTheFrameAfterItsLastTurn) {
    Traffic* car = MakeCar({0, 0, 0}, {0, 0, 0}, 5);
    Step(1, 1.0 / 60);
    CallStartRotate(*car);
    // One turn happened inside the call; 166 frames give the others.
    Step(kSpinFrames - 1, 1.0 / 60);
    // All 167 turns are done by now, but the routine is still waiting after the last one and needs
    // one more frame to run to its end.
    EXPECT_EQ(world_->Scheduler().RunningRoutineCount(), 1u);
    Step(1, 1.0 / 60);
    EXPECT_EQ(world_->Scheduler().RunningRoutineCount(), 0u);
}

TEST_F(TrafficTest, TheSpinKeepsTheCarLevelWhileItLasts) {
    Traffic* car = MakeCar({0, 0, 0}, {15, 30, 0}, 5);
    Object& object = car->GetObject();
    Step(3, 1.0 / 60);
    CallStartRotate(*car);
    // Read before any frame is stepped, so the call itself must have removed the 15 degree tilt
    // while keeping the heading of 30.
    Vec3 angles = object.LocalEulerAngles();
    EXPECT_NEAR(AngleDiff(angles.x, 0), 0, 1e-3f);
    EXPECT_NEAR(AngleDiff(angles.y, 30), 0, 1e-3f);
    EXPECT_NEAR(AngleDiff(angles.z, 0), 0, 1e-3f);

    // A tilt and a roll of the car itself during the spin: the tilt goes, the rest stays.
    Step(20, 1.0 / 60);
    object.SetLocalEulerAngles({-12, 50, 7});
    Step(1, 1.0 / 60);
    angles = object.LocalEulerAngles();
    EXPECT_NEAR(AngleDiff(angles.x, 0), 0, 1e-3f);
    EXPECT_NEAR(AngleDiff(angles.y, 50), 0, 1e-3f);
    EXPECT_NEAR(AngleDiff(angles.z, 7), 0, 1e-3f);

    // Once the spin is over nothing levels the car any more.
    Step(kSpinFrames, 1.0 / 60);
    object.SetLocalEulerAngles({-12, 50, 0});
    Step(5, 1.0 / 60);
    EXPECT_NEAR(AngleDiff(object.LocalEulerAngles().x, -12), 0, 1e-3f);
}

TEST_F(TrafficTest, ACarWithoutABodyStillStopsAndLevelsItself) {
    Traffic* car = MakeCar({0, 0, 0}, {20, 0, 0}, 5, false);
    Object& object = car->GetObject();
    Step(2, 1.0 / 60);
    Vec3 before = object.Position();
    CallStartRotate(*car);
    EXPECT_NEAR(AngleDiff(object.LocalEulerAngles().x, 0), 0, 1e-3f);
    // Even with nothing to turn, the routine runs its full count: 166 frames after the call, then
    // one to end.
    Step(kSpinFrames, 1.0 / 60);
    EXPECT_EQ(object.Position(), before);
    EXPECT_EQ(object.ChildCount(), 0u);
    EXPECT_EQ(world_->Scheduler().RunningRoutineCount(), 0u);
}

TEST_F(TrafficTest, WhileGameTimeIsStoppedNothingMovesButTheSpinStillCountsFrames) {
    Traffic* driving = MakeCar({0, 0, 0}, {0, 0, 0}, 5);
    Traffic* hit = MakeCar({5, 0, 0}, {0, 90, 0}, 5);
    Object* body = hit->GetObject().Child(0);
    Step(10, 1.0 / 60);
    CallStartRotate(*hit);
    // Brings the spin to 51 turns, leaving 116 for the stretch with stopped time.
    Step(50, 1.0 / 60);

    world_->SetTimeScale(0);
    const Vec3 drivingAt = driving->GetObject().Position();
    const Quat bodyRotation = body->LocalRotation();
    // With a time scale of 0 each remaining turn has an angle of zero, so the count runs out while
    // the body stays put.
    Step(2 * kSpinFrames, 1.0 / 60);
    EXPECT_EQ(driving->GetObject().Position(), drivingAt);
    EXPECT_EQ(body->LocalRotation(), bodyRotation);

    // The spin counted its frames while time stood still, so it is over now.
    world_->SetTimeScale(1);
    // Half a second at speed 5 is 2.5 units, which shows that time runs again for the driving car.
    Step(30, 1.0 / 60);
    EXPECT_EQ(body->LocalRotation(), bodyRotation);
    EXPECT_GT(Distance(driving->GetObject().Position(), drivingAt), 2.0f);
}

TEST_F(TrafficTest, AHiddenSpinIsNotResumedWhenTheCarIsShownAgain) {
    Traffic* car = MakeCar({0, 0, 0}, {0, 0, 0}, 5);
    Object& object = car->GetObject();
    Object* body = object.Child(0);
    Step(2, 1.0 / 60);
    CallStartRotate(*car);
    Step(20, 1.0 / 60);

    object.SetActive(false);
    Step(10, 1.0 / 60);
    object.SetActive(true);
    const Quat rotation = body->LocalRotation();
    const Vec3 position = object.Position();
    // The spin was hidden after 21 of its turns, so a resumed one would still have turns to make
    // and would show up in these frames.
    Step(kSpinFrames, 1.0 / 60);
    EXPECT_EQ(body->LocalRotation(), rotation);
    EXPECT_EQ(object.Position(), position);
    EXPECT_EQ(world_->Scheduler().RunningRoutineCount(), 0u);
}

}  // namespace
}  // namespace taxi
