#pragma once

// Work that components leave for later: routines (coroutines resumed at the waits they name),
// timed calls (a named operation of a component, once, after a delay in game seconds) and
// delayed destroys. Each world owns one scheduler and its frame loop runs the scheduler's
// phases at their places in the frame (Loop.cpp); game code reaches it through Component's
// own calls (StartRoutine, Invoke, ...) or through World::Scheduler().
//
// What is pending goes with its owner: a destroyed component's routines and calls are
// dropped at once, and hiding an object ends its components' routines but keeps their timed
// calls (see Routine.h).

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace taxi {

class Object;
class World;
struct OpInfo;

class Scheduler {
public:
    explicit Scheduler(World& world);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- routines ---
    // Begins a routine of `owner`; its first step runs before this returns. A destroyed
    // owner begins nothing and gets 0.
    RoutineId StartRoutine(Component& owner, Routine routine);
    // Ends every routine of `owner`, the one calling this included; a routine still in its
    // first step (inside StartRoutine) is not one of them yet and goes on.
    void StopRoutines(const Component& owner);
    bool IsRoutineRunning(RoutineId id) const;
    size_t RunningRoutineCount() const;
    // Routines held in memory, the stopped ones not yet freed included.
    size_t HeldRoutineCount() const { return routines_.size(); }

    // --- timed calls ---
    // Runs `operation` of `owner` once, `delay` game seconds from now, and never earlier than
    // the next frame. Scheduling twice queues two calls.
    void Invoke(Component& owner, std::string_view operation, double delay);
    // Cancels every pending call of that operation of `owner`.
    void CancelInvoke(const Component& owner, std::string_view operation);
    bool IsInvoking(const Component& owner, std::string_view operation) const;

    // --- delayed destroys ---
    // Destroys `object` at the end of the first frame that reaches `delay` game seconds from
    // now (the end of this frame for no delay).
    void DestroyAfter(Object* object, double delay);

private:
    friend class World;

    // Game time sums single-precision frame times, each up to one part in 2^24 off the
    // frame length meant (0.02f is a little under 0.02), so a wait of a whole number of
    // frames may fall short of its due time by a hair. Due times count as reached this
    // close: far less than any frame, so nothing runs a frame early.
    static constexpr double kTimeTolerance = 1e-5;

    struct RoutineSlot {
        Component* owner;
        Routine::Handle handle;
        RoutineId id;
        WaitKind wait;
        double resumeAt;
        long suspendedFrame;
        long suspendedStep;
        bool dead;
    };
    struct TimedCall {
        Component* owner;
        const OpInfo* op;
        double dueAt;
        unsigned long long sequence;
        long scheduledFrame;
    };
    struct DelayedDestroy {
        Ref<Object> object;
        double dueAt;
    };

    // The phases, in the order the frame loop runs them.
    // A fixed-rate step begins: routines that wait for a physics step and were suspended
    // from here on wait for the next one.
    void BeginPhysicsStep() { ++physicsStepCount_; }
    // Resumes the routines waiting for this physics step.
    void ResumeAfterPhysicsStep() { ResumeRoutines(true); }
    // Resumes the routines waiting for a frame, or for seconds that are up.
    void ResumeFrameRoutines() { ResumeRoutines(false); }
    // Runs the timed calls that are due, in due order, then in the order they were made.
    void RunDueTimedCalls();
    // Destroys the objects whose delay is up.
    void RunDueDestroys();
    // Frees the frames of routines that ended, unless a routine is running now.
    void RetireRoutines();

    // What the world tells the scheduler.
    // A component was destroyed: its routines end and its calls go.
    void Forget(const Component& component);
    // The same for every destroyed component at once, in one pass over the routines and the
    // calls: what a whole scene going away needs.
    void ForgetDestroyedComponents();
    // Objects went with a scene: their delayed destroys go too.
    void ForgetGoneObjects();
    // The world is going away, with every object already destroyed.
    void Clear();

    void ResumeRoutines(bool afterPhysicsStep);
    void ResumeSlot(size_t index);

    World& world_;
    std::vector<RoutineSlot> routines_;
    RoutineId nextRoutineId_ = 1;
    int resumingDepth_ = 0;
    // The routines being resumed now, innermost last.
    std::vector<Routine::Handle> running_;
    long physicsStepCount_ = 0;
    std::vector<TimedCall> timedCalls_;  // sorted by due time, then by sequence
    unsigned long long nextSequence_ = 0;
    std::vector<DelayedDestroy> delayedDestroys_;
};

}  // namespace taxi
