#include "engine/Physics.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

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

namespace {

// How our kinds of body live in Box2D, which makes contacts only when at least one of the two
// bodies is a b2_dynamicBody. Game code drives the player car (kinematic for us) by setting
// its transform, and it must touch static sensor zones and traffic cars that are placed the
// same way; Box2D's own kinematic bodies would touch neither. So:
//   Kinematic: a Box2D dynamic body that cannot turn, with a very large mass so that contacts
//              do not visibly push it. Before every step it is put where its object is and
//              its velocity is zeroed; its placement is never written back.
//   Dynamic:   a Box2D dynamic body. It is placed anew only when game code moved its object
//              (keeping its velocity), and its placement is written back after each step.
//   Static:    a Box2D static body, placed anew when its object moved.
constexpr float kKinematicMass = 1.0e6f;
constexpr int32 kVelocityIterations = 8;
constexpr int32 kPositionIterations = 3;
// Smallest half extent or radius; Box2D cannot weigh a shape without area.
constexpr float kMinimumExtent = b2_linearSlop;
// Below this squared length the forward axis points straight up or down.
constexpr float kVerticalForward = 1e-6f;

// Where an object stands on the ground plane: world x and z, and its turn about y in radians
// (left-handed: a quarter turn takes forward +z to +x).
struct GroundPose {
    float x = 0, z = 0, yaw = 0;
    friend bool operator==(const GroundPose&, const GroundPose&) = default;
};

float YawOf(const Quat& rotation) {
    Vec3 forward = rotation * kVecForward;
    if (forward.x * forward.x + forward.z * forward.z > kVerticalForward) {
        return std::atan2(forward.x, forward.z);
    }
    // Facing straight up or down: the right axis still lies in the ground plane.
    Vec3 right = rotation * kVecRight;
    return std::atan2(-right.z, right.x);
}

GroundPose PoseOf(const Object& object) {
    Vec3 p = object.Position();
    return {p.x, p.z, YawOf(object.Rotation())};
}

// World x maps to Box2D x and world z to Box2D y; Box2D turns counter-clockwise in that
// plane, which is our yaw the other way round.
b2Vec2 ToBox2D(float x, float z) {
    return {x, z};
}
float ToBox2DAngle(float yaw) {
    return -yaw;
}

// The product of the local scales up the hierarchy (exact when no parent is turned).
Vec3 WorldScale(const Object& object) {
    Vec3 s = object.LocalScale();
    for (const Object* p = object.Parent(); p; p = p->Parent()) {
        const Vec3& ps = p->LocalScale();
        s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    }
    return s;
}

// A contact body's shape in its body's frame (object x, object z), scaled.
struct ShapeSpec {
    ShapeKind kind = ShapeKind::Box;
    float halfX = 0, halfZ = 0;  // boxes only
    float radius = 0;            // circles only
    float centerX = 0, centerZ = 0;
    bool sensor = false;
    friend bool operator==(const ShapeSpec&, const ShapeSpec&) = default;

    float Area() const {
        return kind == ShapeKind::Box ? 4.0f * halfX * halfZ : b2_pi * radius * radius;
    }
};

ShapeSpec SpecOf(const ContactBody& body, const Vec3& scale) {
    ShapeSpec s;
    s.kind = body.Shape;
    if (s.kind == ShapeKind::Box) {
        s.halfX = std::max(std::fabs(body.Size.x * scale.x) * 0.5f, kMinimumExtent);
        s.halfZ = std::max(std::fabs(body.Size.z * scale.z) * 0.5f, kMinimumExtent);
    } else {
        float larger = std::max(std::fabs(scale.x), std::fabs(scale.z));
        s.radius = std::max(std::fabs(body.Radius) * larger, kMinimumExtent);
    }
    s.centerX = body.Center.x * scale.x;
    s.centerZ = body.Center.z * scale.z;
    s.sensor = body.Sensor;
    return s;
}

void SetBox(b2PolygonShape& box, const ShapeSpec& s) {
    box.SetAsBox(s.halfX, s.halfZ, b2Vec2(s.centerX, s.centerZ), 0.0f);
}

void SetCircle(b2CircleShape& circle, const ShapeSpec& s) {
    circle.m_radius = s.radius;
    circle.m_p.Set(s.centerX, s.centerZ);
}

b2Fixture* CreateFixture(b2Body& body, const ShapeSpec& spec) {
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (spec.kind == ShapeKind::Box) {
        SetBox(box, spec);
        def.shape = &box;
    } else {
        SetCircle(circle, spec);
        def.shape = &circle;
    }
    def.isSensor = spec.sensor;
    def.density = 0;  // set with the body's mass
    return body.CreateFixture(&def);
}

// The first point where two shapes touch, in Box2D's plane. Solid contacts have it in their
// manifold; sensor contacts have none, so take the middle of the two closest points, which
// for overlapping shapes is a point inside both.
b2Vec2 FirstPoint(b2Contact& contact) {
    if (contact.GetManifold()->pointCount > 0) {
        b2WorldManifold manifold;
        contact.GetWorldManifold(&manifold);
        return manifold.points[0];
    }
    const b2Fixture* a = contact.GetFixtureA();
    const b2Fixture* b = contact.GetFixtureB();
    b2DistanceInput input;
    input.proxyA.Set(a->GetShape(), contact.GetChildIndexA());
    input.proxyB.Set(b->GetShape(), contact.GetChildIndexB());
    input.transformA = a->GetBody()->GetTransform();
    input.transformB = b->GetBody()->GetTransform();
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return 0.5f * (output.pointA + output.pointB);
}

struct BeganTouch {
    b2Fixture* a;
    b2Fixture* b;
    b2Vec2 point;
};

// Notes the touches that begin during a step. The world is locked while it steps, so this
// only reads; the touches become contact events once the step is over.
class TouchCollector : public b2ContactListener {
public:
    std::vector<BeganTouch> began;

    void BeginContact(b2Contact* contact) override {
        began.push_back({contact->GetFixtureA(), contact->GetFixtureB(), FirstPoint(*contact)});
    }
};

// One contact body of an object: one fixture of the object's body.
struct ShapeSlot {
    ContactBody* component;
    b2Fixture* fixture;
    ShapeSpec spec;  // as the fixture has it
    bool on;         // whether the fixture's filter lets it touch anything
};

// The Box2D body of one object.
struct BodyRecord {
    Object* object = nullptr;
    RigidBody* rigid = nullptr;  // the object's first, or none: static
    b2Body* body = nullptr;
    std::vector<ShapeSlot> shapes;
    BodyType kind = BodyType::Static;  // as the body is set up
    float mass = 0;                    // as the body is set up
    bool massStale = true;
    // The object's pose when object and body last agreed; a different pose before a step
    // means game code moved the object.
    GroundPose synced;
    // The object's pose and world scale as of its placement stamp `placedAt`.
    GroundPose pose;
    Vec3 scale;
    unsigned long long placedAt = 0;
    // The world rotation the pose's yaw was worked out from: a car driving straight keeps
    // its rotation while it moves, and the turn is not worked out again for it.
    Quat yawFrom;
    bool yawKnown = false;
    b2Vec2 positionBeforeStep;
    float angleBeforeStep = 0;
    b2Vec2 centerBeforeStep;
    // Whether the last step left the body exactly as it found it (its place, turn and centre
    // to the bit): then its broad-phase bounds already fit where it stands.
    bool heldStill = false;
    size_t index = 0;  // in PhysicsWorld::Impl::bodies
};

bool SameBits(const b2Vec2& a, const b2Vec2& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

BodyRecord& RecordOf(b2Fixture& fixture) {
    return *reinterpret_cast<BodyRecord*>(fixture.GetBody()->GetUserData().pointer);
}

}  // namespace

struct PhysicsWorld::Impl {
    // The collector outlives the world that calls it.
    TouchCollector collector;
    b2World world{b2Vec2(0.0f, 0.0f)};
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::unordered_map<const Object*, BodyRecord*> byObject;
    // Objects whose physics components were loaded since the last step.
    std::vector<Ref<Object>> pending;
    // Whether a proxy was touched since the last step (a body's type or a shape's filter
    // changed), which Box2D pairs up at the start of the next step only once some body was
    // placed: see Step.
    bool proxiesTouched = false;
    // A kinematic body left where it stood in this round of refreshes (see Refresh).
    BodyRecord* keptInPlace = nullptr;

    Impl() {
        world.SetContactListener(&collector);
        // Game code places bodies at any moment, and Box2D does not look at the contacts of
        // a sleeping body: a parked car put into a sensor zone would never report.
        world.SetAllowSleeping(false);
    }

    BodyRecord* Find(const Object& object) const {
        auto it = byObject.find(&object);
        return it == byObject.end() ? nullptr : it->second;
    }

    BodyRecord& MakeBody(Object& object) {
        auto record = std::make_unique<BodyRecord>();
        record->object = &object;
        record->synced = PoseOf(object);
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = ToBox2D(record->synced.x, record->synced.z);
        def.angle = ToBox2DAngle(record->synced.yaw);
        def.gravityScale = 0;
        def.enabled = false;  // Refresh switches it on
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(record.get());
        record->body = world.CreateBody(&def);
        record->index = bodies.size();
        byObject[&object] = record.get();
        bodies.push_back(std::move(record));
        return *bodies.back();
    }

    // Makes the object's body if it has none, with a shape for every contact body on it.
    BodyRecord* Attach(Object& object) {
        BodyRecord* record = Find(object);
        for (const auto& c : object.Components()) {
            auto* shape = ComponentAs<ContactBody>(c.get());
            if (!shape || shape->IsDestroyed()) continue;
            if (!record) record = &MakeBody(object);
            bool known = std::any_of(record->shapes.begin(), record->shapes.end(),
                                     [shape](const ShapeSlot& s) { return s.component == shape; });
            if (known) continue;
            ShapeSpec spec = SpecOf(*shape, WorldScale(object));
            record->shapes.push_back({shape, CreateFixture(*record->body, spec), spec, true});
            record->massStale = true;
        }
        if (record) record->rigid = object.GetComponent<RigidBody>();
        return record;
    }

    void Reshape(BodyRecord& record, ShapeSlot& slot, const ShapeSpec& spec) {
        if (spec.kind == slot.spec.kind) {
            // Change the shape where it is, so that a touch that goes on is not ended and
            // begun again (a zone that pulses in size must not report its car every step).
            b2Shape* shape = slot.fixture->GetShape();
            if (spec.kind == ShapeKind::Box) {
                SetBox(*static_cast<b2PolygonShape*>(shape), spec);
            } else {
                SetCircle(*static_cast<b2CircleShape*>(shape), spec);
            }
            if (spec.sensor != slot.spec.sensor) slot.fixture->SetSensor(spec.sensor);
            // Placing the body where it is refits the shape's bounds in the broad phase.
            record.body->SetTransform(record.body->GetPosition(), record.body->GetAngle());
        } else {
            record.body->DestroyFixture(slot.fixture);
            slot.fixture = CreateFixture(*record.body, spec);
            slot.on = true;
        }
        slot.spec = spec;
        record.massStale = true;
    }

    void ApplyKind(BodyRecord& record, BodyType kind) {
        record.body->SetType(kind == BodyType::Static ? b2_staticBody : b2_dynamicBody);
        proxiesTouched = true;
        record.heldStill = false;
        record.body->SetFixedRotation(kind == BodyType::Kinematic);
        record.kind = kind;
        record.massStale = true;
    }

    // Spreads the mass over the shapes so that the body weighs exactly `mass`.
    void ApplyMass(BodyRecord& record, float mass) {
        float area = 0;
        for (const ShapeSlot& s : record.shapes) area += s.spec.Area();
        float density = mass > 0 && area > 0 ? mass / area : 0.0f;
        for (ShapeSlot& s : record.shapes) s.fixture->SetDensity(density);
        record.body->ResetMassData();
        record.mass = mass;
        record.massStale = false;
    }

    // The body is on while its object is active and one of its contact bodies is enabled;
    // a disabled contact body among enabled ones touches nothing.
    void ApplySwitches(BodyRecord& record) {
        bool anyOn = false;
        for (ShapeSlot& s : record.shapes) {
            bool on = s.component->Enabled;
            anyOn = anyOn || on;
            if (on == s.on) continue;
            b2Filter filter;
            if (!on) {
                filter.categoryBits = 0;
                filter.maskBits = 0;
            }
            s.fixture->SetFilterData(filter);
            proxiesTouched = true;
            s.on = on;
        }
        bool enabled = anyOn && record.object->ActiveInHierarchy();
        if (record.body->IsEnabled() != enabled) record.body->SetEnabled(enabled);
    }

    // Brings the body in line with its object and components before a step. `beforeStep`:
    // called for every body just before the world steps, rather than for one body between
    // steps.
    void Refresh(BodyRecord& record, bool beforeStep) {
        Object& object = *record.object;
        // Most bodies stand still between steps (zones, parked cars, the hidden levels'
        // bodies): their placement is worked out again only once something above moved.
        const unsigned long long placedAt = object.PlacementStamp();
        if (placedAt != record.placedAt) {
            const Vec3 position = object.Position();
            const Quat rotation = object.Rotation();
            // The same bits give the same turn (a signed zero or NaN included).
            if (!record.yawKnown || std::memcmp(&rotation, &record.yawFrom, sizeof rotation) != 0) {
                record.pose.yaw = YawOf(rotation);
                record.yawFrom = rotation;
                record.yawKnown = true;
            }
            record.pose.x = position.x;
            record.pose.z = position.z;
            record.scale = WorldScale(object);
            record.placedAt = placedAt;
        }
        const Vec3& scale = record.scale;
        for (ShapeSlot& s : record.shapes) {
            ShapeSpec spec = SpecOf(*s.component, scale);
            if (spec != s.spec) Reshape(record, s, spec);
        }

        BodyType kind = record.rigid ? record.rigid->Kind : BodyType::Static;
        if (kind != record.kind) ApplyKind(record, kind);
        float mass = 0;
        if (kind == BodyType::Dynamic) {
            // Like Box2D itself, a dynamic body never weighs nothing.
            mass = record.rigid->Mass > 0 ? record.rigid->Mass : 1.0f;
        } else if (kind == BodyType::Kinematic) {
            mass = kKinematicMass;
        }
        if (record.massStale || mass != record.mass) ApplyMass(record, mass);
        ApplySwitches(record);

        b2Body& body = *record.body;
        if (kind == BodyType::Dynamic) {
            body.SetLinearDamping(record.rigid->LinearDamping);
            body.SetAngularDamping(record.rigid->AngularDamping);
        }
        const GroundPose& pose = record.pose;
        if (kind == BodyType::Kinematic || pose != record.synced) {
            const b2Vec2 position = ToBox2D(pose.x, pose.z);
            const float angle = ToBox2DAngle(pose.yaw);
            // A kinematic body is put back where its object is before every step, as contacts
            // may have pushed it. One that the last step left exactly where its object still
            // is would be placed to the same bits, and its shapes' bounds, refitted from the
            // same placement, would stay as they are: it is left alone (a parked car, a car
            // waiting at a crossing).
            if (beforeStep && kind == BodyType::Kinematic && record.heldStill &&
                SameBits(body.GetPosition(), position) && SameBits(body.GetAngle(), angle)) {
                if (!keptInPlace) keptInPlace = &record;
            } else {
                // A dynamic body keeps its velocity through the move.
                body.SetTransform(position, angle);
            }
            record.synced = pose;
        }
        if (kind == BodyType::Kinematic) {
            body.SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            body.SetAngularVelocity(0.0f);
        }
    }

    // Moves a dynamic body's object to where the step took the body: x and z, and a turn
    // about the world's up axis, so that y, pitch and roll stay as they were.
    void WriteBack(BodyRecord& record) {
        const b2Body& body = *record.body;
        b2Vec2 p = body.GetPosition();
        float angle = body.GetAngle();
        if (p == record.positionBeforeStep && angle == record.angleBeforeStep) return;
        Object& object = *record.object;
        object.SetPosition({p.x, object.Position().y, p.y});
        float turned = -(angle - record.angleBeforeStep) * kRadToDeg;
        if (turned != 0.0f) object.SetRotation(Quat::AngleAxis(turned, kVecUp) * object.Rotation());
        record.synced = PoseOf(object);
    }

    // The object's body set up for an operation called between steps, made now if need be.
    BodyRecord* BodyFor(Object& object) {
        BodyRecord* record = Attach(object);
        if (record) Refresh(*record, false);
        return record;
    }
};

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>()) {
    impl_->bodies.reserve(256);
    impl_->pending.reserve(256);
    impl_->collector.began.reserve(64);
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float dt, std::vector<ContactEvent>& began) {
    Impl& im = *impl_;
    for (const Ref<Object>& ref : im.pending) {
        Object* object = ref.Get();
        if (object && !object->IsDestroyed()) im.Attach(*object);
    }
    im.pending.clear();

    // Box2D stops a fast body short of a solid static shape (continuous collision) and does
    // nothing else in that part of its step: between two of its dynamic bodies (ours, the
    // kinematic ones included) and with sensors it never acts. So it runs only while some
    // static body with a solid shape is switched on.
    bool solidStatic = false;
    im.keptInPlace = nullptr;
    for (const auto& record : im.bodies) {
        im.Refresh(*record, true);
        const b2Body& body = *record->body;
        record->positionBeforeStep = body.GetPosition();
        record->angleBeforeStep = body.GetAngle();
        record->centerBeforeStep = body.GetWorldCenter();
        if (!solidStatic && record->kind == BodyType::Static && body.IsEnabled()) {
            solidStatic = std::any_of(record->shapes.begin(), record->shapes.end(),
                                      [](const ShapeSlot& s) { return s.on && !s.spec.sensor; });
        }
    }
    // Placing a body also tells Box2D to pair up, at the start of its step, the proxies moved
    // or touched since the last one; a touched proxy would otherwise wait for the end of the
    // step. So when one was touched, a body kept in place above is placed after all.
    if (im.keptInPlace && im.proxiesTouched) {
        b2Body& body = *im.keptInPlace->body;
        body.SetTransform(im.keptInPlace->positionBeforeStep, im.keptInPlace->angleBeforeStep);
    }
    im.world.SetContinuousPhysics(solidStatic);

    im.collector.began.clear();
    im.world.Step(dt, kVelocityIterations, kPositionIterations);
    im.proxiesTouched = false;

    for (const auto& record : im.bodies) {
        const b2Body& body = *record->body;
        if (record->kind == BodyType::Dynamic && body.IsEnabled()) im.WriteBack(*record);
        record->heldStill = record->kind == BodyType::Kinematic &&
                            SameBits(body.GetPosition(), record->positionBeforeStep) &&
                            SameBits(body.GetAngle(), record->angleBeforeStep) &&
                            SameBits(body.GetWorldCenter(), record->centerBeforeStep);
    }

    // One event per pair of objects, even when several of their shapes began to touch.
    size_t first = began.size();
    for (const BeganTouch& touch : im.collector.began) {
        Object* a = RecordOf(*touch.a).object;
        Object* b = RecordOf(*touch.b).object;
        if (a == b) continue;
        bool reported = std::any_of(began.begin() + static_cast<std::ptrdiff_t>(first), began.end(),
                                    [a, b](const ContactEvent& e) {
                                        return (e.a == a && e.b == b) || (e.a == b && e.b == a);
                                    });
        if (reported) continue;
        float y = 0.5f * (a->Position().y + b->Position().y);
        began.push_back({Ref<Object>(a), Ref<Object>(b), Vec3{touch.point.x, y, touch.point.y}});
    }
    im.collector.began.clear();
}

void PhysicsWorld::Forget(const Object& object) {
    Impl& im = *impl_;
    auto it = im.byObject.find(&object);
    if (it == im.byObject.end()) return;
    BodyRecord* record = it->second;
    im.byObject.erase(it);
    im.world.DestroyBody(record->body);
    size_t index = record->index;
    if (index + 1 != im.bodies.size()) {
        std::swap(im.bodies[index], im.bodies.back());
        im.bodies[index]->index = index;
    }
    im.bodies.pop_back();
}

size_t PhysicsWorld::BodyCount() const {
    return static_cast<size_t>(impl_->world.GetBodyCount());
}

void RigidBody::OnLoaded() {
    GetWorld().Physics().impl_->pending.emplace_back(&GetObject());
}

void RigidBody::AddImpulse(const Vec3& impulse) {
    BodyRecord* record = GetWorld().Physics().impl_->BodyFor(GetObject());
    if (!record || record->kind != BodyType::Dynamic) return;
    record->body->ApplyLinearImpulseToCenter(ToBox2D(impulse.x, impulse.z), true);
}

Vec3 RigidBody::Velocity() const {
    const BodyRecord* record = GetWorld().Physics().impl_->Find(GetObject());
    if (!record || record->kind != BodyType::Dynamic) return {};
    b2Vec2 v = record->body->GetLinearVelocity();
    return {v.x, 0.0f, v.y};
}

void RigidBody::SetVelocity(const Vec3& velocity) {
    BodyRecord* record = GetWorld().Physics().impl_->BodyFor(GetObject());
    if (!record || record->kind != BodyType::Dynamic) return;
    record->body->SetLinearVelocity(ToBox2D(velocity.x, velocity.z));
    record->body->SetAwake(true);
}

void RigidBody::StopMoving() {
    // A body not made yet has no motion to end; one that exists keeps its place until the
    // next step syncs it.
    BodyRecord* record = GetWorld().Physics().impl_->Find(GetObject());
    if (!record || record->kind != BodyType::Dynamic) return;
    record->body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    record->body->SetAngularVelocity(0.0f);
}

void ContactBody::OnLoaded() {
    GetWorld().Physics().impl_->pending.emplace_back(&GetObject());
}

void ContactBody::SetEnabled(bool enabled) {
    Enabled = enabled;
    PhysicsWorld::Impl* im = GetWorld().Physics().impl_.get();
    if (BodyRecord* record = im->Find(GetObject())) im->ApplySwitches(*record);
}

}  // namespace taxi
