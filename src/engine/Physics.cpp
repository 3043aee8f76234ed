#include "engine/Physics.h"

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {

const TypeDescriptor& RigidBody::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<RigidBody>("RigidBody")
                                        .Field("Kind", &RigidBody::Kind)
                                        .Field("Mass", &RigidBody::Mass)
                                        .Field("LinearDamping", &RigidBody::LinearDamping)
                                        .Field("AngularDamping", &RigidBody::AngularDamping)
                                        .Build();
    return d;
}

const TypeDescriptor& ContactBody::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<ContactBody>("ContactBody")
                                        .Field("Shape", &ContactBody::Shape)
                                        .Field("Size", &ContactBody::Size)
                                        .Field("Radius", &ContactBody::Radius)
                                        .Field("Center", &ContactBody::Center)
                                        .Field("Sensor", &ContactBody::Sensor)
                                        .Field("Enabled", &ContactBody::Enabled)
                                        .Build();
    return d;
}

struct PhysicsWorld::Impl {};

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float, std::vector<ContactEvent>&) {}
void PhysicsWorld::Forget(const Object&) {}
size_t PhysicsWorld::BodyCount() const { return 0; }
void RigidBody::AddImpulse(const Vec3&) {}
Vec3 RigidBody::Velocity() const { return {}; }
void RigidBody::SetVelocity(const Vec3&) {}
void ContactBody::SetEnabled(bool enabled) { Enabled = enabled; }

}  // namespace taxi
