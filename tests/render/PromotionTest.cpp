/*
 * Plays promotions on a simulated clock and checks what they report: countdown, outcome, drawn
 * items and sounds. Advance() moves the time on, PointerDown() and PointerUp() carry taps in the
 * promotion's own units, Lay() lists what to draw in a given view, and TakeSounds() hands over the
 * sounds that have come due. The outcome stays empty while the video runs and is set once, to
 * Finished or Skipped. Time goes through Play() in small steps, because a single long Advance() is
 * cut short.
 */
#include "render/Promotion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taxi::render {
namespace {

// Plays a promotion on for `seconds` in window-sized steps.
void Play(Promotion& p, double seconds, double step = 1.0 / 60.0) {
    // The small margin keeps rounding in the running sum from adding one more, nearly empty step.
    for (double done = 0; done < seconds - 1e-9; done += step) {
        // The last step is cut to what is left: 0.02 s is one step of 1/60 and one of about
        // 0.0033, so the total comes out as asked.
        p.Advance(std::min(step, seconds - done));
    }
}

Vec2 Centre(const PixelRect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// Gives the first text that starts with `prefix`, or null. The result points into `items` and is
// good only as long as that vector is left alone.
const PromoItem* FindText(const std::vector<PromoItem>& items, const std::string& prefix) {
    for (const PromoItem& item : items) {
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix that does not scan the rest of the text.
        if (item.shape == PromoShape::Text && item.text.rfind(prefix, 0) == 0) return &item;
    }
    return nullptr;
}

const PromoItem* FindPicture(const std::vector<PromoItem>& items, std::string_view name) {
    for (const PromoItem& item : items) {
        if (item.shape == PromoShape::Picture && item.picture == name) return &item;
    }
    return nullptr;
}

TEST(PromotionTest, TheCountdownShowsTheWholeSecondsLeft) {
    const struct {
        double played;
        int countdown;
        const char* text;
    } kCases[] = {
        {0, 8, "Reward in 8"},    {0.02, 8, "Reward in 8"},   {0.99, 8, "Reward in 8"},
        {1.0, 7, "Reward in 7"},  {4.5, 4, "Reward in 4"},    {7.0, 1, "Reward in 1"},
        {7.99, 1, "Reward in 1"}, {8.0, 0, "Reward earned!"},
    };
    for (const auto& c : kCases) {
        Promotion p(8);
        Play(p, c.played);
        // The seconds left are rounded up: after 4.5 of 8 there are 3.5 left, shown as 4, and
        // after 7.99 the 0.01 left still shows as 1. Zero appears only at the very end.
        EXPECT_EQ(p.Countdown(), c.countdown) << c.played;
        EXPECT_EQ(p.CountdownText(), c.text) << c.played;
        EXPECT_EQ(p.Outcome().has_value(), c.played >= 8) << c.played;
    }
}

TEST(PromotionTest, PlayedToTheEndItFinishesAndStaysFinished) {
    Promotion p(8);
    Play(p, 7.98);
    EXPECT_FALSE(p.Outcome());
    Play(p, 0.05);
    ASSERT_TRUE(p.Outcome());
    EXPECT_EQ(*p.Outcome(), ShowResult::Finished);
    // 7.98 + 0.05 is past the end, but the elapsed time stops at the video's length.
    EXPECT_DOUBLE_EQ(p.Elapsed(), 8);
    // Nothing changes it afterwards: more time, or a click on where the close control was.
    p.Advance(1);
    p.PointerDown(Centre(Promotion::CloseTarget()));
    p.PointerUp(Centre(Promotion::CloseTarget()));
    EXPECT_EQ(*p.Outcome(), ShowResult::Finished);
    EXPECT_FALSE(p.CloseShown());
}

TEST(PromotionTest, AStallDoesNotSkipThroughTheVideo) {
    Promotion p(8);
    p.Advance(5);  // the window was held up for five seconds
    // Five seconds in one call count as one longest step, so a viewer does not lose the part of
    // the video that was never drawn.
    EXPECT_NEAR(p.Elapsed(), Promotion::kLongestStep, 1e-12);
    p.Advance(-1);
    // Neither a negative step nor a NaN may move the clock. A NaN added to the elapsed time would
    // stay in it for good and make every later comparison false.
    p.Advance(std::nan(""));
    EXPECT_NEAR(p.Elapsed(), Promotion::kLongestStep, 1e-12);
    EXPECT_FALSE(p.Outcome());
}

TEST(PromotionTest, TheCloseControlShowsAfterThreeSeconds) {
    Promotion p(8);
    Play(p, 2.95);
    EXPECT_FALSE(p.CloseShown());
    EXPECT_FALSE(FindPicture(p.Lay({}), "close"));
    // 2.95 + 0.05 reaches the three seconds exactly, so the control must be there at the limit
    // itself and not just after it.
    Play(p, 0.05);
    EXPECT_TRUE(p.CloseShown());
    EXPECT_TRUE(FindPicture(p.Lay({}), "close"));

    // A video too short for it never shows one.
    Promotion shortOne(2.5);
    // 2.5 s takes about 150 of these steps; the bound of 200 ends the loop even if the promotion
    // never does.
    for (int i = 0; i < 200 && !shortOne.Outcome(); ++i) {
        EXPECT_FALSE(shortOne.CloseShown());
        shortOne.Advance(1.0 / 60.0);
    }
    EXPECT_EQ(shortOne.Outcome(), ShowResult::Finished);
}

TEST(PromotionTest, OnlyATapOnTheShownCloseControlSkipsTheVideo) {
    const PixelRect target = Promotion::CloseTarget();
    const Vec2 on = Centre(target);
    // One unit inside the left and bottom edges, while the next two points lie two units outside
    // the left and the bottom edge.
    const Vec2 corner{target.x + 1, target.y + target.h - 1};
    const Vec2 off{target.x - 2, target.y + target.h / 2};
    const Vec2 below{on.x, target.y + target.h + 2};
    const Vec2 middle{360, 640};
    const struct {
        const char* what;
        double pressAt;  // seconds played when the pointer goes down
        Vec2 down, up;
        bool skips;
    } kCases[] = {
        {"a tap on it", 3.5, on, on, true},
        {"a tap at the corner of its target", 3.5, corner, corner, true},
        {"before it shows", 1.0, on, on, false},
        {"pressed before it showed, released after", 2.9, on, on, false},
        {"next to it", 3.5, off, off, false},
        {"below it", 3.5, below, below, false},
        {"pressed on it, released away", 3.5, on, middle, false},
        {"pressed away, released on it", 3.5, middle, on, false},
        {"in the middle of the video", 3.5, middle, middle, false},
    };
    for (const auto& c : kCases) {
        Promotion p(8);
        Play(p, c.pressAt);
        p.PointerDown(c.down);
        // The pointer is held for 0.2 s. A press at 2.9 is therefore released at 3.1, when the
        // control is already showing, and still must not count: the press decides too.
        Play(p, 0.2);
        p.PointerUp(c.up);
        if (c.skips) {
            EXPECT_EQ(p.Outcome(), ShowResult::Skipped) << c.what;
        } else {
            EXPECT_FALSE(p.Outcome()) << c.what;
            // ...and the video still plays to its end and finishes.
            Play(p, 8);
            // The eight more seconds are plenty from any of the starting times, as the promotion
            // stops at its end.
            EXPECT_EQ(p.Outcome(), ShowResult::Finished) << c.what;
        }
    }
}

TEST(PromotionTest, TheCloseControlIsDrawnInsideItsTargetInTheTopRightCorner) {
    const PixelRect drawn = Promotion::CloseDrawn(), target = Promotion::CloseTarget();
    EXPECT_GE(drawn.x, target.x);
    EXPECT_GE(drawn.y, target.y);
    EXPECT_LE(drawn.x + drawn.w, target.x + target.w);
    EXPECT_LE(drawn.y + drawn.h, target.y + target.h);
    EXPECT_LE(target.x + target.w, Promotion::kViewWidth);
    // In numbers, right of 540 and, on the next line, above 128 in a view of 720 x 1280.
    EXPECT_GT(drawn.x, Promotion::kViewWidth * 0.75f);
    EXPECT_LT(drawn.y + drawn.h, Promotion::kViewHeight * 0.1f);
    // Big enough for a finger: 96 units square at least.
    EXPECT_GE(target.w, 96);
    EXPECT_GE(target.h, 96);
}

TEST(PromotionTest, TheWindowsPointerFindsTheCloseControlInAnyWindowShape) {
    // A view drawn at 450 x 800 from (10, 20), and one twice as wide as it is tall, where the
    // promotion stands in the middle with bars beside it.
    const Letterbox boxes[] = {FitView({450, 800}, {470, 840}), FitView({1280, 640}, {1280, 640})};
    for (const Letterbox& box : boxes) {
        Promotion p(8);
        Play(p, 3.5);
        const PromoItem* close = FindPicture(p.Lay(box), "close");
        ASSERT_NE(close, nullptr);
        // The item's box is in window pixels, while the pointer calls take the promotion's units,
        // so the point has to be converted back through the same letterbox.
        const Vec2 at = Promotion::ToPromotion(box, Centre(close->box));
        p.PointerDown(at);
        p.PointerUp(at);
        EXPECT_EQ(p.Outcome(), ShowResult::Skipped) << box.width << "x" << box.height;

        // Everything drawn stays within the promotion's part of the view.
        Promotion q(8);
        Play(q, 4);
        // In the 1280 x 640 view the promotion is 640 * 720 / 1280 = 360 wide and starts at (1280
        // - 360) / 2 = 460.
        const Letterbox fitted = Promotion::Fit(box);
        EXPECT_NEAR(fitted.width / fitted.height, 720.0f / 1280.0f, 0.01f);
        for (const PromoItem& item : q.Lay(box)) {
            // Only the filled rectangles are held to the sides, with half a pixel allowed for
            // rounding; other shapes are passed over.
            if (item.shape != PromoShape::Fill) continue;
            EXPECT_GE(item.box.x, fitted.x - 0.5f);
            EXPECT_LE(item.box.x + item.box.w, fitted.x + fitted.width + 0.5f);
        }
    }
}

TEST(PromotionTest, TheFrameShowsTheCountdownAndMovesOn) {
    const Letterbox box = FitView({720, 1280}, {720, 1280});
    Promotion p(8);
    Play(p, 0.7);
    // A vector of its own, so the first frame can still be compared after the second Lay(). At 0.7
    // s there are 7.3 left, shown as 8; at 2.7 s there are 5.3 left, shown as 6.
    std::vector<PromoItem> early = p.Lay(box);
    const PromoItem* countdown = FindText(early, "Reward in ");
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->text, "Reward in 8");
    ASSERT_NE(FindPicture(early, "car0"), nullptr);
    ASSERT_NE(FindPicture(early, "title"), nullptr);
    EXPECT_EQ(FindText(early, "THANKS"), nullptr);

    Play(p, 2.0);
    const std::vector<PromoItem>& later = p.Lay(box);
    EXPECT_EQ(FindText(later, "Reward in ")->text, "Reward in 6");
    // The town has scrolled on: the lamps are elsewhere.
    auto lamps = [](const std::vector<PromoItem>& items) {
        std::vector<float> ys;
        for (const PromoItem& i : items) {
            if (i.picture == "lamp") ys.push_back(i.box.y);
        }
        return ys;
    };
    EXPECT_NE(lamps(early), lamps(later));

    // The end card over the last seconds.
    Play(p, 8 - 2.7 - Promotion::kEndCard + 0.5);
    EXPECT_NE(FindText(p.Lay(box), "THANKS FOR WATCHING"), nullptr);
}

TEST(PromotionTest, TheTuneStartsOnceAndTheRegisterRingsAtTheEndCard) {
    Promotion p(8);
    // Both opening sounds are due before any time has passed. Taking them empties the list, which
    // is why the later calls see only what is new.
    std::vector<PromoSound> first = p.TakeSounds();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].clip, "jingle");
    EXPECT_FALSE(first[0].loop);
    EXPECT_EQ(first[1].clip, "engine");
    EXPECT_TRUE(first[1].loop);
    Play(p, 6.0);
    EXPECT_TRUE(p.TakeSounds().empty());
    // The end card's sound comes due between 6.0 and 6.3 s, so this short stretch must bring that
    // one sound.
    Play(p, 0.3);
    std::vector<PromoSound> end = p.TakeSounds();
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].clip, "cash");
    EXPECT_TRUE(p.TakeSounds().empty());

    // A video closed early never rings it.
    Promotion closed(8);
    // Takes the opening sounds out of the way, so that the check at the end is about the register
    // alone.
    closed.TakeSounds();
    Play(closed, 3.5);
    closed.PointerDown(Centre(Promotion::CloseTarget()));
    closed.PointerUp(Centre(Promotion::CloseTarget()));
    EXPECT_TRUE(closed.TakeSounds().empty());
}

}  // namespace
}  // namespace taxi::render
