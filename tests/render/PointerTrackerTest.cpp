/*
 * Feeds pointer events to a PointerTracker and checks the one sample that each Next() gives for a
 * frame. Down, Up and Move may come several times between two frames, so a press or release
 * shorter than a frame has to be held over until a sample has shown it.
 */
#include "render/PointerTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taxi::render {
namespace {

// Each step is the input that arrived before a frame ("d" down, "u" up, "m" move, in order),
// then what that frame must see.
struct Step {
    std::string input;
    bool down;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

TEST(PointerTrackerTest, EveryPressAndReleaseIsSeenForAFrame) {
    const Case cases[] = {
        {"press and hold", {{"d", true}, {"", true}, {"u", false}, {"", false}}},
        {"a tap between two frames", {{"du", true}, {"", false}, {"", false}}},
        {"a release and a new press between two frames",
         {{"d", true}, {"ud", false}, {"", true}, {"u", false}}},
        {"moving while held stays held", {{"d", true}, {"m", true}, {"mu", false}}},
        {"a second press while held is the same press", {{"d", true}, {"d", true}, {"u", false}}},
        {"an up without a down is nothing", {{"u", false}, {"", false}}},
    };
    for (const Case& c : cases) {
        // A tracker for each case, so nothing held over from one reaches the next.
        PointerTracker t;
        int frame = 0;
        for (const Step& s : c.steps) {
            for (char e : s.input) {
                if (e == 'd') t.Down({1, 2});
                if (e == 'u') t.Up({3, 4});
                if (e == 'm') t.Move({5, 6});
            }
            // For "du" the first Next() still says down although the pointer is already up, and
            // the second says up. For "ud" while held, the release takes one frame and the new
            // press the next.
            EXPECT_EQ(t.Next().down, s.down) << c.name << ", frame " << frame;
            ++frame;
        }
    }
}

TEST(PointerTrackerTest, ATapIsSeenWhereItWentDown) {
    PointerTracker t;
    t.Down({100, 200});
    t.Move({110, 210});
    t.Up({120, 220});
    // The move and the release have already arrived, yet this sample keeps the place of the press;
    // the release waits for the next one.
    PointerTracker::Sample press = t.Next();
    EXPECT_TRUE(press.down);
    EXPECT_EQ(press.position.x, 100);
    EXPECT_EQ(press.position.y, 200);
    PointerTracker::Sample release = t.Next();
    EXPECT_FALSE(release.down);
    EXPECT_EQ(release.position.x, 120);
}

TEST(PointerTrackerTest, CancellingLetsGoWhereThePointerWas) {
    PointerTracker t;
    t.Down({10, 10});
    EXPECT_TRUE(t.Next().down);
    t.Move({30, 40});
    // Cancel() is given no position, so the release is reported at the last move, x = 30.
    t.Cancel();
    PointerTracker::Sample s = t.Next();
    EXPECT_FALSE(s.down);
    EXPECT_EQ(s.position.x, 30);
    EXPECT_FALSE(t.IsDown());
}

}  // namespace
}  // namespace taxi::render
