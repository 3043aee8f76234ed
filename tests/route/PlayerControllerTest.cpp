// The player's car: throttle, slow-down, skid marks, ground, and the crash and zone contacts,
// driven frame by frame in a tiny scene.

#include "route/PlayerController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/Log.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "gameflow/GameManager.h"
#include "gameflow/GameflowTypes.h"
#include "passengers/PassengerTypes.h"
#include "route/CarPath.h"
#include "route/RouteTypes.h"
#include "support/FrameRecorder.h"
#include "traffic/Traffic.h"
#include "traffic/TrafficPooler.h"
#include "traffic/TrafficTypes.h"

namespace taxi {
namespace {

using testing::FrameRecorder;

// Built once, on the first call, and shared by the worlds in these tests. The registry is filled
// inside the lambda so that it can be constant from then on.
const TypeRegistry& GameTypes() {
    static const TypeRegistry types = [] {
        TypeRegistry r;
        RegisterEngineTypes(r);
        RegisterRouteTypes(r);
        RegisterTrafficTypes(r);
        RegisterGameflowTypes(r);
        RegisterPassengerTypes(r);
        return r;
    }();
    return types;
}

// The sound's object is a child of the car, so traces name it by a path such as Car/Engine. The
// crash test compares those paths.
SoundSource* AddSound(World& world, Object* car, const char* name) {
    auto* sound = world.CreateObject(name, car)->AddComponent<SoundSource>();
    sound->Clip = name;
    return sound;
}

// The player's car with every setting filled, a game flow that owns the game-over panel, and
// room for traffic. The car has a CarPath without nodes: it only moves where a test puts it.
class PlayerScene {
public:
    PlayerScene() : world(GameTypes()), recorder(world) {
        // Set before any object is created, so that nothing the scene does goes unrecorded.
        world.Services().trace = &recorder;
        Object* flow = world.CreateObject("GameFlow");
        game = flow->AddComponent<GameManager>();
        gameOverPanel = world.CreateObject("GameOverPanel");
        // Starts hidden, so a panel that is active at the end of a test was shown by the game
        // over.
        gameOverPanel->SetActive(false);
        game->GameOverPanel = gameOverPanel;

        Object* templates = world.CreateObject("Templates");
        // The inactive parent keeps the effect templates from playing, although the hit effect is
        // set to play on start. Only copies placed elsewhere become visible.
        templates->SetActive(false);
        hitTemplate = world.CreateObject("Hit", templates);
        hitTemplate->AddComponent<ParticleEffect>()->PlayOnStart = true;
        Object* cash = world.CreateObject("Cash", templates);

        car = world.CreateObject("Car");
        path = car->AddComponent<CarPath>();
        player = car->AddComponent<PlayerController>();
        car->AddComponent<RigidBody>()->Kind = BodyType::Kinematic;
        car->AddComponent<ContactBody>()->Size = {1, 1, 2};
        body = world.CreateObject("Body", car);
        // A tilt that is not zero lets the tests tell a body put back to its saved rotation from
        // one merely reset to no rotation.
        body->SetLocalEulerAngles({0, 0, 12});
        for (const char* name : {"TireLeft", "TireRight"}) {
            tires.push_back(world.CreateObject(name, car)->AddComponent<Trail>());
            player->Tires.emplace_back(tires.back());
        }
        engine = AddSound(world, car, "Engine");
        // The starting point of the volume fade that the throttle test recomputes frame by frame.
        engine->Volume = 0.5f;
        crash = AddSound(world, car, "CrashSound");
        player->EngineSound = engine;
        player->CrashSound = crash;
        player->PickSound = AddSound(world, car, "PickSound");
        player->Success = AddSound(world, car, "Success");
        player->DoorOpenCLose = AddSound(world, car, "Door");
        dust = world.CreateObject("Dust", car)->AddComponent<ParticleEffect>();
        player->Dust = dust;
        player->Cash = cash->AddComponent<ParticleEffect>();
        player->HitAffect = hitTemplate;
        // Several tests use 10 as a literal in their own speed calculation, so they have to change
        // together with this value.
        player->MaxSpeed = 10;
        player->MinSpeed = 2;
    }

    // A traffic car standing (or driving along +x) at `position`, a box 2 long across the
    // route and 1 wide.
    Object* AddTraffic(const std::string& name, Vec3 position, bool withRigidBody = true,
                       bool withTraffic = true, float speed = 0) {
        Object* traffic = world.CreateObject(name);
        traffic->SetTag("traffic");
        traffic->SetPosition(position);
        // The quarter turn points the car's forward along +x, the way it drives. Its length of 2
        // then lies across the player's route, and only its width of 1 lies along it.
        traffic->SetEulerAngles({0, 90, 0});
        world.CreateObject("Body", traffic);
        if (withTraffic) traffic->AddComponent<Traffic>()->Speed = speed;
        if (withRigidBody) {
            auto* rigid = traffic->AddComponent<RigidBody>();
            // Strong damping makes a push die out quickly, so a hit car stays close to where it
            // was. The test that measures the push sets this to zero.
            rigid->LinearDamping = 10;
        }
        traffic->AddComponent<ContactBody>()->Size = {1, 1, 2};
        return traffic;
    }

    void Frame(double dt, bool down = false) { world.Frame(dt, {down, {360, 640}}); }
    void Frames(int count, double dt, bool down = false) {
        for (int i = 0; i < count; ++i) Frame(dt, down);
    }
    // Runs frames until the car has touched something tagged `tag` once more than before.
    long FramesUntilContact(std::string_view tag, double dt, bool down = false) {
        // Contacts already recorded are counted first, so only a new one ends the loop. The wait
        // gives up after 1000 frames with a failed expectation but does not stop the test. The
        // result is then the latest earlier contact's frame, or -1 if there has been none.
        size_t before = recorder.ContactFrames(tag).size();
        for (int i = 0; i < 1000 && recorder.ContactFrames(tag).size() == before; ++i) {
            Frame(dt, down);
        }
        auto frames = recorder.ContactFrames(tag);
        EXPECT_GT(frames.size(), before) << "no contact with " << tag;
        return frames.empty() ? -1 : frames.back();
    }

    // Must stay declared before the recorder, which is constructed from it: members are
    // initialised in the order of their declaration.
    World world;
    FrameRecorder recorder;
    GameManager* game = nullptr;
    Object* gameOverPanel = nullptr;
    Object* hitTemplate = nullptr;
    Object* car = nullptr;
    CarPath* path = nullptr;
    PlayerController* player = nullptr;
    Object* body = nullptr;
    std::vector<Trail*> tires;
    SoundSource* engine = nullptr;
    SoundSource* crash = nullptr;
    ParticleEffect* dust = nullptr;
};

// ------------------------------------------------------------------ descriptor and instance

TEST(PlayerControllerTest, DescriptorListsTheSettingsInOrder) {
    // The order of the names is part of the check, so adding, moving or renaming a setting fails
    // here until the list is updated.
    const TypeDescriptor& d = PlayerController::Descriptor();
    std::vector<std::string> names;
    for (const FieldInfo& f : d.fields) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "MaxSpeed", "MinSpeed", "Tires", "HitAffect", "CanControl", "groundObject",
                         "EngineSound", "CrashSound", "PickSound", "Success", "DoorOpenCLose",
                         "Dust", "Cash", "offset", "LastRotation"}));
    EXPECT_EQ(d.FindField("CanControl")->defaultValue, true);
    EXPECT_EQ(d.FindField("Tires")->defaultValue, Json::array());
    EXPECT_EQ(d.FindField("Tires")->typeName, "list<ref<Trail>>");
    EXPECT_EQ(d.FindField("PlayerCar"), nullptr);
    for (const char* op : {"EnableSkidMarks", "DisableSkidMarks", "ResumeAfterPickUp", "Revived"}) {
        ASSERT_NE(d.FindOp(op), nullptr) << op;
        EXPECT_FALSE(d.FindOp(op)->takesInt) << op;
    }
    // Compares addresses: the registry has to hand out the type's own descriptor, not a copy.
    EXPECT_EQ(GameTypes().Find("PlayerController"), &d);
}

// Instance is one pointer for the whole program, while In answers for one world. A second world
// without a player must get null even though Instance is set.
TEST(PlayerControllerTest, InstanceIsSetAtLoadAndClearedWithItsObject) {
    {
        PlayerScene scene;
        EXPECT_EQ(PlayerController::Instance, scene.player);
        EXPECT_EQ(PlayerController::In(scene.world), scene.player);
        World other(GameTypes());
        EXPECT_EQ(PlayerController::In(other), nullptr);
        // Destroying the object has to clear the pointer at once, while its world is still alive.
        scene.world.Destroy(scene.car);
        EXPECT_EQ(PlayerController::Instance, nullptr);
    }
    EXPECT_EQ(PlayerController::Instance, nullptr);
}

TEST(PlayerControllerTest, StartFindsTheFirstActiveCarPath) {
    World world(GameTypes());
    FrameRecorder recorder(world);
    world.Services().trace = &recorder;
    // A route follower earlier in the scene, but hidden, does not count.
    Object* hidden = world.CreateObject("Hidden");
    hidden->AddComponent<CarPath>();
    hidden->SetActive(false);
    Object* car = world.CreateObject("Car");
    CarPath* path = car->AddComponent<CarPath>();
    auto* player = car->AddComponent<PlayerController>();
    // The pointer is already down in the very first frame. The route has to be found by start-up
    // before the input is read, or this press would not start the car.
    world.Frame(0.02, {true, {}});
    EXPECT_EQ(player->Car(), path);
    EXPECT_TRUE(path->StartCar);
    EXPECT_TRUE(recorder.Errors("no active CarPath").empty());
}

// A press and a release both find no route, yet only one error may be logged.
TEST(PlayerControllerTest, WithoutACarPathTheInputDrivesNothingAndSaysSo) {
    World world(GameTypes());
    FrameRecorder recorder(world);
    world.Services().trace = &recorder;
    Object* car = world.CreateObject("Car");
    car->AddComponent<PlayerController>();
    world.Frame(0.02, {true, {}});
    world.Frame(0.02, {false, {}});
    auto errors = recorder.Errors("no active CarPath");
    EXPECT_EQ(errors.size(), 1u);
}

// ------------------------------------------------------------------ throttle

TEST(PlayerControllerTest, PressDrivesAndHoldingApproachesMaxSpeed) {
    PlayerScene scene;
    const double dt = 1.0 / 60.0;
    // One frame with the pointer up lets the components start, so the next frame is a clean press.
    scene.Frame(dt);
    EXPECT_FALSE(scene.path->StartCar);

    float speed = 0;
    float volume = scene.engine->Volume;
    // Recomputes the approach with the same float steps. At 60 frames per second each step covers
    // 5/60 of the gap to 10, so the speed goes 0, 0.833, 1.597, while the volume falls by 1/60 of
    // its gap to 0.1, from 0.5 to 0.4933.
    for (int i = 0; i < 30; ++i) {
        scene.Frame(dt, true);
        const float frame = static_cast<float>(dt);
        // The held step runs also in the frame of the press.
        speed = Lerp(speed, 10, 5 * frame);
        volume = Lerp(volume, 0.1f, frame);
        EXPECT_FLOAT_EQ(scene.path->Speed, speed) << "frame " << i;
        EXPECT_FLOAT_EQ(scene.engine->Volume, volume) << "frame " << i;
    }
    EXPECT_TRUE(scene.path->StartCar);
    // The engine is started by the press alone. Holding must not start it again in each frame.
    EXPECT_EQ(scene.engine->PlayCount(), 1u);
    EXPECT_TRUE(scene.dust->IsPlaying());
    EXPECT_FALSE(scene.player->IsSlowingDown());
}

// The number of held frames goes with the frame time: shorter frames need more of them to bring
// the speed well above MinSpeed before the release.
struct SlowDownCase {
    double dt;
    int heldFrames;
};
void PrintTo(const SlowDownCase& c, std::ostream* os) {
    *os << c.dt << " s frames";
}

class SlowDownTest : public ::testing::TestWithParam<SlowDownCase> {};

// The slow-down counts frames, not seconds. It is still running 100 frames after the release and
// over at the 101st, which takes about 3.4 seconds at 30 frames per second but only 0.7 at 144.
TEST_P(SlowDownTest, EndsAFixedNumberOfFramesAfterTheReleaseAtMinSpeed) {
    const SlowDownCase& c = GetParam();
    PlayerScene scene;
    scene.Frame(c.dt);
    scene.Frames(c.heldFrames, c.dt, true);
    const float before = scene.path->Speed;
    // Without a clear gap above MinSpeed, the end of the slow-down could not be told from its
    // beginning.
    ASSERT_GT(before, scene.player->MinSpeed + 1);

    scene.Frame(c.dt);  // the release; the first step (t = 0) runs in it
    EXPECT_TRUE(scene.player->IsSlowingDown());
    EXPECT_FLOAT_EQ(scene.path->Speed, before);
    EXPECT_FALSE(scene.dust->IsPlaying());
    // The engine keeps running through the slow-down. It is only faded, down to a volume of 0.01
    // at the end.
    EXPECT_TRUE(scene.engine->IsPlaying());
    for (int frame = 1; frame <= 100; ++frame) {
        scene.Frame(c.dt);
        ASSERT_TRUE(scene.player->IsSlowingDown()) << "ended " << frame << " frames after";
    }
    scene.Frame(c.dt);
    EXPECT_FALSE(scene.player->IsSlowingDown());
    const float after = scene.path->Speed;
    EXPECT_NEAR(after, scene.player->MinSpeed, 1e-4f);
    EXPECT_NEAR(scene.engine->Volume, 0.01f, 1e-5f);
    // The car rolls on at MinSpeed; nothing lowers it further.
    scene.Frames(20, c.dt);
    // Exact equality on purpose: once the slow-down is over, nothing may write the speed again,
    // not even by a rounding error.
    EXPECT_EQ(scene.path->Speed, after);
    EXPECT_TRUE(scene.path->StartCar);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, SlowDownTest,
                         ::testing::Values(SlowDownCase{1.0 / 30.0, 20},
                                           SlowDownCase{1.0 / 60.0, 40},
                                           SlowDownCase{1.0 / 144.0, 90}, SlowDownCase{0.05, 10},
                                           SlowDownCase{0.25, 3}));

TEST(PlayerControllerTest, PressDuringTheSlowDownEndsItAndSpeedsUpInTheSameFrame) {
    PlayerScene scene;
    const double dt = 0.02;
    scene.Frames(20, dt, true);
    scene.Frames(10, dt);
    ASSERT_TRUE(scene.player->IsSlowingDown());
    const float slowed = scene.path->Speed;
    scene.Frame(dt, true);
    EXPECT_FALSE(scene.player->IsSlowingDown());
    // Speeding up goes on from the slowed speed and not from zero. The step is 5 x 0.02 = 0.1, a
    // tenth of the gap to MaxSpeed, and it must not be mixed with another slow-down step in that
    // frame.
    EXPECT_FLOAT_EQ(scene.path->Speed, Lerp(slowed, 10, 5 * static_cast<float>(dt)));
    EXPECT_EQ(scene.engine->PlayCount(), 2u);
}

TEST(PlayerControllerTest, WithoutControlThePointerDoesNothing) {
    PlayerScene scene;
    // Switched off before the first frame, so that no press is ever accepted.
    scene.player->CanControl = false;
    const double dt = 0.02;
    scene.Frames(10, dt, true);
    scene.Frames(10, dt);
    EXPECT_FALSE(scene.path->StartCar);
    EXPECT_EQ(scene.path->Speed, 0.0f);
    EXPECT_FALSE(scene.player->IsSlowingDown());
    EXPECT_FALSE(scene.tires[0]->Shown);
    // Neither the press nor the release may touch a sound, so no sound event of any kind is
    // expected.
    EXPECT_TRUE(scene.recorder.Named("sound").empty());
}

// Half a second is 25 frames of 0.02. The second release comes 15 frames after the first, so a
// timer left over from the first would hide the marks 10 frames into the loop below. The later
// release has to replace it.
TEST(PlayerControllerTest, SkidMarksStayHalfASecondAfterTheLatestRelease) {
    PlayerScene scene;
    const double dt = 0.02;
    scene.Frames(5, dt, true);
    scene.Frame(dt);  // first release
    EXPECT_TRUE(scene.tires[0]->Shown);
    EXPECT_TRUE(scene.tires[1]->Shown);
    scene.Frames(4, dt);
    scene.Frames(10, dt, true);
    scene.Frame(dt);  // second release, 0.3 s after the first
    for (int frame = 1; frame < 25; ++frame) {
        scene.Frame(dt);
        ASSERT_TRUE(scene.tires[0]->Shown) << frame << " frames after the second release";
        ASSERT_TRUE(scene.tires[1]->Shown);
    }
    // The 25th frame after the second release, where the half second is up.
    scene.Frame(dt);
    EXPECT_FALSE(scene.tires[0]->Shown);
    EXPECT_FALSE(scene.tires[1]->Shown);
}

TEST(PlayerControllerTest, FewerThanTwoTiresShowWhatThereIsAndSayOnce) {
    PlayerScene scene;
    // Only the list of the player is shortened. The second trail still exists in the scene and
    // must stay untouched.
    scene.player->Tires.resize(1);
    scene.Frames(3, 0.02, true);
    scene.Frames(3, 0.02);
    scene.Frames(3, 0.02, true);
    scene.Frames(3, 0.02);
    // Three frames after the release are well inside the half second for which the marks stay, so
    // the one listed tire still shows.
    EXPECT_TRUE(scene.tires[0]->Shown);
    EXPECT_FALSE(scene.tires[1]->Shown);
    // Both presses and releases run into the short list, but the message may come only once.
    EXPECT_EQ(scene.recorder.Errors("Tires").size(), 1u);
}

// ------------------------------------------------------------------ ground

struct GroundCase {
    const char* name;
    bool canControl;
    float timeScale;
    bool withGround;
};
void PrintTo(const GroundCase& c, std::ostream* os) {
    *os << c.name;
}

class GroundTest : public ::testing::TestWithParam<GroundCase> {};

// The ground follows the car in x and z and lies 0.29 below it. The texture offset is the car's
// position times the setting: at x = 3 and z = 7 with 0.25 it is (0.75, 1.75). This has to hold
// without control and with stopped time as well.
TEST_P(GroundTest, GroundSitsUnderTheCarAndItsTextureScrollsWithIt) {
    const GroundCase& c = GetParam();
    PlayerScene scene;
    Object* ground = scene.world.CreateObject("Ground");
    // Far from the car, so a ground that was not moved cannot be mistaken for one that was.
    ground->SetPosition({50, 50, 50});
    auto* surface = ground->AddComponent<SpriteRenderer>();
    if (c.withGround) scene.player->groundObject = ground;
    scene.player->offset = 0.25f;
    scene.player->CanControl = c.canControl;
    // One frame at normal speed lets everything start before the time scale is changed.
    scene.Frame(0.02);
    scene.world.SetTimeScale(c.timeScale);
    scene.car->SetPosition({3, 1, 7});
    scene.Frame(0.02);
    // With no ground assigned, the object in the scene must not be found and moved some other way,
    // and the frame has to run without it.
    if (!c.withGround) {
        EXPECT_EQ(ground->Position(), (Vec3{50, 50, 50}));
        EXPECT_EQ(surface->GetTextureOffset("_MainTex"), (Vec2{}));
        return;
    }
    Vec3 at = ground->Position();
    EXPECT_FLOAT_EQ(at.x, 3);
    EXPECT_FLOAT_EQ(at.y, 1 - 0.29f);
    EXPECT_FLOAT_EQ(at.z, 7);
    EXPECT_EQ(surface->GetTextureOffset("_MainTex"), (Vec2{3 * 0.25f, 7 * 0.25f}));
}

INSTANTIATE_TEST_SUITE_P(States, GroundTest,
                         ::testing::Values(GroundCase{"driving", true, 1, true},
                                           GroundCase{"without_control", false, 1, true},
                                           GroundCase{"game_over", false, 0, true},
                                           GroundCase{"no_ground", true, 1, false}));

// ------------------------------------------------------------------ crash

class CrashFrameRateTest : public ::testing::TestWithParam<double> {};

// Like the slow-down, the spin is counted in frames: 167 from the contact to the stop at each
// rate. That is about 5.6 seconds at 30 frames per second and 1.2 at 144, so changing the step
// count changes the game-over delay.
TEST_P(CrashFrameRateTest, GameOverComesAFixedNumberOfFramesAfterTheContact) {
    const double dt = 1.0 / GetParam();
    PlayerScene scene;
    scene.AddTraffic("Van", {0, 0, 20});
    scene.Frames(5, dt);
    // Puts the boxes into each other: the car's front reaches z = 20, while the turned van begins
    // at 19.5.
    scene.car->SetPosition({0, 0, 19});
    long contact = scene.FramesUntilContact("traffic", dt);
    scene.Frames(400, dt);
    auto stops = scene.recorder.StopFrames();
    // The 400 frames run far beyond the expected stop, so a second one would be seen here. The
    // assertion also guards the index below.
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0] - contact, 167);
    EXPECT_TRUE(scene.gameOverPanel->ActiveSelf());
    EXPECT_EQ(scene.world.TimeScale(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, CrashFrameRateTest, ::testing::Values(30.0, 60.0, 144.0),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param)) + "fps";
                         });

TEST(PlayerControllerTest, CrashHaltsThePushesAndSpinsTheTrafficAndSpinsTheCar) {
    PlayerScene scene;
    // Placed half a unit to the side, so the push has an x part as well and its direction is
    // really tested.
    Object* van = scene.AddTraffic("Van", {0.5f, 0, 20});
    // Damping would take away some of the velocity before it is read, and the comparison with the
    // plain product would fail.
    van->GetComponent<RigidBody>()->LinearDamping = 0;
    const double dt = 0.02;
    scene.Frames(5, dt, true);  // driving, engine and dust on
    ASSERT_TRUE(scene.path->StartCar);
    const Quat bodyBefore = scene.body->LocalRotation();
    const Vec3 anglesBefore = scene.body->LocalEulerAngles();
    // A shallow overlap: the car's front is at 19.8 and the van's near side at 19.5.
    const Vec3 carAt{0, 0, 18.8f};
    scene.car->SetPosition(carAt);
    long contact = scene.FramesUntilContact("traffic", dt, true);
    // Where the step that found the contact left the van: the push is measured from there.
    const Vec3 vanAt = van->Position();

    EXPECT_FALSE(scene.player->CanControl);
    EXPECT_FALSE(scene.path->StartCar);
    EXPECT_TRUE(van->GetComponent<Traffic>()->StopCar);
    // The push came after the step; with no damping the van's velocity is d x 5 (mass 1).
    const Vec3 expected = (vanAt - carAt) * 5;
    const Vec3 velocity = van->GetComponent<RigidBody>()->Velocity();
    EXPECT_NEAR(velocity.x, expected.x, 1e-3f);
    EXPECT_NEAR(velocity.z, expected.z, 1e-3f);
    // The angles must be saved before the spin takes its first step, which it has already done by
    // the end of this frame.
    EXPECT_EQ(scene.player->LastRotation, anglesBefore);
    EXPECT_FALSE(scene.engine->IsPlaying());
    EXPECT_EQ(scene.crash->PlayCount(), 1u);
    EXPECT_FALSE(scene.dust->IsPlaying());
    // The engine stops before the crash sounds.
    std::vector<std::string> sounds;
    for (const auto& e : scene.recorder.Named("sound")) {
        // Only the contact frame counts. The engine's start at the first press is in the record
        // too and would spoil the list.
        if (e.frame == contact)
            sounds.push_back(e.fields["object"].get<std::string>() + " " +
                             e.fields["action"].get<std::string>());
    }
    EXPECT_EQ(sounds, (std::vector<std::string>{"Car/Engine stop", "Car/CrashSound play"}));
    // The spin has begun about the body's own forward axis: its forward stays put.
    const Quat bodyAfter = scene.body->LocalRotation();
    EXPECT_NE(bodyAfter, bodyBefore);
    const Vec3 forwardBefore = bodyBefore * kVecForward;
    const Vec3 forwardAfter = bodyAfter * kVecForward;
    // A dot product of 1 between the two forward directions means that they are the same, so the
    // change in rotation can only be a roll about that axis.
    EXPECT_NEAR(Dot(forwardBefore, forwardAfter), 1.0f, 1e-5f);

    // The hit effect: a shown copy at the contact point, between the two, unturned.
    Object* effect = scene.world.Find("Hit");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->ActiveInHierarchy());
    EXPECT_TRUE(effect->GetComponent<ParticleEffect>()->IsPlaying());
    EXPECT_EQ(effect->Rotation(), Quat::Identity());
    // The contact point is only bounded by the two centres along the route, because its exact
    // place depends on the physics step.
    EXPECT_GE(effect->Position().z, carAt.z);
    EXPECT_LE(effect->Position().z, vanAt.z);
    EXPECT_EQ(effect->Position().y, 0.0f);
    // ... gone two seconds later.
    scene.Frames(99, dt);
    EXPECT_NE(scene.world.Find("Hit"), nullptr);
    scene.Frame(dt);
    // The template has the same name but sits under an inactive parent, and the search passes over
    // it. Null therefore means that the copy is gone, and the next check makes sure the template
    // was not destroyed in its place.
    EXPECT_EQ(scene.world.Find("Hit"), nullptr);
    EXPECT_NE(scene.hitTemplate->GetComponent<ParticleEffect>(), nullptr);
    EXPECT_TRUE(scene.recorder.Errors("PlayerController").empty());
}

// The second hit neither ends nor restarts the first spin: both run their 167 frames and each
// stops the game. The second stop comes when time already stands still, so the spin must go on
// counting frames at a time scale of zero.
TEST(PlayerControllerTest, ASecondCrashDuringTheSpinStartsASecondSpin) {
    PlayerScene scene;
    scene.AddTraffic("First", {0, 0, 20});
    scene.AddTraffic("Second", {0, 0, 40});
    const double dt = 1.0 / 60.0;
    scene.Frames(5, dt);
    scene.car->SetPosition({0, 0, 19});
    long first = scene.FramesUntilContact("traffic", dt);
    scene.Frames(50, dt);
    scene.car->SetPosition({0, 0, 39});
    long second = scene.FramesUntilContact("traffic", dt);
    scene.Frames(400, dt);
    EXPECT_EQ(scene.recorder.StopFrames(), (std::vector<long>{first + 167, second + 167}));
    EXPECT_EQ(scene.crash->PlayCount(), 2u);
}

// The rotation Revived sets back is the one from before the first hit, not an angle from
// the middle of the spin that a second hit caught.
TEST(PlayerControllerTest, ASecondHitDuringTheSpinKeepsTheRotationOfTheFirst) {
    PlayerScene scene;
    scene.AddTraffic("First", {0, 0, 20});
    scene.AddTraffic("Second", {0, 0, 40});
    const double dt = 1.0 / 60.0;
    scene.Frames(5, dt);
    const Vec3 before = scene.body->LocalEulerAngles();
    scene.car->SetPosition({0, 0, 19});
    scene.FramesUntilContact("traffic", dt);
    scene.Frames(30, dt);  // about 240 degrees into the spin
    // The absolute value is needed because a quaternion and its negative are the same rotation.
    // Below 0.9 the two are more than 50 degrees apart, so saving the angles again at the second
    // hit would be noticed.
    ASSERT_LT(std::fabs(Dot(scene.body->LocalRotation(), Quat::Euler(before))), 0.9f);
    scene.car->SetPosition({0, 0, 39});
    scene.FramesUntilContact("traffic", dt);
    EXPECT_EQ(scene.player->LastRotation, before);
    while (scene.world.TimeScale() != 0.0f) scene.Frame(dt);
    // Goes through the game flow, as after a real game over, and not straight to the player.
    scene.game->Revive();
    EXPECT_EQ(scene.body->LocalRotation(), Quat::Euler(before));
}

// A crash during the pause at a pickup: the pause's end does not give control back in the
// middle of the spin, a press does not end the spin, and the game is over on time.
TEST(PlayerControllerTest, ACrashDuringThePickupPauseEndsInGameOver) {
    PlayerScene scene;
    Object* zone = scene.world.CreateObject("Zone");
    zone->SetTag("pick");
    zone->SetPosition({0, 0, 20});
    zone->AddComponent<ContactBody>()->Sensor = true;
    // A traffic lane beside the zone: its car comes by while the taxi waits there.
    scene.AddTraffic("Van", {-12, 0, 19}, true, true, 12);
    const double dt = 1.0 / 60.0;
    scene.Frames(5, dt, true);
    scene.car->SetPosition({0, 0, 19});
    const long pick = scene.FramesUntilContact("pick", dt, true);
    const long crash = scene.FramesUntilContact("traffic", dt, true);
    // Guards the set-up. If speeds or sizes change and the van comes too late, the rest would no
    // longer test a crash during the pause.
    ASSERT_LT(crash - pick, 60) << "the van must hit during the pause";
    ASSERT_TRUE(scene.player->IsCrashing());

    // The pause ends one second after the pickup; the spin is still running then.
    while (scene.world.FrameCount() < pick + 70) scene.Frame(dt, true);
    EXPECT_FALSE(scene.player->CanControl);
    EXPECT_TRUE(scene.player->IsCrashing());
    const Quat spinning = scene.body->LocalRotation();
    // The pointer has been held down until here, so it needs a frame up before the next one can
    // count as a press.
    scene.Frame(dt, false);
    scene.Frame(dt, true);  // a fresh press
    EXPECT_FALSE(scene.path->StartCar);
    // The body has turned on during these two frames, so the press did not end the spin.
    EXPECT_NE(scene.body->LocalRotation(), spinning);
    scene.Frames(200, dt);
    // Exactly one stop, counted from the crash. Neither the pickup nor the press may shift or
    // repeat it.
    EXPECT_EQ(scene.recorder.StopFrames(), std::vector<long>{crash + 167});
    EXPECT_TRUE(scene.gameOverPanel->ActiveSelf());
}

struct MissingPartsCase {
    const char* name;
    bool withRigidBody;
    bool withTraffic;
    const char* missing;
};
void PrintTo(const MissingPartsCase& c, std::ostream* os) {
    *os << c.name;
}

class CrashMissingPartsTest : public ::testing::TestWithParam<MissingPartsCase> {};

// Each missing component skips only its own step. The car still halts, the crash still sounds and
// the game over comes after the usual 167 frames.
TEST_P(CrashMissingPartsTest, TheRestOfTheCrashRunsAndOneLineNamesWhatIsMissing) {
    const MissingPartsCase& c = GetParam();
    PlayerScene scene;
    scene.AddTraffic("Van", {0, 0, 20}, c.withRigidBody, c.withTraffic);
    const double dt = 1.0 / 60.0;
    scene.Frames(5, dt, true);
    scene.car->SetPosition({0, 0, 19});
    long contact = scene.FramesUntilContact("traffic", dt, true);
    EXPECT_FALSE(scene.path->StartCar);
    EXPECT_FALSE(scene.player->CanControl);
    EXPECT_EQ(scene.crash->PlayCount(), 1u);
    scene.Frames(200, dt);
    EXPECT_EQ(scene.recorder.StopFrames(), std::vector<long>{contact + 167});
    auto errors = scene.recorder.Errors("PlayerController");
    // One line even when both components are missing, which is why the last case looks for a text
    // that names the two together.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Van"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.missing), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, CrashMissingPartsTest,
    ::testing::Values(MissingPartsCase{"no_rigid_body", false, true, "no RigidBody"},
                      MissingPartsCase{"no_traffic", true, false, "no Traffic"},
                      MissingPartsCase{"neither", false, false,
                                       "no RigidBody to push and no Traffic"}));

TEST(PlayerControllerTest, RevivedPutsTheBodyBackAndDrivesOnAtTheKeptSpeed) {
    PlayerScene scene;
    scene.AddTraffic("Van", {0, 0, 20});
    const double dt = 1.0 / 60.0;
    scene.Frames(30, dt, true);
    scene.Frames(5, dt);  // slowing down when the crash comes
    // Guards the set-up: the crash has to come during the 101 frames of the slow-down.
    ASSERT_TRUE(scene.player->IsSlowingDown());
    const Quat bodyBefore = scene.body->LocalRotation();
    scene.car->SetPosition({0, 0, 19});
    scene.FramesUntilContact("traffic", dt);
    const float speedAtCrash = scene.path->Speed;
    scene.Frames(20, dt);
    // The slow-down goes on lowering the speed during the spin.
    EXPECT_LT(scene.path->Speed, speedAtCrash);
    // Enough for the spin to reach the game over. The slow-down, begun earlier and shorter, is
    // over by then too, so the speed kept below is about MinSpeed.
    scene.Frames(200, dt);
    ASSERT_EQ(scene.world.TimeScale(), 0.0f);
    // Taken before the revival, because driving on must not start the engine sound again.
    const unsigned enginePlays = scene.engine->PlayCount();

    scene.game->Revive();
    EXPECT_EQ(scene.world.TimeScale(), 1.0f);
    EXPECT_FALSE(scene.gameOverPanel->ActiveSelf());
    EXPECT_TRUE(scene.player->CanControl);
    EXPECT_TRUE(scene.path->StartCar);
    EXPECT_FALSE(scene.player->IsSlowingDown());
    const float kept = scene.path->Speed;
    // Exactly the angles saved at the crash, which are the rotation before it.
    const Quat bodyAfter = scene.body->LocalRotation();
    EXPECT_EQ(bodyAfter, Quat::Euler(scene.player->LastRotation));
    // The first comparison is exact because both sides come from the saved angles. This one needs
    // a tolerance: turning the rotation into angles and back costs some precision.
    for (float d : {bodyAfter.x - bodyBefore.x, bodyAfter.y - bodyBefore.y,
                    bodyAfter.z - bodyBefore.z, bodyAfter.w - bodyBefore.w}) {
        EXPECT_NEAR(d, 0.0f, 1e-5f);
    }
    scene.Frames(300, dt);
    // The pointer stays up throughout, so the car drives on without speeding up, and no leftover
    // slow-down may lower the speed.
    EXPECT_EQ(scene.path->Speed, kept);
    EXPECT_EQ(scene.engine->PlayCount(), enginePlays);
    EXPECT_EQ(scene.recorder.StopFrames().size(), 1u);
}

// Revived called while the car still spins (by a control, say) ends the spin and the
// slow-down begun before the crash: no game over follows and the speed stays.
TEST(PlayerControllerTest, RevivedDuringTheSpinEndsItAndTheSlowDown) {
    PlayerScene scene;
    scene.AddTraffic("Van", {0, 0, 20});
    const double dt = 1.0 / 60.0;
    scene.Frames(30, dt, true);
    scene.Frames(5, dt);
    scene.car->SetPosition({0, 0, 19});
    scene.FramesUntilContact("traffic", dt);
    scene.Frames(10, dt);
    // Both the spin and the slow-down must still be running, or the call below would have nothing
    // to end.
    ASSERT_TRUE(scene.player->IsSlowingDown());
    const OpInfo* revived = PlayerController::Descriptor().FindOp("Revived");
    // Called through the descriptor, the way a control reaches it. The operation takes no number,
    // so the 0 only fills the parameter.
    revived->call(*scene.player, 0);
    EXPECT_FALSE(scene.player->IsSlowingDown());
    const float kept = scene.path->Speed;
    const Quat body = scene.body->LocalRotation();
    // Longer than both the 167 frames of the spin and the 101 of the slow-down, so anything still
    // running would have shown itself.
    scene.Frames(300, dt);
    EXPECT_TRUE(scene.recorder.StopFrames().empty());
    EXPECT_EQ(scene.path->Speed, kept);
    // An unchanged body shows that the spin has really ended and has not just lost its game over.
    EXPECT_EQ(scene.body->LocalRotation(), body);
    EXPECT_EQ(scene.world.TimeScale(), 1.0f);
}

// ------------------------------------------------------------------ zones without their part

struct ZoneCase {
    const char* tag;
    bool controlBack;
};
void PrintTo(const ZoneCase& c, std::ostream* os) {
    *os << c.tag;
}

class ZoneWithoutItsPartTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneWithoutItsPartTest, TheCarHaltsAndOneLineSaysWhatIsMissing) {
    const ZoneCase& c = GetParam();
    PlayerScene scene;
    Object* zone = scene.world.CreateObject("Zone");
    zone->SetTag(c.tag);
    zone->SetPosition({0, 0, 20});
    auto* sensor = zone->AddComponent<ContactBody>();
    // The zone carries only a sensor and its tag, without the component that would make it a
    // working pickup or drop. The contact is reported all the same.
    sensor->Sensor = true;
    const double dt = 0.02;
    scene.Frames(5, dt, true);
    scene.car->SetPosition({0, 0, 19});
    scene.FramesUntilContact(c.tag, dt, true);
    EXPECT_FALSE(scene.path->StartCar);
    EXPECT_FALSE(scene.player->CanControl);
    EXPECT_FALSE(scene.engine->IsPlaying());
    EXPECT_FALSE(scene.dust->IsPlaying());
    auto errors = scene.recorder.Errors("PlayerController");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Zone"), std::string::npos) << errors[0];
    // The pointer stays down, but 49 frames are only 0.98 seconds. The next frame completes the
    // second in which the pickup pause ends.
    scene.Frames(49, dt, true);
    EXPECT_FALSE(scene.player->CanControl);
    scene.Frame(dt, true);
    EXPECT_EQ(scene.player->CanControl, c.controlBack);
}

INSTANTIATE_TEST_SUITE_P(Tags, ZoneWithoutItsPartTest,
                         ::testing::Values(ZoneCase{"pick", true}, ZoneCase{"drop", false}));

// ------------------------------------------------------------------ traffic in the crash

TEST(PlayerControllerTest, AHitCarNeverDrivesAgainAndStoppedTimeFreezesTheStreet) {
    PlayerScene scene;
    World& world = scene.world;
    Object* lane = world.CreateObject("Lane");
    Object* start = world.CreateObject("Start", lane);
    // Also the place where the pool puts a car when it shows it, so the van can be recognised
    // later by its exact position.
    start->SetPosition({-6, 0, 20});
    auto* pool = lane->AddComponent<TrafficPooler>();
    pool->StartPoint = start;
    pool->StayTime = 1;
    Object* van = scene.AddTraffic("Van", {-6, 0, 20}, true, true, 4);
    van->SetParent(lane);
    // Hidden at first, so that it is the pool that brings it onto the street. The check after the
    // first frames confirms this.
    van->SetActive(false);
    pool->Cars.emplace_back(van);
    // A second lane's car, never hit, that keeps driving until the game is over.
    Object* bus = scene.AddTraffic("Bus", {-20, 0, 60}, true, true, 3);

    const double dt = 0.02;
    scene.Frames(40, dt);  // the van drives 3.2 units from the start point
    ASSERT_TRUE(van->ActiveSelf());
    ASSERT_GT(van->Position().x, -3.0f);
    // The boxes overlap by only 0.1: the car's front is at 19.6 and the van's side at 19.5. The x
    // is taken from the van, since it is moving.
    scene.car->SetPosition({van->Position().x, 0, 18.6f});
    scene.FramesUntilContact("traffic", dt);
    // Takes the player's car out of the way, so that the returning van cannot be hit again.
    scene.car->SetPosition({100, 0, 0});

    // Within a second the pool takes the van away and shows it again at the start point,
    // where it stands: neither driving nor sliding on with what was left of the push.
    bool shownAgain = false;
    // 60 frames are 1.2 seconds, a little more than the pool's StayTime of 1. The bound keeps a
    // pool that never swaps from hanging the test.
    for (int i = 0; i < 60 && !shownAgain; ++i) {
        scene.Frame(dt);
        shownAgain = van->ActiveSelf() && van->Position() == start->Position();
    }
    ASSERT_TRUE(shownAgain);
    scene.Frames(20, dt);
    // Driving would have taken it 1.6 units on; the push's tail, a few hundredths.
    EXPECT_EQ(van->Position(), start->Position());
    EXPECT_EQ(van->GetComponent<RigidBody>()->Velocity(), kVecZero);
    // Being hidden and shown again must not clear the stop flag, or the van would drive off from
    // the start point.
    EXPECT_TRUE(van->GetComponent<Traffic>()->StopCar);

    // Game over: nothing moves or turns, and the pool swaps nothing: a van moved off the
    // start point by hand is not put back however many frames go by.
    const Vec3 busBefore = bus->Position();
    while (world.TimeScale() != 0.0f) scene.Frame(dt);
    // Shows that the bus was still driving up to the game over, so its standing still afterwards
    // is the work of the stopped time.
    EXPECT_NE(bus->Position(), busBefore);
    van->SetPosition({-3, 0, 25});
    // One frame lets the position set by hand take effect before the values to compare with are
    // read.
    scene.Frame(dt);
    const Vec3 vanAt = van->Position();
    const Vec3 busAt = bus->Position();
    const Quat vanBody = van->Child(0)->LocalRotation();
    // Six seconds of frames, several times the StayTime, so a pool that counted frames or real
    // time would have swapped the van by now.
    scene.Frames(300, dt);
    EXPECT_EQ(van->Position(), vanAt);
    EXPECT_TRUE(van->ActiveSelf());
    EXPECT_EQ(bus->Position(), busAt);
    EXPECT_EQ(van->Child(0)->LocalRotation(), vanBody);
}

}  // namespace
}  // namespace taxi
