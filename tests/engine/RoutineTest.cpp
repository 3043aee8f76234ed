#include "engine/Routine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestComponents.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {
namespace {

using test::Recorder;
using test::TestWorld;

// What a routine saw each time it ran: the frame and the frame time it read.
struct Resume {
    long frame;
    float dt;
};

// Records every run of a routine into a log that outlives it, and whether its frame was freed.
struct RoutineLog {
    std::vector<Resume> resumes;
    bool finished = false;
    bool frameFreed = false;
};

// Marks the log when the routine's frame goes, however it ends.
struct FreedMarker {
    RoutineLog* log;
    ~FreedMarker() { log->frameFreed = true; }
};

void Note(Component& c, RoutineLog* log) {
    log->resumes.push_back({c.GetWorld().FrameCount(), c.DeltaTime()});
}

Routine WaitFrames(Component& c, RoutineLog* log, int count) {
    FreedMarker marker{log};
    Note(c, log);
    for (int i = 0; i < count; ++i) {
        co_await NextFrame{};
        Note(c, log);
    }
    log->finished = true;
}

Routine WaitPhysicsSteps(Component& c, RoutineLog* log, int count) {
    FreedMarker marker{log};
    Note(c, log);
    for (int i = 0; i < count; ++i) {
        co_await NextPhysicsStep{};
        Note(c, log);
    }
    log->finished = true;
}

Routine WaitSeconds(Component& c, RoutineLog* log, double seconds, int count) {
    FreedMarker marker{log};
    Note(c, log);
    for (int i = 0; i < count; ++i) {
        co_await Seconds{seconds};
        Note(c, log);
    }
    log->finished = true;
}

// Destroys its own object at its second step, then goes on as if nothing happened.
Routine DestroyOwnObject(Component& c, RoutineLog* log) {
    FreedMarker marker{log};
    Note(c, log);
    co_await NextFrame{};
    Note(c, log);
    c.GetWorld().Destroy(&c.GetObject());
    co_await NextFrame{};
    Note(c, log);
    log->finished = true;
}

Routine StopOwnRoutines(Component& c, RoutineLog* log) {
    FreedMarker marker{log};
    Note(c, log);
    co_await NextFrame{};
    Note(c, log);
    c.StopAllRoutines();
    co_await NextFrame{};
    Note(c, log);
    log->finished = true;
}

std::vector<long> Frames(const RoutineLog& log) {
    std::vector<long> out;
    for (const Resume& r : log.resumes) out.push_back(r.frame);
    return out;
}

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner = w.AddRecorder("Owner");
        w.Run(1, 0.02);  // frame 1: started
    }
    World& world() { return *w.world; }

    TestWorld w;
    Recorder* owner = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartRoutine) {
    RoutineLog log;
    RoutineId id = owner->StartRoutine(WaitFrames(*owner, &log, 2));
    EXPECT_EQ(Frames(log), (std::vector<long>{1}));
    EXPECT_TRUE(owner->IsRoutineRunning(id));
    EXPECT_NE(id, 0u);
    w.Run(1, 0.02);
    EXPECT_EQ(Frames(log), (std::vector<long>{1, 2}));
    w.Run(1, 0.02);
    EXPECT_EQ(Frames(log), (std::vector<long>{1, 2, 3}));
    EXPECT_TRUE(log.finished);
    EXPECT_FALSE(owner->IsRoutineRunning(id));
    EXPECT_TRUE(log.frameFreed);
    EXPECT_EQ(world().Scheduler().RunningRoutineCount(), 0u);

    // A routine that never waits is over when StartRoutine returns.
    RoutineLog quick;
    RoutineId quickId = owner->StartRoutine(WaitFrames(*owner, &quick, 0));
    EXPECT_TRUE(quick.finished);
    EXPECT_TRUE(quick.frameFreed);
    EXPECT_FALSE(owner->IsRoutineRunning(quickId));
}

TEST_F(RoutineTest, NextFrameResumesOnceAFrameWhereverItBegan) {
    // Begun inside an update, a fixed step and between frames: each resumes in the next frame.
    RoutineLog fromUpdate, fromFixed, between;
    owner->onUpdate = [&](Recorder& r) {
        if (fromUpdate.resumes.empty()) r.StartRoutine(WaitFrames(r, &fromUpdate, 3));
    };
    owner->onFixedUpdate = [&](Recorder& r) {
        if (fromFixed.resumes.empty()) r.StartRoutine(WaitFrames(r, &fromFixed, 3));
    };
    owner->StartRoutine(WaitFrames(*owner, &between, 3));
    // 0.04 s frames hold two 0.02 s steps, so frame time and fixed time differ.
    w.Run(5, 0.04);
    EXPECT_EQ(Frames(between), (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(Frames(fromUpdate), (std::vector<long>{2, 3, 4, 5}));
    EXPECT_EQ(Frames(fromFixed), (std::vector<long>{2, 3, 4, 5}));
    // Begun in a fixed step it read the fixed step there, and the frame's time afterwards.
    ASSERT_EQ(fromFixed.resumes.size(), 4u);
    EXPECT_FLOAT_EQ(fromFixed.resumes[0].dt, 0.02f);
    for (size_t i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(fromFixed.resumes[i].dt, 0.04f);
    for (const Resume& r : fromUpdate.resumes) EXPECT_FLOAT_EQ(r.dt, 0.04f);
}

TEST_F(RoutineTest, NextPhysicsStepResumesAfterEachStepWithTheFixedTime) {
    // 0.04 s frames hold two 0.02 s steps; at half speed each step reads 0.01 s.
    world().SetTimeScale(0.5f);
    RoutineLog log;
    owner->StartRoutine(WaitPhysicsSteps(*owner, &log, 6));
    int steps = 0;
    owner->onFixedUpdate = [&](Recorder&) { ++steps; };
    w.Run(3, 0.04);
    ASSERT_EQ(log.resumes.size(), 7u);
    for (size_t i = 1; i < log.resumes.size(); ++i) {
        EXPECT_FLOAT_EQ(log.resumes[i].dt, 0.02f * 0.5f) << i;
    }
    // One resume per step, in the frames those steps ran in.
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(Frames(log), (std::vector<long>{1, 2, 2, 3, 3, 4, 4}));
    EXPECT_TRUE(log.finished);
}

TEST_F(RoutineTest, NextPhysicsStepWaitsForAFrameWithAStep) {
    RoutineLog log;
    owner->StartRoutine(WaitPhysicsSteps(*owner, &log, 1));
    // 0.005 s frames: a step every fourth frame.
    w.Run(3, 0.005);
    EXPECT_EQ(log.resumes.size(), 1u);
    w.Run(1, 0.005);
    EXPECT_EQ(Frames(log), (std::vector<long>{1, 5}));
}

TEST_F(RoutineTest, SecondsWaitGameTimeAndAtLeastAFrame) {
    struct Case {
        double seconds;
        double frameTime;
        float scale;
        std::vector<long> frames;  // frames of the runs, the first being inside StartRoutine
    };
    // The fixture's first frame is frame 1; the routine begins after it.
    const Case cases[] = {
        {0.5, 0.1, 1, {1, 6, 11}},        {0, 0.1, 1, {1, 2, 3}},       {0.05, 0.1, 1, {1, 2, 3}},
        {1.0, 1.0 / 60, 1, {1, 61, 121}}, {1.0, 0.02, 1, {1, 51, 101}}, {0.7, 0.175, 1, {1, 5, 9}},
        {0.5, 0.1, 0.5f, {1, 11, 21}},    {0.3, 0.05, 2, {1, 4, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s, frames of " + std::to_string(c.frameTime) +
                     ", scale " + std::to_string(c.scale));
        TestWorld local;
        Recorder* r = local.AddRecorder("R");
        local.Run(1, c.frameTime);
        local.world->SetTimeScale(c.scale);
        RoutineLog log;
        r->StartRoutine(WaitSeconds(*r, &log, c.seconds, 2));
        for (int i = 0; i < 400 && !log.finished; ++i) local.Run(1, c.frameTime);
        EXPECT_EQ(Frames(log), c.frames);
    }
}

TEST_F(RoutineTest, TimeScaleZeroFreezesSecondsButNotFrames) {
    RoutineLog seconds, frames;
    owner->StartRoutine(WaitSeconds(*owner, &seconds, 0.1, 1));
    owner->StartRoutine(WaitFrames(*owner, &frames, 3));
    world().SetTimeScale(0);
    w.Run(50, 0.02);
    EXPECT_EQ(seconds.resumes.size(), 1u);
    EXPECT_TRUE(frames.finished);
    world().SetTimeScale(1);
    w.Run(4, 0.02);
    EXPECT_FALSE(seconds.finished);
    w.Run(1, 0.02);
    EXPECT_TRUE(seconds.finished);
}

TEST_F(RoutineTest, StopAllRoutinesEndsOnlyThatComponentsRoutines) {
    Recorder* other = w.AddRecorder("Other");
    RoutineLog a, b, c, self;
    RoutineId idA = owner->StartRoutine(WaitFrames(*owner, &a, 10));
    RoutineId idB = owner->StartRoutine(WaitSeconds(*owner, &b, 0.1, 10));
    RoutineId idC = other->StartRoutine(WaitFrames(*other, &c, 10));
    w.Run(2, 0.02);
    owner->StopAllRoutines();
    EXPECT_FALSE(owner->IsRoutineRunning(idA));
    EXPECT_FALSE(owner->IsRoutineRunning(idB));
    EXPECT_TRUE(other->IsRoutineRunning(idC));
    size_t aRuns = a.resumes.size();
    w.Run(10, 0.02);
    EXPECT_EQ(a.resumes.size(), aRuns);
    EXPECT_EQ(b.resumes.size(), 1u);
    EXPECT_TRUE(a.frameFreed);
    EXPECT_TRUE(b.frameFreed);
    EXPECT_FALSE(a.finished);
    EXPECT_EQ(c.resumes.size(), 11u);

    // A routine may stop its own component's routines, itself included.
    owner->StartRoutine(StopOwnRoutines(*owner, &self));
    w.Run(3, 0.02);
    EXPECT_EQ(self.resumes.size(), 2u);
    EXPECT_FALSE(self.finished);
    EXPECT_TRUE(self.frameFreed);
}

TEST_F(RoutineTest, RoutineEndsWithItsObject) {
    struct Case {
        const char* name;
        bool destroyParent;  // destroy the owner's parent rather than the owner
        bool selfDestroy;    // the routine destroys its own object
    };
    const Case cases[] = {{"object destroyed", false, false},
                          {"parent destroyed", true, false},
                          {"routine destroys its object", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld local;
        Recorder* parent = local.AddRecorder("Parent");
        Recorder* r = local.AddRecorder("R", &parent->GetObject());
        local.Run(1, 0.02);
        RoutineLog frames, seconds;
        RoutineId idFrames = c.selfDestroy ? r->StartRoutine(DestroyOwnObject(*r, &frames))
                                           : r->StartRoutine(WaitFrames(*r, &frames, 10));
        RoutineId idSeconds = r->StartRoutine(WaitSeconds(*r, &seconds, 0.05, 10));
        local.Run(1, 0.02);
        if (!c.selfDestroy)
            local.world->Destroy(c.destroyParent ? &parent->GetObject() : &r->GetObject());
        EXPECT_FALSE(local.world->Scheduler().IsRoutineRunning(idFrames));
        EXPECT_FALSE(local.world->Scheduler().IsRoutineRunning(idSeconds));
        local.Run(20, 0.02);
        EXPECT_EQ(frames.resumes.size(), 2u);
        EXPECT_EQ(seconds.resumes.size(), 1u);
        EXPECT_FALSE(frames.finished);
        EXPECT_TRUE(frames.frameFreed);
        EXPECT_TRUE(seconds.frameFreed);
        EXPECT_EQ(local.world->Scheduler().RunningRoutineCount(), 0u);
    }
}

TEST_F(RoutineTest, RoutineThatDestroysItsObjectInItsFirstStep) {
    struct Local {
        static Routine Run(Component& c, RoutineLog* log) {
            FreedMarker marker{log};
            Note(c, log);
            c.GetWorld().Destroy(&c.GetObject());
            co_await NextFrame{};
            Note(c, log);
        }
    };
    RoutineLog log;
    RoutineId id = owner->StartRoutine(Local::Run(*owner, &log));
    EXPECT_FALSE(world().Scheduler().IsRoutineRunning(id));
    EXPECT_TRUE(log.frameFreed);
    // Until the frame ends the destroyed component is still there, and begins no routine.
    RoutineLog late;
    EXPECT_EQ(owner->StartRoutine(WaitFrames(*owner, &late, 1)), 0u);
    EXPECT_TRUE(late.resumes.empty());
    w.Run(3, 0.02);
    EXPECT_EQ(log.resumes.size(), 1u);
    EXPECT_EQ(world().Scheduler().RunningRoutineCount(), 0u);
}

// Hiding an object ends its routines (also those of its children's components); showing it
// again does not bring them back, and routines begun after that run as usual.
TEST_F(RoutineTest, HidingAnObjectEndsItsRoutines) {
    RoutineLog frames, steps, seconds, fresh;
    owner->StartRoutine(WaitFrames(*owner, &frames, 10));
    owner->StartRoutine(WaitPhysicsSteps(*owner, &steps, 10));
    owner->StartRoutine(WaitSeconds(*owner, &seconds, 0.01, 10));
    EXPECT_EQ(world().Scheduler().RunningRoutineCount(), 3u);
    owner->GetObject().SetActive(false);
    EXPECT_EQ(world().Scheduler().RunningRoutineCount(), 0u);
    w.Run(5, 0.02);
    owner->GetObject().SetActive(true);
    w.Run(3, 0.02);
    EXPECT_EQ(Frames(frames), (std::vector<long>{1}));
    EXPECT_EQ(Frames(steps), (std::vector<long>{1}));
    EXPECT_EQ(Frames(seconds), (std::vector<long>{1}));
    // Finishes within the test: a routine still running would outlive its log.
    owner->StartRoutine(WaitFrames(*owner, &fresh, 2));
    w.Run(2, 0.02);
    EXPECT_EQ(fresh.resumes.size(), 3u);
    EXPECT_TRUE(fresh.finished);
}

TEST_F(RoutineTest, HidingAParentEndsTheRoutinesBelowIt) {
    RoutineLog log;
    Object* parent = world().CreateObject("Parent");
    owner->GetObject().SetParent(parent);
    owner->StartRoutine(WaitFrames(*owner, &log, 10));
    parent->SetActive(false);
    parent->SetActive(true);
    w.Run(3, 0.02);
    EXPECT_EQ(log.resumes.size(), 1u);
}

TEST(RoutineStepTest, StepAdvancesIgnoringTheWait) {
    TestWorld w;
    Recorder* r = w.AddRecorder("R");
    RoutineLog log;
    Routine routine = WaitSeconds(*r, &log, 100, 2);
    EXPECT_FALSE(routine.Empty());
    EXPECT_FALSE(routine.Done());
    EXPECT_TRUE(log.resumes.empty());  // nothing runs before the first step
    EXPECT_TRUE(routine.Step());
    EXPECT_EQ(log.resumes.size(), 1u);
    EXPECT_EQ(routine.Waiting(), WaitKind::Seconds);
    EXPECT_EQ(routine.WaitSeconds(), 100);
    EXPECT_TRUE(routine.Step());
    EXPECT_EQ(log.resumes.size(), 2u);
    EXPECT_FALSE(routine.Step());
    EXPECT_EQ(log.resumes.size(), 3u);
    EXPECT_TRUE(log.finished);
    EXPECT_TRUE(routine.Done());
    EXPECT_FALSE(routine.Step());
    EXPECT_EQ(log.resumes.size(), 3u);
    EXPECT_EQ(w.world->FrameCount(), 0);

    RoutineLog frames;
    Routine other = WaitFrames(*r, &frames, 1);
    other.Step();
    EXPECT_EQ(other.Waiting(), WaitKind::Frame);
    RoutineLog physics;
    Routine third = WaitPhysicsSteps(*r, &physics, 1);
    third.Step();
    EXPECT_EQ(third.Waiting(), WaitKind::PhysicsStep);

    // Dropping an unfinished routine frees its frame.
    RoutineLog dropped;
    {
        Routine lost = WaitFrames(*r, &dropped, 5);
        lost.Step();
    }
    EXPECT_TRUE(dropped.frameFreed);
    EXPECT_FALSE(dropped.finished);
    EXPECT_TRUE(Routine().Empty());
    EXPECT_FALSE(Routine().Step());
}

// Frames of routines: a frame given back is the one the next routine of its size class
// takes; routines of other sizes do not share it.
TEST(RoutineFramesTest, AFrameGivenBackIsTakenByTheNextOfItsSize) {
    struct Case {
        const char* name;
        size_t given, taken;
        bool same;
    };
    const Case cases[] = {
        {"same size", 200, 200, true},
        {"same class", 200, 256, true},
        {"smaller class", 200, 100, false},
        {"larger class", 200, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* frame = RoutineFrames::Take(c.given);
        // Written over the whole size asked for, so that a frame too small for its class
        // shows under the address sanitizer.
        std::memset(frame, 0xab, c.given);
        RoutineFrames::Give(frame, c.given);
        void* next = RoutineFrames::Take(c.taken);
        std::memset(next, 0xcd, c.taken);
        EXPECT_EQ(next == frame, c.same);
        RoutineFrames::Give(next, c.taken);
    }
}

}  // namespace
}  // namespace taxi
