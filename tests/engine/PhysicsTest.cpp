#include "engine/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {
namespace {

constexpr double kFrameTime = 1.0 / 60;

// Keeps every contact its object's hooks hear of; can push itself away from, destroy, or be
// destroyed by what it touched.
class ContactLog : public Component {
    TAXI_COMPONENT(ContactLog)
public:
    struct Seen {
        Object* other;  // compared, never followed: it may have been destroyed since
        std::string otherTag;
        Vec3 point;
    };
    std::vector<Seen> seen;
    float bounceImpulse = 0;  // pushes its own rigid body away from what it touched
    bool destroySelf = false;
    bool destroyOther = false;

protected:
    void OnContactBegin(const Contact& contact) override {
        seen.push_back({contact.other, contact.other->Tag(), contact.point});
        if (bounceImpulse > 0) {
            Vec3 away = GetObject().Position() - contact.other->Position();
            away.y = 5;  // ignored: bodies move on the ground plane only
            Vec3 flat{away.x, 0, away.z};
            Vec3 impulse = flat.Normalized() * bounceImpulse;
            impulse.y = away.y;
            GetObject().GetComponent<RigidBody>()->AddImpulse(impulse);
        }
        if (destroyOther) GetWorld().Destroy(contact.other);
        if (destroySelf) GetWorld().Destroy(&GetObject());
    }
};

const TypeDescriptor& ContactLog::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<ContactLog>("PhysicsTestContactLog").Build();
    return d;
}

struct BodySpec {
    std::optional<BodyType> kind;  // none: static
    ShapeKind shape = ShapeKind::Box;
    Vec3 size{1, 1, 1};
    float radius = 0.5f;
    bool sensor = false;
    float mass = 1;
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        RegisterEngineTypes(types_);
        types_.Add(ContactLog::Descriptor());
        world_ = std::make_unique<World>(types_);
    }

    World& W() { return *world_; }

    Object* Make(const std::string& name, const Vec3& position, const BodySpec& spec,
                 const std::string& tag = "") {
        Object* o = W().CreateObject(name);
        o->SetPosition(position);
        o->SetTag(tag);
        auto* contact = o->AddComponent<ContactBody>();
        contact->Shape = spec.shape;
        contact->Size = spec.size;
        contact->Radius = spec.radius;
        contact->Sensor = spec.sensor;
        if (spec.kind) {
            auto* rigid = o->AddComponent<RigidBody>();
            rigid->Kind = *spec.kind;
            rigid->Mass = spec.mass;
        }
        o->AddComponent<ContactLog>();
        return o;
    }

    static ContactLog& Log(Object* o) { return *o->GetComponent<ContactLog>(); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) W().Frame(kFrameTime, PointerSample{});
    }

    // Moves `o` by `step` every frame, `count` times, as game code drives the player car.
    void Drive(Object* o, const Vec3& step, int count) {
        for (int i = 0; i < count; ++i) {
            o->SetPosition(o->Position() + step);
            W().Frame(kFrameTime, PointerSample{});
        }
    }

    TypeRegistry types_;
    std::unique_ptr<World> world_;
};

const BodySpec kZone{.kind = std::nullopt, .size = {2, 1, 2}, .sensor = true};
const BodySpec kCar{.kind = BodyType::Kinematic, .size = {1, 1, 2}};

TEST_F(PhysicsTest, KinematicCarDrivenIntoSensorZoneIsReportedOnceToBothSides) {
    Object* zone = Make("Zone", {0, 0, 0}, kZone, "Pickup");
    Object* car = Make("Car", {-5, 0.5f, 0}, kCar, "Player");
    Drive(car, {0.1f, 0, 0}, 100);  // through the zone and out the other side

    ASSERT_EQ(Log(zone).seen.size(), 1u);
    ASSERT_EQ(Log(car).seen.size(), 1u);
    EXPECT_EQ(Log(zone).seen[0].other, car);
    EXPECT_EQ(Log(zone).seen[0].otherTag, "Player");
    EXPECT_EQ(Log(car).seen[0].other, zone);
    EXPECT_EQ(Log(car).seen[0].otherTag, "Pickup");
    // The car's front edge meets the zone's left edge at x = -1; y is halfway between them.
    for (const auto& seen : {Log(zone).seen[0], Log(car).seen[0]}) {
        EXPECT_NEAR(seen.point.x, -1.0f, 0.25f);
        EXPECT_LE(std::fabs(seen.point.z), 1.0f);
        EXPECT_FLOAT_EQ(seen.point.y, 0.25f);
    }
    // Physics never moved the kinematic car: it is where game code put it.
    EXPECT_NEAR(car->Position().x, 5.0f, 1e-3f);
    EXPECT_EQ(car->Position().y, 0.5f);
    EXPECT_EQ(car->Position().z, 0.0f);
    EXPECT_EQ(W().Physics().BodyCount(), 2u);
}

TEST_F(PhysicsTest, ContactBeginsAgainAfterSeparating) {
    Object* zone = Make("Zone", {0, 0, 0}, kZone);
    Object* car = Make("Car", {-5, 0, 0}, kCar);
    Drive(car, {0.2f, 0, 0}, 50);   // through, to x = 5
    Drive(car, {-0.2f, 0, 0}, 50);  // and back
    EXPECT_EQ(Log(zone).seen.size(), 2u);
    EXPECT_EQ(Log(car).seen.size(), 2u);
}

TEST_F(PhysicsTest, KinematicCarTouchesDynamicBoxWhichAnImpulseThenPushesAway) {
    Object* box = Make("Box", {0, 0.3f, 0}, {.kind = BodyType::Dynamic, .mass = 2}, "Traffic");
    Object* car = Make("Car", {-3, 0, 0}, kCar, "Player");
    Log(box).bounceImpulse = 10;  // 5 units per second for a mass of 2

    int frames = 0;
    while (Log(box).seen.empty() && frames++ < 100) Drive(car, {0.05f, 0, 0}, 1);
    ASSERT_EQ(Log(box).seen.size(), 1u);
    ASSERT_EQ(Log(car).seen.size(), 1u);
    EXPECT_EQ(Log(box).seen[0].other, car);
    EXPECT_EQ(Log(car).seen[0].other, box);
    // The box's left face is at x = -0.5, the car's right face met it there.
    EXPECT_NEAR(Log(box).seen[0].point.x, -0.5f, 0.2f);
    Vec3 carAtContact = car->Position();

    Frames(30);
    auto* rigid = box->GetComponent<RigidBody>();
    EXPECT_NEAR(rigid->Velocity().x, 5.0f, 0.05f);
    EXPECT_NEAR(rigid->Velocity().z, 0.0f, 1e-3f);
    EXPECT_EQ(rigid->Velocity().y, 0.0f);
    EXPECT_GT(box->Position().x, 1.5f);
    EXPECT_NEAR(box->Position().z, 0.0f, 1e-3f);
    EXPECT_EQ(box->Position().y, 0.3f);
    EXPECT_EQ(car->Position().x, carAtContact.x);  // the car was not pushed back
    EXPECT_EQ(Log(box).seen.size(), 1u);
}

// A parked kinematic car rammed by something much heavier is pushed within each step, and
// put back where its object stands before the next: it never reaches the zone behind it.
TEST_F(PhysicsTest, ParkedKinematicCarIsPutBackAfterEveryPush) {
    Object* car = Make("Car", {0, 0, 0}, kCar, "Player");
    car->SetEulerAngles({0, 90, 0});  // (a turn of zero would not stay the same bits)
    Object* behind = Make("Behind", {3, 0, 0}, kZone);
    Frames(10);  // parked: nothing moves it for a while
    Object* ram = Make("Ram", {-3, 0, 0}, {.kind = BodyType::Dynamic, .mass = 1e9f});
    ram->GetComponent<RigidBody>()->SetVelocity({3, 0, 0});
    Frames(90);
    ASSERT_FALSE(Log(car).seen.empty());
    EXPECT_EQ(Log(car).seen[0].other, ram);
    EXPECT_GT(ram->Position().x, -1.0f) << "the ram should have reached the car";
    EXPECT_TRUE(Log(behind).seen.empty()) << "the car's body was carried away from its object";
    EXPECT_EQ(car->Position().x, 0.0f);
}

// A shape switched on beside a switched-off one on a parked car (the body stays on, only the
// shape's filter changes) touches the zone it stands in at the very next step, as it does
// when the car has just been placed.
TEST_F(PhysicsTest, ShapeSwitchedOnInAZoneTouchesItAtTheNextStep) {
    for (bool placed : {false, true}) {
        SCOPED_TRACE(placed ? "car placed in the same step" : "car parked");
        world_ = std::make_unique<World>(types_);
        Object* zone = Make("Zone", {0, 0, 0}, kZone);
        Object* car = Make("Car", {0, 0, 0}, kCar);
        car->SetEulerAngles({0, 30, 0});  // (a turn of zero would not stay the same bits)
        car->GetComponent<ContactBody>()->Center = {0, 0, 10};  // well clear of the zone
        auto* bumper = car->AddComponent<ContactBody>();
        bumper->Enabled = false;
        // One step a frame.
        auto step = [&] { W().Frame(0.025, PointerSample{}); };
        for (int i = 0; i < 5; ++i) step();
        ASSERT_TRUE(Log(zone).seen.empty());
        bumper->Enabled = true;
        if (placed) car->SetPosition({0.01f, 0, 0});
        step();
        EXPECT_EQ(Log(zone).seen.size(), 1u);
    }
}

// A fast body meets a thin solid static wall however the wall came to be solid and switched
// on, and passes through a sensor wall (reporting it).
TEST_F(PhysicsTest, FastBodyStopsAtASolidStaticWall) {
    enum class Wall { Solid, SensorMadeSolid, SwitchedOnLater, Sensor };
    struct Case {
        const char* name;
        Wall wall;
    };
    const Case cases[] = {
        {"solid from the start", Wall::Solid},
        {"a sensor made solid", Wall::SensorMadeSolid},
        {"switched off, then on", Wall::SwitchedOnLater},
        {"a sensor", Wall::Sensor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_ = std::make_unique<World>(types_);
        const bool sensor = c.wall == Wall::SensorMadeSolid || c.wall == Wall::Sensor;
        Object* wall =
            Make("Wall", {0, 0, 0}, {.kind = std::nullopt, .size = {0.1f, 1, 4}, .sensor = sensor});
        Object* puck =
            Make("Puck", {-10, 0, 0},
                 {.kind = BodyType::Dynamic, .shape = ShapeKind::Circle, .radius = 0.1f});
        auto* shape = wall->GetComponent<ContactBody>();
        if (c.wall == Wall::SwitchedOnLater) shape->SetEnabled(false);
        Frames(3);
        if (c.wall == Wall::SensorMadeSolid) shape->Sensor = false;
        if (c.wall == Wall::SwitchedOnLater) shape->SetEnabled(true);
        // As fast as Box2D lets a body go, 2 units a step: from before the thin wall to past
        // it within a step.
        puck->GetComponent<RigidBody>()->SetVelocity({100, 0, 0});
        Frames(10);
        EXPECT_EQ(Log(wall).seen.size(), 1u);
        if (c.wall == Wall::Sensor) {
            EXPECT_GT(puck->Position().x, 5.0f);
        } else {
            EXPECT_LT(puck->Position().x, 0.0f) << "the puck went through the wall";
        }
    }
}

TEST_F(PhysicsTest, SpinFromAHitTurnsOnlyAboutUp) {
    // A tilted traffic car struck off-centre by a puck.
    Object* traffic = Make("Traffic", {0, 0.3f, 0}, {.kind = BodyType::Dynamic, .size = {1, 1, 2}});
    traffic->SetEulerAngles({5, 30, 10});
    Object* puck = Make("Puck", {-3, 0, 0.8f},
                        {.kind = BodyType::Dynamic, .shape = ShapeKind::Circle, .radius = 0.25f});
    puck->GetComponent<RigidBody>()->SetVelocity({6, 0, 0});
    Frames(60);

    ASSERT_EQ(Log(traffic).seen.size(), 1u);
    Vec3 angles = traffic->EulerAngles();
    EXPECT_NEAR(angles.x, 5.0f, 0.01f);
    EXPECT_NEAR(angles.z, 10.0f, 0.01f);
    EXPECT_GT(std::fabs(angles.y - 30.0f), 2.0f) << "the car should have been spun";
    EXPECT_EQ(traffic->Position().y, 0.3f);
    // The puck stays upright while it turns.
    EXPECT_NEAR(puck->Up().y, 1.0f, 1e-5f);
    EXPECT_EQ(puck->Position().y, 0.0f);
}

TEST_F(PhysicsTest, BodiesFollowTheirObjectsMovedByGameCode) {
    // A dynamic traffic car moved by setting its transform is placed there, then reports.
    Object* zone = Make("Zone", {10, 0, 10}, kZone);
    Object* traffic = Make("Traffic", {0, 0, 0}, {.kind = BodyType::Dynamic});
    Frames(5);
    EXPECT_TRUE(Log(zone).seen.empty());
    traffic->SetPosition({10, 0, 10.5f});
    traffic->SetEulerAngles({0, 45, 0});
    Frames(3);
    ASSERT_EQ(Log(zone).seen.size(), 1u);
    EXPECT_NEAR(traffic->Position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(traffic->Position().z, 10.5f, 1e-4f);
    EXPECT_NEAR(traffic->EulerAngles().y, 45.0f, 1e-3f);
}

// A zone placed by the objects above it: however they move it (or it moves under another
// parent), its body goes with it between steps and meets the car standing where it arrives.
TEST_F(PhysicsTest, BodiesFollowWhatMovesTheObjectsAboveThem) {
    struct Case {
        const char* what;
        Vec3 zoneLocal;  // the zone's place under its holder, which stands at the origin
        void (*move)(Object& top, Object& holder, Object& zone, Object& elsewhere);
    };
    const Case cases[] = {
        {"holder moved locally",
         {0, 0, 0},
         [](Object&, Object& holder, Object&, Object&) {
             holder.SetLocalPosition({10, 0, 10});
         }},
        {"holder placed in the world",
         {0, 0, 0},
         [](Object&, Object& holder, Object&, Object&) {
             holder.SetPosition({10, 0, 10});
         }},
        {"the holder's parent moved",
         {0, 0, 0},
         [](Object& top, Object&, Object&, Object&) {
             top.SetLocalPosition({10, 0, 10});
         }},
        {"holder turned",
         {-10, 0, 10},
         [](Object&, Object& holder, Object&, Object&) {
             holder.SetLocalEulerAngles({0, 90, 0});
         }},
        {"holder turned about its own axis",
         {-10, 0, 10},
         [](Object&, Object& holder, Object&, Object&) { holder.RotateAboutOwnAxis(kVecUp, 90); }},
        {"holder scaled",
         {5, 0, 5},
         [](Object&, Object& holder, Object&, Object&) {
             holder.SetLocalScale({2, 2, 2});
         }},
        {"zone moved under another parent",
         {0, 0, 0},
         [](Object&, Object&, Object& zone, Object& elsewhere) {
             zone.SetParent(&elsewhere, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world_ = std::make_unique<World>(types_);
        Object* top = W().CreateObject("Top");
        Object* holder = W().CreateObject("Holder", top);
        Object* elsewhere = W().CreateObject("Elsewhere");
        elsewhere->SetPosition({10, 0, 10});
        Object* zone = Make("Zone", {0, 0, 0}, kZone);
        zone->SetParent(holder, false);
        zone->SetLocalPosition(c.zoneLocal);
        Object* car = Make("Car", {10, 0, 10}, kCar);
        Frames(5);
        ASSERT_TRUE(Log(car).seen.empty());
        c.move(*top, *holder, *zone, *elsewhere);
        Frames(3);
        EXPECT_NEAR(zone->Position().x, 10.0f, 1e-3f);
        EXPECT_NEAR(zone->Position().z, 10.0f, 1e-3f);
        ASSERT_EQ(Log(car).seen.size(), 1u);
        EXPECT_EQ(Log(car).seen[0].other, zone);
    }
}

// Cars of different kinds entering one zone: the zone's hook reads each one's tag.
TEST_F(PhysicsTest, HookReadsTheOtherObjectsTag) {
    Object* zone = Make("Zone", {0, 0, 0}, kZone);
    Object* player = Make("Player", {-5, 0, 0}, kCar, "Player");
    Object* traffic = Make("Traffic", {0, 0, -5}, {.kind = BodyType::Dynamic}, "Traffic");
    Drive(player, {0.2f, 0, 0}, 20);
    Drive(traffic, {0, 0, 0.2f}, 20);
    ASSERT_EQ(Log(zone).seen.size(), 2u);
    EXPECT_EQ(Log(zone).seen[0].otherTag, "Player");
    EXPECT_EQ(Log(zone).seen[1].otherTag, "Traffic");
    EXPECT_EQ(Log(player).seen.at(0).otherTag, "");
    EXPECT_EQ(Log(traffic).seen.at(0).otherTag, "");
}

TEST_F(PhysicsTest, SwitchedOffBodyHasNoContactsUntilSwitchedOn) {
    enum class Switch { SetEnabled, EnabledField, ObjectActive };
    struct Case {
        const char* name;
        Switch how;
        bool switchZone;  // else the car
    };
    const Case cases[] = {
        {"car, SetEnabled", Switch::SetEnabled, false},
        {"zone, SetEnabled", Switch::SetEnabled, true},
        {"car, Enabled field", Switch::EnabledField, false},
        {"car, object inactive", Switch::ObjectActive, false},
        {"zone, object inactive", Switch::ObjectActive, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_ = std::make_unique<World>(types_);
        Object* zone = Make("Zone", {0, 0, 0}, kZone);
        Object* car = Make("Car", {-5, 0, 0}, kCar);
        Object* switched = c.switchZone ? zone : car;
        Object* watcher = c.switchZone ? car : zone;
        auto flip = [&](bool on) {
            switch (c.how) {
                case Switch::SetEnabled:
                    switched->GetComponent<ContactBody>()->SetEnabled(on);
                    break;
                case Switch::EnabledField:
                    switched->GetComponent<ContactBody>()->Enabled = on;
                    break;
                case Switch::ObjectActive:
                    switched->SetActive(on);
                    break;
            }
        };
        Frames(3);
        flip(false);
        Drive(car, {0.5f, 0, 0}, 10);  // into the middle of the zone
        Frames(10);
        EXPECT_TRUE(Log(watcher).seen.empty());
        EXPECT_EQ(W().Physics().BodyCount(), 2u);  // switched off, not gone

        flip(true);
        Frames(3);
        EXPECT_EQ(Log(watcher).seen.size(), 1u);
        EXPECT_EQ(Log(switched).seen.size(), 1u);

        // Off and on again while still overlapping: a new touch.
        flip(false);
        Frames(3);
        flip(true);
        Frames(3);
        EXPECT_EQ(Log(watcher).seen.size(), 2u);
    }
}

TEST_F(PhysicsTest, DestroyingObjectsInAContactHookIsSafe) {
    struct Case {
        const char* name;
        bool zoneDestroysSelf, zoneDestroysOther, carDestroysSelf, carDestroysOther;
    };
    const Case cases[] = {
        {"zone destroys itself", true, false, false, false},
        {"zone destroys the car", false, true, false, false},
        {"car destroys itself", false, false, true, false},
        {"car destroys the zone", false, false, false, true},
        {"both destroy both", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_ = std::make_unique<World>(types_);
        Object* zone = Make("Zone", {0, 0, 0}, kZone);
        // Two cars arrive in the same step, so a second contact of the zone follows the first.
        Object* car = Make("Car", {-5, 0, 0}, kCar);
        Object* other = Make("Other", {5, 0, 0}, kCar);
        Ref<Object> zoneRef(zone), carRef(car), otherRef(other);
        Log(zone).destroySelf = c.zoneDestroysSelf;
        Log(zone).destroyOther = c.zoneDestroysOther;
        Log(car).destroySelf = c.carDestroysSelf;
        Log(car).destroyOther = c.carDestroysOther;
        Frames(2);
        car->SetPosition({-0.5f, 0, 0});
        other->SetPosition({0.5f, 0, 0});
        Frames(10);
        bool zoneGone = c.zoneDestroysSelf || c.carDestroysOther;
        EXPECT_EQ(!zoneRef, zoneGone);
        size_t alive = (zoneRef ? 1 : 0) + (carRef ? 1 : 0) + (otherRef ? 1 : 0);
        EXPECT_EQ(W().Physics().BodyCount(), alive);
        if (otherRef) Drive(otherRef.Get(), {0.3f, 0, 0}, 30);  // goes on stepping safely
    }
}

TEST_F(PhysicsTest, TimeScaleZeroRunsNoStepsAndNothingMoves) {
    Object* zone = Make("Zone", {0, 0, 0}, kZone);
    Object* car = Make("Car", {-5, 0, 0}, kCar);
    Object* box = Make("Box", {0, 0, 10}, {.kind = BodyType::Dynamic});
    box->GetComponent<RigidBody>()->SetVelocity({3, 0, 0});  // before the body's first step
    W().SetTimeScale(0);
    car->SetPosition({0, 0, 0});
    Frames(30);
    EXPECT_EQ(box->Position().x, 0.0f);
    EXPECT_EQ(box->GetComponent<RigidBody>()->Velocity().x, 3.0f);
    EXPECT_TRUE(Log(zone).seen.empty());

    W().SetTimeScale(1);
    Frames(60);
    EXPECT_NEAR(box->Position().x, 3.0f, 0.1f);
    EXPECT_EQ(Log(zone).seen.size(), 1u);
}

TEST_F(PhysicsTest, BodiesAreMadeForActiveObjectsAndGoWithThem) {
    Object* a = Make("A", {0, 0, 0}, {});
    Object* b = Make("B", {5, 0, 0}, {.kind = BodyType::Dynamic});
    Object* later = W().CreateObject("Later");
    later->SetActive(false);
    later->AddComponent<ContactBody>();
    EXPECT_EQ(W().Physics().BodyCount(), 0u);  // made lazily, at the next step
    Frames(2);
    EXPECT_EQ(W().Physics().BodyCount(), 2u);
    later->SetActive(true);
    Frames(2);
    EXPECT_EQ(W().Physics().BodyCount(), 3u);
    W().Destroy(b);
    EXPECT_EQ(W().Physics().BodyCount(), 2u);
    W().Destroy(a);
    W().Destroy(later);
    EXPECT_EQ(W().Physics().BodyCount(), 0u);
    // Destroyed before its first step: never gets a body.
    W().Destroy(Make("Brief", {0, 0, 0}, {}));
    Frames(2);
    EXPECT_EQ(W().Physics().BodyCount(), 0u);
}

TEST_F(PhysicsTest, ShapesOfOneObjectAreOneBodyAndOneContact) {
    Object* zone = Make("Zone", {0, 0, 0}, kZone);
    Object* car = Make("Car", {-10, 0, 0}, kCar);
    auto* halo = car->AddComponent<ContactBody>();
    halo->Shape = ShapeKind::Circle;
    halo->Radius = 1.5f;
    halo->Sensor = true;
    Frames(3);
    EXPECT_EQ(W().Physics().BodyCount(), 2u);
    car->SetPosition({0, 0, 0});  // both shapes land in the zone in one step
    Frames(3);
    EXPECT_EQ(Log(zone).seen.size(), 1u);
    EXPECT_EQ(Log(car).seen.size(), 1u);
}

// Shapes sit where the object's yaw, scale and the shape's centre put them: a small sensor
// probe tells whether the car's shape covers a point.
TEST_F(PhysicsTest, ShapeFollowsYawScaleAndCenter) {
    struct Case {
        const char* name;
        float yaw;
        Vec3 scale;
        BodySpec spec;
        Vec3 center;
        Vec3 probe;
        bool touches;
    };
    const BodySpec longBox{.kind = BodyType::Kinematic, .size = {1, 1, 4}};
    const BodySpec unitBox{.kind = BodyType::Kinematic};
    const BodySpec disc{.kind = BodyType::Kinematic, .shape = ShapeKind::Circle, .radius = 1};
    const Case cases[] = {
        {"long along z", 0, {1, 1, 1}, longBox, {}, {0, 0, 1.8f}, true},
        {"long along z, not x", 0, {1, 1, 1}, longBox, {}, {1.8f, 0, 0}, false},
        {"yaw 90 turns z into x", 90, {1, 1, 1}, longBox, {}, {1.8f, 0, 0}, true},
        {"yaw 90, not z", 90, {1, 1, 1}, longBox, {}, {0, 0, 1.8f}, false},
        {"yaw -90 turns z into -x", -90, {1, 1, 1}, longBox, {}, {-1.8f, 0, 0}, true},
        {"centre ahead", 0, {1, 1, 1}, unitBox, {0, 0, 2}, {0, 0, 2}, true},
        {"centre ahead, not at the origin", 0, {1, 1, 1}, unitBox, {0, 0, 2}, {0, 0, 0}, false},
        {"centre ahead, turned", 90, {1, 1, 1}, unitBox, {0, 0, 2}, {2, 0, 0}, true},
        {"scaled in x", 0, {3, 1, 1}, unitBox, {}, {1.3f, 0, 0}, true},
        {"unscaled", 0, {1, 1, 1}, unitBox, {}, {1.3f, 0, 0}, false},
        {"scaled centre", 0, {2, 1, 2}, unitBox, {0, 0, 1}, {0, 0, 2.8f}, true},
        {"circle", 0, {1, 1, 1}, disc, {}, {0.9f, 0, 0}, true},
        {"circle, outside", 0, {1, 1, 1}, disc, {}, {0.8f, 0, 0.8f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_ = std::make_unique<World>(types_);
        Object* car = Make("Car", {0, 0, 0}, c.spec);
        car->SetEulerAngles({0, c.yaw, 0});
        car->SetLocalScale(c.scale);
        car->GetComponent<ContactBody>()->Center = c.center;
        Object* probe = Make(
            "Probe", c.probe,
            {.kind = std::nullopt, .shape = ShapeKind::Circle, .radius = 0.05f, .sensor = true});
        Frames(3);
        EXPECT_EQ(Log(probe).seen.size(), c.touches ? 1u : 0u);
    }
}

TEST_F(PhysicsTest, ChangedShapeTakesEffectWithoutBeginningTouchesAgain) {
    Object* zone = Make("Zone", {0, 0, 0}, {.kind = std::nullopt, .sensor = true});
    Object* car = Make("Car", {2, 0, 0}, kCar);  // x from 1.5 to 2.5
    Frames(5);
    EXPECT_TRUE(Log(zone).seen.empty());
    auto* shape = zone->GetComponent<ContactBody>();
    shape->Size = {4, 1, 4};  // now reaches x = 2
    Frames(3);
    EXPECT_EQ(Log(zone).seen.size(), 1u);
    for (int i = 0; i < 20; ++i) {  // a pulsing zone keeps touching the car
        shape->Size = i % 2 ? Vec3{4, 1, 4} : Vec3{4.5f, 1, 4.5f};
        Frames(1);
    }
    zone->SetLocalScale({1.1f, 1, 1.1f});
    Frames(3);
    EXPECT_EQ(Log(zone).seen.size(), 1u);
    EXPECT_EQ(Log(car).seen.size(), 1u);
    zone->SetLocalScale({0.5f, 1, 0.5f});  // shrinks away from the car
    shape->Size = {1, 1, 1};
    Frames(3);
    shape->Size = {4, 1, 4};
    zone->SetLocalScale({1, 1, 1});
    Frames(3);
    EXPECT_EQ(Log(zone).seen.size(), 2u);
}

TEST_F(PhysicsTest, ImpulseBeforeTheFirstStepIsKept) {
    Object* box = Make("Box", {0, 1, 0}, {.kind = BodyType::Dynamic, .mass = 4});
    box->GetComponent<RigidBody>()->AddImpulse({0, 100, 8});  // 2 units per second along z
    EXPECT_EQ(box->GetComponent<RigidBody>()->Velocity().z, 2.0f);
    Frames(60);  // 50 steps of 0.02 s
    EXPECT_NEAR(box->Position().z, 2.0f, 1e-3f);
    EXPECT_EQ(box->Position().x, 0.0f);
    EXPECT_EQ(box->Position().y, 1.0f);
}

TEST_F(PhysicsTest, ChangedKindTakesEffect) {
    Object* car = Make("Car", {0, 0, 0}, kCar);
    auto* rigid = car->GetComponent<RigidBody>();
    Frames(3);
    rigid->AddImpulse({5, 0, 0});  // kinematic: ignored
    Frames(3);
    EXPECT_EQ(car->Position().x, 0.0f);
    rigid->Kind = BodyType::Dynamic;  // knocked loose
    rigid->AddImpulse({5, 0, 0});
    Frames(30);
    EXPECT_GT(car->Position().x, 1.0f);
}

}  // namespace
}  // namespace taxi
