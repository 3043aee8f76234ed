// The frame loop. One frame runs, in this order:
//   0. between frames, before the fixed steps: the ad networks move on by the frame's
//      capped real time and deliver what they hold (result callbacks, event texts to their
//      receiver), each delivery run to its end before the next. What a delivery causes (a
//      new load that fails at once) waits for the next frame's point, so a network can
//      never keep a frame from ending;
//   1. fixed-rate steps: the capped real frame time goes into an accumulator, and each
//      whole fixed step it holds runs the physics-step hooks, the physics world step, the
//      contact-begin hooks of the contacts that began, and the routines waiting for a
//      physics step (no steps while the time scale is 0);
//   2. input: the primary pointer's press, hold and release for this frame;
//   3. start hooks of components not yet started, in scene order;
//   4. per-frame steps in scene order, then the control released over this frame;
//   5. routines waiting for a frame or for seconds, then timed callbacks that are due;
//   6. delayed destroys, then a pending scene load;
//   7. drawing, which the backend does once Frame() has returned.
// Scene order is depth first, an object's children after it, components in their order;
// every hook runs in it. Game code reads frame time from the world and never a clock. The
// routines, timed callbacks and delayed destroys that steps 1, 5 and 6 run are kept by the
// world's scheduler (Scheduler.h).
//
// Two decisions the game relies on:
//   - Each fixed step lasts the fixed step times the time scale of game time. The
//     accumulator fills with capped real time, so the time scale changes how much game time
//     a step covers, not how many steps run: at half speed a 0.02 s step moves the world on
//     by 0.01 s. Inside a step (its physics-step hooks, the physics world, the contact-begin
//     hooks and the routines resumed after it or begun in it) frame time reads that length;
//     everywhere else it reads the frame's, capped real time times the time scale.
//   - Hiding an object, or any object above it, ends the routines of its components and of
//     the components below it, for good: showing it again does not bring them back. Their
//     timed callbacks are kept and run at their time, hidden or not, and so do delayed
//     destroys.

#include "engine/AdNetworks.h"
#include "engine/FrameLimits.h"
#include "engine/Physics.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace taxi {

void World::BeginFrame() {
    if (frameBegun_) return;
    ++frameCount_;
    frameBegun_ = true;
}

void World::Frame(double realDeltaTime, const PointerSample& pointer) {
    BeginFrame();
    frameBegun_ = false;
    float capped =
        static_cast<float>(std::min<double>(std::max(realDeltaTime, 0.0), maximumDeltaTime_));
    frameDeltaTime_ = capped * timeScale_;
    deltaTime_ = frameDeltaTime_;
    time_ += frameDeltaTime_;

    // 0. the ad networks' deliveries
    DeliverPlatformMessages(capped);
    // 1. fixed-rate steps
    RunFixedSteps(capped);
    // 2. input
    SampleInput(pointer);
    // 3. start hooks
    RunPendingStarts();
    // 4. per-frame steps, then the released control
    RunUpdates();
    FireReleasedControl();
    // 5. routines, then timed callbacks
    scheduler_.ResumeFrameRoutines();
    scheduler_.RunDueTimedCalls();
    // 6. delayed destroys, then a pending scene load
    RunDeferred();
}

void World::DeliverPlatformMessages(float realFrameTime) {
    // A delivery may load a scene or destroy objects; those wait for step 6 as any other
    // request made during the frame does.
    if (services_.firstAdNetwork) services_.firstAdNetwork->Deliver(*this, realFrameTime);
    if (services_.secondAdNetwork) services_.secondAdNetwork->Deliver(*this, realFrameTime);
}

void World::RunFixedSteps(float realFrameTime) {
    if (timeScale_ <= 0.0f || fixedDeltaTime_ <= 0.0f) return;
    fixedAccumulator_ += realFrameTime;
    int steps = 0;
    while (fixedAccumulator_ >= fixedDeltaTime_ && steps < kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= fixedDeltaTime_;
        ++steps;
        scheduler_.BeginPhysicsStep();
        deltaTime_ = fixedDeltaTime_ * timeScale_;

        for (Component* c : Pass(*this, FixedUpdaters())) {
            if (!c->started_ || !c->IsActive()) continue;
            c->FixedUpdate();
            if (c->lacksFixedUpdate_) hookListsDirty_ = true;
        }

        contacts_.clear();
        physics_->Step(deltaTime_, contacts_);
        for (const ContactEvent& e : contacts_) {
            Object* a = e.a.Get();
            Object* b = e.b.Get();
            if (!a || !b) continue;
            if (services_.trace) {
                services_.EmitFields("contact", {EventField("object", *a), EventField("other", *b),
                                                 EventField("tag", b->Tag())});
                services_.EmitFields("contact", {EventField("object", *b), EventField("other", *a),
                                                 EventField("tag", a->Tag())});
            }
            // Each side hears of the other; a hook may destroy either object.
            for (size_t i = 0; i < a->components_.size() && !a->destroyed_; ++i) {
                Component* c = a->components_[i].get();
                if (c->loaded_ && c->IsActive() && e.b.Get()) c->OnContactBegin({b, e.point});
            }
            for (size_t i = 0; i < b->components_.size() && !b->destroyed_; ++i) {
                Component* c = b->components_[i].get();
                if (c->loaded_ && c->IsActive() && e.a.Get()) c->OnContactBegin({a, e.point});
            }
        }

        scheduler_.ResumeAfterPhysicsStep();
    }
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;
    deltaTime_ = frameDeltaTime_;
}

void World::SampleInput(const PointerSample& sample) {
    pointer_.pressed = sample.down && !wasDown_;
    pointer_.released = !sample.down && wasDown_;
    pointer_.held = sample.down;
    pointer_.position = sample.position;
    wasDown_ = sample.down;
    if (pointer_.pressed) {
        Button* hit = HitTestControls(*this, sample.position);
        pressedControl_ = Ref<Button>(hit);
    }
}

Button* World::PressedControl() const {
    Button* control = pressedControl_.Get();
    return control && !control->IsDestroyed() ? control : nullptr;
}

World::Pass::Pass(World& world, const std::vector<Component*>& order)
    : world_(world), list_([&world, &order]() -> const std::vector<Component*>& {
          if (world.passBuffers_.size() <= world.passDepth_) world.passBuffers_.emplace_back();
          auto& buffer = world.passBuffers_[world.passDepth_++];
          // Destroyed components stay in memory until the frame's end, so the copy never
          // dangles; they read as inactive.
          buffer.assign(order.begin(), order.end());
          return buffer;
      }()) {}

void World::RunPendingStarts() {
    const std::vector<Component*>& unstarted = Unstarted();
    if (unstarted.empty()) return;
    for (Component* c : Pass(*this, unstarted)) {
        if (c->started_ || !c->loaded_ || !c->IsActive()) continue;
        c->started_ = true;
        c->Start();
    }
    // Unless the hooks changed the scene (the lists are then made afresh), only those that
    // could not start yet (not loaded) stay.
    if (!activeOrderDirty_ && !hookListsDirty_) {
        std::erase_if(unstarted_, [](const Component* c) { return c->started_ || c->destroyed_; });
    }
}

void World::RunUpdates() {
    if (!playing_) return;
    for (Component* c : Pass(*this, Updaters())) {
        if (!c->started_ || !c->IsActive()) continue;
        c->Update();
        if (c->lacksUpdate_) hookListsDirty_ = true;
    }
}

void World::FireReleasedControl() {
    if (!pointer_.released) return;
    Button* control = PressedControl();
    pressedControl_ = Ref<Button>();
    // Released over the same control, and that control still on top there: one that covers
    // it takes the release, as it would take a press.
    if (control && HitTestControls(*this, pointer_.position) == control) control->Click();
}

void World::RunDeferred() {
    scheduler_.RunDueDestroys();
    if (pendingScene_) LoadPendingScene();
    scheduler_.RetireRoutines();
    graveyard_.clear();
}

}  // namespace taxi
