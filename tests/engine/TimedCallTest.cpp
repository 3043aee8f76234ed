/*
 * Pins down when a component's timed calls run, in which order, and what stops them. Invoke queues
 * an operation by name with a delay in game seconds; the tests then run frames of a known length
 * and read from the trace in which frame the operation reported itself. The fixture has run frame
 * 1 before a test body starts, so a call scheduled there can run in frame 2 at the earliest. Tests
 * that need another frame length or a fresh scene per case build their own TestWorld.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestComponents.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {
namespace {

using test::Recorder;
using test::TestWorld;
using Strings = std::vector<std::string>;

// The operations that ran, as "Label.Operation", in order.
Strings Calls(const test::TraceLog& trace) {
    Strings out;
    // Recorder hooks such as Update are in the trace too and are dropped here by their suffix.
    // Routine is no Recorder hook: a test emits it by hand to place a routine among the calls.
    for (const std::string& h : trace.Hooks()) {
        if (h.ends_with(".Ping") || h.ends_with(".Take") || h.ends_with(".Routine"))
            out.push_back(h);
    }
    return out;
}

// The frames in which a recorder's operation ran.
std::vector<long> RunFrames(const test::TraceLog& trace, const char* label, const char* op) {
    std::vector<long> out;
    for (const Json& e : trace.HookEvents(label, op)) out.push_back(e["frame"].get<long>());
    return out;
}

// Game time stands at 0.1 when a test body begins, so a delay of 0.2 falls due at 0.3, in frame 3
// when frames last 0.1 s.
class TimedCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        r = w.AddRecorder("R");
        w.Run(1, 0.1);  // frame 1
    }

    TestWorld w;
    Recorder* r = nullptr;
};

TEST_F(TimedCallTest, RunsOnceAfterTheDelayInGameSeconds) {
    struct Case {
        double delay;
        double frameTime;
        float scale;
        long frame;  // the frame it runs in; scheduled between frames 1 and 2
    };
    // A call is due at the current game time plus its delay and runs in the first frame that
    // reaches it. With 0.5 s and frames of 0.1 s that is 0.6, reached in frame 6. At scale 0.5 a
    // frame adds only 0.05, so ten more frames are needed and it runs in frame 11. At scale 2 with
    // frames of 0.05 s, three frames of 0.1 cover the 0.3 s, giving frame 4. Zero and negative
    // delays both mean the next frame.
    const Case cases[] = {
        {0.5, 0.1, 1, 6},   {0, 0.1, 1, 2},         {-3, 0.1, 1, 2},
        {0.05, 0.1, 1, 2},  {1.0, 1.0 / 60, 1, 61}, {1.0, 0.02, 1, 51},
        {0.7, 0.175, 1, 5}, {0.5, 0.1, 0.5f, 11},   {0.3, 0.05, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay) + " s, frames of " + std::to_string(c.frameTime) +
                     ", scale " + std::to_string(c.scale));
        TestWorld local;
        Recorder* rec = local.AddRecorder("R");
        local.Run(1, c.frameTime);
        local.world->SetTimeScale(c.scale);
        rec->Invoke("Ping", c.delay);
        EXPECT_TRUE(rec->IsInvoking("Ping"));
        // Frame 1 has run, so this stops one frame short of the expected one: for frame 6 it runs
        // frames 2 to 5, and for frame 2 it runs none.
        local.Run(static_cast<int>(c.frame) - 2, c.frameTime);
        EXPECT_EQ(rec->pings, 0);
        local.Run(1, c.frameTime);
        EXPECT_EQ(rec->pings, 1);
        EXPECT_FALSE(rec->IsInvoking("Ping"));
        // The long tail would show a call that repeats.
        local.Run(100, c.frameTime);
        EXPECT_EQ(RunFrames(local.trace, "R", "Ping"), (std::vector<long>{c.frame}));
    }
}

TEST_F(TimedCallTest, DelayZeroFromAnUpdateRunsInTheNextFrame) {
    r->onUpdate = [](Recorder& self) {
        if (self.GetWorld().FrameCount() == 2) self.Invoke("Ping", 0);
    };
    // Runs frames 2 to 4, so a call made too early, in frame 2, or a second one in frame 4 would
    // show as well.
    w.Run(3, 0.1);
    EXPECT_EQ(RunFrames(w.trace, "R", "Ping"), (std::vector<long>{3}));
}

TEST_F(TimedCallTest, SchedulingTwiceQueuesTwoAndCancelTakesEveryOne) {
    Recorder* other = w.AddRecorder("Other");
    // From game time 0.1 the three Pings fall due at 0.3, 0.3 and 0.5 and Take at 0.4. After frame
    // 3 two Pings have run and one is left for the cancel to remove, while Take still runs in
    // frame 4.
    r->Invoke("Ping", 0.2);
    r->Invoke("Ping", 0.2);
    r->Invoke("Ping", 0.4);
    r->Invoke("Take", 0.3);
    other->Invoke("Ping", 0.2);
    w.Run(1, 0.1);
    r->CancelInvoke("Nothing");  // cancelling a name with no calls does nothing
    w.Run(1, 0.1);
    EXPECT_EQ(RunFrames(w.trace, "R", "Ping"), (std::vector<long>{3, 3}));
    EXPECT_TRUE(r->IsInvoking("Ping"));
    r->CancelInvoke("Ping");
    EXPECT_FALSE(r->IsInvoking("Ping"));
    EXPECT_TRUE(r->IsInvoking("Take"));
    w.Run(10, 0.1);
    EXPECT_EQ(r->pings, 2);
    EXPECT_EQ(RunFrames(w.trace, "R", "Take"), (std::vector<long>{4}));
    EXPECT_EQ(r->taken, (std::vector<int>{0}));  // an int operation called by name gets 0
    EXPECT_EQ(other->pings, 1);                  // another component's calls are its own
}

TEST_F(TimedCallTest, DueCallsRunInDueOrderThenInSchedulingOrder) {
    Recorder* other = w.AddRecorder("Other");
    // Scheduled out of due order on purpose. The two Pings share a due time, and Other's goes
    // first because it was scheduled first, although R was added to the world earlier.
    r->Invoke("Take", 0.25);
    other->Invoke("Ping", 0.15);
    r->Invoke("Ping", 0.15);
    other->Invoke("Take", 0.05);
    // All four fall due in the same 0.3 s frame.
    w.Run(1, 0.3);
    EXPECT_EQ(Calls(w.trace), (Strings{"Other.Take", "Other.Ping", "R.Ping", "R.Take"}));
}

TEST_F(TimedCallTest, CallsRunAfterRoutinesInTheFrame) {
    struct Local {
        static Routine Report(Recorder& rec) {
            co_await NextFrame{};
            rec.GetWorld().Services().Emit("hook", {{"label", rec.Label}, {"hook", "Routine"}});
        }
    };
    // The call is queued before the routine starts, so the order found below comes from the
    // frame's phases and not from who was first. The routine's first step, inside StartRoutine,
    // emits nothing; it reports after its wait.
    r->Invoke("Ping", 0);
    r->StartRoutine(Local::Report(*r));
    w.trace.Clear();
    w.Run(1, 0.1);
    EXPECT_EQ(Calls(w.trace), (Strings{"R.Routine", "R.Ping"}));
}

// A call that schedules itself again with no delay runs once a frame, not over and over in one.
TEST_F(TimedCallTest, ACallSchedulingItselfAgainWaitsAFrame) {
    r->onPing = [](Recorder& self) { self.Invoke("Ping", 0); };
    r->Invoke("Ping", 0);
    w.Run(5, 0.1);
    EXPECT_EQ(RunFrames(w.trace, "R", "Ping"), (std::vector<long>{2, 3, 4, 5, 6}));
    // The Ping left over from frame 6 runs in frame 7 as the sixth and last. Cancelling from
    // inside the call that is running is allowed and leaves nothing queued.
    r->onPing = [](Recorder& self) { self.CancelInvoke("Ping"); };
    w.Run(1, 0.1);
    r->onPing = {};
    w.Run(3, 0.1);
    EXPECT_EQ(r->pings, 6);
}

TEST_F(TimedCallTest, UnknownOperationGivesOneErrorLine) {
    w.trace.Clear();
    // A name the component does not have is refused at once and never queued, so the frames that
    // follow add no further errors.
    r->Invoke("NoSuchOperation", 0.1);
    EXPECT_FALSE(r->IsInvoking("NoSuchOperation"));
    w.Run(5, 0.1);
    Strings errors = w.trace.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("NoSuchOperation"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Recorder"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find('\n'), std::string::npos);
    // Cancelling or asking about it is harmless.
    r->CancelInvoke("NoSuchOperation");
    EXPECT_EQ(w.trace.Errors().size(), 1u);
}

TEST_F(TimedCallTest, CallsOfADestroyedComponentNeverRun) {
    struct Case {
        const char* name;
        bool destroyParent;
        bool scheduleAfterDestroy;
        bool fromDestroyedHook;
    };
    const Case cases[] = {{"object destroyed", false, false, false},
                          {"parent destroyed", true, false, false},
                          {"scheduled after the destroy", false, true, false},
                          {"scheduled by its own destroyed hook", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld local;
        Recorder* parent = local.AddRecorder("Parent");
        Recorder* rec = local.AddRecorder("R", &parent->GetObject());
        Recorder* bystander = local.AddRecorder("Bystander");
        local.Run(1, 0.1);
        if (!c.scheduleAfterDestroy) {
            rec->Invoke("Ping", 0.2);
            // Due in frame 2, the very frame whose update destroys the object. That it never runs
            // shows that a call is dropped as soon as its component is destroyed, not when the
            // memory goes at the end of the frame.
            rec->Invoke("Take", 0);
        }
        if (c.fromDestroyedHook) rec->onDestroyed = [](Recorder& self) { self.Invoke("Ping", 0); };
        bystander->Invoke("Ping", 0.2);
        // Destroyed inside a frame, so that the component's memory is still there at the
        // call (it goes at the end of the frame).
        bool scheduleAfter = c.scheduleAfterDestroy;
        bystander->onUpdate = [&, scheduleAfter](Recorder& self) {
            if (self.GetWorld().FrameCount() != 2) return;
            self.GetWorld().Destroy(c.destroyParent ? &parent->GetObject() : &rec->GetObject());
            if (scheduleAfter) {
                rec->Invoke("Ping", 0);
                EXPECT_FALSE(rec->IsInvoking("Ping"));
            }
        };
        local.Run(10, 0.1);
        // Read from the trace, since rec no longer points at a living component by now.
        EXPECT_TRUE(local.trace.HookEvents("R", "Ping").empty());
        EXPECT_TRUE(local.trace.HookEvents("R", "Take").empty());
        EXPECT_EQ(bystander->pings, 1);
    }
}

TEST_F(TimedCallTest, TimeScaleZeroHoldsCalls) {
    r->Invoke("Ping", 0.2);
    // Game time stays at 0.1 during these 100 frames. The call is due at 0.3, so two frames at
    // scale 1 are enough to reach it.
    w.world->SetTimeScale(0);
    w.Run(100, 0.1);
    EXPECT_EQ(r->pings, 0);
    EXPECT_TRUE(r->IsInvoking("Ping"));
    w.world->SetTimeScale(1);
    w.Run(2, 0.1);
    EXPECT_EQ(r->pings, 1);
}

}  // namespace
}  // namespace taxi
