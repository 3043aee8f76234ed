#pragma once

// Rigid bodies and contact bodies on the ground plane (x, z), simulated with Box2D.
// Transforms stay authoritative: before each step a body whose object was moved by game code
// is placed where the object now is; after the step dynamic bodies write their placement
// back (x, z and the turn about y; y, pitch and roll stay as the object had them).
//
// An object has one body, made at the start of the first physics step after its contact
// body is loaded; each ContactBody on the object is one shape of that body. The body goes
// with its object, and is switched off while the object is inactive in the hierarchy or
// while none of its contact bodies is enabled.

#include <array>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace taxi {

class Object;
class World;

enum class BodyType { Dynamic, Kinematic, Static };
constexpr std::array<const char*, 3> EnumNames(BodyType) {
    return {"dynamic", "kinematic", "static"};
}

enum class ShapeKind { Box, Circle };
constexpr std::array<const char*, 2> EnumNames(ShapeKind) {
    return {"box", "circle"};
}

// Makes its object's contact body move: dynamic bodies are pushed by impulses and contacts,
// kinematic ones move only as game code places them. An object with a contact body but no
// rigid body is static.
class RigidBody final : public Component {
    TAXI_COMPONENT(RigidBody)
public:
    BodyType Kind = BodyType::Dynamic;
    float Mass = 1;
    float LinearDamping = 0;
    float AngularDamping = 0.05f;

    // An instant change of momentum; the y part is ignored. Kinematic bodies ignore it.
    // An object without a ContactBody has no body to push.
    void AddImpulse(const Vec3& impulse);
    // Ground-plane velocity in units per second (y is 0); always 0 for kinematic bodies.
    Vec3 Velocity() const;
    void SetVelocity(const Vec3& velocity);
    // Ends every motion of a dynamic body at once: no velocity, no turning.
    void StopMoving();

protected:
    void OnLoaded() override;
};

// The shape an object touches others with. A sensor reports contacts but does not collide.
// Size, Center and the circle's radius are scaled by the object's world scale (the circle
// by the larger of x and z); a changed shape takes effect at the next physics step.
class ContactBody final : public Component {
    TAXI_COMPONENT(ContactBody)
public:
    ShapeKind Shape = ShapeKind::Box;
    Vec3 Size{1, 1, 1};   // box extents; x and z count
    float Radius = 0.5f;  // circle radius
    Vec3 Center;          // offset from the object, in its own axes
    bool Sensor = false;
    bool Enabled = true;

    // Switches the body off (no contacts, no collisions) and back on, at once.
    void SetEnabled(bool enabled);

protected:
    void OnLoaded() override;
};

// Two objects whose contact bodies began to touch in a step.
struct ContactEvent {
    Ref<Object> a, b;
    Vec3 point;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed-rate step of `dt` seconds. Appends the contacts that began to `began`: one
    // per pair of objects whose shapes began to touch in the step (not again while they go
    // on touching), with the first contact point; y is halfway between the two objects.
    void Step(float dt, std::vector<ContactEvent>& began);
    // Forgets the body of a destroyed object.
    void Forget(const Object& object);
    // Live bodies, switched on or off.
    size_t BodyCount() const;

    struct Impl;

private:
    friend class RigidBody;
    friend class ContactBody;
    World& world_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace taxi
