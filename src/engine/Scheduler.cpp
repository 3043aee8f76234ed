#include "engine/Scheduler.h"

#include <algorithm>
#include <string>

#include "engine/Descriptor.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {

Scheduler::Scheduler(World& world) : world_(world) {
    routines_.reserve(256);
    timedCalls_.reserve(64);
    running_.reserve(256);
    delayedDestroys_.reserve(64);
}

Scheduler::~Scheduler() {
    Clear();
}

void Scheduler::Clear() {
    resumingDepth_ = 0;
    for (auto& slot : routines_) {
        if (slot.handle) slot.handle.destroy();
    }
    routines_.clear();
    timedCalls_.clear();
    delayedDestroys_.clear();
}

void Scheduler::Forget(const Component& component) {
    StopRoutines(component);
    std::erase_if(timedCalls_, [&](const TimedCall& c) { return c.owner == &component; });
}

void Scheduler::ForgetDestroyedComponents() {
    for (auto& slot : routines_) {
        if (slot.owner->IsDestroyed()) slot.dead = true;
    }
    std::erase_if(timedCalls_, [](const TimedCall& c) { return c.owner->IsDestroyed(); });
}

// ---------------------------------------------------------------- routines

RoutineId Scheduler::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle handle = routine.Release();
    if (!handle || owner.IsDestroyed()) {
        if (handle) handle.destroy();
        return 0;
    }
    RoutineId id = nextRoutineId_++;
    ++resumingDepth_;
    running_.push_back(handle);
    handle.resume();
    running_.pop_back();
    --resumingDepth_;
    if (handle.done() || owner.IsDestroyed()) {
        // Finished or orphaned at its first wait: it is suspended, so it can go at once.
        handle.destroy();
        return id;
    }
    auto& promise = handle.promise();
    routines_.push_back({&owner, handle, id, promise.wait, world_.Time() + promise.seconds,
                         world_.FrameCount(), physicsStepCount_, false});
    return id;
}

void Scheduler::StopRoutines(const Component& owner) {
    // A stopped routine that is only waiting goes now, not at the end of the frame: the editor
    // preview rebuilds a route (and so stops and begins routines) thousands of times between
    // two frames. One that is running now (the caller, or one that called into it) is freed
    // once it has returned.
    bool kept = false;
    for (auto& slot : routines_) {
        if (slot.owner != &owner) continue;
        slot.dead = true;
        if (!slot.handle) continue;
        if (std::find(running_.begin(), running_.end(), slot.handle) != running_.end()) {
            kept = true;
            continue;
        }
        slot.handle.destroy();
        slot.handle = {};
    }
    // Slots are only dropped while no pass over them is under way.
    if (resumingDepth_ == 0 && !kept) {
        std::erase_if(routines_, [](const RoutineSlot& s) { return s.dead && !s.handle; });
    }
}

bool Scheduler::IsRoutineRunning(RoutineId id) const {
    for (const auto& slot : routines_) {
        if (slot.id == id) return !slot.dead;
    }
    return false;
}

size_t Scheduler::RunningRoutineCount() const {
    return std::count_if(routines_.begin(), routines_.end(), [](const auto& s) { return !s.dead; });
}

void Scheduler::ResumeSlot(size_t index) {
    Routine::Handle handle = routines_[index].handle;
    ++resumingDepth_;
    running_.push_back(handle);
    handle.resume();
    running_.pop_back();
    --resumingDepth_;
    // The vector may have grown while the routine ran: index again.
    RoutineSlot& slot = routines_[index];
    if (slot.dead) return;
    if (handle.done() || slot.owner->IsDestroyed()) {
        slot.dead = true;
        return;
    }
    auto& promise = handle.promise();
    slot.wait = promise.wait;
    slot.resumeAt = world_.Time() + promise.seconds;
    slot.suspendedFrame = world_.FrameCount();
    slot.suspendedStep = physicsStepCount_;
}

void Scheduler::ResumeRoutines(bool afterPhysicsStep) {
    // Routines begun during this pass already ran their first step; they wait for the next.
    size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        const RoutineSlot& slot = routines_[i];
        if (slot.dead || !slot.owner->GetObject().ActiveInHierarchy()) continue;
        bool due = false;
        switch (slot.wait) {
            case WaitKind::PhysicsStep:
                due = afterPhysicsStep && slot.suspendedStep < physicsStepCount_;
                break;
            case WaitKind::Frame:
                due = !afterPhysicsStep && slot.suspendedFrame < world_.FrameCount();
                break;
            case WaitKind::Seconds:
                due = !afterPhysicsStep && slot.suspendedFrame < world_.FrameCount() &&
                      world_.Time() + kTimeTolerance >= slot.resumeAt;
                break;
            case WaitKind::None:
                break;
        }
        if (due) ResumeSlot(i);
    }
    RetireRoutines();
}

void Scheduler::RetireRoutines() {
    if (resumingDepth_ > 0) return;
    for (auto& slot : routines_) {
        if (slot.dead && slot.handle) {
            slot.handle.destroy();
            slot.handle = {};
        }
    }
    std::erase_if(routines_, [](const RoutineSlot& s) { return s.dead; });
}

// ---------------------------------------------------------------- timed calls

void Scheduler::Invoke(Component& owner, std::string_view operation, double delay) {
    // A destroyed component stays in memory only until the frame ends; a call kept for it
    // would run on freed memory.
    if (owner.IsDestroyed()) return;
    const OpInfo* op = owner.Type().FindOp(operation);
    if (!op) {
        world_.Services().LogError(owner.Type().name + " has no operation " +
                                   std::string(operation) + " to call");
        return;
    }
    TimedCall call{&owner, op, world_.Time() + std::max(0.0, delay), nextSequence_++,
                   world_.FrameCount()};
    auto at = std::upper_bound(
        timedCalls_.begin(), timedCalls_.end(), call, [](const TimedCall& a, const TimedCall& b) {
            return a.dueAt < b.dueAt || (a.dueAt == b.dueAt && a.sequence < b.sequence);
        });
    timedCalls_.insert(at, call);
}

void Scheduler::CancelInvoke(const Component& owner, std::string_view operation) {
    std::erase_if(timedCalls_,
                  [&](const TimedCall& c) { return c.owner == &owner && c.op->name == operation; });
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view operation) const {
    return std::any_of(timedCalls_.begin(), timedCalls_.end(), [&](const TimedCall& c) {
        return c.owner == &owner && c.op->name == operation;
    });
}

void Scheduler::RunDueTimedCalls() {
    // Calls run in due order; one scheduled in this frame waits for the next frame even
    // when its delay is 0. A call may schedule or cancel others, so look again each time.
    for (;;) {
        size_t due = timedCalls_.size();
        for (size_t i = 0; i < timedCalls_.size(); ++i) {
            if (timedCalls_[i].dueAt > world_.Time() + kTimeTolerance) break;
            if (timedCalls_[i].scheduledFrame < world_.FrameCount()) {
                due = i;
                break;
            }
        }
        if (due == timedCalls_.size()) return;
        TimedCall call = timedCalls_[due];
        timedCalls_.erase(timedCalls_.begin() + static_cast<std::ptrdiff_t>(due));
        call.op->call(*call.owner, 0);
    }
}

// ---------------------------------------------------------------- delayed destroys

void Scheduler::DestroyAfter(Object* object, double delay) {
    if (!object) return;
    delayedDestroys_.push_back({Ref<Object>(object), world_.Time() + delay});
}

void Scheduler::RunDueDestroys() {
    for (size_t i = 0; i < delayedDestroys_.size();) {
        if (delayedDestroys_[i].dueAt <= world_.Time() + kTimeTolerance) {
            Object* o = delayedDestroys_[i].object.Get();
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
            world_.Destroy(o);
        } else {
            ++i;
        }
    }
}

void Scheduler::ForgetGoneObjects() {
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });
}

}  // namespace taxi
