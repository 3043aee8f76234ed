#include "engine/SceneFile.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/Object.h"
#include "engine/SafeWrite.h"
#include "engine/World.h"

namespace taxi {

namespace {

struct LoadError {
    std::string path;
    std::string message;
};

std::string EscapePointer(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Resolves { "ref": "a/b/c" } against the objects of the scene being loaded.
class ScenePathReader : public RefReader {
public:
    explicit ScenePathReader(const std::vector<Object*>& roots) : roots_(roots) {}

    Object* Read(const Json& value) override {
        if (value.is_null()) return nullptr;
        if (!value.is_object() || !value.contains("ref") || !value["ref"].is_string()) {
            ThrowExpected("a reference { \"ref\": \"path\" } or null", value);
        }
        for (const auto& [key, v] : value.items()) {
            if (key != "ref" && key != "component") throw FieldError{"/" + key, "unknown key in a reference"};
        }
        std::string path = value["ref"].get<std::string>();
        std::vector<Object*> level(roots_.begin(), roots_.end());
        Object* found = nullptr;
        std::string soFar;
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            std::string name = path.substr(start, end - start);
            Object* match = nullptr;
            for (Object* o : level) {
                if (o->Name() != name) continue;
                if (match) {
                    throw FieldError{"/ref", "ambiguous reference \"" + path + "\": more than one object named \"" +
                                                 name + "\"" + (soFar.empty() ? " at the scene root" : " under " + soFar)};
                }
                match = o;
            }
            if (!match) {
                throw FieldError{"/ref", "dangling reference \"" + path + "\": no object named \"" + name + "\"" +
                                             (soFar.empty() ? " at the scene root" : " under " + soFar)};
            }
            found = match;
            soFar += (soFar.empty() ? "" : "/") + name;
            level.clear();
            for (size_t i = 0; i < found->ChildCount(); ++i) level.push_back(found->Child(i));
            start = end + 1;
        }
        if (value.contains("component")) {
            if (!value["component"].is_string()) throw FieldError{"/component", "expected a component type name"};
        }
        return found;
    }

private:
    const std::vector<Object*>& roots_;
};

class FileRefWriter : public RefWriter {
public:
    Json Write(const Object* target, const TypeDescriptor* componentType) override {
        if (!target) return nullptr;
        Json out{{"ref", target->Path()}};
        if (componentType) out["component"] = componentType->name;
        return out;
    }
};

class DumpRefWriter : public RefWriter {
public:
    Json Write(const Object* target, const TypeDescriptor*) override {
        if (!target) return nullptr;
        return target->Path();
    }
};

struct PendingComponent {
    Component* component;
    const Json* json;
    std::string path;
};

class SceneBuilder {
public:
    SceneBuilder(World& world) : world_(world) {}

    void BuildObject(const Json& j, const std::string& path, Object* parent) {
        if (!j.is_object()) throw LoadError{path, "expected an object, got " + DescribeJson(j)};
        for (const auto& [key, v] : j.items()) {
            static const char* known[] = {"name", "tag", "active", "position", "rotation", "scale", "components", "children"};
            bool ok = false;
            for (const char* k : known) ok = ok || key == k;
            if (!ok) throw LoadError{path + "/" + EscapePointer(key), "unknown key"};
        }
        std::string name = "Object";
        if (j.contains("name")) {
            if (!j["name"].is_string()) throw LoadError{path + "/name", "expected a text, got " + DescribeJson(j["name"])};
            name = j["name"].get<std::string>();
        }
        Object* o = world_.CreateObject(name, parent);
        if (!parent) roots_.push_back(o);
        if (j.contains("tag")) {
            if (!j["tag"].is_string()) throw LoadError{path + "/tag", "expected a text, got " + DescribeJson(j["tag"])};
            o->SetTag(j["tag"].get<std::string>());
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) throw LoadError{path + "/active", "expected true or false, got " + DescribeJson(j["active"])};
            o->SetActive(j["active"].get<bool>());
        }
        NullReader nullReader;
        auto readVec = [&](const char* key, Vec3& out) {
            if (!j.contains(key)) return;
            try {
                FieldTraits<Vec3>::Read(out, j[key], nullReader);
            } catch (const FieldError& e) {
                throw LoadError{path + "/" + key + e.path, e.message};
            }
        };
        Vec3 position, rotation, scale{1, 1, 1};
        readVec("position", position);
        readVec("rotation", rotation);
        readVec("scale", scale);
        o->SetLocalPosition(position);
        o->SetLocalEulerAngles(rotation);
        o->SetLocalScale(scale);

        if (j.contains("components")) {
            const Json& list = j["components"];
            if (!list.is_array()) throw LoadError{path + "/components", "expected a list, got " + DescribeJson(list)};
            for (size_t i = 0; i < list.size(); ++i) {
                std::string cpath = path + "/components/" + std::to_string(i);
                const Json& cj = list[i];
                if (!cj.is_object()) throw LoadError{cpath, "expected an object, got " + DescribeJson(cj)};
                if (!cj.contains("type") || !cj["type"].is_string()) {
                    throw LoadError{cpath + "/type", "expected a component type name"};
                }
                std::string typeName = cj["type"].get<std::string>();
                const TypeDescriptor* type = world_.Types().Find(typeName);
                if (!type) throw LoadError{cpath + "/type", "unknown component type \"" + typeName + "\""};
                Component* c = o->AddComponent(type->create());
                pending_.push_back({c, &cj, cpath});
            }
        }
        if (j.contains("children")) {
            const Json& list = j["children"];
            if (!list.is_array()) throw LoadError{path + "/children", "expected a list, got " + DescribeJson(list)};
            for (size_t i = 0; i < list.size(); ++i) {
                BuildObject(list[i], path + "/children/" + std::to_string(i), o);
            }
        }
    }

    void FillFields() {
        ScenePathReader reader(roots_);
        for (const PendingComponent& p : pending_) {
            const TypeDescriptor& type = p.component->Type();
            for (const auto& [key, value] : p.json->items()) {
                if (key == "type") continue;
                const FieldInfo* field = type.FindField(key);
                std::string fpath = p.path + "/" + EscapePointer(key);
                if (!field) throw LoadError{fpath, "unknown field of " + type.name};
                try {
                    field->read(*p.component, value, reader);
                } catch (const FieldError& e) {
                    throw LoadError{fpath + e.path, e.message};
                }
            }
        }
    }

    void Discard() {
        for (Object* o : roots_) world_.Destroy(o);
        roots_.clear();
    }

private:
    class NullReader : public RefReader {
    public:
        Object* Read(const Json&) override { return nullptr; }
    };

    World& world_;
    std::vector<Object*> roots_;
    std::vector<PendingComponent> pending_;
};

Json ObjectJson(const Object& o) {
    Json j;
    j["name"] = o.Name();
    if (!o.Tag().empty()) j["tag"] = o.Tag();
    if (!o.ActiveSelf()) j["active"] = false;
    NullRefWriter nullWriter;
    FileRefWriter writer;
    auto vec = [&](const Vec3& v) { return FieldTraits<Vec3>::Write(v, nullWriter); };
    if (o.LocalPosition() != kVecZero) j["position"] = vec(o.LocalPosition());
    Vec3 euler = o.LocalEulerAngles();
    // Angles a hair below 360 read back as 0 degrees; write them as 0.
    auto tidy = [](float a) { return (a > 359.9999f || a < 0.0001f) ? 0.0f : a; };
    euler = {tidy(euler.x), tidy(euler.y), tidy(euler.z)};
    if (euler != kVecZero) j["rotation"] = vec(euler);
    if (o.LocalScale() != Vec3{1, 1, 1}) j["scale"] = vec(o.LocalScale());
    if (!o.Components().empty()) {
        Json list = Json::array();
        for (const auto& c : o.Components()) {
            if (c->IsDestroyed()) continue;
            Json cj{{"type", c->Type().name}};
            for (const FieldInfo& f : c->Type().fields) {
                Json value = f.write(*c, writer);
                if (value != f.defaultValue) cj[f.name] = std::move(value);
            }
            list.push_back(std::move(cj));
        }
        j["components"] = std::move(list);
    }
    if (o.ChildCount() > 0) {
        Json children = Json::array();
        for (size_t i = 0; i < o.ChildCount(); ++i) children.push_back(ObjectJson(*o.Child(i)));
        j["children"] = std::move(children);
    }
    return j;
}

}  // namespace

bool SceneList::Load(const std::filesystem::path& listFile, SceneList& out, std::string& error) {
    std::ifstream in(listFile);
    if (!in) {
        error = listFile.string() + ": cannot be read";
        return false;
    }
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        error = listFile.string() + ": not valid JSON";
        return false;
    }
    if (!j.is_array()) {
        error = listFile.string() + ": expected a list of scene file names, got " + DescribeJson(j);
        return false;
    }
    SceneList list;
    list.directory_ = listFile.parent_path();
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_string()) {
            error = listFile.string() + ": /" + std::to_string(i) + ": expected a file name, got " + DescribeJson(j[i]);
            return false;
        }
        list.files_.push_back(j[i].get<std::string>());
    }
    out = std::move(list);
    return true;
}

std::filesystem::path SceneList::File(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= files_.size()) return {};
    return directory_ / files_[static_cast<size_t>(index)];
}

bool LoadSceneJson(World& world, const Json& scene, const std::string& fileName, std::string& error) {
    SceneBuilder builder(world);
    world.BeginBuilding();
    try {
        if (!scene.is_object()) throw LoadError{"", "expected an object, got " + DescribeJson(scene)};
        for (const auto& [key, v] : scene.items()) {
            if (key != "objects") throw LoadError{"/" + EscapePointer(key), "unknown key"};
        }
        if (!scene.contains("objects") || !scene["objects"].is_array()) {
            throw LoadError{"/objects", "expected a list of objects"};
        }
        const Json& objects = scene["objects"];
        for (size_t i = 0; i < objects.size(); ++i) {
            builder.BuildObject(objects[i], "/objects/" + std::to_string(i), nullptr);
        }
        builder.FillFields();
    } catch (const LoadError& e) {
        builder.Discard();
        world.EndBuilding();
        error = fileName + ": " + (e.path.empty() ? "/" : e.path) + ": " + e.message;
        return false;
    }
    world.EndBuilding();
    return true;
}

namespace {

// Reads and parses a scene file; null with `error` set when it cannot be read or parsed.
std::shared_ptr<const Json> ParseSceneFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        return std::make_shared<const Json>(Json::parse(text.str()));
    } catch (const Json::parse_error& e) {
        error = file.string() + ": /: not valid JSON (" + e.what() + ")";
        return nullptr;
    }
}

}  // namespace

bool LoadSceneFile(World& world, const std::filesystem::path& file, std::string& error) {
    std::shared_ptr<const Json> scene = ParseSceneFile(file, error);
    return scene && LoadSceneJson(world, *scene, file.string(), error);
}

std::shared_ptr<const Json> SceneList::Parsed(int index, std::string& error) const {
    std::filesystem::path file = File(index);
    if (file.empty()) {
        error = "there is no scene " + std::to_string(index) + " in the scene list (it has " +
                std::to_string(Count()) + ")";
        return nullptr;
    }
    parsed_.resize(files_.size());
    auto& slot = parsed_[static_cast<size_t>(index)];
    if (!slot) slot = ParseSceneFile(file, error);
    return slot;
}

bool LoadSceneFromList(World& world, const SceneList& scenes, int index, std::string& error) {
    std::shared_ptr<const Json> scene = scenes.Parsed(index, error);
    return scene && LoadSceneJson(world, *scene, scenes.File(index).string(), error);
}

Json SaveSceneJson(const World& world) {
    Json objects = Json::array();
    for (const auto& root : world.Roots()) {
        if (!root->SurvivesSceneLoads()) objects.push_back(ObjectJson(*root));
    }
    return Json{{"objects", objects}};
}

bool SaveSceneFile(const World& world, const std::filesystem::path& file, std::string& error) {
    return WriteFileReplacing(file, SaveSceneJson(world).dump(2) + "\n", error);
}

Json ComponentFieldsJson(const Component& component) {
    DumpRefWriter writer;
    Json out = Json::object();
    for (const FieldInfo& f : component.Type().fields) out[f.name] = f.write(component, writer);
    return out;
}

}  // namespace taxi
