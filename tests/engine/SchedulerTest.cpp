#include "engine/Scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestComponents.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {
namespace {

using test::Recorder;
using test::TestWorld;

// How often a routine ran, whether it finished, and whether its frame was freed.
struct Tally {
    int runs = 0;
    bool finished = false;
    bool frameFreed = false;
};

struct FreedMarker {
    Tally* tally;
    ~FreedMarker() { tally->frameFreed = true; }
};

Routine CountRuns(Tally* tally, WaitKind wait, int count) {
    FreedMarker marker{tally};
    for (int i = 0; i < count; ++i) {
        ++tally->runs;
        if (wait == WaitKind::Frame) co_await NextFrame{};
        if (wait == WaitKind::PhysicsStep) co_await NextPhysicsStep{};
        if (wait == WaitKind::Seconds) co_await Seconds{100};
    }
    tally->finished = true;
}

std::vector<long> HookFrames(const test::TraceLog& trace, const char* label, const char* hook) {
    std::vector<long> out;
    for (const Json& e : trace.HookEvents(label, hook)) out.push_back(e["frame"].get<long>());
    return out;
}

// Hiding ends the routines of the hidden object's components, and of those below it, for
// good; their timed calls and a delayed destroy of the object keep their times, hidden or not.
TEST(SchedulerTest, HidingEndsRoutinesButKeepsTimedCallsAndDelayedDestroys) {
    struct Case {
        const char* name;
        bool hideParent;
        bool showAgain;  // shown again one frame later
    };
    const Case cases[] = {{"object hidden", false, false},
                          {"parent hidden", true, false},
                          {"hidden, then shown again", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        Recorder* parent = w.AddRecorder("Parent");
        Recorder* r = w.AddRecorder("R", &parent->GetObject());
        w.Run(1, 0.1);  // frame 1, game time 0.1

        Scheduler& scheduler = w.world->Scheduler();
        Tally tally;
        RoutineId id = scheduler.StartRoutine(*r, CountRuns(&tally, WaitKind::Frame, 100));
        scheduler.Invoke(*r, "Ping", 0.3);             // due in frame 4
        scheduler.DestroyAfter(&r->GetObject(), 0.5);  // gone at the end of frame 6
        Object& hidden = c.hideParent ? parent->GetObject() : r->GetObject();
        hidden.SetActive(false);
        EXPECT_FALSE(scheduler.IsRoutineRunning(id));
        EXPECT_EQ(scheduler.RunningRoutineCount(), 0u);
        EXPECT_TRUE(scheduler.IsInvoking(*r, "Ping"));

        w.Run(1, 0.1);
        EXPECT_TRUE(tally.frameFreed);
        if (c.showAgain) hidden.SetActive(true);
        Ref<Object> doomed(&r->GetObject());
        w.Run(3, 0.1);  // frames 3 to 5
        EXPECT_TRUE(doomed);
        w.Run(1, 0.1);
        EXPECT_FALSE(doomed);

        EXPECT_EQ(tally.runs, 1);  // only its first step, inside StartRoutine
        EXPECT_FALSE(tally.finished);
        EXPECT_EQ(HookFrames(w.trace, "R", "Ping"), (std::vector<long>{4}));
        EXPECT_EQ(HookFrames(w.trace, "R", "OnDestroyed"), (std::vector<long>{6}));
    }
}

// A routine begun on a hidden object is not ended by the hiding that came before it: after
// its first step it waits, and goes on once the object is shown.
TEST(SchedulerTest, ARoutineBegunWhileHiddenWaitsToBeShown) {
    TestWorld w;
    Recorder* r = w.AddRecorder("R");
    w.Run(1, 0.1);
    r->GetObject().SetActive(false);
    Tally tally;
    RoutineId id = r->StartRoutine(CountRuns(&tally, WaitKind::Frame, 3));
    w.Run(5, 0.1);
    EXPECT_EQ(tally.runs, 1);
    EXPECT_TRUE(r->IsRoutineRunning(id));
    r->GetObject().SetActive(true);
    w.Run(3, 0.1);
    EXPECT_EQ(tally.runs, 3);
    EXPECT_TRUE(tally.finished);
}

// Whatever a world's routines wait for, their frames go with the world, also that of a
// routine begun by a destroyed hook while the world tears its objects down.
TEST(SchedulerTest, AWorldGoingAwayFreesItsWaitingRoutines) {
    auto types = test::MakeTestTypes();
    Tally frame, step, seconds, lateStarted;
    int pings = 0;
    {
        World world(*types);
        auto* first = world.CreateObject("First")->AddComponent<Recorder>();
        auto* last = world.CreateObject("Last")->AddComponent<Recorder>();
        world.Frame(0.02, PointerSample{});
        first->StartRoutine(CountRuns(&frame, WaitKind::Frame, 10));
        first->StartRoutine(CountRuns(&step, WaitKind::PhysicsStep, 10));
        first->StartRoutine(CountRuns(&seconds, WaitKind::Seconds, 10));
        first->onPing = [&pings](Recorder&) { ++pings; };
        first->Invoke("Ping", 0);
        // The world destroys its last root first, so First is still there for this.
        last->onDestroyed = [first, &lateStarted](Recorder&) {
            first->StartRoutine(CountRuns(&lateStarted, WaitKind::Frame, 10));
        };
        EXPECT_EQ(world.Scheduler().RunningRoutineCount(), 3u);
    }
    for (const Tally* t : {&frame, &step, &seconds, &lateStarted}) {
        EXPECT_EQ(t->runs, 1);
        EXPECT_FALSE(t->finished);
        EXPECT_TRUE(t->frameFreed);
    }
    EXPECT_EQ(pings, 0);
}

// Each world keeps its own routines and calls: running one never advances another's.
TEST(SchedulerTest, WorldsSideBySideKeepTheirOwnWork) {
    TestWorld a, b;
    Recorder* inA = a.AddRecorder("A");
    Recorder* inB = b.AddRecorder("B");
    a.Run(1, 0.1);
    b.Run(1, 0.1);
    Tally tallyA, tallyB;
    inA->StartRoutine(CountRuns(&tallyA, WaitKind::Frame, 3));
    inB->StartRoutine(CountRuns(&tallyB, WaitKind::Frame, 3));
    inA->Invoke("Ping", 0.1);
    inB->Invoke("Ping", 0.1);

    a.Run(3, 0.1);
    EXPECT_TRUE(tallyA.finished);
    EXPECT_EQ(inA->pings, 1);
    EXPECT_EQ(a.world->Scheduler().RunningRoutineCount(), 0u);
    EXPECT_EQ(tallyB.runs, 1);
    EXPECT_EQ(inB->pings, 0);
    EXPECT_EQ(b.world->Scheduler().RunningRoutineCount(), 1u);
    EXPECT_TRUE(inB->IsInvoking("Ping"));

    b.Run(3, 0.1);
    EXPECT_TRUE(tallyB.finished);
    EXPECT_EQ(inB->pings, 1);
}

}  // namespace
}  // namespace taxi
