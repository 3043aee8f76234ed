/*
 * Drives a car into drop zones on a small passenger scene and checks, by exact frame counts, what
 * follows. A contact raises StopCount at once; 48 frames later the passenger goes, and then the
 * count decides the path. The first drop turns on the second phase and gives control back without
 * paying, while a later drop keeps control off and, after 90 more frames, completes the level and
 * pays its fare into the store. Tests choose a path by setting StopCount before the contact.
 */
#include "passengers/DropPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "PassengerScene.h"
#include "gameflow/SavedKeys.h"

namespace taxi {
namespace {

using testing::PassengerScene;

// Frames of 1/60 s from the drop contact: the passenger leaves, then the level completes.
constexpr int kLeaveFrames = 48;     // 0.8 s
// Counted from the moment the passenger leaves, not from the contact, so completion comes 48 + 90
// = 138 frames after the contact.
constexpr int kCompleteFrames = 90;  // 1.5 s later

// The field list is compared as a whole, so adding, removing or reordering a field fails here;
// operations are only looked up by name.
TEST(DropPointTest, DescriptorHoldsThePassengerTheWordsAndTheFare) {
    const TypeDescriptor& d = DropPoint::Descriptor();
    std::vector<std::string> names;
    for (const FieldInfo& f : d.fields) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Passenger", "Compliment", "Reward"}));
    EXPECT_EQ(d.FindField("Reward")->typeName, "int");
    for (const char* op : {"Drop", "GO", "GetAnotherPAssenger", "Complete"}) {
        EXPECT_NE(d.FindOp(op), nullptr) << op;
    }
    // Compares addresses: the registry must hand back the very descriptor the class returns, not
    // an equal copy.
    EXPECT_EQ(testing::PassengerTestTypes().Find("DropPoint"), &d);
}

TEST(DropPointTest, FirstDropTimelineSwitchesThePhaseAndGivesControlBack) {
    PassengerScene scene;
    scene.store->SetInt(keys::kTotalScore, 120);
    DropPoint* drop = scene.AddZone<DropPoint>(scene.phase1, "Drop", {0, 0, 30}, true, {-1, 0, 0});
    drop->Compliment = "Thank you!";
    drop->Reward = 30;
    Object* zone = &drop->GetObject();
    Object* passenger = drop->Passenger.Get();
    // Hidden beforehand, so that finding the passenger active after the contact proves the drop
    // brought it out.
    passenger->SetActive(false);
    scene.Frames(3, true);

    // DriveInto returns the frame of the contact, which picks out the sounds of that frame below.
    const long contact = scene.DriveInto(*zone, true);
    // 0 s: counted, passenger out and walking, compliment and marker; then the car halts.
    EXPECT_EQ(scene.game->StopCount, 1);
    EXPECT_TRUE(passenger->ActiveSelf());
    EXPECT_TRUE(passenger->GetComponent<Animator>()->Playing);
    EXPECT_FALSE(zone->GetComponent<SpriteRenderer>()->Visible);
    // With its contact body off, the zone cannot report the car again while the car still stands
    // in it.
    EXPECT_FALSE(zone->GetComponent<ContactBody>()->Enabled);
    EXPECT_EQ(scene.recorder.Sounds(contact),
              (std::vector<std::string>{"Car/Door play", "Car/Engine stop"}));
    EXPECT_TRUE(scene.game->GesturePanel->ActiveSelf());
    EXPECT_EQ(scene.message->Value, "Thank you!");
    EXPECT_TRUE(scene.game->Phase1Green->ActiveSelf());
    EXPECT_FALSE(scene.game->Phase2Green->ActiveSelf());
    EXPECT_FALSE(scene.path->StartCar);
    EXPECT_FALSE(scene.player->CanControl);

    // Stops one frame short of the leave, so the checks here and after the next frame pin the
    // change to frame 48.
    scene.Frames(kLeaveFrames - 1, true);
    EXPECT_TRUE(passenger->ActiveSelf());
    EXPECT_FALSE(scene.phase2->ActiveSelf());
    EXPECT_FALSE(scene.player->CanControl);

    // 0.8 s: gone, success, cash at the car, phase 2 on and control back.
    scene.Frame(true);
    EXPECT_FALSE(passenger->ActiveSelf());
    EXPECT_EQ(scene.success->PlayCount(), 1u);
    Object* cash = scene.world.Find("Cash");
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->Position(), scene.car->Position());
    EXPECT_EQ(cash->Rotation(), Quat::Identity());
    EXPECT_TRUE(cash->GetComponent<ParticleEffect>()->IsPlaying());
    EXPECT_TRUE(scene.phase2->ActiveSelf());
    EXPECT_TRUE(scene.phase1->ActiveSelf());
    EXPECT_TRUE(scene.player->CanControl);
    EXPECT_FALSE(scene.path->StartCar);
    // Only the drop that completes the level pays.
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), 120);
    EXPECT_FALSE(scene.game->GameCompleteScreen->ActiveSelf());

    // The cash effect lasts a second.
    scene.Frames(59);
    // 59 frames after the effect appeared it is still there; the 60th removes it.
    EXPECT_NE(scene.world.Find("Cash"), nullptr);
    scene.Frame();
    EXPECT_EQ(scene.world.Find("Cash"), nullptr);
    // Phase 1 goes 5 s after the switch.
    scene.Frames(300 - 61);
    // 60 frames have passed since the switch and these 239 make 299, so the next one is the 300th,
    // which is 5 s.
    EXPECT_TRUE(scene.phase1->ActiveSelf());
    scene.Frame();
    EXPECT_FALSE(scene.phase1->ActiveSelf());
    // Now 500 frames past the switch, far beyond the 90 that a completing drop needs, so a first
    // drop never leads to the complete screen by delay.
    scene.Frames(200);
    EXPECT_FALSE(scene.game->GameCompleteScreen->ActiveSelf());
    EXPECT_TRUE(scene.recorder.Errors("DropPoint").empty());
}

struct PayCase {
    const char* name;
    int32_t saved;
    int reward;
    // The expected total is saved + reward, held at the largest int32_t.
    int32_t total;
};
void PrintTo(const PayCase& c, std::ostream* os) {
    *os << c.name;
}

class SecondDropTest : public ::testing::TestWithParam<PayCase> {};

TEST_P(SecondDropTest, CompletesTheLevelAndPaysTheFare) {
    const PayCase& c = GetParam();
    PassengerScene scene;
    scene.store->SetInt(keys::kTotalScore, c.saved);
    DropPoint* drop = scene.AddZone<DropPoint>(scene.phase1, "Drop", {0, 0, 30});
    drop->Reward = c.reward;
    scene.Frames(2);
    // Stands for a first drop already made, so the coming contact raises the count to 2 and takes
    // the completing path.
    scene.game->StopCount = 1;

    const long contact = scene.DriveInto(drop->GetObject());
    EXPECT_EQ(scene.game->StopCount, 2);
    EXPECT_TRUE(scene.game->Phase2Green->ActiveSelf());
    EXPECT_FALSE(scene.game->Phase1Green->ActiveSelf());
    scene.Frames(kLeaveFrames);
    // The passenger is gone and control stays off: no next phase.
    EXPECT_FALSE(drop->Passenger->ActiveSelf());
    EXPECT_FALSE(scene.player->CanControl);
    EXPECT_FALSE(scene.phase2->ActiveSelf());
    // One frame before completion the screen is still hidden and the store unpaid: the fare is
    // added on completion, not at the contact.
    scene.Frames(kCompleteFrames - 1);
    EXPECT_FALSE(scene.game->GameCompleteScreen->ActiveSelf());
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), c.saved);

    // 2.3 s after the contact.
    scene.Frame();
    // Confirms that the steps above add up to 138 frames from the contact, or 2.3 s.
    ASSERT_EQ(scene.world.FrameCount() - contact, kLeaveFrames + kCompleteFrames);
    EXPECT_TRUE(scene.game->GameCompleteScreen->ActiveSelf());
    EXPECT_EQ(scene.game->LevelCompleteText->Value, "LEVEL 1 COMPLETE");
    // The fare is shown as a bare number, while the total carries a "$"; neither has separators,
    // so 103086 reads "$103086".
    EXPECT_EQ(scene.fare->Value, std::to_string(c.reward));
    EXPECT_EQ(scene.money->Value, "$" + std::to_string(c.total));
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), c.total);
    EXPECT_EQ(scene.game->TotalScore, c.total);
    EXPECT_FALSE(scene.player->CanControl);
}

// A saved kMost - 10 plus a fare of 50 would pass the int32_t range, so that case must end at
// exactly kMost instead of wrapping to a negative total.
constexpr int32_t kMost = std::numeric_limits<int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Fares, SecondDropTest,
    ::testing::Values(PayCase{"plain", 120, 50, 170}, PayCase{"nothing_saved", 0, 0, 0},
                      PayCase{"thousands_without_separator", 98765, 4321, 103086},
                      PayCase{"held_at_the_largest_amount", kMost - 10, 50, kMost}));

// Raises the count from 4 to 5, which shows that completion is not tied to a count of exactly 2.
TEST(DropPointTest, EveryDropFromTheSecondOnCompletesAndPaysItsOwnFare) {
    PassengerScene scene;
    DropPoint* drop = scene.AddZone<DropPoint>(scene.phase1, "Drop", {0, 0, 30});
    drop->Reward = 7;
    scene.Frames(2);
    scene.game->StopCount = 4;
    scene.DriveInto(drop->GetObject());
    scene.Frames(kLeaveFrames + kCompleteFrames);
    EXPECT_EQ(scene.game->StopCount, 5);
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), 7);
    EXPECT_EQ(scene.money->Value, "$7");
}

TEST(DropPointTest, AZoneNeverFiresTwice) {
    PassengerScene scene;
    DropPoint* drop = scene.AddZone<DropPoint>(scene.phase1, "Drop", {0, 0, 30});
    Object* zone = &drop->GetObject();
    scene.Frames(2);
    scene.DriveInto(*zone);
    scene.ReenterRepeatedly(*zone);
    // Longer than the 48 frames to the leave, so a second firing would have had time to play the
    // success sound again.
    scene.Frames(60);
    EXPECT_EQ(scene.recorder.Contacts("drop"), 1u);
    EXPECT_EQ(scene.game->StopCount, 1);
    EXPECT_EQ(scene.success->PlayCount(), 1u);
}

// The last argument leaves the zone without a passenger. Both the contact and the later leave run
// in that state, yet only one error is expected for the two.
TEST(DropPointTest, WithoutAPassengerTheDropStillCountsAndPaysAndSaysSoOnce) {
    PassengerScene scene;
    DropPoint* drop = scene.AddZone<DropPoint>(scene.phase1, "Drop", {0, 0, 30}, false);
    drop->Reward = 40;
    scene.Frames(2);
    scene.game->StopCount = 1;
    scene.DriveInto(drop->GetObject());
    scene.Frames(kLeaveFrames + kCompleteFrames);
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), 40);
    EXPECT_TRUE(scene.game->GameCompleteScreen->ActiveSelf());
    auto errors = scene.recorder.Errors("DropPoint");
    ASSERT_EQ(errors.size(), 1u);
    // The message must hold the zone's full path, since the name "Drop" alone is shared by zones
    // in different phases.
    EXPECT_NE(errors[0].find("Level/Phase1/Drop"), std::string::npos) << errors[0];
}

// A whole level: the markers light in trip order and stay on, and only the last fare pays.
TEST(PassengerZonesTest, TwoTripsLightTheMarkersInOrderAndCompleteTheLevel) {
    PassengerScene scene;
    scene.store->SetInt(keys::kTotalScore, 10);
    PickUpPoint* pick1 = scene.AddZone<PickUpPoint>(scene.phase1, "Pick", {0, 0, 20});
    DropPoint* drop1 = scene.AddZone<DropPoint>(scene.phase1, "Drop", {0, 0, 40});
    PickUpPoint* pick2 = scene.AddZone<PickUpPoint>(scene.phase2, "Pick", {0, 0, 60});
    DropPoint* drop2 = scene.AddZone<DropPoint>(scene.phase2, "Drop", {0, 0, 80});
    drop1->Reward = 1000;
    drop2->Reward = 25;
    // Listed in trip order; the loop below drives through them in this sequence.
    Object* zones[] = {&pick1->GetObject(), &drop1->GetObject(), &pick2->GetObject(),
                       &drop2->GetObject()};
    const Ref<Object> markers[] = {scene.game->Phase1Blue, scene.game->Phase1Green,
                                   scene.game->Phase2Blue, scene.game->Phase2Green};
    std::vector<std::string> lit;
    // Looks at the markers after each single frame and notes each name once, when first seen lit.
    // Stepping many frames at a time would lose the order.
    auto watch = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            scene.Frame();
            for (const Ref<Object>& marker : markers) {
                bool seen = std::find(lit.begin(), lit.end(), marker->Name()) != lit.end();
                if (marker->ActiveSelf() && !seen) lit.push_back(marker->Name());
            }
        }
    };
    scene.Frames(2);
    for (Object* zone : zones) {
        // Taken before the drive, as the point from which the car is moved on afterwards.
        const Vec3 at = zone->Position();
        scene.DriveInto(*zone);
        // 70 frames outlast the 48 to the leave, so after the first drop the second phase is on
        // before the car heads for its pick-up.
        watch(70);
        // Puts the car 5 units past this zone and 15 short of the next, since zones lie 20 apart.
        scene.car->SetPosition(at + Vec3{0, 0, 5});
        watch(5);
    }
    // The last drop has had 75 of its 138 frames, so this leaves ample time for the level to
    // complete.
    watch(200);
    EXPECT_EQ(lit,
              (std::vector<std::string>{"Phase1Blue", "Phase1Green", "Phase2Blue", "Phase2Green"}));
    for (const Ref<Object>& marker : markers) EXPECT_TRUE(marker->ActiveSelf()) << marker->Name();
    // 10 saved plus the last fare of 25. The first fare is 1000, so paying it by mistake could not
    // go unnoticed.
    EXPECT_EQ(scene.store->GetInt(keys::kTotalScore), 35);
    EXPECT_EQ(scene.money->Value, "$35");
    EXPECT_TRUE(scene.game->GameCompleteScreen->ActiveSelf());
}

}  // namespace
}  // namespace taxi
