#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/Descriptor.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace taxi {

class Guides;
class Object;
class World;

// What a contact-begin hook learns of the body it touched.
struct Contact {
    Object* other = nullptr;
    Vec3 point;  // the first contact point, in world coordinates
};

// Identifies a started routine, so that tests and tools can ask whether it still runs.
using RoutineId = unsigned long long;

// Behaviour attached to an object. The world calls the hooks at their set times, in scene
// order (depth first, an object's children after it, components in their order):
//   OnLoaded     once, before any component of the scene starts (or when the object is
//                first active, for objects that start inactive);
//   Start        once, before the first per-frame step;
//   Update       every frame, while the object is active in the hierarchy;
//   FixedUpdate  every fixed-rate physics step, likewise;
//   OnContactBegin  when the object's contact body first touches another;
//   OnValidate   when a setting was changed in the editor;
//   OnDestroyed  when the object (or the component with it) is destroyed;
//   OnDrawGuides when the editor draws guides;
//   OnMessage    when the platform sends a text to the object by its name
//                (World::SendMessage), between frames.
// Only Start, OnValidate, OnDestroyed and OnDrawGuides (besides OnLoaded) run in edit mode.
class Component {
public:
    virtual ~Component() = default;
    virtual const TypeDescriptor& Type() const = 0;

    Object& GetObject() const { return *object_; }
    World& GetWorld() const;
    const std::shared_ptr<Lifeline>& LifelineHandle() const;

    bool IsLoaded() const { return loaded_; }
    bool IsStarted() const { return started_; }
    bool IsDestroyed() const { return destroyed_; }
    // Active when its object is active in the hierarchy and it was not destroyed. Kept as a
    // flag of its own, set whenever either changes, since every pass of a frame asks it.
    bool IsActive() const { return active_; }

    // Frame time in game seconds: the fixed step inside physics steps, contact hooks and
    // routines resumed after a physics step; the frame's time elsewhere; 0 while paused.
    float DeltaTime() const;
    bool IsPlaying() const;

    // Begins a routine of this component; its first step runs before this returns. The
    // routine ends with StopAllRoutines(), or when the object is hidden or destroyed.
    RoutineId StartRoutine(Routine routine);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineId id) const;

    // Runs the named operation of this component once, `delay` game seconds from now.
    void Invoke(std::string_view operation, double delay);
    // Cancels every pending call of that operation.
    void CancelInvoke(std::string_view operation);
    bool IsInvoking(std::string_view operation) const;

protected:
    // Short forms of GetWorld().Services().LogInfo() and LogError(): a plain line and an
    // error line of the log.
    void LogInfo(std::string_view line) const;
    void LogError(std::string_view line) const;

    virtual void OnLoaded() {}
    virtual void Start() {}
    // A type that does not override these reaches the base, which notes as much: the world
    // then leaves the component out of those passes, as calling it would do nothing.
    virtual void Update() { lacksUpdate_ = true; }
    virtual void FixedUpdate() { lacksFixedUpdate_ = true; }
    virtual void OnContactBegin(const Contact&) {}
    virtual void OnValidate() {}
    virtual void OnDestroyed() {}
    virtual void OnDrawGuides(Guides&) {}
    virtual void OnMessage(std::string_view) {}

private:
    friend class Object;
    friend class World;

    Object* object_ = nullptr;
    bool loaded_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool active_ = false;
    bool lacksUpdate_ = false;
    bool lacksFixedUpdate_ = false;
};

// The component as a T, or null when it is none. A type no class derives from (declared
// final) is told by its descriptor, one comparison; any other by a cast through the class
// tree, which finds the types derived from it too.
template <class T>
T* ComponentAs(Component* c) {
    using Plain = std::remove_const_t<T>;
    if constexpr (std::is_final_v<Plain> && requires { Plain::Descriptor(); }) {
        return &c->Type() == &Plain::Descriptor() ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}
template <class T>
const T* ComponentAs(const Component* c) {
    return ComponentAs<const T>(const_cast<Component*>(c));
}

}  // namespace taxi
