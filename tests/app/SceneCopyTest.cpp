// A scene loaded again is copied from its first build rather than read from its file again:
// the copy must be what a fresh build from the file gives, for every field of every type.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/Object.h"
#include "engine/SceneFile.h"
#include "engine/World.h"
#include "support/GameTypes.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

using testing::AllGameTypes;
using testing::ScratchFolder;

const std::filesystem::path kContent = TAXI_CONTENT_DIR;

// Writes a reference as the path of its target and whether the target lives in `world`: a
// copy whose references still pointed at the objects it was copied from would show.
class WhereRefWriter : public RefWriter {
public:
    explicit WhereRefWriter(const World& world) : world_(world) {}
    Json Write(const Object* target, const TypeDescriptor* type) override {
        if (!target) return nullptr;
        Json out{{"ref", target->Path()}, {"here", &target->GetWorld() == &world_}};
        if (type) out["component"] = type->name;
        return out;
    }

private:
    const World& world_;
};

Json ObjectDump(const Object& o, RefWriter& writer) {
    Json j{{"name", o.Name()},
           {"tag", o.Tag()},
           {"active", o.ActiveSelf()},
           {"activeInHierarchy", o.ActiveInHierarchy()}};
    NullRefWriter none;
    j["position"] = FieldTraits<Vec3>::Write(o.LocalPosition(), none);
    j["rotation"] = FieldTraits<Quat>::Write(o.LocalRotation(), none);
    j["scale"] = FieldTraits<Vec3>::Write(o.LocalScale(), none);
    Json components = Json::array();
    for (const auto& c : o.Components()) {
        Json fields{{"type", c->Type().name}};
        for (const FieldInfo& f : c->Type().fields) fields[f.name] = f.write(*c, writer);
        components.push_back(std::move(fields));
    }
    j["components"] = std::move(components);
    Json children = Json::array();
    for (size_t i = 0; i < o.ChildCount(); ++i) children.push_back(ObjectDump(*o.Child(i), writer));
    j["children"] = std::move(children);
    return j;
}

// Everything of the scene's objects: placements, flags and every field of every component.
Json SceneDump(const World& world) {
    WhereRefWriter writer(world);
    Json out = Json::array();
    for (const auto& root : world.Roots()) {
        if (!root->SurvivesSceneLoads()) out.push_back(ObjectDump(*root, writer));
    }
    return out;
}

// A value of the type written `typeName` that is not `current`, or none for a type whose
// parts cannot be told from its name (records).
std::optional<Json> ChangedValue(const std::string& typeName, const Json& current) {
    auto starts = [&](const char* prefix) { return typeName.rfind(prefix, 0) == 0; };
    auto numbers = [&](size_t count, double fallback) {
        Json out = Json::array();
        for (size_t i = 0; i < count; ++i) {
            double v =
                current.is_array() && i < current.size() ? current[i].get<double>() : fallback;
            out.push_back(v * 0.5 + 0.3);
        }
        return out;
    };
    if (typeName == "bool") return !(current.is_boolean() && current.get<bool>());
    if (starts("int") || starts("uint")) {
        return (current.is_number() ? current.get<std::int64_t>() : 0) + 3;
    }
    if (typeName == "float" || typeName == "double") {
        return (current.is_number() ? current.get<double>() : 0.0) + 1.5;
    }
    if (typeName == "text") return (current.is_string() ? current.get<std::string>() : "") + "x";
    if (typeName == "vec2") return numbers(2, 0);
    if (typeName == "vec3") return numbers(3, 0);
    if (typeName == "quat") return numbers(4, 0);
    if (typeName == "color") return numbers(4, 1);
    if (starts("enum(")) {
        std::string names = typeName.substr(5, typeName.size() - 6);
        size_t bar = names.find('|');
        if (bar == std::string::npos) return std::nullopt;
        std::string first = names.substr(0, bar);
        std::string second = names.substr(bar + 1, names.find('|', bar + 1) - bar - 1);
        return current == first ? second : first;
    }
    if (typeName == "ref") return Json{{"ref", "Target"}};
    if (starts("ref<")) {
        return Json{{"ref", "Target"}, {"component", typeName.substr(4, typeName.size() - 5)}};
    }
    if (starts("list<")) {
        std::string item = typeName.substr(5, typeName.size() - 6);
        std::optional<Json> a = ChangedValue(item, nullptr);
        if (!a) return std::nullopt;
        std::optional<Json> b = ChangedValue(item, *a);
        return Json::array({*a, b ? *b : *a});
    }
    return std::nullopt;
}

// One inactive object holding a component of every type (for references to point at), and
// one with the component under test, each of its fields set to a value other than its
// default. Inactive, so that no hook runs and what is compared is what was built.
struct TypedScene {
    Json scene;
    std::vector<std::string> changed;  // the fields given other values
};

TypedScene SceneFor(const TypeDescriptor& type) {
    TypedScene out;
    Json every = Json::array();
    for (const TypeDescriptor* t : AllGameTypes().All()) every.push_back(Json{{"type", t->name}});
    Json component{{"type", type.name}};
    for (const FieldInfo& f : type.fields) {
        std::optional<Json> value = ChangedValue(f.typeName, f.defaultValue);
        if (!value) continue;
        if (f.hasMinimum && value->is_number() && value->get<double>() < f.minimum) {
            *value = f.minimum + 1.0;
        }
        component[f.name] = *value;
        out.changed.push_back(f.name);
    }
    Json target = Json::object();
    target["name"] = "Target";
    target["active"] = false;
    target["components"] = every;
    Json holder = Json::object();
    holder["name"] = "Holder";
    holder["active"] = false;
    holder["tag"] = "held";
    holder["position"] = Json::array({1, 2, 3});
    holder["rotation"] = Json::array({10, 20, 30});
    holder["scale"] = Json::array({2, 2, 2});
    holder["components"] = Json::array({component});
    Json child = Json::object();
    child["name"] = "Child";
    holder["children"] = Json::array({child});
    out.scene = Json::object();
    out.scene["objects"] = Json::array({target, holder});
    return out;
}

class EveryTypeCopyTest : public ::testing::TestWithParam<const TypeDescriptor*> {};

TEST_P(EveryTypeCopyTest, ASceneLoadedAgainIsTheSameAsItsFirstBuild) {
    const TypeDescriptor& type = *GetParam();
    TypedScene typed = SceneFor(type);
    ScratchFolder folder;
    folder.Write("scene.json", typed.scene.dump());
    auto list = std::make_shared<SceneList>();
    std::string error;
    ASSERT_TRUE(SceneList::Load(folder.Write("scenes.json", "[\"scene.json\"]"), *list, error))
        << error;

    World world(AllGameTypes());
    world.SetSceneList(list);
    ASSERT_TRUE(world.LoadSceneNow(0)) << *world.FatalError();
    const Json built = SceneDump(world);
    ASSERT_EQ(built.size(), 2u);
    const Json& fields = built[1]["components"][0];
    for (const std::string& name : typed.changed) {
        EXPECT_NE(fields[name], type.FindField(name)->defaultValue)
            << type.name << "." << name << " kept its default; the test sets it";
    }
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(world.LoadSceneNow(0)) << *world.FatalError();
        EXPECT_EQ(SceneDump(world), built) << type.name << ", load " << load + 2;
    }

    // And a copy of the object made in play has the same fields.
    Object* holder = world.Find("Holder");
    ASSERT_NE(holder, nullptr);
    Object* copy = world.Instantiate(*holder, holder->LocalPosition(), holder->LocalRotation());
    WhereRefWriter writer(world);
    Json copied = ObjectDump(*copy, writer)["components"];
    EXPECT_EQ(copied, built[1]["components"]) << type.name;
}

INSTANTIATE_TEST_SUITE_P(AllGameTypes, EveryTypeCopyTest, ::testing::ValuesIn(AllGameTypes().All()),
                         [](const auto& info) { return info.param->name; });

// The bundled scenes, whose lists of records and references no generated value reaches:
// each loaded twice in one world gives what one load in a fresh world gives.
TEST(SceneCopyTest, BundledScenesLoadedAgainMatchAFreshLoad) {
    auto list = std::make_shared<SceneList>();
    std::string error;
    ASSERT_TRUE(SceneList::Load(kContent / "scenes.json", *list, error)) << error;
    for (int index = 0; index < static_cast<int>(list->Count()); ++index) {
        World fresh(AllGameTypes());
        fresh.SetSceneList(list);
        ASSERT_TRUE(fresh.LoadSceneNow(index)) << *fresh.FatalError();
        World again(AllGameTypes());
        again.SetSceneList(list);
        ASSERT_TRUE(again.LoadSceneNow(index)) << *again.FatalError();
        ASSERT_TRUE(again.LoadSceneNow(index)) << *again.FatalError();
        EXPECT_EQ(SceneDump(again), SceneDump(fresh)) << "scene " << index;
    }
}

}  // namespace
}  // namespace taxi
