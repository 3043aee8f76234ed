// The route's components as scene files, dumps and the editor see them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SceneFile.h"
#include "route/CarPath.h"
#include "route/NodeScript.h"
#include "route/RouteTestSupport.h"

namespace taxi {
namespace {

// One row of an expected descriptor, filled by position. Leaving off the tail means no range and
// empty help, so a row with help but no range, such as StopPoint's, has to spell out false, 0, 0
// first.
struct ExpectedField {
    const char* name;
    const char* typeName;
    bool shown;
    Json defaultValue;
    bool hasRange = false;
    float rangeMin = 0, rangeMax = 0;
    const char* help = "";
};

// Compares by index, so moving a field fails even when the set of fields is unchanged. The size
// check returns from this helper before the loop could run past the end of type.fields, but the
// calling test carries on.
void ExpectFields(const TypeDescriptor& type, const std::vector<ExpectedField>& expected) {
    ASSERT_EQ(type.fields.size(), expected.size()) << type.name;
    for (size_t i = 0; i < expected.size(); ++i) {
        const FieldInfo& f = type.fields[i];
        const ExpectedField& e = expected[i];
        SCOPED_TRACE(type.name + "." + e.name);
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.typeName, e.typeName);
        EXPECT_EQ(f.shown, e.shown);
        EXPECT_EQ(f.defaultValue, e.defaultValue);
        EXPECT_EQ(f.hasRange, e.hasRange);
        // Bounds are compared only where a range is expected; for other fields they are left
        // unchecked.
        if (e.hasRange) {
            EXPECT_FLOAT_EQ(f.rangeMin, e.rangeMin);
            EXPECT_FLOAT_EQ(f.rangeMax, e.rangeMax);
        }
        EXPECT_EQ(f.help, e.help);
    }
}

// Collects the names in the order the descriptor holds them and checks on the way that no op takes
// an int. A failed check doesn't stop the loop, so the caller still gets the full list.
std::vector<std::string> OpNames(const TypeDescriptor& type) {
    std::vector<std::string> names;
    for (const OpInfo& op : type.ops) {
        EXPECT_FALSE(op.takesInt) << op.name;
        names.push_back(op.name);
    }
    return names;
}

// An unset reference is null in JSON, while a list without entries is an empty array; the two
// don't compare equal.
const Json kNull = nullptr;
const Json kZeroVector = Json::array({0.0f, 0.0f, 0.0f});
const Json kEmptyList = Json::array();

TEST(RouteDescriptorTest, NodeScriptFieldsInDeclaredOrder) {
    // Hidden fields have rows too, because the shown flag doesn't remove a field from the
    // descriptor. Speed, for one, is hidden yet has a default of 15, while the Speed inside the
    // ThisNodeClass record starts at 0.
    ExpectFields(
        NodeScript::Descriptor(),
        {
            {"CurvePoint", "bool", true, false},
            {"StopPoint", "bool", true, false, false, 0, 0, "Stop Points don't work in Edit mode"},
            {"SmoothStopping", "bool", true, false},
            {"StopTime", "float", true, 1.0f},
            {"EntryDistance", "float", true, 2.0f, true, 0, 100},
            {"ExitDistance", "float", true, 2.0f, true, 0, 100},
            {"Speed", "float", false, 15.0f},
            {"BefNode", "ref", true, kNull},
            {"AftNode", "ref", true, kNull},
            {"CurveStartPoint", "vec3", false, kZeroVector},
            {"CurveEndPoint", "vec3", false, kZeroVector},
            {"Car", "ref", false, kNull},
            {"ThisNodeClass", "record", false, Json{{"Node", nullptr}, {"Speed", 0.0f}}},
        });
    // The whole list is compared here, so adding, removing or reordering an op of NodeScript means
    // changing this line.
    EXPECT_EQ(OpNames(NodeScript::Descriptor()),
              (std::vector<std::string>{"AddNode", "RemoveNode"}));
}

TEST(RouteDescriptorTest, CarPathFieldsInDeclaredOrder) {
    // A range doesn't bound the default: SingleSpeed starts at 0 although its range begins at
    // 0.01.
    ExpectFields(CarPath::Descriptor(), {
                                            {"Nodes", "list<ref>", true, kEmptyList},
                                            {"NodesProperties", "list<record>", true, kEmptyList},
                                            {"RotationSpeed", "float", true, 50.0f},
                                            {"NodeThreshold", "float", true, 0.25f},
                                            {"Repeat", "bool", true, true},
                                            {"ReverseDirections", "bool", true, false},
                                            {"SingleSpeedForAllNodes", "bool", true, false},
                                            {"SingleSpeed", "float", true, 0.0f, true, 0.01f, 120},
                                            {"NodeParent", "ref", true, kNull},
                                            {"StartCar", "bool", true, false},
                                            {"Speed", "float", true, 0.0f},
                                        });
    std::vector<std::string> ops = OpNames(CarPath::Descriptor());
    // Only presence is checked, unlike for NodeScript, so CarPath may have further ops and their
    // order is free.
    for (const char* op : {"RecalculatePath", "ReevaluatePath", "AddNode", "RemoveNode",
                           "SampleRotation", "MTSP", "delay"}) {
        EXPECT_NE(std::find(ops.begin(), ops.end(), op), ops.end()) << op;
    }
}

TEST(RouteDescriptorTest, CarPathRuntimeMembersStartAsStated) {
    CarPath path;
    EXPECT_EQ(path.NumberOfTurnPoints, 100);
    EXPECT_TRUE(path.points.empty());
    EXPECT_TRUE(path.ienum.Empty());
    // All four components are zero, which is not the identity rotation, so the starting value
    // can't be used to rotate anything.
    EXPECT_EQ(path.SampledRotation, (Quat{0, 0, 0, 0}));
    EXPECT_EQ(path.OriginalSpeed, 0.0f);
    for (const char* runtime :
         {"points", "ienum", "NumberOfTurnPoints", "SampledRotation", "OriginalSpeed"}) {
        // These members must stay out of the descriptor; adding one as a field would also break
        // the exact field list checked for CarPath above.
        EXPECT_EQ(CarPath::Descriptor().FindField(runtime), nullptr) << runtime;
    }
}

TEST(RouteDescriptorTest, RegistryKnowsTheRouteTypes) {
    for (const char* name : {"NodeScript", "CarPath", "PlayerController", "CameraFollow"}) {
        EXPECT_NE(testing::RouteTypes().Find(name), nullptr) << name;
    }
}

// Both members count towards equality, and nodes are compared by which object they point to. A
// default entry has no node and speed 0, matching the default of ThisNodeClass in the NodeScript
// descriptor.
TEST(NodeListClassTest, EqualWhenSameNodeAndSpeed) {
    World world(testing::RouteTypes());
    Object* a = world.CreateObject("A");
    Object* b = world.CreateObject("B");
    EXPECT_EQ((NodeListClass{a, 15}), (NodeListClass{a, 15}));
    EXPECT_NE((NodeListClass{a, 15}), (NodeListClass{a, 16}));
    EXPECT_NE((NodeListClass{a, 15}), (NodeListClass{b, 15}));
    EXPECT_EQ(NodeListClass{}, (NodeListClass{nullptr, 0}));
}

// A scene file with every stored route field set away from its default reads back the same,
// and a dump lists the fields in their declared order.
TEST(RouteDescriptorTest, SceneFileRoundTripAndDump) {
    // Fields at their default have to be left out here, since saving must give back exactly this
    // JSON: B has no Speed because it keeps 15, and A has no BefNode because it is null. Car comes
    // before Route yet refers to Route/A, so references must resolve to objects that appear later
    // in the file.
    const Json scene = Json::parse(R"({ "objects": [
      { "name": "Car", "components": [ { "type": "CarPath",
          "Nodes": [ { "ref": "Route/A" }, { "ref": "Route/B" } ],
          "NodesProperties": [ { "Node": { "ref": "Route/A" }, "Speed": 30.0 },
                               { "Node": { "ref": "Route/B" }, "Speed": 40.0 } ],
          "RotationSpeed": 70.0, "NodeThreshold": 0.5, "Repeat": false,
          "ReverseDirections": true, "SingleSpeedForAllNodes": true, "SingleSpeed": 9.0,
          "NodeParent": { "ref": "Route" }, "StartCar": true, "Speed": 3.0 } ] },
      { "name": "GameFlow", "components": [ { "type": "GameManager",
          "NodeParent": { "ref": "Route" } } ] },
      { "name": "Route", "children": [
        { "name": "A", "components": [ { "type": "NodeScript", "CurvePoint": true,
            "SmoothStopping": true, "StopTime": 2.0, "EntryDistance": 3.0,
            "ExitDistance": 4.0, "Speed": 30.0, "AftNode": { "ref": "Route/B" },
            "CurveStartPoint": [1.0, 2.0, 3.0], "CurveEndPoint": [4.0, 5.0, 6.0],
            "Car": { "ref": "Car" },
            "ThisNodeClass": { "Node": { "ref": "Route/A" }, "Speed": 30.0 } } ] },
        { "name": "B", "components": [ { "type": "NodeScript", "StopPoint": true,
            "BefNode": { "ref": "Route/A" }, "Car": { "ref": "Car" } } ] } ] } ] })");
    World world(testing::RouteTypes());
    // Set before loading, so the scene is read with the world not playing even though StartCar is
    // true.
    world.SetPlaying(false);
    std::string error;
    ASSERT_TRUE(LoadSceneJson(world, scene, "route.json", error)) << error;
    EXPECT_EQ(SaveSceneJson(world), scene);

    auto* path = world.Find("Car")->GetComponent<CarPath>();
    Json dump = ComponentFieldsJson(*path);
    std::vector<std::string> keys;
    for (const auto& [key, value] : dump.items()) keys.push_back(key);
    std::vector<std::string> declared;
    for (const FieldInfo& f : CarPath::Descriptor().fields) declared.push_back(f.name);
    // Comparing whole lists catches a missing, extra or misplaced key at once.
    EXPECT_EQ(keys, declared);
    // A dump writes a reference as its bare path, where the scene file wraps it as an object with
    // a "ref" key.
    EXPECT_EQ(dump["NodesProperties"][1]["Node"], "Route/B");
    EXPECT_EQ(dump["NodeParent"], "Route");
}

// The first record is valid, null node included, so the message has to carry index 1 to point at
// the wrong one. It starts with the file name given to the loader and ends with the offending
// value as JSON, quotes included.
TEST(RouteDescriptorTest, BadRecordNamesItsPath) {
    const Json scene = Json::parse(R"({ "objects": [
      { "name": "Car", "components": [ { "type": "CarPath",
          "NodesProperties": [ { "Node": null, "Speed": 1.0 },
                               { "Node": null, "Speed": "x" } ] } ] } ] })");
    World world(testing::RouteTypes());
    std::string error;
    EXPECT_FALSE(LoadSceneJson(world, scene, "bad.json", error));
    EXPECT_EQ(error,
              "bad.json: /objects/0/components/0/NodesProperties/1/Speed: expected a number, "
              "got \"x\"");
}

}  // namespace
}  // namespace taxi
