/*
 * Exercises the world and its objects from outside: transforms, lookup by path and type, active
 * flags, destruction, template copying, scene loading, hook order and time. Most tests build a
 * small tree in a fresh TestWorld, often out of Recorder components, then change it or run frames
 * and compare the trace of hooks with an expected list. Since the trace keeps growing, a test
 * clears it once its setup is done, so that the lists hold just what the step under test caused.
 * Case tables carry expected values worked out by hand. Lambdas hung on a recorder's hooks let a
 * test act in the middle of a frame or a destruction.
 */
#include "engine/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestComponents.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/SceneFile.h"
#include "engine/Ui.h"

namespace taxi {
namespace {

using test::Mover;
using test::Recorder;
using test::TestWorld;
using Strings = std::vector<std::string>;

::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    // A NaN in any coordinate fails the check, because a comparison with NaN is false; a broken
    // transform cannot pass as near.
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// The gap is taken the short way round the circle: 359 and 1 differ by 358, and min(358, 2) gives
// 2. The fmod first drops whole turns, so 30 and 750 count as equal. Yaws need this because the
// same heading may come back as 315 or -45.
float AngleGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

void Load(World& world, const char* text) {
    std::string error;
    // A failed ASSERT returns from this helper alone, and the calling test carries on with
    // whatever was loaded. The error text is printed with the failure.
    ASSERT_TRUE(LoadSceneJson(world, Json::parse(text), "test.json", error)) << error;
}

long Count(const Strings& list, const std::string& item) {
    return std::count(list.begin(), list.end(), item);
}

// ---------------------------------------------------------------- hierarchy and transforms

// A parent at (10, 0, 0) turned 90 degrees right and scaled 2; its child one unit along the
// parent's x, turned 30 more; a grandchild one unit along the child's forward axis.
class TransformTest : public ::testing::Test {
protected:
    // The three yaws and the scale are chosen so that order matters: mixing up turning, scaling
    // and offsetting gives visibly different positions further down the tree.
    void SetUp() override {
        parent = w.world->CreateObject("Parent");
        parent->SetLocalPosition({10, 0, 0});
        parent->SetLocalEulerAngles({0, 90, 0});
        parent->SetLocalScale({2, 2, 2});
        child = w.world->CreateObject("Child", parent);
        child->SetLocalPosition({1, 0, 0});
        child->SetLocalEulerAngles({0, 30, 0});
        grandchild = w.world->CreateObject("Grandchild", child);
        grandchild->SetLocalPosition({0, 0, 1});
    }

    // GoogleTest makes a new fixture object for each test, so changes to this tree do not leak
    // from one test into the next.
    TestWorld w;
    Object* parent = nullptr;
    Object* child = nullptr;
    Object* grandchild = nullptr;
};

TEST_F(TransformTest, WorldPlacementGoesThroughParents) {
    // Turning 90 degrees right takes x to -z; the parent's scale doubles the offset.
    EXPECT_TRUE(Near(child->Position(), {10, 0, -2}));
    // Yaws about the same axis add up: 90 from the parent and 30 of its own.
    EXPECT_LT(AngleGap(child->EulerAngles().y, 120), 1e-3f);
    // Forward is +z at yaw 0, so a yaw of a degrees gives (sin a, 0, cos a).
    EXPECT_TRUE(Near(child->Forward(), {std::sin(120 * kDegToRad), 0, std::cos(120 * kDegToRad)}));
    // In the parent: (1, 0, 0) + (sin 30, 0, cos 30), scaled 2 and turned 90 degrees right.
    EXPECT_TRUE(Near(grandchild->Position(), {10 + std::sqrt(3.0f), 0, -3}));
    // The grandchild has no turn of its own and so shows the child's 120.
    EXPECT_LT(AngleGap(grandchild->EulerAngles().y, 120), 1e-3f);

    // The origin shows up a wrong offset, and the other two points a wrong turn or scale. The
    // round trip is made in both orders: local to world and back for the grandchild, world to
    // local and back for the parent.
    const Vec3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 7}};
    for (const Vec3& p : points) {
        EXPECT_TRUE(Near(grandchild->InverseTransformPoint(grandchild->TransformPoint(p)), p));
        EXPECT_TRUE(Near(parent->TransformPoint(parent->InverseTransformPoint(p)), p));
    }
}

TEST_F(TransformTest, SettingWorldPlacementWritesLocalValues) {
    grandchild->SetPosition({1, 2, 3});
    EXPECT_TRUE(Near(grandchild->Position(), {1, 2, 3}));
    grandchild->SetRotation(Quat::Euler(0, 200, 0));
    EXPECT_LT(AngleGap(grandchild->EulerAngles().y, 200), 1e-3f);
    // The world yaw asked for is 200 and the child already stands at 120, so 80 is left for the
    // local value.
    EXPECT_LT(AngleGap(grandchild->LocalEulerAngles().y, 80), 1e-3f);
    // The parent moves; the grandchild goes with it.
    parent->SetLocalPosition({0, 0, 0});
    // The parent goes from x = 10 to x = 0, a shift of -10, which takes the grandchild from x = 1
    // to x = -9. Its local values stay as SetPosition wrote them.
    EXPECT_TRUE(Near(grandchild->Position(), {-9, 2, 3}));
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOrLocal) {
    struct Case {
        bool keepWorld;
        Vec3 position, local;  // expected world and local positions after re-parenting
        float worldYaw, localYaw;
    };
    // (3, 4, 5) in the parent's frame: minus (10, 0, 0), turned 90 left, halved.
    const Case cases[] = {{true, {3, 4, 5}, {-2.5f, 2, -3.5f}, 45, 315},
                          {false, {20, 8, -6}, {3, 4, 5}, 135, 45}};
    // Kept: (3, 4, 5) less the parent's position is (-7, 4, 5), turned 90 left (-5, 4, -7), halved
    // (-2.5, 2, -3.5), with a local yaw of 45 - 90 = -45, the same as 315. Local: (3, 4, 5)
    // doubled is (6, 8, 10), turned right (10, 8, -6), moved by 10 (20, 8, -6), with a world yaw
    // of 45 + 90 = 135.
    for (const Case& c : cases) {
        Object* o = w.world->CreateObject(c.keepWorld ? "Kept" : "Local");
        o->SetLocalPosition({3, 4, 5});
        o->SetLocalEulerAngles({0, 45, 0});
        o->SetParent(parent, c.keepWorld);
        EXPECT_EQ(o->Parent(), parent);
        EXPECT_TRUE(Near(o->Position(), c.position));
        EXPECT_TRUE(Near(o->LocalPosition(), c.local));
        EXPECT_LT(AngleGap(o->EulerAngles().y, c.worldYaw), 1e-3f);
        EXPECT_LT(AngleGap(o->LocalEulerAngles().y, c.localYaw), 1e-3f);
        // Back to the root, keeping where it is.
        o->SetParent(nullptr, true);
        EXPECT_EQ(o->Parent(), nullptr);
        EXPECT_TRUE(Near(o->Position(), c.position));
        // With no parent, local and world position are the same thing, so both must equal the
        // world position held before the move.
        EXPECT_TRUE(Near(o->LocalPosition(), c.position));
    }
}

// World placements are kept between changes: after any change on the way up, an object's
// world position and rotation are what working them out afresh from the local values gives,
// to the bit, whether they were asked for before the change or not.
TEST_F(TransformTest, KeptPlacementsFollowEveryChange) {
    // A second root, turned and offset differently from the parent, so that moving the child under
    // it changes the child's world placement when the local values are kept.
    Object* other = w.world->CreateObject("Other");
    other->SetLocalPosition({-3, 1, 4});
    other->SetLocalEulerAngles({0, -50, 0});
    // The changes pile up on one tree, each starting from where the last one left it, so the order
    // of the rows matters. Turning "other", for example, reaches the child just because an earlier
    // row has moved the child under it.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"parent moved",
         [&] {
             parent->SetLocalPosition({4, 0, 2});
         }},
        {"parent turned",
         [&] {
             parent->SetLocalEulerAngles({0, 15, 0});
         }},
        {"parent rotated", [&] { parent->SetLocalRotation(Quat::Euler(10, 70, 0)); }},
        {"parent scaled",
         [&] {
             parent->SetLocalScale({1, 3, 0.5f});
         }},
        {"parent placed",
         [&] {
             parent->SetPosition({-1, 2, 3});
         }},
        {"parent faced", [&] { parent->SetRotation(Quat::Euler(0, 200, 0)); }},
        {"parent spun", [&] { parent->RotateAboutOwnAxis(kVecUp, 33); }},
        {"child moved",
         [&] {
             child->SetLocalPosition({0, 1, 2});
         }},
        {"child turned",
         [&] {
             child->SetLocalEulerAngles({0, 100, 0});
         }},
        {"child driven",
         [&] {
             child->TranslateOwn({0, 0, 1.5f});
         }},
        {"child spun", [&] { child->RotateAboutOwnAxis(kVecUp, -20); }},
        {"child moved elsewhere", [&] { child->SetParent(other, false); }},
        {"child moved elsewhere, kept where it is", [&] { child->SetParent(other, true); }},
        {"other turned",
         [&] {
             other->SetLocalEulerAngles({0, 80, 0});
         }},
        {"grandchild faced", [&] { grandchild->SetRotation(Quat::Euler(0, 45, 0)); }},
        {"grandchild placed",
         [&] {
             grandchild->SetPosition({5, 0, 5});
         }},
    };
    // The world rotation from the local ones, root first.
    auto rotationOf = [](const Object& o) {
        // Walks up from the object and inserts at the front, which puts the root at index 0. The
        // product must run root first because quaternion multiplication does not commute.
        std::vector<const Object*> chain;
        for (const Object* p = &o; p; p = p->Parent()) chain.insert(chain.begin(), p);
        Quat q = chain.front()->LocalRotation();
        // Normalizing after each product is part of the expected value. The test compares exactly,
        // and normalizing once at the end, or grouping the products differently, could round the
        // last bits another way.
        for (size_t i = 1; i < chain.size(); ++i) q = (q * chain[i]->LocalRotation()).Normalized();
        return q;
    };
    for (const Case& c : cases) {
        for (bool askedBefore : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (askedBefore ? ", asked before" : ""));
            // Asking first makes the world work out its placements, so the change then has kept
            // values to outdate. Without asking, the change may meet placements that are already
            // out of date, and the later read must still be right.
            if (askedBefore) {
                for (const Object* o : {child, grandchild}) {
                    o->Position();
                    o->Rotation();
                }
            }
            c.change();
            for (const Object* o : {child, grandchild}) {
                // Exact equality, not Near: a kept value must be the very one a fresh calculation
                // gives. The position is checked one level at a time, the child against its parent
                // and the grandchild against the child.
                EXPECT_EQ(o->Position(), o->Parent()->TransformPoint(o->LocalPosition()))
                    << o->Name();
                EXPECT_EQ(o->Rotation(), rotationOf(*o)) << o->Name();
            }
        }
    }
}

TEST_F(TransformTest, ChildrenByIndexAndOrder) {
    Object* second = w.world->CreateObject("Second", parent);
    EXPECT_EQ(parent->ChildCount(), 2u);
    EXPECT_EQ(parent->Child(0), child);
    EXPECT_EQ(parent->Child(1), second);
    // An index past the end gives null instead of failing, so callers can probe for a child.
    EXPECT_EQ(parent->Child(2), nullptr);
    EXPECT_EQ(parent->Child(1000), nullptr);
    EXPECT_EQ(grandchild->Child(0), nullptr);
    // Sibling indices count from 0, matching Child(i).
    EXPECT_EQ(second->SiblingIndex(), 1);
    // Re-parenting appends at the end.
    grandchild->SetParent(parent);
    // Parent already had Child and Second, so the newcomer takes index 2, and the count of its old
    // parent drops to 0.
    EXPECT_EQ(parent->Child(2), grandchild);
    EXPECT_EQ(child->ChildCount(), 0u);
    // A cycle is refused.
    parent->SetParent(grandchild);
    // The grandchild is now directly under parent, so this move would make parent its own
    // ancestor. Neither of the two links may change when it is refused.
    EXPECT_EQ(parent->Parent(), nullptr);
    EXPECT_EQ(grandchild->Parent(), parent);
}

TEST(FindTest, ByPathOfNames) {
    TestWorld w;
    World& world = *w.world;
    Object* levels = world.CreateObject("Levels");
    Object* level0 = world.CreateObject("Level0", levels);
    Object* nodes = world.CreateObject("Nodes", level0);
    Object* level1 = world.CreateObject("Level1", levels);
    // Two children share a name and a path leads to the one created first, so the second twin
    // needs no pointer here.
    Object* twinA = world.CreateObject("Twin", level1);
    world.CreateObject("Twin", level1);
    Object* hidden = world.CreateObject("Hidden");
    hidden->SetActive(false);
    Object* under = world.CreateObject("Under", hidden);

    struct Case {
        const char* path;
        Object* expected;
    };
    const Case cases[] = {{"Levels", levels},
                          {"Levels/Level0", level0},
                          {"Levels/Level0/Nodes", nodes},
                          {"Levels/Level1/Twin", twinA},  // the first of two
                          {"Hidden/Under", under},        // inactive objects are found too
                          {"Level0", nullptr},            // not at the root
                          {"Levels/Nodes", nullptr},
                          {"Levels/Level0/Nodes/More", nullptr},
                          {"", nullptr},
                          {"Levels/", nullptr},
                          {"Levels//Level0", nullptr},
                          {"levels", nullptr}};
    // A path is matched from a root down, one whole name per level and with case respected. Empty
    // names match nothing, which rules out "", a trailing slash and a doubled slash.
    for (const Case& c : cases) EXPECT_EQ(world.Find(c.path), c.expected) << c.path;
    EXPECT_EQ(nodes->Path(), "Levels/Level0/Nodes");

    // Nodes goes along with its parent, so both paths stop resolving at once, while the sibling
    // Level1 keeps its place.
    world.Destroy(level0);
    EXPECT_EQ(world.Find("Levels/Level0"), nullptr);
    EXPECT_EQ(world.Find("Levels/Level0/Nodes"), nullptr);
    EXPECT_EQ(world.Find("Levels/Level1"), level1);
}

// ---------------------------------------------------------------- active flags

// A type derived from one that is not final, with a descriptor of its own.
class LoudRecorder : public Recorder {
    TAXI_COMPONENT(LoudRecorder)
};
const TypeDescriptor& LoudRecorder::Descriptor() {
    // Built on the first call and kept for the rest of the run, so each call hands back the same
    // descriptor object.
    static const TypeDescriptor d = DescriptorBuilder<LoudRecorder>("LoudRecorder").Build();
    return d;
}

// Components are found by type: a final type by its descriptor, any other through the class
// tree (its derived types too), as a cast would find them.
TEST(ComponentTypeTest, FoundAsACastFindsThem) {
    TestWorld w;
    Object* o = w.world->CreateObject("Mixed");
    // Added before the plain Recorder on purpose: a lookup for Recorder must stop at this derived
    // one, which comes first in the object's order.
    auto* loud = o->AddComponent<LoudRecorder>();
    auto* button = o->AddComponent<Button>();
    auto* body = o->AddComponent<ContactBody>();
    auto* recorder = o->AddComponent<Recorder>();
    const std::vector<Component*> all = {loud, button, body, recorder};
    for (Component* c : all) {
        SCOPED_TRACE(c->Type().name);
        // dynamic_cast serves as the reference answer, for hits and misses alike. With four
        // components and these types, each comparison sees both outcomes.
        EXPECT_EQ(ComponentAs<Button>(c), dynamic_cast<Button*>(c));
        EXPECT_EQ(ComponentAs<ContactBody>(c), dynamic_cast<ContactBody*>(c));
        // The object has no RigidBody, so the answer is null for all four components.
        EXPECT_EQ(ComponentAs<RigidBody>(c), nullptr);
        EXPECT_EQ(ComponentAs<Recorder>(c), dynamic_cast<Recorder*>(c));
        EXPECT_EQ(ComponentAs<LoudRecorder>(c), dynamic_cast<LoudRecorder*>(c));
        const Component* constant = c;
        EXPECT_EQ(ComponentAs<Button>(constant), dynamic_cast<const Button*>(constant));
    }
    // The first of each type, in the object's order: the derived one counts as a Recorder.
    EXPECT_EQ(o->GetComponent<Recorder>(), loud);
    EXPECT_EQ(o->GetComponent<LoudRecorder>(), loud);
    EXPECT_EQ(o->GetComponent<Button>(), button);
    // Asking for a const type finds the same component as the plain type.
    EXPECT_EQ(o->GetComponent<const ContactBody>(), body);
    EXPECT_EQ(o->GetComponent<RigidBody>(), nullptr);
}

TEST(ActiveTest, ActiveInHierarchyThroughParents) {
    // The bits of mask are the own flags of top, middle and bottom, so eight rounds cover all
    // combinations. Mask 5 is the telling one: bottom is on by itself but inactive in the
    // hierarchy, because middle is off.
    for (int mask = 0; mask < 8; ++mask) {
        bool own[3] = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
        TestWorld w;
        Recorder* top = w.AddRecorder("Top");
        Recorder* middle = w.AddRecorder("Middle", &top->GetObject());
        Recorder* bottom = w.AddRecorder("Bottom", &middle->GetObject());
        Recorder* chain[3] = {top, middle, bottom};
        for (int i = 0; i < 3; ++i) chain[i]->GetObject().SetActive(own[i]);
        bool expected = true;
        for (int i = 0; i < 3; ++i) {
            // A running "and" down the chain: once one level is off, the levels below it stay
            // inactive whatever their own flags say.
            expected = expected && own[i];
            Object& o = chain[i]->GetObject();
            EXPECT_EQ(o.ActiveSelf(), own[i]) << mask << " " << i;
            EXPECT_EQ(o.ActiveInHierarchy(), expected) << mask << " " << i;
            EXPECT_EQ(chain[i]->IsActive(), expected) << mask << " " << i;
            // With true, an inactive component is passed over as if it were not there; with false
            // it is found regardless.
            EXPECT_EQ(o.GetComponent<Recorder>(true), expected ? chain[i] : nullptr);
            EXPECT_EQ(o.GetComponent<Recorder>(false), chain[i]);
        }
        // Worked out from IsActive, so the search is held to the same rule. In this chain it comes
        // to top or null, since an inactive top makes the rest inactive.
        Recorder* firstActive = nullptr;
        for (Recorder* r : chain) {
            if (!firstActive && r->IsActive()) firstActive = r;
        }
        EXPECT_EQ(w.world->FindComponent<Recorder>(true), firstActive) << mask;
        EXPECT_EQ(w.world->FindComponent<Recorder>(false), top);
    }
}

// ---------------------------------------------------------------- destroying

// Parent{R1, R2}[Child1{R3}[Grandchild{R4}], Child2{R5}]
class DestroyTest : public ::testing::Test {
protected:
    // Built inside one BeginBuilding/EndBuilding pair, so the tree is complete before the tests
    // look at it.
    void SetUp() override {
        w.world->BeginBuilding();
        r1 = w.AddRecorder("R1");
        parent = &r1->GetObject();
        // R2 sits on the same object as R1, which lets the tests tell the order of components on
        // one object from the order of objects.
        r2 = parent->AddComponent<Recorder>();
        r2->Label = "R2";
        r3 = w.AddRecorder("R3", parent);
        r4 = w.AddRecorder("R4", &r3->GetObject());
        r5 = w.AddRecorder("R5", parent);
        w.world->EndBuilding();
        // Drops the hooks that building the tree caused, so the tests can compare whole lists.
        w.trace.Clear();
    }

    TestWorld w;
    Object* parent = nullptr;
    Recorder *r1 = nullptr, *r2 = nullptr, *r3 = nullptr, *r4 = nullptr, *r5 = nullptr;
};

TEST_F(DestroyTest, HooksRunParentThenChildrenAndReferencesEmpty) {
    Ref<Object> grandchild(&r4->GetObject());
    Ref<Recorder> deepest(r4);
    Ref<Object> self(parent);
    bool resolvedInHook = false;
    r1->onDestroyed = [&](Recorder&) {
        // During the first hook the whole tree must still be reachable: the object itself, its
        // grandchild and that one's component. References empty after the hooks, not before.
        resolvedInHook =
            grandchild.Get() == &r4->GetObject() && deepest.Get() == r4 && self.Get() == parent;
    };
    // Combined with the earlier result instead of replacing it. R1's hook runs before R4's, so the
    // flag ends up true only if the references held in both.
    r4->onDestroyed = [&](Recorder&) { resolvedInHook = resolvedInHook && deepest.Get() == r4; };

    w.world->Destroy(parent);
    EXPECT_EQ(w.trace.Hooks("OnDestroyed"),
              (Strings{"R1.OnDestroyed", "R2.OnDestroyed", "R3.OnDestroyed", "R4.OnDestroyed",
                       "R5.OnDestroyed"}));
    EXPECT_TRUE(resolvedInHook);
    // No frame has run since Destroy: references, roots and searches must all reflect the loss as
    // soon as the call returns.
    EXPECT_FALSE(grandchild);
    EXPECT_EQ(grandchild.Get(), nullptr);
    EXPECT_EQ(deepest.Get(), nullptr);
    EXPECT_EQ(self.Get(), nullptr);
    EXPECT_TRUE(w.world->Roots().empty());
    EXPECT_EQ(w.world->Find("R1"), nullptr);
    EXPECT_EQ(w.world->FindComponent<Recorder>(), nullptr);

    // Destroying again, or after the frame, does nothing more.
    w.Run(2);
    // Still the five from the first destruction, and no Update from recorders that were destroyed
    // before their first frame.
    EXPECT_EQ(w.trace.Hooks("OnDestroyed").size(), 5u);
    EXPECT_TRUE(w.trace.Hooks("Update").empty());
}

TEST_F(DestroyTest, DestroyingAChildLeavesTheRest) {
    Ref<Object> child1(&r3->GetObject());
    w.world->Destroy(&r3->GetObject());
    // Destroying R3's object takes R4 below it along, and nothing beside or above it.
    EXPECT_EQ(w.trace.Hooks("OnDestroyed"), (Strings{"R3.OnDestroyed", "R4.OnDestroyed"}));
    EXPECT_FALSE(child1);
    EXPECT_EQ(parent->ChildCount(), 1u);
    // The remaining children close up, so R5's object moves from index 1 to 0.
    EXPECT_EQ(parent->Child(0), &r5->GetObject());
    w.Run(1);
    EXPECT_EQ(w.trace.Hooks("Update"), (Strings{"R1.Update", "R2.Update", "R5.Update"}));
}

// Hooks that destroy objects of the tree being destroyed: every hook still runs exactly once,
// the parent's first.
TEST_F(DestroyTest, HooksThatDestroyPartsOfTheSameTreeRunOnce) {
    struct Case {
        const char* name;
        int hookOf;         // which recorder's hook acts (1..5)
        int destroysWhose;  // the object of which recorder it destroys
    };
    const Case cases[] = {
        {"parent destroys a child", 1, 3},         {"child destroys itself", 3, 3},
        {"grandchild destroys its parent", 4, 3},  {"second child destroys the first", 5, 3},
        {"first child destroys the second", 3, 5}, {"parent destroys itself again", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld local;
        local.world->BeginBuilding();
        // Slot 0 stays empty so that an index equals the number in the label and the table can
        // name recorders by number.
        Recorder* rs[6] = {};
        rs[1] = local.AddRecorder("R1");
        rs[2] = rs[1]->GetObject().AddComponent<Recorder>();
        rs[2]->Label = "R2";
        rs[3] = local.AddRecorder("R3", &rs[1]->GetObject());
        rs[4] = local.AddRecorder("R4", &rs[3]->GetObject());
        rs[5] = local.AddRecorder("R5", &rs[1]->GetObject());
        local.world->EndBuilding();
        // The victims fall at different points of the walk. R4 hitting R3 names an object whose
        // hook has already run, R1 hitting R3 one whose hook is still to come, and R2 hitting R1
        // the very object being destroyed.
        Object* victim = &rs[c.destroysWhose]->GetObject();
        World* world = local.world.get();
        rs[c.hookOf]->onDestroyed = [world, victim](Recorder&) { world->Destroy(victim); };

        world->Destroy(&rs[1]->GetObject());
        Strings hooks = local.trace.Hooks("OnDestroyed");
        for (const char* label : {"R1", "R2", "R3", "R4", "R5"}) {
            EXPECT_EQ(Count(hooks, std::string(label) + ".OnDestroyed"), 1) << label;
        }
        // Stops here on an empty list, since indexing it on the next line would be undefined.
        ASSERT_FALSE(hooks.empty());
        EXPECT_EQ(hooks[0], "R1.OnDestroyed");
        EXPECT_TRUE(world->Roots().empty());
    }
}

// A whole world going away takes its roots last first, all at once: a hook that destroys a
// root still to come runs that root's hooks once, a root already gone cannot be found, and a
// root a hook makes on the way goes too.
TEST(DestroyWorldTest, EveryRootGoesOnceWhateverTheHooksDo) {
    // Declared outside the block because the hooks write to it while the world is being torn down
    // at the block's end.
    std::vector<std::string> gone;
    // Starts as true so that the check at the end also fails if R2's hook never runs to overwrite
    // it.
    bool foundGoneRoot = true;
    {
        TestWorld w;
        w.world->BeginBuilding();
        Recorder* r1 = w.AddRecorder("R1");
        Recorder* r2 = w.AddRecorder("R2");
        w.AddRecorder("R3");
        w.world->EndBuilding();
        World* world = w.world.get();
        for (Recorder* r : {r1, r2}) {
            r->onDestroyed = [&gone](Recorder& self) { gone.push_back(self.Label); };
        }
        w.world->Find("R3")->GetComponent<Recorder>()->onDestroyed = [&gone](Recorder& self) {
            gone.push_back(self.Label);
        };
        // R3 went first, so the lookup here must miss it. Destroying R1 now runs R1's hook inside
        // this one, before the teardown reaches R1 by itself; it must not run a second time then.
        r2->onDestroyed = [&, world, r1](Recorder& self) {
            gone.push_back(self.Label);
            foundGoneRoot = world->Find("R3") != nullptr;
            world->Destroy(&r1->GetObject());
        };
        r1->onDestroyed = [&, world](Recorder& self) {
            gone.push_back(self.Label);
            // A root born while its world is going down. Teardown has to look for roots again
            // until none are left, or Late would be missed.
            Recorder* late = world->CreateObject("Late")->AddComponent<Recorder>();
            late->Label = "Late";
            late->onDestroyed = [&gone](Recorder& l) { gone.push_back(l.Label); };
        };
        // The world goes before the test world drops the recorders' actions.
        w.world.reset();
    }
    // R3 is the last root and goes first, R2 follows, R2's hook takes R1, and R1's hook makes
    // Late, which goes at the end.
    EXPECT_EQ(gone, (std::vector<std::string>{"R3", "R2", "R1", "Late"}));
    EXPECT_FALSE(foundGoneRoot);
}

TEST(DestroyInactiveTest, NeverLoadedComponentsGetNoDestroyedHook) {
    TestWorld w;
    Object* hidden = w.world->CreateObject("Hidden");
    hidden->SetActive(false);
    auto* r = hidden->AddComponent<Recorder>();
    r->Label = "Hidden";
    w.Run(2);
    w.world->Destroy(hidden);
    // The object was never active, so OnLoaded never ran and there is nothing for OnDestroyed to
    // pair with. The two frames show that waiting does not change this.
    EXPECT_TRUE(w.trace.Hooks().empty());
}

TEST(DestroyAfterTest, WaitsGameSeconds) {
    struct Case {
        double delay;
        float timeScale;
        double frameTime;
        int frames;  // the frame at whose end the object goes; 0 for never (within 200)
    };
    const Case cases[] = {{0.5, 1, 0.1, 5},       {1.0, 0.5, 0.1, 20}, {0, 1, 0.1, 1},
                          {1.0, 1, 1.0 / 60, 60}, {1.0, 1, 0.02, 50},  {0.7, 1, 0.175, 4},
                          {0.3, 2, 0.05, 3},      {1.0, 0, 0.1, 0}};
    // The delay is counted in scaled time: 1 s at scale 0.5 with 0.1 s frames moves 0.05 s a frame
    // and ends in frame 20. A delay of 0 still lasts to the end of the next frame, and at scale 0
    // the delay never runs out. Sixty frames of 1/60 s must make a full second although 1/60 has
    // no exact binary value.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay) + " s at scale " + std::to_string(c.timeScale) +
                     ", frames of " + std::to_string(c.frameTime));
        TestWorld w;
        Recorder* r = w.AddRecorder("Doomed");
        w.world->SetTimeScale(c.timeScale);
        Ref<Object> doomed(&r->GetObject());
        w.world->Scheduler().DestroyAfter(&r->GetObject(), c.delay);
        int goneAt = 0;
        // Runs one frame at a time to catch the exact frame, and gives up after 200, which is how
        // the row at scale 0 ends.
        for (int frame = 1; frame <= 200 && !goneAt; ++frame) {
            w.Run(1, c.frameTime);
            if (!doomed) goneAt = frame;
        }
        EXPECT_EQ(goneAt, c.frames);
        EXPECT_EQ(w.trace.Hooks("OnDestroyed").size(), c.frames ? 1u : 0u);
    }
}

TEST(DestroyAfterTest, AlreadyDestroyedObjectIsLeftAlone) {
    TestWorld w;
    Recorder* r = w.AddRecorder("Doomed");
    w.world->Scheduler().DestroyAfter(&r->GetObject(), 0.1);
    w.world->Destroy(&r->GetObject());
    // Ten frames of 0.05 s make 0.5 s, well past the 0.1 s delay, so the scheduled entry does come
    // due and must find its object gone.
    w.Run(10, 0.05);
    EXPECT_EQ(w.trace.Hooks("OnDestroyed"), (Strings{"Doomed.OnDestroyed"}));
}

// ---------------------------------------------------------------- copying templates

TEST(InstantiateTest, DeepCopyRemapsReferencesInsideAndKeepsOutside) {
    TestWorld w;
    World& world = *w.world;
    Load(world, R"({"objects": [
        {"name": "Outside", "components": [{"type": "Recorder", "Label": "outside"}]},
        {"name": "Template", "tag": "Car", "position": [5, 0, 0], "children": [
            {"name": "Wheel", "position": [0, 0, 1],
             "components": [{"type": "Recorder", "Label": "wheel", "Watched": {"ref": "Template"}}],
             "children": [{"name": "Hidden", "active": false}]}],
         "components": [{"type": "Mover", "Speed": 7, "Label": "tpl", "Mode": "high",
            "Target": {"ref": "Template/Wheel"},
            "Listener": {"ref": "Outside", "component": "Recorder"},
            "Nodes": [{"ref": "Template/Wheel"}, {"ref": "Outside"}, null],
            "Stops": [{"Position": [1, 2, 3], "Wait": 0.5,
                       "Node": {"ref": "Template/Wheel/Hidden"}},
                      {"Node": {"ref": "Outside"}}]}]}]})");
    Object* outside = world.Find("Outside");
    Object* original = world.Find("Template");
    auto* outsideRecorder = outside->GetComponent<Recorder>();
    // The originals loaded with the scene; clearing leaves room for just the copy's hooks.
    w.trace.Clear();

    Object* copy = world.Instantiate(*original, {1, 2, 3}, Quat::Euler(0, 90, 0));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->Name(), "Template");
    EXPECT_EQ(copy->Tag(), "Car");
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_TRUE(Near(copy->Position(), {1, 2, 3}));
    Object* wheel = copy->FindChild("Wheel");
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(wheel, original->FindChild("Wheel"));
    // The wheel's offset (0, 0, 1) turned 90 degrees right becomes (1, 0, 0), and added to (1, 2,
    // 3) it gives (2, 2, 3). The template's own position (5, 0, 0) plays no part.
    EXPECT_TRUE(Near(wheel->Position(), {2, 2, 3}));  // its local offset, turned with the copy
    Object* hidden = wheel->FindChild("Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->ActiveSelf());

    auto* mover = copy->GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->Speed, 7);
    EXPECT_EQ(mover->Label, "tpl");
    EXPECT_EQ(mover->Mode, test::Gear::High);
    // A reference into the template must lead to the matching object of the copy; one that leads
    // out, like Listener below, keeps its target. The same rule is then checked inside a list,
    // where null stays null.
    EXPECT_EQ(mover->Target.Get(), wheel);
    EXPECT_EQ(mover->Listener.Get(), outsideRecorder);
    ASSERT_EQ(mover->Nodes.size(), 3u);
    EXPECT_EQ(mover->Nodes[0].Get(), wheel);
    EXPECT_EQ(mover->Nodes[1].Get(), outside);
    EXPECT_EQ(mover->Nodes[2].Get(), nullptr);
    ASSERT_EQ(mover->Stops.size(), 2u);
    EXPECT_TRUE(Near(mover->Stops[0].Position, {1, 2, 3}));
    EXPECT_EQ(mover->Stops[0].Wait, 0.5f);
    // The remapping also reaches references in a list of structs, even when the target is an
    // inactive object.
    EXPECT_EQ(mover->Stops[0].Node.Get(), hidden);
    EXPECT_EQ(mover->Stops[1].Node.Get(), outside);
    // This one points upwards, from a child to the root of the template, so it can be remapped
    // only once the root's copy is known.
    EXPECT_EQ(wheel->GetComponent<Recorder>()->Watched.Get(), copy);

    // The template is untouched.
    auto* originalMover = original->GetComponent<Mover>();
    // Checked after the copy's references were rewritten: the original must still refer to its own
    // parts and not share them with the copy.
    EXPECT_EQ(originalMover->Target.Get(), original->FindChild("Wheel"));
    EXPECT_EQ(original->FindChild("Wheel")->GetComponent<Recorder>()->Watched.Get(), original);

    // The copy's components load now, once, and start with the next frame.
    EXPECT_EQ(w.trace.Hooks(), (Strings{"wheel.OnLoaded"}));
    // The first frames of this world, so the original wheel has not started either and both start
    // now.
    w.Run(2);
    EXPECT_EQ(w.trace.Hooks("OnLoaded").size(), 1u);
    EXPECT_EQ(Count(w.trace.Hooks("Start"), "wheel.Start"), 2);  // the original's and the copy's
}

TEST(InstantiateTest, UnderAParentAtAWorldPlacement) {
    TestWorld w;
    Object* parent = w.world->CreateObject("Parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalEulerAngles({0, 90, 0});
    Object* original = w.world->CreateObject("Cone");
    original->AddComponent<Mover>()->Speed = 3;
    // The placement given is a world one even with a parent. The parent faces 90, so the copy's
    // local yaw has to come out at -60 for it to face 30 in the world.
    Object* copy = w.world->Instantiate(*original, {4, 5, 6}, Quat::Euler(0, 30, 0), parent);
    EXPECT_EQ(copy->Parent(), parent);
    // The copy becomes the parent's child, while the original stays at the root.
    EXPECT_EQ(parent->Child(0), copy);
    EXPECT_TRUE(Near(copy->Position(), {4, 5, 6}));
    EXPECT_LT(AngleGap(copy->EulerAngles().y, 30), 1e-3f);
    EXPECT_EQ(copy->GetComponent<Mover>()->Speed, 3);
}

// ---------------------------------------------------------------- loading and hook order

const char* kOrderScene = R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder", "Label": "a1"},
                                 {"type": "Recorder", "Label": "a2"}],
     "children": [
        {"name": "B", "components": [{"type": "Recorder", "Label": "b"}],
         "children": [{"name": "C", "components": [{"type": "Recorder", "Label": "c"}]}]},
        {"name": "D", "components": [{"type": "Recorder", "Label": "d"}]}]},
    {"name": "E", "components": [{"type": "Recorder", "Label": "e"}]}]})";

TEST(HookOrderTest, EveryHookRunsInSceneOrder) {
    TestWorld w;
    Load(*w.world, kOrderScene);
    // One fixed step in the second frame: 0.02 s frames against the 0.02 s step.
    w.Run(2, 0.02);
    // Depth first: an object's components in the order listed, then its children's, then the next
    // sibling. C therefore comes before D, though D is closer to the root.
    const Strings order = {"a1", "a2", "b", "c", "d", "e"};
    for (const char* hook : {"OnLoaded", "Start", "FixedUpdate", "Update"}) {
        Strings expected;
        // Update runs in the very frame that starts a component and so shows up in both frames.
        // The fixed steps of frame 1 come before Start, which leaves one for frame 2.
        int times = std::string(hook) == "Update" ? 2 : 1;
        for (int t = 0; t < times; ++t) {
            for (const std::string& label : order) expected.push_back(label + "." + hook);
        }
        EXPECT_EQ(w.trace.Hooks(hook), expected) << hook;
    }
    // Every loaded hook came before every start hook.
    Strings all = w.trace.Hooks();
    auto lastLoaded = std::find(all.begin(), all.end(), "e.OnLoaded");
    auto firstStart = std::find(all.begin(), all.end(), "a1.Start");
    // The lists compared above fix the order within each hook, so comparing the last OnLoaded with
    // the first Start is enough to keep the two groups apart.
    EXPECT_LT(lastLoaded - all.begin(), firstStart - all.begin());

    w.trace.Clear();
    // E is a separate root and must stay silent.
    w.world->Destroy(w.world->Find("A"));
    EXPECT_EQ(w.trace.Hooks(), (Strings{"a1.OnDestroyed", "a2.OnDestroyed", "b.OnDestroyed",
                                        "c.OnDestroyed", "d.OnDestroyed"}));
}

TEST(HookOrderTest, LoadedHooksSeeTheWholeSceneWithItsFields) {
    TestWorld w;
    // The first object's loaded hook already sees its reference to the last object resolved.
    Load(*w.world, R"({"objects": [
        {"name": "First", "components": [{"type": "Recorder", "Label": "first",
                                          "Watched": {"ref": "Last"}}]},
        {"name": "Last", "components": [{"type": "Recorder", "Label": "last"}]}]})");
    EXPECT_EQ(w.trace.Hooks(), (Strings{"first.OnLoaded", "last.OnLoaded"}));
    auto events = w.trace.HookEvents("first", "OnLoaded");
    ASSERT_EQ(events.size(), 1u);
    // The hook writes down the name of the watched object, so "Last" shows that the reference was
    // resolved before any loaded hook ran. Frame 0 means that no frame had run yet.
    EXPECT_EQ(events[0]["watched"], "Last");
    EXPECT_EQ(events[0]["frame"], 0);
}

TEST(HookOrderTest, InactiveAtLoadWaitsForFirstActivation) {
    TestWorld w;
    Load(*w.world, R"({"objects": [
        {"name": "Shown", "components": [{"type": "Recorder", "Label": "shown"}]},
        {"name": "Panel", "active": false, "components": [{"type": "Recorder", "Label": "panel"}],
         "children": [{"name": "Label", "components": [{"type": "Recorder", "Label": "label"}]}]},
        {"name": "Holder", "children": [
            {"name": "Off", "active": false,
             "components": [{"type": "Recorder", "Label": "off"}]}]}]})");
    w.Run(3);
    Strings hooks = w.trace.Hooks();
    for (std::string label : {"panel", "label", "off"}) {
        // rfind with start position 0 can match only at the beginning, so this tests that the
        // entry does not start with the label.
        for (const auto& h : hooks) EXPECT_NE(h.rfind(label + ".", 0), 0u) << h;
    }
    w.trace.Clear();

    w.world->Find("Panel")->SetActive(true);
    // Loaded at once, parent first; started with the next frame.
    EXPECT_EQ(w.trace.Hooks(), (Strings{"panel.OnLoaded", "label.OnLoaded"}));
    w.Run(1);
    EXPECT_EQ(w.trace.Hooks("Start"), (Strings{"panel.Start", "label.Start"}));
    // Update follows Start within the same frame, so the newly shown objects do not wait a further
    // frame.
    EXPECT_EQ(w.trace.Hooks("Update"), (Strings{"shown.Update", "panel.Update", "label.Update"}));

    // Hidden and shown again: no second loaded or start hook.
    w.world->Find("Panel")->SetActive(false);
    w.Run(1);
    w.world->Find("Panel")->SetActive(true);
    w.Run(1);
    // The trace has not been cleared since before the first showing. Two entries are therefore one
    // each for panel and label.
    EXPECT_EQ(w.trace.Hooks("OnLoaded").size(), 2u);
    EXPECT_EQ(w.trace.Hooks("Start").size(), 2u);

    // A child made active under an active parent, in the middle of a frame.
    w.trace.Clear();
    Recorder* shown = w.world->Find("Shown")->GetComponent<Recorder>();
    World* world = w.world.get();
    // Runs inside the Update pass, when this frame's Start pass is already over. OnLoaded comes at
    // once, but Start has to wait for the next frame.
    shown->onUpdate = [world](Recorder&) { world->Find("Holder/Off")->SetActive(true); };
    w.Run(1);
    EXPECT_EQ(w.trace.Hooks("OnLoaded"), (Strings{"off.OnLoaded"}));
    EXPECT_TRUE(w.trace.Hooks("Start").empty());
    // Takes the action off again so that the next frame shows nothing but the late start.
    shown->onUpdate = {};
    w.Run(1);
    EXPECT_EQ(w.trace.Hooks("Start"), (Strings{"off.Start"}));
}

TEST(HookOrderTest, InactiveObjectsGetNoSteps) {
    TestWorld w;
    Load(*w.world, kOrderScene);
    w.Run(1, 0.02);
    // Switching B off also silences C, which stays active by its own flag; D, a sibling of B,
    // keeps stepping.
    w.world->Find("A/B")->SetActive(false);
    w.world->Find("E")->SetActive(false);
    w.trace.Clear();
    w.Run(3, 0.02);
    const Strings stepping = {"a1", "a2", "d"};
    for (const char* hook : {"Update", "FixedUpdate"}) {
        Strings expected;
        // Frames of 0.02 s match the fixed step, so each of the three frames holds one fixed step
        // and one Update.
        for (int t = 0; t < 3; ++t) {
            for (const std::string& label : stepping) expected.push_back(label + "." + hook);
        }
        EXPECT_EQ(w.trace.Hooks(hook), expected) << hook;
    }
    w.world->Find("A/B")->SetActive(true);
    w.trace.Clear();
    w.Run(1, 0.02);
    // B and C return to their places in scene order and are not put at the end; E is still off.
    EXPECT_EQ(w.trace.Hooks("Update"),
              (Strings{"a1.Update", "a2.Update", "b.Update", "c.Update", "d.Update"}));
}

// A hook that changes the hierarchy in the middle of a pass: every other component still gets
// its step exactly once in that frame.
TEST(HookOrderTest, ChangesDuringAPassDoNotSkipOrRepeatSteps) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(World&);
        Strings survivors;
    };
    const Case cases[] = {
        {"destroys an earlier object",
         [](World& world) {
             world.Destroy(world.Find("A"));
             // Searching right after the change, while the pass is still running, makes the world
             // answer from the changed hierarchy. The pass must not lose its place over it.
             world.FindComponent<Recorder>();
         },
         {"b", "c", "d"}},
        {"moves a later object before itself",
         [](World& world) {
             // D moves under A, that is, before B in scene order, while B is the one running. A
             // pass that carried on by position in the new order would skip D.
             world.Find("D")->SetParent(world.Find("A"));
             world.FindComponent<Recorder>();
         },
         {"a", "b", "c", "d"}},
        {"creates an object",
         [](World& world) {
             world.CreateObject("New");
             world.FindComponent<Recorder>();
         },
         {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        for (const char* hook : {"Update", "FixedUpdate", "Start"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + hook);
            TestWorld w;
            w.world->BeginBuilding();
            for (const char* name : {"A", "B", "C", "D"}) {
                // Turns the object's capital letter into a small label, 'C' - 'A' + 'a' being 'c',
                // so objects and recorders have different names in the trace.
                w.AddRecorder(name)->Label = std::string(1, static_cast<char>(name[0] - 'A' + 'a'));
            }
            w.world->EndBuilding();
            // Start runs once in a component's life, so that case must catch the very first frame.
            // The other two need a frame beforehand, because nothing gets a fixed step before it
            // has started.
            if (std::string(hook) != "Start") w.Run(1, 0.02);
            Recorder* b = w.world->Find("B")->GetComponent<Recorder>();
            World* world = w.world.get();
            // The done flag lives in the stored lambda, hence mutable, and holds the change to the
            // first call. B acts because it has one neighbour before it and two after it.
            auto once = [world, change = c.change, done = false](Recorder&) mutable {
                if (!done) change(*world);
                done = true;
            };
            if (std::string(hook) == "Update") b->onUpdate = once;
            if (std::string(hook) == "FixedUpdate") b->onFixedUpdate = once;
            if (std::string(hook) == "Start") b->onStart = once;
            w.trace.Clear();
            w.Run(1, 0.02);
            Strings got = w.trace.Hooks(hook);
            for (const char* label : {"a", "b", "c", "d"}) {
                bool survives = std::count(c.survivors.begin(), c.survivors.end(), label) > 0;
                // The earlier object ran before it was destroyed.
                long expected = survives || std::string(label) == "a" ? 1 : 0;
                // Counts instead of comparing lists: each step must happen exactly once, whatever
                // order a change of hierarchy leads to.
                EXPECT_EQ(Count(got, std::string(label) + "." + hook), expected) << label;
            }
        }
    }
}

// ---------------------------------------------------------------- the frame's order

Routine ReportAfterAFrame(Recorder& r) {
    // Suspends until the world resumes it in a later frame. The recorder is held by reference, so
    // it must still be alive then; the reader of this trace sees that happen before A is
    // destroyed.
    co_await NextFrame{};
    // Sends the same kind of event as a recorder's own hooks, so the routine shows up in the trace
    // as "A.Routine" among them.
    r.GetWorld().Services().Emit(
        "hook", {{"label", r.Label}, {"hook", "Routine"}, {"frame", r.GetWorld().FrameCount()}});
}

TEST(FrameOrderTest, StepsRunInTheLoopsOrder) {
    TestWorld w;
    test::TempDir dir;
    dir.Write(
        "next.json",
        R"({"objects": [{"name": "S", "components": [{"type": "Recorder", "Label": "S"}]}]})");
    auto list = std::make_shared<SceneList>();
    std::string error;
    ASSERT_TRUE(SceneList::Load(dir.Write("scenes.json", R"(["next.json"])"), *list, error))
        << error;
    World& world = *w.world;
    // LoadScene takes an index into this list, so the list must be in place before index 0 is
    // asked for.
    world.SetSceneList(list);

    Recorder* a = w.AddRecorder("A");
    Recorder* b = w.AddRecorder("B");
    // Switched off before the first frame, so B's Start is still owed when it is switched on
    // between the frames.
    b->GetObject().SetActive(false);
    Recorder* c = w.AddRecorder("C");
    Object* button = world.CreateObject("Button");
    auto* rect = button->AddComponent<UiRect>();
    // Anchors from 0 to 1 with no extra size stretch the rectangle over the whole area, which puts
    // the pointer at (100, 100) inside it.
    rect->AnchorMin = {0, 0};
    rect->AnchorMax = {1, 1};
    rect->Size = {0, 0};
    auto* control = button->AddComponent<Button>();
    // A click calls the operation "Take" with the value 5 on A's recorder, which brings the
    // button's turn in the frame into the trace.
    control->Target = Ref<Object>(&a->GetObject());
    control->ComponentType = "Recorder";
    control->Operation = "Take";
    control->Argument = 5;

    std::vector<bool> heldInFixed, releasedInUpdate;
    a->onFixedUpdate = [&](Recorder& r) { heldInFixed.push_back(r.GetWorld().Pointer().held); };
    a->onUpdate = [&](Recorder& r) { releasedInUpdate.push_back(r.GetWorld().Pointer().released); };

    // Frame 1 starts A and C; the pointer goes down over the button.
    world.Frame(0.02, PointerSample{true, {100, 100}});
    ASSERT_EQ(world.FrameCount(), 1);
    // Frame 1 left samples of its own; just those of frame 2 are compared.
    heldInFixed.clear();
    releasedInUpdate.clear();

    // Between frames: each piece of work is set up to happen in frame 2.
    b->GetObject().SetActive(true);
    a->StartRoutine(ReportAfterAFrame(*a));
    a->Invoke("Ping", 0);
    // The delay equals the length of the coming frame, so it runs out in that frame.
    world.Scheduler().DestroyAfter(&c->GetObject(), 0.02);
    // Only asks for the change: A, B and C must still get their full frame before the scene is
    // swapped at its end.
    world.LoadScene(0);
    w.trace.Clear();

    world.Frame(0.02, PointerSample{false, {100, 100}});
    // Letting go over the button completes the click, handled after the updates, followed by the
    // routine, the delayed call and the timed destruction. The scene change comes last: A and B
    // go, C is already gone, and S loads.
    EXPECT_EQ(w.trace.Hooks(),
              (Strings{"A.FixedUpdate", "C.FixedUpdate", "B.Start", "A.Update", "B.Update",
                       "C.Update", "A.Take", "A.Routine", "A.Ping", "C.OnDestroyed",
                       "A.OnDestroyed", "B.OnDestroyed", "S.OnLoaded"}));
    // The fixed step still saw the previous frame's pointer; the update saw this frame's.
    EXPECT_EQ(heldInFixed, (std::vector<bool>{true}));
    EXPECT_EQ(releasedInUpdate, (std::vector<bool>{true}));
    auto takes = w.trace.HookEvents("A", "Take");
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0]["value"], 5);
    EXPECT_EQ(world.CurrentScene(), 0);
    EXPECT_NE(world.Find("S"), nullptr);
    EXPECT_EQ(world.Find("A"), nullptr);
}

// ---------------------------------------------------------------- time

TEST(TimeTest, FrameTimeIsCappedAndScaled) {
    struct Case {
        double frameTime;
        float scale;
        float maximum;
        float expected;
    };
    const Case cases[] = {
        {1.0 / 60, 1, 0.3333333f, 1.0f / 60},
        {1.0 / 60, 0.5f, 0.3333333f, 0.5f / 60},
        {0.1, 2, 0.3333333f, 0.2f},
        {0.05, 0, 0.3333333f, 0},
        {1.0, 1, 0.3333333f, 0.3333333f},
        {1.0, 0.5f, 0.3333333f, 0.16666665f},
        {0.25, 1, 0.1f, 0.1f},
        {0.25, 3, 0.1f, 0.3f},
        {-0.1, 1, 0.3333333f, 0},
    };
    // The cap applies to the real frame time and the scale comes after it. A 0.25 s frame capped
    // at 0.1 and scaled by 3 gives 0.3, which is above the cap. A negative frame time counts as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameTime) + " at scale " + std::to_string(c.scale));
        TestWorld w;
        Recorder* r = w.AddRecorder("R");
        w.world->SetTimeScale(c.scale);
        w.world->SetMaximumDeltaTime(c.maximum);
        std::vector<float> seen;
        r->onUpdate = [&seen](Recorder& self) { seen.push_back(self.DeltaTime()); };
        w.Run(3, c.frameTime);
        ASSERT_EQ(seen.size(), 3u);
        for (float dt : seen) EXPECT_NEAR(dt, c.expected, 1e-6f);
        EXPECT_NEAR(w.world->DeltaTime(), c.expected, 1e-6f);
        // Game time is the sum of the scaled, capped frame times, here three equal ones.
        EXPECT_NEAR(w.world->Time(), 3 * c.expected, 1e-5);
    }
}

TEST(TimeTest, FixedStepsComeFromAnAccumulator) {
    struct Case {
        double frameTime;
        float fixedStep;
        float scale;
        int frames;
        int steps;  // -1: only check that physics time keeps up with game time
    };
    const Case cases[] = {
        {1.0 / 60, 0.02f, 1, 60, 50},      {1.0 / 30, 0.02f, 1, 30, 50},
        {0.02, 0.02f, 1, 50, 50},          {0.05, 0.02f, 1, 20, 50},
        {1.0 / 60, 0.01f, 1, 60, 100},     {0.1, 0.02f, 1, 3, 15},
        {1.0 / 60, 0.02f, 0.5f, 60, -1},   {1.0 / 60, 0.02f, 2, 60, -1},
        {1.0 / 60, 0.02f, 0.25f, 240, -1}, {1.0, 0.02f, 1, 6, -1},
    };
    // Steps follow real time: 60 frames of 1/60 s hold 1 / 0.02 = 50 steps. The scale changes how
    // much game time a step covers, not how many steps fit. The last row has 1 s frames, which the
    // cap cuts to a third of a second.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameTime) + " frames, " + std::to_string(c.fixedStep) +
                     " steps, scale " + std::to_string(c.scale));
        TestWorld w;
        Recorder* r = w.AddRecorder("R");
        w.world->SetFixedDeltaTime(c.fixedStep);
        w.world->SetTimeScale(c.scale);
        int steps = 0;
        double physicsTime = 0;
        r->onFixedUpdate = [&](Recorder& self) {
            ++steps;
            physicsTime += self.DeltaTime();
            // Inside a fixed step both the component and the world report the step's length, 0.02
            // at scale 0.5 being 0.01, and not the frame's.
            EXPECT_FLOAT_EQ(self.DeltaTime(), c.fixedStep * c.scale);
            EXPECT_FLOAT_EQ(self.GetWorld().DeltaTime(), c.fixedStep * c.scale);
        };
        // The first frame starts the recorder; its fixed steps run before that.
        w.Run(1, c.frameTime);
        // What the first frame left in the accumulator stays there. With 0.05 s frames that is
        // 0.05 - 2 * 0.02 = 0.01, and the 1.01 s at hand after 20 more frames still give 50 steps.
        steps = 0;
        physicsTime = 0;
        double before = w.world->Time();
        w.Run(c.frames, c.frameTime);
        if (c.steps >= 0) {
            EXPECT_EQ(steps, c.steps);
        }
        double gameTime = w.world->Time() - before;
        // Physics may lag or lead by less than one step, the part still waiting in the
        // accumulator, so one scaled step is the widest gap allowed.
        EXPECT_NEAR(physicsTime, gameTime, c.fixedStep * c.scale + 1e-6);
        // Outside the fixed steps frame time reads the frame's again.
        EXPECT_NEAR(w.world->DeltaTime(), std::min(c.frameTime, 0.3333333) * c.scale, 1e-6);
    }
}

TEST(TimeTest, NoFixedStepsWhilePaused) {
    TestWorld w;
    Recorder* r = w.AddRecorder("R");
    w.Run(1);
    int steps = 0;
    std::vector<float> updateTimes;
    r->onFixedUpdate = [&steps](Recorder&) { ++steps; };
    r->onUpdate = [&updateTimes](Recorder& self) { updateTimes.push_back(self.DeltaTime()); };
    w.world->SetTimeScale(0);
    double before = w.world->Time();
    // Update still runs in each paused frame, with a frame time of exactly 0, while game time
    // stands still.
    w.Run(120);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(w.world->Time(), before);
    ASSERT_EQ(updateTimes.size(), 120u);
    for (float dt : updateTimes) EXPECT_EQ(dt, 0.0f);
    // Back to normal speed: the pause left nothing in the accumulator to catch up on.
    w.world->SetTimeScale(1);
    w.Run(1, 0.1);
    // One frame of 0.1 s holds five steps of 0.02 s. Had the 120 paused frames been saved up, far
    // more would run here.
    EXPECT_EQ(steps, 5);
    // Each of the two SetTimeScale calls sends one event carrying the new scale.
    auto scales = w.trace.Named("timescale");
    ASSERT_EQ(scales.size(), 2u);
    EXPECT_EQ(scales[0].fields["value"], 0.0);
    EXPECT_EQ(scales[1].fields["value"], 1.0);
}

}  // namespace
}  // namespace taxi
