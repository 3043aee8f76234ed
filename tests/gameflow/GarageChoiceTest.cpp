// The garage's highlight of the chosen car, on a tiny scene of its own: a panel with the
// highlight component and one mark a car.

#include <gtest/gtest.h>

#include <vector>

#include "gameflow/GarageChoice.h"
#include "gameflow/SavedKeys.h"
#include "support/GameScene.h"

namespace taxi {
namespace {

// Three marks are children of the panel and are handed to the component in creation order, so
// index i means the same car in marks, in Marks and in the result of Shown.
struct Garage {
    Garage() {
        panel = scene.world.CreateObject("Panel");
        for (int i = 0; i < 3; ++i) {
            Object* mark = scene.world.CreateObject("Mark" + std::to_string(i), panel);
            // Marks begin hidden, so a mark found shown later was switched on after this setup.
            mark->SetActive(false);
            marks.push_back(mark);
        }
        auto* choice = panel->AddComponent<GarageChoice>();
        for (Object* mark : marks) choice->Marks.emplace_back(mark);
    }
    // Reads each mark's own flag, which a closed panel does not alter, so a mark switched on under
    // a hidden panel would still be reported as shown.
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (Object* mark : marks) out.push_back(mark->ActiveSelf());
        return out;
    }

    testing::GameScene scene;
    Object* panel = nullptr;
    std::vector<Object*> marks;
};

TEST(GarageChoiceTest, TheSavedCarsMarkIsTheOnlyOneShown) {
    struct Case {
        int saved;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {0, {true, false, false}},
        {2, {false, false, true}},
        {3, {true, false, false}},   // past the marks: the first
        {-1, {true, false, false}},  // a damaged store: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Garage garage;
        garage.scene.store->SetInt(keys::kCarNumber, c.saved);
        garage.scene.Frame();
        EXPECT_EQ(garage.Shown(), c.shown);
    }
}

TEST(GarageChoiceTest, AChoiceMovesTheMark) {
    Garage garage;
    // This frame runs before any car is saved; the later changes must be picked up by the same
    // component in the same scene.
    garage.scene.Frame();
    garage.scene.store->SetInt(keys::kCarNumber, 1);
    garage.scene.Frames(5);
    EXPECT_EQ(garage.Shown(), (std::vector<bool>{false, true, false}));
    garage.scene.store->SetInt(keys::kCarNumber, 0);
    garage.scene.Frame();
    EXPECT_EQ(garage.Shown(), (std::vector<bool>{true, false, false}));
}

TEST(GarageChoiceTest, WhileTheGarageIsClosedNothingChanges) {
    Garage garage;
    // Closed before the first frame, so even with car 2 saved every mark stays as the constructor
    // left it.
    garage.panel->SetActive(false);
    garage.scene.store->SetInt(keys::kCarNumber, 2);
    garage.scene.Frames(3);
    EXPECT_EQ(garage.Shown(), (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace taxi
