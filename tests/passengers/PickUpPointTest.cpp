/*
 * Drives the car into a pickup zone and checks what follows, frame by frame. A test builds its own
 * scene, adds one zone to phase 1, runs a few frames so that the level is under way, and then
 * calls DriveInto. Times are counted in frames from the contact at 60 a second: the passenger sits
 * at frame 48 (0.8 s) and control returns at frame 60 (1 s). The zone is gone from frame 48 on, so
 * pointers to it must not be used after that.
 */
#include "passengers/PickUpPoint.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "PassengerScene.h"

namespace taxi {
namespace {

using testing::PassengerScene;

// The walk moves this far in a frame of the tests' frame time, and in the physics step of
// the contact, where the walk's first step runs.
constexpr float kWalkPerFrame = 3.0f * static_cast<float>(PassengerScene::kFrame);
// This is 0.06, against 0.05 for a frame, so the two have to be added separately when a distance
// is worked out.
constexpr float kWalkInContact = 3.0f * 0.02f;

TEST(PickUpPointTest, DescriptorHoldsThePassengerAndTheDestination) {
    const TypeDescriptor& d = PickUpPoint::Descriptor();
    // Stops the test here on a wrong count, since the lines below index both fields. The order of
    // the fields is checked along with their names.
    ASSERT_EQ(d.fields.size(), 2u);
    EXPECT_EQ(d.fields[0].name, "Passenger");
    EXPECT_EQ(d.fields[0].typeName, "ref");
    EXPECT_EQ(d.fields[1].name, "Location");
    EXPECT_EQ(d.fields[1].typeName, "text");
    EXPECT_NE(d.FindOp("Pick"), nullptr);
    EXPECT_NE(d.FindOp("Sit"), nullptr);
    // Compares addresses: the registry must hand out the very descriptor the class returns, not an
    // equal copy.
    EXPECT_EQ(testing::PassengerTestTypes().Find("PickUpPoint"), &d);
}

TEST(PickUpPointTest, PickupTimelineFromTheContact) {
    PassengerScene scene;
    PickUpPoint* pick = scene.AddZone<PickUpPoint>(scene.phase1, "Pick", {0, 0, 20});
    pick->Location = "the station";
    Object* zone = &pick->GetObject();
    Object* passenger = pick->Passenger.Get();
    // Taken by value before the contact, because the passenger moves from then on.
    const Vec3 standing = passenger->Position();
    scene.Frames(3, true);
    // The car has to be driving first, or the halted state checked after the contact would prove
    // nothing.
    ASSERT_TRUE(scene.path->StartCar);

    const long contact = scene.DriveInto(*zone, true);
    // 0 s: car halted without control, pickup sound, zone closed, passenger walking.
    EXPECT_FALSE(scene.path->StartCar);
    EXPECT_FALSE(scene.player->CanControl);
    EXPECT_FALSE(scene.engine->IsPlaying());
    EXPECT_EQ(scene.recorder.Sounds(contact),
              (std::vector<std::string>{"Car/Engine stop", "Car/PickSound play"}));
    EXPECT_FALSE(zone->GetComponent<SpriteRenderer>()->Visible);
    EXPECT_FALSE(zone->GetComponent<ContactBody>()->Enabled);
    EXPECT_TRUE(passenger->GetComponent<Animator>()->Playing);
    // With no turn, the passenger's own negative x is the world's, so it goes from 3 to 2.94 in
    // the contact step.
    EXPECT_NEAR(passenger->Position().x, standing.x - kWalkInContact, 1e-5f);

    // Covers frames 1 to 47, the last one before the passenger sits. By then it has walked 0.06 +
    // 47 * 0.05 = 2.41 and stands at x 0.59.
    for (int frame = 1; frame < 48; ++frame) {
        scene.Frame(true);
        ASSERT_TRUE(passenger->ActiveSelf()) << frame;
        ASSERT_NE(scene.world.Find("Level/Phase1/Pick"), nullptr) << frame;
    }
    EXPECT_NEAR(passenger->Position().x, standing.x - kWalkInContact - 47 * kWalkPerFrame, 1e-4f);
    EXPECT_FALSE(scene.game->Phase1Blue->ActiveSelf());

    // 0.8 s: the passenger sits, the marker and the destination show, the zone is gone.
    scene.Frame(true);
    EXPECT_FALSE(passenger->ActiveSelf());
    EXPECT_EQ(scene.door->PlayCount(), 1u);
    EXPECT_TRUE(scene.game->Phase1Blue->ActiveSelf());
    EXPECT_FALSE(scene.game->Phase2Blue->ActiveSelf());
    EXPECT_TRUE(scene.game->GesturePanel->ActiveSelf());
    EXPECT_EQ(scene.message->Value, "the station");
    EXPECT_EQ(scene.world.Find("Level/Phase1/Pick"), nullptr);

    // 1 s: control comes back; the car stays halted though the pointer is still held.
    scene.Frames(11, true);
    // 48 + 11 = 59 frames since the contact, one short of the full second; the next frame makes
    // 60.
    EXPECT_FALSE(scene.player->CanControl);
    scene.Frame(true);
    EXPECT_TRUE(scene.player->CanControl);
    // Speed climbs again under the held pointer while StartCar stays false, so a rising speed
    // alone does not mean that the car is driving. A fresh press is needed for that.
    const float speed = scene.path->Speed;
    scene.Frames(10, true);
    EXPECT_GT(scene.path->Speed, speed);
    EXPECT_FALSE(scene.path->StartCar);
    // Release and press again: driving.
    scene.Frame(false);
    scene.Frame(true);
    EXPECT_TRUE(scene.path->StartCar);
    EXPECT_TRUE(scene.recorder.Errors("PickUpPoint").empty());
}

TEST(PickUpPointTest, PressesDuringTheFirstSecondDoNothing) {
    PassengerScene scene;
    PickUpPoint* pick = scene.AddZone<PickUpPoint>(scene.phase1, "Pick", {0, 0, 20});
    scene.Frames(2);
    scene.DriveInto(pick->GetObject());
    // Five rounds of ten frames make 50, so all the presses fall before control returns at frame
    // 60.
    for (int i = 0; i < 5; ++i) {
        scene.Frames(5, true);
        scene.Frames(5, false);
        EXPECT_FALSE(scene.path->StartCar);
    }
    // The car was never started in this test, so even a single engine start would show in the
    // count.
    EXPECT_EQ(scene.engine->PlayCount(), 0u);
}

struct TurnCase {
    float yaw;
};
// GoogleTest finds this overload by the argument's type and uses it to print the parameter in its
// messages.
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.yaw << " degrees";
}

class PassengerWalkTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(PassengerWalkTest, ThePassengerWalksAlongItsOwnNegativeX) {
    PassengerScene scene;
    PickUpPoint* pick = scene.AddZone<PickUpPoint>(scene.phase1, "Pick", {0, 0, 20}, true,
                                                   {2, 0, 1}, GetParam().yaw);
    Object* passenger = pick->Passenger.Get();
    const Vec3 standing = passenger->Position();
    // Turns the passenger's local direction into a world direction, so one expectation serves
    // every yaw. At 90 degrees, for example, the whole walk lies along z and x stays put.
    const Vec3 ownMinusX = passenger->Rotation() * Vec3{-1, 0, 0};
    scene.Frames(2);
    scene.DriveInto(pick->GetObject());
    scene.Frames(20);
    const Vec3 walked = passenger->Position() - standing;
    // 0.06 + 20 * 0.05 = 1.06. Twenty frames also end well before frame 48, so the passenger is
    // still walking when it is measured.
    const float distance = kWalkInContact + 20 * kWalkPerFrame;
    EXPECT_NEAR(walked.x, ownMinusX.x * distance, 1e-4f);
    EXPECT_NEAR(walked.y, 0.0f, 1e-5f);
    EXPECT_NEAR(walked.z, ownMinusX.z * distance, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Facings, PassengerWalkTest,
                         ::testing::Values(TurnCase{0}, TurnCase{90}, TurnCase{200}));

struct MarkerCase {
    int stopCount;
    bool phase2;
};
void PrintTo(const MarkerCase& c, std::ostream* os) {
    *os << c.stopCount << " drops";
}

class PickupMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(PickupMarkerTest, TheMarkerFollowsTheDropsMadeSoFar) {
    PassengerScene scene;
    PickUpPoint* pick = scene.AddZone<PickUpPoint>(scene.phase1, "Pick", {0, 0, 20});
    scene.Frames(2);
    // Set after the first frames and before the contact, so the pickup sees this count whatever
    // the start of the level did with it.
    scene.game->StopCount = GetParam().stopCount;
    scene.DriveInto(pick->GetObject());
    // Runs exactly up to the frame in which the passenger sits, since the markers are still hidden
    // one frame earlier.
    scene.Frames(48);
    EXPECT_EQ(scene.game->Phase1Blue->ActiveSelf(), !GetParam().phase2);
    EXPECT_EQ(scene.game->Phase2Blue->ActiveSelf(), GetParam().phase2);
    EXPECT_FALSE(scene.game->Phase1Green->ActiveSelf());
}

// No drops yet selects the phase 1 marker; one or two drops both select the phase 2 marker.
INSTANTIATE_TEST_SUITE_P(Drops, PickupMarkerTest,
                         ::testing::Values(MarkerCase{0, false}, MarkerCase{1, true},
                                           MarkerCase{2, true}));

TEST(PickUpPointTest, AZoneNeverFiresTwice) {
    PassengerScene scene;
    PickUpPoint* pick = scene.AddZone<PickUpPoint>(scene.phase1, "Pick", {0, 0, 20});
    Object* zone = &pick->GetObject();
    scene.Frames(2);
    scene.DriveInto(*zone);
    // Out and back in before the passenger sits.
    scene.ReenterRepeatedly(*zone);
    scene.Frames(60);
    // The recorder itself must have seen just one contact, so the repeat is stopped before it
    // reaches the pickup's code.
    EXPECT_EQ(scene.recorder.Contacts("pick"), 1u);
    EXPECT_EQ(scene.pickSound->PlayCount(), 1u);
    EXPECT_EQ(scene.door->PlayCount(), 1u);
}

TEST(PickUpPointTest, WithoutAPassengerTheZoneStillWorksAndSaysSoOnce) {
    PassengerScene scene;
    PickUpPoint* pick = scene.AddZone<PickUpPoint>(scene.phase1, "Pick", {0, 0, 20}, false);
    pick->Location = "the market";
    scene.Frames(2);
    scene.DriveInto(pick->GetObject());
    // Sixty frames reach the return of control, so the sitting step and the final step have both
    // run without a passenger.
    scene.Frames(60);
    EXPECT_EQ(scene.world.Find("Level/Phase1/Pick"), nullptr);
    EXPECT_TRUE(scene.game->Phase1Blue->ActiveSelf());
    EXPECT_EQ(scene.message->Value, "the market");
    EXPECT_TRUE(scene.player->CanControl);
    auto errors = scene.recorder.Errors("PickUpPoint");
    // Both steps pass without a passenger, yet only one error may appear, and it has to name the
    // zone by its path so that a level builder can find it.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Level/Phase1/Pick"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace taxi
