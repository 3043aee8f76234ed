/*
 * Exercises scene loading and saving end to end: scene text goes into a file in a temporary
 * folder, is loaded into a fresh test world, and the resulting objects, error text and recorded
 * hooks are compared with what the text asked for. Tables of bad input share one pattern: the load
 * must return false, the error must start with the file and the place in the JSON, and the world
 * or list must be as it was before. Later tests save a loaded scene and load it again, then cover
 * scene lists and the confinement of their entries to one folder. The last group switches scenes
 * by number through a list set on the world, where the order of hooks, routines and delayed calls
 * around the switch matters.
 */
#include "engine/SceneFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestComponents.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace taxi {
namespace {

using test::Gear;
using test::Mover;
using test::Recorder;
using test::TempDir;
using test::TestWorld;
using Strings = std::vector<std::string>;

// Shared by the load test and the save test, so a change here shifts expectations in both,
// including the root count of three and the order Levels, Car, Radio. Car refers to Radio, which
// comes later in the text, and Radio refers back to Car. No order of creation could satisfy both,
// so references can be bound only once the objects and components exist.
const char* kRouteScene = R"({"objects": [
  {"name": "Levels", "children": [
    {"name": "Level0", "tag": "Level", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "scale": [2, 2, 2], "children": [
      {"name": "Nodes", "children": [{"name": "N0", "position": [0, 0, 5]}, {"name": "N1"}]}]}]},
  {"name": "Car", "active": false, "components": [
    {"type": "Mover", "Speed": 4.5, "Lanes": 3, "Loop": true, "Label": "taxi",
     "Offset": [0, 0.5, -1], "Paint": [1, 0.5, 0], "Mode": "reverse",
     "Target": {"ref": "Levels/Level0/Nodes"},
     "Listener": {"ref": "Radio", "component": "Recorder"},
     "Nodes": [{"ref": "Levels/Level0/Nodes/N0"}, {"ref": "Levels/Level0/Nodes/N1"}, null],
     "Stops": [{"Position": [1, 0, 2], "Wait": 1.5, "Node": {"ref": "Levels/Level0/Nodes/N1"}},
               {"Wait": 2}]},
    {"type": "Text", "Value": "Fare", "Align": "left", "TextColor": [0, 0, 0, 0.5]}]},
  {"name": "Radio", "components": [{"type": "Recorder", "Label": "radio",
                                    "Watched": {"ref": "Car"}},
                                   {"type": "Mover", "Lanes": 4.0}]}]})";

// Loads the scene once and then checks it from the outside in: transforms and tags, each kind of
// component field, references, records, and last the trace of what ran during the load. Pointers
// are asserted before use, since a null one would crash the test rather than fail it.
TEST(SceneFileTest, LoadsObjectsComponentsFieldsAndReferences) {
    TestWorld w;
    TempDir dir;
    std::string error;
    ASSERT_TRUE(LoadSceneFile(*w.world, dir.Write("route.json", kRouteScene), error)) << error;
    World& world = *w.world;

    ASSERT_EQ(world.Roots().size(), 3u);
    Object* level = world.Find("Levels/Level0");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Tag(), "Level");
    EXPECT_EQ(level->LocalPosition(), (Vec3{1, 2, 3}));
    EXPECT_NEAR(level->LocalEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(level->LocalScale(), (Vec3{2, 2, 2}));
    Object* n0 = world.Find("Levels/Level0/Nodes/N0");
    ASSERT_NE(n0, nullptr);
    // (0, 0, 5) scaled 2 and turned 90 degrees right, from (1, 2, 3).
    EXPECT_NEAR(n0->Position().x, 11, 1e-4);
    EXPECT_NEAR(n0->Position().z, 3, 1e-4);
    // Levels gives neither tag nor scale, so this pins the defaults: an empty tag and a scale of
    // one. A default scale of zero would collapse the children.
    EXPECT_EQ(world.Find("Levels")->Tag(), "");
    EXPECT_EQ(world.Find("Levels")->LocalScale(), (Vec3{1, 1, 1}));

    Object* car = world.Find("Car");
    ASSERT_NE(car, nullptr);
    // An inactive object is still found by path and still has its components and field values;
    // being inactive holds back its hooks, not its loading.
    EXPECT_FALSE(car->ActiveSelf());
    auto* mover = car->GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    // Exact comparison is sound here because 4.5, like the 0.5 and 1.5 used further down, has an
    // exact binary form. A value such as 0.1 would have to be written with the f suffix on the
    // expected side to match a float field.
    EXPECT_EQ(mover->Speed, 4.5f);
    EXPECT_EQ(mover->Lanes, 3);
    EXPECT_TRUE(mover->Loop);
    EXPECT_EQ(mover->Label, "taxi");
    EXPECT_EQ(mover->Offset, (Vec3{0, 0.5f, -1}));
    EXPECT_EQ(mover->Paint, (Color{1, 0.5f, 0, 1}));  // three numbers: opaque
    EXPECT_EQ(mover->Mode, Gear::Reverse);
    EXPECT_EQ(mover->Target.Get(), world.Find("Levels/Level0/Nodes"));
    Object* radio = world.Find("Radio");
    // A reference to a component names both the object's path and the component type, and the
    // field ends up holding that very component. Target above has a path alone because it holds an
    // object.
    EXPECT_EQ(mover->Listener.Get(), radio->GetComponent<Recorder>());
    ASSERT_EQ(mover->Nodes.size(), 3u);
    EXPECT_EQ(mover->Nodes[0].Get(), n0);
    EXPECT_EQ(mover->Nodes[1].Get(), world.Find("Levels/Level0/Nodes/N1"));
    // A null entry keeps its place in the list as an empty reference, which is why the size is
    // three and not two. Dropping it would shift the index of whatever followed.
    EXPECT_EQ(mover->Nodes[2].Get(), nullptr);
    ASSERT_EQ(mover->Stops.size(), 2u);
    EXPECT_EQ(mover->Stops[0].Position, (Vec3{1, 0, 2}));
    EXPECT_EQ(mover->Stops[0].Wait, 1.5f);
    EXPECT_EQ(mover->Stops[0].Node.Get(), world.Find("Levels/Level0/Nodes/N1"));
    // Fields a record leaves out keep their defaults.
    EXPECT_EQ(mover->Stops[1].Position, (Vec3{0, 0, 0}));
    EXPECT_EQ(mover->Stops[1].Wait, 2.0f);
    EXPECT_EQ(mover->Stops[1].Node.Get(), nullptr);

    auto* text = car->GetComponent<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Value, "Fare");
    EXPECT_EQ(text->Align, TextAlign::Left);
    EXPECT_EQ(text->TextColor, (Color{0, 0, 0, 0.5f}));
    EXPECT_EQ(text->FontSize, 40);  // left out: the default

    auto* radioMover = radio->GetComponent<Mover>();
    ASSERT_NE(radioMover, nullptr);
    EXPECT_EQ(radioMover->Lanes, 4);  // 4.0 is as good as 4
    EXPECT_EQ(radioMover->Speed, 1.0f);
    // Closes the circle between Car and Radio, and shows that a reference to an inactive object is
    // bound like any other.
    EXPECT_EQ(radio->GetComponent<Recorder>()->Watched.Get(), car);

    // Only the active object loaded; texts set from the file are not reported as writes.
    EXPECT_EQ(w.trace.Hooks(), (Strings{"radio.OnLoaded"}));
    EXPECT_TRUE(w.trace.Named("text").empty());
}

// One row of the table of refused scenes. The test expects the file name, then `path` and a colon,
// so `path` must be the complete JSON path and not just its beginning. `message` may be any part
// of the text after that.
struct BadScene {
    const char* name;
    const char* text;
    const char* path;     // the JSON path the error names
    const char* message;  // a part of what it says
};

const BadScene kBadScenes[] = {
    {"unknown component type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
     "/objects/0/components/0/type", "unknown component type \"Nope\""},
    {"component without a type", R"({"objects": [{"name": "A", "components": [{"Speed": 1}]}]})",
     "/objects/0/components/0/type", "component type"},
    {"unknown field",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Sped": 1}]}]})",
     "/objects/0/components/0/Sped", "unknown field"},
    {"text for a number",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Speed": "fast"}]}]})",
     "/objects/0/components/0/Speed", "expected a number, got \"fast\""},
    {"fraction for an integer",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Lanes": 2.5}]}]})",
     "/objects/0/components/0/Lanes", "expected an integer, got 2.5"},
    {"integer too big",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Lanes": 3000000000}]}]})",
     "/objects/0/components/0/Lanes", "3000000000"},
    {"text for a flag",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Loop": "yes"}]}]})",
     "/objects/0/components/0/Loop", "expected true or false, got \"yes\""},
    {"short vector",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Offset": [1, 2]}]}]})",
     "/objects/0/components/0/Offset", "3 numbers"},
    {"text inside a vector",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Offset": [1, "x", 3]}]}]})",
     "/objects/0/components/0/Offset/1", "expected a number, got \"x\""},
    {"unknown enum name",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Mode": "sideways"}]}]})",
     "/objects/0/components/0/Mode", "\"sideways\""},
    {"dangling reference",
     R"({"objects": [{"name": "Levels"},
         {"name": "A", "components": [{"type": "Mover", "Target": {"ref": "Levels/Nope"}}]}]})",
     "/objects/1/components/0/Target/ref", "dangling reference \"Levels/Nope\""},
    {"ambiguous reference",
     R"({"objects": [{"name": "Root", "children": [{"name": "Twin", "children": [{"name": "Leaf"}]},
                                                   {"name": "Twin"}]},
         {"name": "A", "components": [{"type": "Mover", "Target": {"ref": "Root/Twin/Leaf"}}]}]})",
     "/objects/1/components/0/Target/ref", "ambiguous reference \"Root/Twin/Leaf\""},
    {"reference to an object without the component",
     R"({"objects": [{"name": "Plain"},
         {"name": "A", "components": [{"type": "Mover",
             "Listener": {"ref": "Plain", "component": "Recorder"}}]}]})",
     "/objects/1/components/0/Listener", "Recorder"},
    {"reference that is not a reference",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Target": "A"}]}]})",
     "/objects/0/components/0/Target", "\"A\""},
    {"dangling reference in a list",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover",
         "Nodes": [{"ref": "A"}, {"ref": "Missing"}]}]}]})",
     "/objects/0/components/0/Nodes/1/ref", "dangling reference \"Missing\""},
    {"wrong type in a record",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover",
         "Stops": [{"Wait": 1}, {"Wait": "long"}]}]}]})",
     "/objects/0/components/0/Stops/1/Wait", "expected a number, got \"long\""},
    {"unknown field in a record",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Stops": [{"Pause": 1}]}]}]})",
     "/objects/0/components/0/Stops/0/Pause", "unknown field"},
    {"bad field deep in the tree",
     R"({"objects": [{"name": "A"}, {"name": "B", "children": [{"name": "C"},
         {"name": "D",
          "components": [{"type": "Recorder"}, {"type": "Mover", "Speed": null}]}]}]})",
     "/objects/1/children/1/components/1/Speed", "expected a number, got null"},
    {"bad position", R"({"objects": [{"name": "A", "position": [0, 0]}]})", "/objects/0/position",
     "3 numbers"},
    {"unknown object key", R"({"objects": [{"name": "A", "colour": "red"}]})", "/objects/0/colour",
     "unknown key"},
    {"name that is not a text", R"({"objects": [{"name": 7}]})", "/objects/0/name",
     "expected a text, got 7"},
    {"object that is not an object", R"({"objects": [3]})", "/objects/0", "expected an object"},
    {"missing objects", R"({})", "/objects", "expected a list of objects"},
    {"objects that are not a list", R"({"objects": {"name": "A"}})", "/objects",
     "expected a list of objects"},
    {"unknown top-level key", R"({"objects": [], "extra": 1})", "/extra", "unknown key"},
    {"not an object at all", R"([1, 2])", "/", "expected an object"},
    {"bad JSON", R"({"objects": [ {"name": "A"}, ]})", "/", "not valid JSON"},
    {"empty file", "", "/", "not valid JSON"},
    {"number the parser cannot hold", R"({"objects":[{"name":"A","position":[1e400,0,0]}]})", "/",
     "number overflow parsing '1e400'"},
    {"unsigned integer that would wrap",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover",
         "Lanes": 18446744073709551615}]}]})",
     "/objects/0/components/0/Lanes",
     "expected an integer from -2147483648 to 2147483647, got 18446744073709551615"},
    {"position past single precision",
     R"({"objects": [{"name": "A", "position": [1e39, 20, -12]}]})", "/objects/0/position/0",
     "expected a number from -3.4e+38 to 3.4e+38, got 1e+39"},
    {"field past single precision",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Speed": -1e39}]}]})",
     "/objects/0/components/0/Speed", "got -1e+39"},
    {"record field past single precision",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Stops": [{"Wait": 1e300}]}]}]})",
     "/objects/0/components/0/Stops/0/Wait", "got 1e+300"},
    {"reference to an unknown component type",
     R"({"objects": [{"name": "Radio", "components": [{"type": "Recorder"}]},
         {"name": "A", "components": [{"type": "Mover",
             "Listener": {"ref": "Radio", "component": "NoSuchType"}}]}]})",
     "/objects/1/components/0/Listener/component", "unknown component type \"NoSuchType\""},
    {"reference naming another component type",
     R"({"objects": [{"name": "Radio", "components": [{"type": "Recorder"}, {"type": "Mover"}]},
         {"name": "A", "components": [{"type": "Mover",
             "Listener": {"ref": "Radio", "component": "Mover"}}]}]})",
     "/objects/1/components/0/Listener/component",
     R"(expected "Recorder", the type the field holds, got "Mover")"},
    {"component type on an object reference",
     R"({"objects": [{"name": "Radio", "components": [{"type": "Recorder"}]},
         {"name": "A", "components": [{"type": "Mover",
             "Target": {"ref": "Radio", "component": "Recorder"}}]}]})",
     "/objects/1/components/0/Target/component",
     R"(expected no component type (the field holds an object), got "Recorder")"},
    {"duplicate object key", R"({"objects": [{"name": "A", "tag": "x", "name": "B"}]})",
     "/objects/0", "duplicate key \"name\""},
    {"duplicate field",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Speed": 1, "Speed": 2}]}]})",
     "/objects/0/components/0", "duplicate key \"Speed\""},
    {"duplicate top-level key", R"({"objects": [], "objects": []})", "/",
     "duplicate key \"objects\""},
    {"colour above 1",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Paint": [1.5, 0, 0]}]}]})",
     "/objects/0/components/0/Paint/0", "expected a number from 0 to 1, got 1.5"},
    {"colour below 0",
     R"({"objects": [{"name": "A", "components": [{"type": "Text", "TextColor": [0, 0, 0, -0.5]}]}]})",
     "/objects/0/components/0/TextColor/3", "expected a number from 0 to 1, got -0.5"},
    {"negative font size",
     R"({"objects": [{"name": "A", "components": [{"type": "Text", "FontSize": -3}]}]})",
     "/objects/0/components/0/FontSize", "expected a number of at least 0, got -3"},
    {"control character in a type name",
     R"({"objects": [{"name": "A", "components": [{"type": "Mo\u0000ver"}]}]})",
     "/objects/0/components/0/type", R"(unknown component type "Mo\u0000ver")"},
    {"line break in an unknown key", R"({"objects": [{"name": "A", "co\nlour": "red"}]})",
     R"(/objects/0/co\nlour)", "unknown key"},
    {"tab in an unknown record field",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Stops": [{"Pa\tuse": 1}]}]}]})",
     R"(/objects/0/components/0/Stops/0/Pa\tuse)", "unknown field"},
    {"control character in a reference",
     R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Target": {"ref": "Le\u0007vels"}}]}]})",
     "/objects/0/components/0/Target/ref", R"(dangling reference "Le\u0007vels")"},
};

// True when `line` holds a character a terminal would act on rather than print.
bool HasControlCharacter(const std::string& line) {
    // The cast matters where char is signed: a byte of a multi-byte UTF-8 character would be
    // negative there and count as below 0x20. Line breaks fall in the range too, so a string that
    // passes is also a single line.
    return std::any_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Each case gets its own world, while the folder is shared and bad.json is rewritten each time.
// The checks cover the wording of the error first, then the state of the world, then what happens
// when frames run after the failed load.
TEST(SceneFileTest, BadFilesFailWithOneLineAndLeaveNothing) {
    TempDir dir;
    for (const BadScene& c : kBadScenes) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        // An object from before the load, so that the test can tell removing what the file made
        // from clearing the whole world.
        Object* before = w.world->CreateObject("AlreadyThere");
        std::filesystem::path file = dir.Write("bad.json", c.text);
        std::string error;
        EXPECT_FALSE(LoadSceneFile(*w.world, file, error));
        std::string prefix = file.string() + ": " + c.path + ": ";
        // Searching backwards from position 0 can match just at the start, so this reads as
        // "starts with the prefix".
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        // The search begins after the prefix, so that a word which also occurs in the file name or
        // the JSON path cannot pass for the message.
        EXPECT_NE(error.find(c.message, prefix.size()), std::string::npos) << error;
        EXPECT_FALSE(HasControlCharacter(error)) << error;
        // Nothing of the file is left, and nothing of it ran.
        ASSERT_EQ(w.world->Roots().size(), 1u);
        // Compares the pointer and not just the count: the object must be the same one, not a
        // replacement.
        EXPECT_EQ(w.world->Roots()[0].get(), before);
        EXPECT_TRUE(w.trace.Hooks().empty());
        // Two frames give any hook still waiting from the failed load a chance to show itself. The
        // case with the bad field deep in the tree matters most here, because a good Recorder
        // comes before the broken Mover.
        w.Run(2);
        EXPECT_TRUE(w.trace.Hooks().empty());
    }
}

// A scene of `levels` objects, each the only child of the one before.
std::string NestedObjects(int levels) {
    // The first loop opens the objects and the second closes them from the inside out, where the
    // outermost needs no "]" because the last line supplies it. For two levels this gives
    // {"objects": [{"name": "N", "children": [{"name": "N"}]}]}. In JSON terms n objects make 2n +
    // 1 nested brackets, which decides which of two limits a deep scene meets first.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < levels; ++i)
        text += i == 0 ? R"({"name": "N")" : R"(, "children": [{"name": "N")";
    for (int i = levels - 1; i >= 0; --i) text += i == 0 ? "}" : "}]";
    return text + "]}";
}

// 256 levels is the deepest scene accepted; the table of oversized scenes has the matching refusal
// at 257.
TEST(SceneFileTest, ObjectsNestLoadsUpToTheLimit) {
    TestWorld w;
    TempDir dir;
    std::string error;
    ASSERT_TRUE(LoadSceneFile(*w.world, dir.Write("deep.json", NestedObjects(256)), error))
        << error;
    std::string path = "N";
    // One name is there already, so 255 more make a path of 256 names, one for each level.
    for (int i = 1; i < 256; ++i) path += "/N";
    ASSERT_NE(w.world->Find(path), nullptr);
    // The last object has no children, so the chain is neither cut short nor longer than the text
    // asked for.
    EXPECT_EQ(w.world->Find(path)->ChildCount(), 0u);
}

// Like BadScene, but with owned strings because the texts are built at run time. Here `path` is
// just the beginning of the reported path, since the full one can be thousands of characters long.
struct OversizedScene {
    const char* name;
    std::string text;
    std::string path;     // how the JSON path the error names begins
    std::string message;  // a part of what it says
};

// Builds inputs that are too deep or too long. 257 objects nest 2 * 257 + 1 = 515 brackets, below
// the 1024 allowed for JSON as a whole, so the limit on objects answers; 20,000 objects make
// 40,001 and meet the general limit instead.
std::vector<OversizedScene> OversizedScenes() {
    // Far longer than the 80 characters an error quotes before it puts "...". The length also
    // fixes the column expected for the parse error: 23 characters come before the long name, so
    // the control character after it stands at 23 + 100000 + 1 = 100024.
    const std::string longText(100000, 'a');
    const std::string cut(80, 'a');
    return {
        {"objects nested past the limit", NestedObjects(257), "/objects/0/children/0/children/0/",
         "objects nested deeper than 256 levels"},
        {"20,000 levels of children", NestedObjects(20000), "/objects/0/children/0/children/0/",
         "nested deeper than 1024 levels"},
        {"lists nested 5,000 deep in a field",
         R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Nodes": )" +
             std::string(5000, '[') + std::string(5000, ']') + "}]}]}",
         "/objects/0/components/0/Nodes/0/0/0/", "nested deeper than 1024 levels"},
        {"long text where a number belongs",
         R"({"objects": [{"name": "A", "components": [{"type": "Mover", "Speed": ")" + longText +
             R"("}]}]})",
         "/objects/0/components/0/Speed", "expected a number, got \"" + cut + "...\""},
        {"long token the parser stops at",
         R"({"objects": [{"name": ")" + longText + "\x01" + R"("}]})", "/",
         "not valid JSON (parse error at line 1, column 100024: "},
        {"long unknown key", R"({"objects": [{"name": "A", ")" + longText + R"(": 1}]})",
         "/objects/0/" + cut + "...", "unknown key"},
        {"long unknown type",
         R"({"objects": [{"name": "A", "components": [{"type": ")" + longText + R"("}]}]})",
         "/objects/0/components/0/type", "unknown component type \"" + cut + "...\""},
    };
}

TEST(SceneFileTest, HugeOrDeepInputFailsWithOneShortLine) {
    TempDir dir;
    for (const OversizedScene& c : OversizedScenes()) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        std::filesystem::path file = dir.Write("big.json", c.text);
        std::string error;
        EXPECT_FALSE(LoadSceneFile(*w.world, file, error));
        // No colon is added after the path, unlike in the test above, because the expected path
        // may stop partway through the reported one.
        std::string prefix = file.string() + ": " + c.path;
        // The error is cut before printing, so that a failure of the length check below does not
        // flood the test log.
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error.substr(0, 2000);
        EXPECT_NE(error.find(c.message), std::string::npos) << error.substr(0, 2000);
        // Quoting has to be shortened for this to hold, and so do paths. Written in full, the path
        // to the 257th nested object takes 10 + 256 * 11 = 2826 characters by itself.
        EXPECT_LT(error.size(), 1500u) << error.substr(0, 2000);
        EXPECT_FALSE(HasControlCharacter(error)) << error.substr(0, 2000);
        EXPECT_TRUE(w.world->Roots().empty());
    }
}

// Both inputs are refused for what they are on disk and not for their contents, so the error has
// no JSON path and can be compared whole.
TEST(SceneFileTest, FolderOrOversizedFileFailsWithOneLine) {
    TempDir dir;
    std::filesystem::path folder = dir.Path() / "folder.json";
    std::filesystem::create_directory(folder);
    // 65 MB of nothing, made without writing it.
    std::filesystem::path big = dir.Write("big.json", "");
    // Growing the file by its size alone fills it with zeros. 65u << 20 is 65 * 1048576 = 68157440
    // bytes, the number the message must show, and one megabyte over the limit.
    std::filesystem::resize_file(big, 65u << 20);
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {folder, ": is a folder, not a file"},
        {big, ": larger than 64 MB (68157440 bytes)"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file.string());
        TestWorld w;
        std::string error;
        EXPECT_FALSE(LoadSceneFile(*w.world, file, error));
        EXPECT_EQ(error, file.string() + message);
        EXPECT_TRUE(w.world->Roots().empty());
    }
}

// Checks both ends of the range of each integer width and that doubles keep their full range. An
// accepted value is read back through the saved form of the component, a refused one through its
// error.
TEST(SceneFileTest, IntegersAndFloatsAreReadWithinTheirFieldsType) {
    struct Case {
        const char* field;
        const char* value;
        const char* read;     // what the field then holds, as JSON; null when it is refused
        const char* message;  // what the refusal says
    };
    // The values are pasted into the JSON as written, so 7.0 and 9.3e18 reach the parser as
    // floating point numbers. 7.0 is whole and fits, so it reads as 7; 9.3e18 is whole but above
    // the signed 64-bit maximum of about 9.22e18. 1.8446744073709552e19 is 2 to the 64th, one past
    // the largest value of Huge. That maximum rounds to the same double, so comparing the two as
    // doubles with "greater than" would let it through. The values for Precise lie outside what a
    // float can hold.
    const Case cases[] = {
        {"Small", "32767", "32767", ""},
        {"Small", "-32768", "-32768", ""},
        {"Small", "32768", nullptr, "expected an integer from -32768 to 32767, got 32768"},
        {"Small", "-32769", nullptr, "expected an integer from -32768 to 32767, got -32769"},
        {"Count", "4294967295", "4294967295", ""},
        {"Count", "7.0", "7", ""},
        {"Count", "-1", nullptr, "expected an integer from 0 to 4294967295, got -1"},
        {"Count", "4294967296", nullptr,
         "expected an integer from 0 to 4294967295, got 4294967296"},
        {"Big", "-9223372036854775808", "-9223372036854775808", ""},
        {"Big", "9223372036854775807", "9223372036854775807", ""},
        {"Big", "9223372036854775808", nullptr,
         "expected an integer from -9223372036854775808 to 9223372036854775807, got "
         "9223372036854775808"},
        {"Big", "9.3e18", nullptr, "got 9.3e+18"},
        {"Huge", "18446744073709551615", "18446744073709551615", ""},
        {"Huge", "-1", nullptr, "expected an integer from 0 to 18446744073709551615, got -1"},
        {"Huge", "1.8446744073709552e19", nullptr, "got 1.8446744073709552e+19"},
        {"Huge", "2.5", nullptr, "expected an integer, got 2.5"},
        {"Precise", "1e300", "1e300", ""},
        {"Precise", "-2.5e-300", "-2.5e-300", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        TestWorld w;
        std::filesystem::path file = dir.Write(
            "numbers.json", std::string(R"({"objects": [{"name": "A", "components": [)") +
                                R"({"type": "Gauges", ")" + c.field + "\": " + c.value + "}]}]}");
        std::string error;
        bool loaded = LoadSceneFile(*w.world, file, error);
        // A case with a null `read` expects refusal. The load is asserted in the other branch
        // because the lookup of A would give null after a failed load.
        if (c.read) {
            ASSERT_TRUE(loaded) << error;
            // Going through the JSON form lets one line read any field by its name, without a
            // branch for each member and its type.
            Json fields = ComponentFieldsJson(*w.world->Find("A")->GetComponent<test::Gauges>());
            EXPECT_EQ(fields[c.field], Json::parse(c.read));
        } else {
            EXPECT_FALSE(loaded);
            std::string prefix = file.string() + ": /objects/0/components/0/" + c.field + ": ";
            EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
            EXPECT_NE(error.find(c.message, prefix.size()), std::string::npos) << error;
        }
    }
}

// A copy takes whatever its original holds: the ranges an author is held to are no business
// of a live component, which may brighten a colour past 1 or divide by nothing.
TEST(SceneFileTest, CopiesKeepValuesAFileWouldRefuse) {
    // The values are written straight into the fields after the components are built, so no file
    // check sees them. Infinity is the telling one: JSON has no number for it, so a copy made by
    // way of JSON text would lose it.
    TestWorld w;
    w.world->BeginBuilding();
    Object* original = w.world->CreateObject("Original");
    auto* mover = original->AddComponent<Mover>();
    auto* text = original->AddComponent<Text>();
    w.world->EndBuilding();
    mover->Paint = {2, -1, 0.5f, 1};
    mover->Speed = std::numeric_limits<float>::infinity();
    text->FontSize = -4;
    // Paint, Speed and FontSize all hold something the table of bad scenes refuses, yet the copy
    // must have the same values, neither clamped nor replaced by defaults.
    Object* copy = w.world->Instantiate(*original, {}, Quat{});
    EXPECT_EQ(copy->GetComponent<Mover>()->Paint, (Color{2, -1, 0.5f, 1}));
    EXPECT_EQ(copy->GetComponent<Mover>()->Speed, std::numeric_limits<float>::infinity());
    EXPECT_EQ(copy->GetComponent<Text>()->FontSize, -4);
}

TEST(SceneFileTest, MissingFileFailsWithOneLine) {
    TestWorld w;
    TempDir dir;
    std::string error;
    std::filesystem::path missing = dir.Path() / "missing.json";
    // The reason given after the file name is left open; just the prefix, the single line and the
    // untouched world are fixed.
    EXPECT_FALSE(LoadSceneFile(*w.world, missing, error));
    EXPECT_EQ(error.rfind(missing.string() + ": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(w.world->Roots().empty());
}

// Goes from text to world to JSON, then through a file into a second world and back to JSON. The
// two JSON forms must be equal, and the second world is also inspected directly, since equal text
// alone would not show that its references are bound to its own objects.
TEST(SceneFileTest, SaveThenLoadGivesTheSameScene) {
    TestWorld first;
    TempDir dir;
    std::string error;
    ASSERT_TRUE(LoadSceneJson(*first.world, Json::parse(kRouteScene), "route.json", error))
        << error;
    // Something that survives scene loads is not part of the scene.
    first.world->SurviveSceneLoads(first.world->CreateObject("Keeper"));
    // The world has four roots at this point, so the size of three checked next shows that Keeper
    // was left out.
    Json saved = SaveSceneJson(*first.world);
    ASSERT_EQ(saved["objects"].size(), 3u);

    // Written as the file format reads it: paths for references, the component type with
    // references to components, only fields that differ from their defaults.
    const Json& car = saved["objects"][1];
    EXPECT_EQ(car["name"], "Car");
    EXPECT_EQ(car["active"], false);
    const Json& mover = car["components"][0];
    EXPECT_EQ(mover["type"], "Mover");
    EXPECT_EQ(mover["Target"], Json({{"ref", "Levels/Level0/Nodes"}}));
    EXPECT_EQ(mover["Listener"], Json({{"ref", "Radio"}, {"component", "Recorder"}}));
    EXPECT_EQ(mover["Mode"], "reverse");
    // The text component was loaded without a font size and holds the default of 40, so nothing is
    // written for it.
    EXPECT_FALSE(car["components"][1].contains("FontSize"));

    std::filesystem::path file = dir.Path() / "saved.json";
    ASSERT_TRUE(SaveSceneFile(*first.world, file, error)) << error;
    TestWorld second;
    ASSERT_TRUE(LoadSceneFile(*second.world, file, error)) << error;
    // Saving must settle after one pass: a number that changed slightly with each load and save,
    // such as the rotation, would make the two differ.
    EXPECT_EQ(SaveSceneJson(*second.world), saved);

    // The copy is the same scene, not only the same text.
    Object* car2 = second.world->Find("Car");
    auto* mover2 = car2->GetComponent<Mover>();
    EXPECT_EQ(mover2->Target.Get(), second.world->Find("Levels/Level0/Nodes"));
    EXPECT_EQ(mover2->Listener.Get(), second.world->Find("Radio")->GetComponent<Recorder>());
    EXPECT_EQ(mover2->Stops[0].Node.Get(), second.world->Find("Levels/Level0/Nodes/N1"));
    Object* level2 = second.world->Find("Levels/Level0");
    EXPECT_NEAR(level2->LocalEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(level2->LocalScale(), (Vec3{2, 2, 2}));
}

// ---------------------------------------------------------------- scene lists

TEST(SceneListTest, LoadsNamesRelativeToItsFolder) {
    // The two scene files named in the list are not created here: loading a list checks its
    // entries but does not need the files to exist.
    TempDir dir;
    SceneList list;
    std::string error;
    ASSERT_TRUE(SceneList::Load(dir.Write("scenes.json", R"(["menu.json", "levels/game.json"])"),
                                list, error))
        << error;
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Directory(), dir.Path());
    EXPECT_EQ(list.File(0), dir.Path() / "menu.json");
    EXPECT_EQ(list.File(1), dir.Path() / "levels/game.json");
    // An index past the end or below zero gives an empty path, not an error, so callers can test
    // the result.
    EXPECT_TRUE(list.File(2).empty());
    EXPECT_TRUE(list.File(-1).empty());

    TestWorld w;
    // With two entries, scene 5 does not exist; the error must name that number and stay on one
    // line.
    EXPECT_FALSE(LoadSceneFromList(*w.world, list, 5, error));
    EXPECT_NE(error.find('5'), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// Loads a good list first and then a bad one into the same object, so a loader that filled the
// list as it went, or cleared it before checking, would fail.
TEST(SceneListTest, BadListsFailAndLeaveTheListAsItWas) {
    enum class Kind { File, Missing, Folder };
    // `kind` decides what is handed to the loader; `text` is used just for Kind::File, the
    // default, so rows for malformed text can leave the last field out.
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        Kind kind = Kind::File;
    };
    // Several rows have a good first entry and a bad second one, so the error must carry index 1
    // and the good entry must not stay in the list. In levels/../../outside.json the first step
    // goes down and the next two go up, one level above the folder, although the path does not
    // start with "..".
    const Case cases[] = {
        {"missing", "", "cannot be read", Kind::Missing},
        {"folder", "", ": is a folder, not a file", Kind::Folder},
        {"bad JSON", "[\"menu.json\",", "not valid JSON"},
        {"not a list", R"({"scenes": ["menu.json"]})", "expected a list"},
        {"not a name", R"(["menu.json", 3])", "/1: expected a file name, got 3"},
        {"duplicate key", R"([{"a": 1, "a": 2}])", "/0: duplicate key \"a\""},
        {"an empty name", R"(["menu.json", ""])", R"(/1: expected a file name, got "")"},
        {"a path up and out", R"(["menu.json", "../outside.json"])",
         R"(/1: "../outside.json" leads outside the scene list's folder)"},
        {"a path that climbs back out", R"(["levels/../../outside.json"])",
         R"(/0: "levels/../../outside.json" leads outside the scene list's folder)"},
        {"an absolute path", R"(["/etc/passwd"])",
         R"(/0: expected a path relative to the scene list's folder, got "/etc/passwd")"},
        {"a control character", R"(["menu\u0000.json"])",
         R"(/0: expected a file name without control characters, got "menu\u0000.json")"},
        {"a very long name", "[\"" + std::string(5000, 'a') + "\"]",
         "/0: expected a file name of at most 1024 characters, got \"" + std::string(80, 'a') +
             "...\""},
    };
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneList list;
        std::string error;
        ASSERT_TRUE(SceneList::Load(dir.Write("good.json", R"(["a.json"])"), list, error));
        // absent.json is never written and the folder was created before the loop, so just the
        // file cases write anything here.
        std::filesystem::path file = c.kind == Kind::File      ? dir.Write("list.json", c.text)
                                     : c.kind == Kind::Missing ? dir.Path() / "absent.json"
                                                               : dir.Path() / "folder";
        EXPECT_FALSE(SceneList::Load(file, list, error));
        EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(HasControlCharacter(error)) << error;
        // The allowance is counted from the length of the file's path, because the temporary
        // folder's name differs between machines. The name of 5000 characters fits in it only when
        // it is cut.
        EXPECT_LT(error.size(), file.string().size() + 200) << error;
        EXPECT_EQ(list.Count(), 1u);
        EXPECT_EQ(list.File(0), dir.Path() / "a.json");
    }
}

// The links decide these cases: "away" leads to another temporary folder, "here" to a subfolder of
// the list's own. Going by the text alone, away/secret.json has no ".." and looks as if it stayed
// inside, so the loader has to follow links to tell.
TEST(SceneListTest, EntriesStayInsideTheListsFolderThroughLinksToo) {
    TempDir outside;
    // The target exists, so a refusal is owed to where the file lies and not to its absence.
    outside.Write("secret.json", R"({"objects": []})");
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "levels");
    std::filesystem::create_directory_symlink(outside.Path(), dir.Path() / "away");
    std::filesystem::create_directory_symlink(dir.Path() / "levels", dir.Path() / "here");
    std::filesystem::path listFile = dir.Write("scenes.json", "[]");

    // Paths that wander but end inside the folder are fine.
    for (const char* entry : {"levels/../menu.json", "./menu.json", "here/game.json"}) {
        SCOPED_TRACE(entry);
        SceneList list;
        std::string error;
        dir.Write("scenes.json", std::string("[\"") + entry + "\"]");
        ASSERT_TRUE(SceneList::Load(listFile, list, error)) << error;
        // An accepted entry is kept as written and joined to the folder. Path comparison goes
        // element by element, so levels/../menu.json shortened to menu.json would not match.
        EXPECT_EQ(list.File(0), dir.Path() / entry);
    }
    for (const char* entry : {"away/secret.json", "here/../away/secret.json"}) {
        SCOPED_TRACE(entry);
        SceneList list;
        std::string error;
        dir.Write("scenes.json", std::string("[\"") + entry + "\"]");
        EXPECT_FALSE(SceneList::Load(listFile, list, error));
        EXPECT_EQ(error, listFile.string() + ": /0: \"" + entry +
                             "\" leads outside the scene list's folder");
    }
}

// ---------------------------------------------------------------- loading scenes by number

Routine CountFrames(int* count) {
    // Waits before it counts, so the count is the number of frames in which the routine was
    // resumed. It has no end of its own and runs until its owner is destroyed or the world goes
    // away; the integer must outlive each frame that resumes it.
    for (;;) {
        co_await NextFrame{};
        ++*count;
    }
}

// Scene 0 holds a keeper (marked to survive) and a level; scene 1 holds the next level; scene
// 2 is broken.
class SceneLoadTest : public ::testing::Test {
protected:
    // The list loads although broken.json names an unknown component: the contents of a scene are
    // checked when that scene is loaded, which is what lets the test below reach a failing scene
    // by number.
    void SetUp() override {
        dir.Write("zero.json", R"({"objects": [
            {"name": "Keeper", "components": [{"type": "Recorder", "Label": "keeper"}],
             "children": [{"name": "Doomed"}]},
            {"name": "Level", "components": [{"type": "Recorder", "Label": "level"}]}]})");
        dir.Write("one.json", R"({"objects": [
            {"name": "Next", "components": [{"type": "Recorder", "Label": "next"}]}]})");
        dir.Write("broken.json",
                  R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
        auto list = std::make_shared<SceneList>();
        std::string error;
        ASSERT_TRUE(SceneList::Load(
            dir.Write("scenes.json", R"(["zero.json", "one.json", "broken.json"])"), *list, error))
            << error;
        w.world->SetSceneList(list);
    }

    // Declared before the world so that the folder is created first and removed last, after the
    // world that loads from it is gone.
    TempDir dir;
    TestWorld w;
};

// Gives Keeper and Level the same kinds of pending work, asks for the next scene from inside an
// update, and then compares: what belonged to Level must stop with it, while what belonged to
// Keeper carries on undisturbed.
TEST_F(SceneLoadTest, LoadHappensAtTheFrameEndAndKeepsOnlySurvivors) {
    World& world = *w.world;
    // LoadSceneNow works at once and reports success, whereas LoadScene, used further down, leaves
    // the switch to the end of the frame.
    ASSERT_TRUE(world.LoadSceneNow(0));
    EXPECT_EQ(world.CurrentScene(), 0);
    auto sceneEvents = w.trace.Named("scene");
    ASSERT_EQ(sceneEvents.size(), 1u);
    EXPECT_EQ(sceneEvents[0].fields["index"], 0);
    // Marking a child keeps its whole root object.
    world.SurviveSceneLoads(world.Find("Keeper/Doomed"));
    EXPECT_TRUE(world.Find("Keeper")->SurvivesSceneLoads());
    // Lets the first scene have its opening frame, so that its Start hooks fall before the trace
    // is cleared and cannot mix with those of the next scene.
    w.Run(1, 0.1);

    Recorder* keeper = world.Find("Keeper")->GetComponent<Recorder>();
    Recorder* level = world.Find("Level")->GetComponent<Recorder>();
    int keeperFrames = 0, levelFrames = 0;
    RoutineId keeperRoutine = keeper->StartRoutine(CountFrames(&keeperFrames));
    RoutineId levelRoutine = level->StartRoutine(CountFrames(&levelFrames));
    // Half a second is longer than the single frame of 0.1 before the switch, so both calls are
    // still pending when the scene changes. Take, with no delay, is due in that very frame and
    // shows that it runs to its end.
    keeper->Invoke("Ping", 0.5);
    level->Invoke("Ping", 0.5);
    level->Invoke("Take", 0);
    world.Scheduler().DestroyAfter(world.Find("Keeper/Doomed"), 1.0);
    // This destroy is still pending when the switch removes Level, so its time comes up later for
    // an object that no longer exists, and the frames must pass without trouble.
    world.Scheduler().DestroyAfter(world.Find("Level"), 1.0);
    // The raw `level` pointer must not be used once the frame below has run, as its object is
    // destroyed in it. A Ref can still be asked afterwards and then reads as empty.
    Ref<Object> levelRef(world.Find("Level"));

    // Asked for in an update: the rest of that frame still runs for the old scene.
    level->onUpdate = [](Recorder& self) { self.GetWorld().LoadScene(1); };
    w.trace.Clear();
    w.Run(1, 0.1);
    EXPECT_EQ(levelFrames, 1);
    EXPECT_EQ(w.trace.HookEvents("level", "Take").size(), 1u);
    Strings hooks = w.trace.Hooks();
    // Gives the position of the first matching hook, or the size of the list when there is none;
    // the check for Keeper relies on the latter to say that it was not destroyed.
    auto at = [&](const std::string& h) {
        return std::find(hooks.begin(), hooks.end(), h) - hooks.begin();
    };
    EXPECT_LT(at("level.Take"), at("level.OnDestroyed"));
    // The old scene is torn down before the new one hears that it is loaded, so a new object does
    // not meet leftovers of the old scene in OnLoaded.
    EXPECT_LT(at("level.OnDestroyed"), at("next.OnLoaded"));
    EXPECT_EQ(static_cast<size_t>(at("keeper.OnDestroyed")), hooks.size());  // never

    EXPECT_EQ(world.CurrentScene(), 1);
    EXPECT_FALSE(levelRef);
    EXPECT_EQ(world.Find("Level"), nullptr);
    ASSERT_NE(world.Find("Next"), nullptr);
    ASSERT_NE(world.Find("Keeper"), nullptr);
    EXPECT_FALSE(world.Scheduler().IsRoutineRunning(levelRoutine));
    EXPECT_TRUE(world.Scheduler().IsRoutineRunning(keeperRoutine));
    EXPECT_TRUE(keeper->IsInvoking("Ping"));

    // Twelve more frames bring the time since the calls were set to 1.3 seconds, past both the
    // Ping at 0.5 and the delayed destroys at 1.0.
    w.Run(12, 0.1);
    EXPECT_EQ(levelFrames, 1);
    // One frame before the switch and twelve after it: the survivor's routine misses none, while
    // Level's count stays at 1.
    EXPECT_EQ(keeperFrames, 13);
    EXPECT_TRUE(w.trace.HookEvents("level", "Ping").empty());
    EXPECT_EQ(w.trace.HookEvents("keeper", "Ping").size(), 1u);
    // The keeper's own delayed destroy still happens.
    EXPECT_EQ(world.Find("Keeper/Doomed"), nullptr);
    EXPECT_NE(world.Find("Keeper"), nullptr);
    // Keeper started before the trace was cleared and must not start again just because a new
    // scene came in around it.
    EXPECT_EQ(w.trace.Hooks("Start"), (Strings{"next.Start"}));
    auto scenes = w.trace.Named("scene");
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].fields["index"], 1);
}

// A scene that fails to load leaves the world on the old one: the scene number stays 0 and nothing
// of the broken file appears. The failure is kept as the fatal error and reported once.
TEST_F(SceneLoadTest, BadSceneSetsTheFatalErrorWithOneLine) {
    World& world = *w.world;
    ASSERT_TRUE(world.LoadSceneNow(0));
    w.trace.Clear();
    world.LoadScene(2);
    // The request alone does not load anything; the frame has to run for the switch, and so the
    // error, to happen.
    w.Run(1);
    ASSERT_TRUE(world.FatalError().has_value());
    // Searched for anywhere in the text because the folder's path comes before the file name.
    EXPECT_NE(world.FatalError()->find("broken.json: /objects/0/components/0/type: "),
              std::string::npos)
        << *world.FatalError();
    EXPECT_EQ(w.trace.Errors(), (Strings{*world.FatalError()}));
    EXPECT_EQ(world.CurrentScene(), 0);
    EXPECT_EQ(world.Find("X"), nullptr);

    TestWorld other;
    // A world without a list and, below, one with an empty list fail in the same way as a broken
    // file: false, with a single error reported and no crash on the null list.
    other.world->SetSceneList(nullptr);
    EXPECT_FALSE(other.world->LoadSceneNow(0));
    EXPECT_TRUE(other.world->FatalError().has_value());
    EXPECT_EQ(other.trace.Errors().size(), 1u);
    TestWorld third;
    third.world->SetSceneList(std::make_shared<SceneList>());
    EXPECT_FALSE(third.world->LoadSceneNow(3));
    EXPECT_EQ(third.trace.Errors().size(), 1u);
}

}  // namespace
}  // namespace taxi
