/*
 * Builds objects and components in a World from a JSON scene, and writes a World back to the same
 * form. Loading takes two passes: the first creates the object tree with its components, the
 * second reads the component fields, so a reference can name an object that comes later in the
 * file. A failure in either pass travels as an exception to LoadSceneJson, which destroys the
 * roots built so far and reports the file, the JSON path and the reason. SceneList checks the
 * names of a scene list before accepting it and keeps parsed scenes for repeated loads. Saving
 * leaves out empty tags, default transforms and fields at their default value.
 */
#include "engine/SceneFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/ErrorText.h"
#include "engine/JsonFile.h"
#include "engine/Object.h"
#include "engine/SafeWrite.h"
#include "engine/World.h"

namespace taxi {

namespace {

namespace fs = std::filesystem;

// A value of the file that does not fit. `where` is its JSON path below the object being
// built (already escaped), "" for the object itself.
struct LoadError {
    std::string where;
    std::string message;
};

// Resolves { "ref": "a/b/c" } against the objects of the scene being loaded. It reads what
// an author wrote, so values are held to the authoring ranges too.
class ScenePathReader : public RefReader {
public:
    // Keeps a reference to the caller's root list, not a copy, so the list has to outlive the
    // reader.
    ScenePathReader(const std::vector<Object*>& roots, const TypeRegistry& types)
        : roots_(roots), types_(types) {}

    Object* Read(const Json& value) override { return Resolve(value, nullptr); }
    // Gives the object the path names, not its component; `type` serves to check a "component"
    // entry written beside "ref".
    Object* ReadComponentHolder(const Json& value, const TypeDescriptor& type) override {
        return Resolve(value, &type);
    }
    bool ChecksAuthoredValues() const override { return true; }

private:
    // `fieldType` is the component type the field holds, null for a reference to an object.
    Object* Resolve(const Json& value, const TypeDescriptor* fieldType) {
        // Null is a valid value and means no target, while a path that finds nothing is an error.
        if (value.is_null()) return nullptr;
        // The order of the tests matters: [] on a constant JSON value must not be given a missing
        // key, so contains() comes first.
        if (!value.is_object() || !value.contains("ref") || !value["ref"].is_string()) {
            ThrowExpected("a reference { \"ref\": \"path\" } or null", value);
        }
        for (const auto& [key, v] : value.items()) {
            if (key != "ref" && key != "component") {
                throw FieldError{"/" + PointerStep(key), "unknown key in a reference"};
            }
        }
        if (value.contains("component")) CheckComponentType(value["component"], fieldType);
        const std::string& path = value["ref"].get_ref<const std::string&>();
        // A copy of the pointers, because the walk replaces this list with the children of each
        // object it matches.
        std::vector<Object*> level(roots_.begin(), roots_.end());
        Object* found = nullptr;
        size_t start = 0;
        // For "a/b" `start` is 0, then 2, then 4, which is past the size of 3 and ends the loop.
        // The test is <= so that an empty last step is looked up too: "a/" asks for a child of a
        // with an empty name, and "" for a root with one.
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            std::string_view name(path.data() + start, end - start);
            // Where the search stands, for the messages.
            auto under = [&] {
                // Cuts off the slash before the current step: in "a/b/c" with `start` at 4 the
                // message names "a/b".
                return start == 0
                           ? std::string(" at the scene root")
                           : " under " + QuoteInput(std::string_view(path).substr(0, start - 1));
            };
            Object* match = nullptr;
            // Goes on after the first match to find a second one. Siblings may share a name, but a
            // reference through that name is refused instead of depending on their order.
            for (Object* o : level) {
                if (o->Name() != name) continue;
                if (match) {
                    throw FieldError{"/ref", "ambiguous reference " + QuoteInput(path) +
                                                 ": more than one object named " +
                                                 QuoteInput(name) + under()};
                }
                match = o;
            }
            if (!match) {
                throw FieldError{"/ref", "dangling reference " + QuoteInput(path) +
                                             ": no object named " + QuoteInput(name) + under()};
            }
            found = match;
            level.clear();
            for (size_t i = 0; i < found->ChildCount(); ++i) level.push_back(found->Child(i));
            start = end + 1;
        }
        // Not null here: the loop runs at least once, and a step without a match has thrown.
        return found;
    }

    // The "component" written beside a reference must name the type the field holds.
    void CheckComponentType(const Json& named, const TypeDescriptor* fieldType) const {
        if (!named.is_string()) {
            throw FieldError{"/component",
                             "expected a component type name, got " + DescribeJson(named)};
        }
        const std::string& typeName = named.get_ref<const std::string&>();
        // Comes before the comparison with the field's type, so that a misspelt name is reported
        // as unknown and not as a mismatch.
        if (!types_.Find(typeName)) {
            throw FieldError{"/component", "unknown component type " + QuoteInput(typeName)};
        }
        if (!fieldType) {
            throw FieldError{"/component",
                             "expected no component type (the field holds an object), got " +
                                 QuoteInput(typeName)};
        }
        if (typeName != fieldType->name) {
            throw FieldError{"/component", "expected " + QuoteInput(fieldType->name) +
                                               ", the type the field holds, got " +
                                               QuoteInput(typeName)};
        }
    }

    const std::vector<Object*>& roots_;
    const TypeRegistry& types_;
};

// Reads positions and the like: values an author wrote, with no references in them.
class AuthoredValueReader : public RefReader {
public:
    Object* Read(const Json&) override { return nullptr; }
    bool ChecksAuthoredValues() const override { return true; }
};

// Writes a reference as the bare path text, or null. Resolve() does not take this form, as it
// wants an object with "ref"; SceneRefWriter writes that one.
class DumpRefWriter : public RefWriter {
public:
    Json Write(const Object* target, const TypeDescriptor*) override {
        if (!target) return nullptr;
        return target->Path();
    }
};

// Where an object of the file sits: its index under "objects" (a root, parent -1) or under
// its parent's "children". The places form a chain up to the root, from which a JSON path is
// written only when an error names one; nothing is copied per level while building.
struct ObjectPlace {
    // An index into SceneBuilder's places_. A parent is added before its children, so this is
    // lower than the place's own index and the climb in PathOf() ends.
    int parent;
    size_t index;
};

// A component made in the first pass whose fields are still to be read. `json` points into the
// scene's document, which has to stay alive and unchanged until FillFields() is done.
struct PendingComponent {
    Component* component;
    const Json* json;
    int place;     // of its object
    size_t index;  // in the object's "components"
};

// Holds the state of one load. BuildRoot() has to be called for all roots before FillFields(),
// because references are resolved against the finished tree. After Discard() the pending
// components point to destroyed objects, so the builder must not be used to fill fields any more.
class SceneBuilder {
public:
    explicit SceneBuilder(World& world) : world_(world) {}

    void BuildRoot(const Json& j, size_t index) { BuildObject(j, AddPlace(-1, index), nullptr, 1); }

    // Reads the fields of each pending component through its type's field table. A field the file
    // does not mention is not touched and keeps what the component was created with.
    void FillFields() {
        ScenePathReader reader(roots_, world_.Types());
        for (const PendingComponent& p : pending_) {
            // Moves the error position to this component's object; the first pass left it at the
            // last root.
            current_ = p.place;
            const TypeDescriptor& type = p.component->Type();
            for (const auto& [key, value] : p.json->items()) {
                if (std::string_view(key) == "type") continue;
                const FieldInfo* field = type.FindField(key);
                if (!field) {
                    throw LoadError{ComponentPath(p.index) + "/" + PointerStep(key),
                                    "unknown field of " + type.name};
                }
                try {
                    field->read(*p.component, value, reader);
                } catch (const FieldError& e) {
                    // Joins three parts: a bad reference path in field "target" of the second
                    // component gives "/components/1/target/ref", to which PathOf() adds the
                    // object's own path in front.
                    throw LoadError{ComponentPath(p.index) + "/" + PointerStep(key) + e.path,
                                    e.message};
                }
            }
        }
    }

    void Discard() {
        // Ref reads as empty once its object is gone, so a root destroyed along with another one
        // does not leave a dangling pointer in this list.
        std::vector<Ref<Object>> built(roots_.begin(), roots_.end());
        world_.DestroyRoots(built);
        roots_.clear();
    }

    // The JSON path of `where` below the object the build stopped at.
    std::string PathOf(const std::string& where) const {
        std::vector<std::string> steps;
        // Climbs from the object to its root, so the steps come out backwards. The third child of
        // the first root gives 2, children, 0, objects, which is reversed to objects, 0, children,
        // 2.
        for (int p = current_; p >= 0; p = places_[static_cast<size_t>(p)].parent) {
            const ObjectPlace& place = places_[static_cast<size_t>(p)];
            steps.push_back(std::to_string(place.index));
            steps.push_back(place.parent < 0 ? "objects" : "children");
        }
        // No object had been started, so `where` already counts from the top of the document.
        if (steps.empty()) return where.empty() ? "/" : where;
        std::reverse(steps.begin(), steps.end());
        return JoinPointer(steps) + where;
    }

private:
    // Gives an index and not a pointer, because places_ may move its elements as it grows.
    int AddPlace(int parent, size_t index) {
        places_.push_back({parent, index});
        return static_cast<int>(places_.size() - 1);
    }

    // `depth` is the level of this object, 1 for a root. The nesting is checked before going
    // down a level, so a file cannot take the stack.
    void BuildObject(const Json& j, int place, Object* parent, int depth) {
        current_ = place;
        if (!j.is_object()) throw LoadError{"", "expected an object, got " + DescribeJson(j)};
        // One pass over the keys finds each value (an unknown key stops the build before any
        // value is looked at); nothing is looked up by name again.
        const Json* name = nullptr;
        const Json* tag = nullptr;
        const Json* active = nullptr;
        const Json* position = nullptr;
        const Json* rotation = nullptr;
        const Json* scale = nullptr;
        const Json* components = nullptr;
        const Json* children = nullptr;
        for (const auto& [key, v] : j.items()) {
            const std::string_view k = key;
            // A reference to one of the local pointers, so that the assignment below fills the
            // right one. This works because all the branches are variables of the same type; a
            // plain nullptr in place of unknown_ would make the result a temporary.
            const Json*& slot = k == "name"         ? name
                                : k == "tag"        ? tag
                                : k == "active"     ? active
                                : k == "position"   ? position
                                : k == "rotation"   ? rotation
                                : k == "scale"      ? scale
                                : k == "components" ? components
                                : k == "children"   ? children
                                                    : unknown_;
            // Compares addresses, not values: it asks which variable was chosen. It throws before
            // the assignment, so unknown_ stays null.
            if (&slot == &unknown_) throw LoadError{"/" + PointerStep(key), "unknown key"};
            slot = &v;
        }
        std::string objectName = "Object";
        if (name) {
            if (!name->is_string()) {
                throw LoadError{"/name", "expected a text, got " + DescribeJson(*name)};
            }
            objectName = name->get<std::string>();
        }
        Object* o = world_.CreateObject(std::move(objectName), parent);
        // Recorded before the rest of the object is read, so that Discard() finds it if a later
        // key is bad. Children are not recorded, as they hang below their root.
        if (!parent) roots_.push_back(o);
        if (tag) {
            if (!tag->is_string()) {
                throw LoadError{"/tag", "expected a text, got " + DescribeJson(*tag)};
            }
            o->SetTag(tag->get<std::string>());
        }
        if (active) {
            if (!active->is_boolean()) {
                throw LoadError{"/active", "expected true or false, got " + DescribeJson(*active)};
            }
            o->SetActive(active->get<bool>());
        }
        AuthoredValueReader values;
        auto readVec = [&](const char* key, const Json* value, Vec3& out) {
            if (!value) return;
            try {
                FieldTraits<Vec3>::Read(out, *value, values);
            } catch (const FieldError& e) {
                throw LoadError{std::string("/") + key + e.path, e.message};
            }
        };
        // The scale starts at 1 on each axis because readVec leaves its target alone when the key
        // is missing.
        Vec3 localPosition, localRotation, localScale{1, 1, 1};
        readVec("position", position, localPosition);
        readVec("rotation", rotation, localRotation);
        readVec("scale", scale, localScale);
        o->SetLocalPosition(localPosition);
        o->SetLocalEulerAngles(localRotation);
        o->SetLocalScale(localScale);

        if (components) {
            const Json& list = *components;
            if (!list.is_array()) {
                throw LoadError{"/components", "expected a list, got " + DescribeJson(list)};
            }
            for (size_t i = 0; i < list.size(); ++i) {
                const Json& cj = list[i];
                if (!cj.is_object()) {
                    throw LoadError{ComponentPath(i),
                                    "expected an object, got " + DescribeJson(cj)};
                }
                auto typeEntry = cj.find("type");
                if (typeEntry == cj.end() || !typeEntry->is_string()) {
                    throw LoadError{ComponentPath(i) + "/type", "expected a component type name"};
                }
                const std::string& typeName = typeEntry->get_ref<const std::string&>();
                const TypeDescriptor* type = world_.Types().Find(typeName);
                if (!type) {
                    throw LoadError{ComponentPath(i) + "/type",
                                    "unknown component type " + QuoteInput(typeName)};
                }
                Component* c = o->AddComponent(type->create());
                // The other keys of `cj` wait for the second pass. Its address stays good, since
                // it is an element of the document and not a copy.
                pending_.push_back({c, &cj, place, i});
            }
        }
        if (children) {
            const Json& list = *children;
            if (!list.is_array()) {
                throw LoadError{"/children", "expected a list, got " + DescribeJson(list)};
            }
            // A root has depth 1, so objects may sit at level kMaxObjectNesting but not below it.
            // An empty "children" list at the last level is accepted.
            if (!list.empty() && depth >= kMaxObjectNesting) {
                // Adds a place for the first child that is too deep, so that the error names the
                // child and not its parent.
                current_ = AddPlace(place, 0);
                throw LoadError{"", "objects nested deeper than " +
                                        std::to_string(kMaxObjectNesting) + " levels"};
            }
            for (size_t i = 0; i < list.size(); ++i) {
                BuildObject(list[i], AddPlace(place, i), o, depth + 1);
            }
            // The children moved the error position to themselves; it goes back to this object for
            // whatever comes next.
            current_ = place;
        }
    }

    // The JSON path of an object's component, for an error that names it.
    static std::string ComponentPath(size_t index) {
        return "/components/" + std::to_string(index);
    }

    World& world_;
    std::vector<Object*> roots_;
    std::vector<PendingComponent> pending_;
    std::vector<ObjectPlace> places_;
    // The place of the object being built or filled in, -1 before the first.
    int current_ = -1;
    // Where BuildObject's pass over an object's keys puts one it does not know.
    const Json* unknown_ = nullptr;
};

// Writes an object and, by recursion, all its children under the keys that BuildObject() accepts.
// A key added here has to be added there too, or the saved scene is refused as having an unknown
// key.
Json ObjectJson(const Object& o) {
    Json j;
    j["name"] = o.Name();
    if (!o.Tag().empty()) j["tag"] = o.Tag();
    if (!o.ActiveSelf()) j["active"] = false;
    NullRefWriter nullWriter;
    SceneRefWriter writer;
    auto vec = [&](const Vec3& v) { return FieldTraits<Vec3>::Write(v, nullWriter); };
    if (o.LocalPosition() != kVecZero) j["position"] = vec(o.LocalPosition());
    Vec3 euler = o.LocalEulerAngles();
    // Angles a hair below 360 read back as 0 degrees; write them as 0.
    auto tidy = [](float a) { return (a > 359.9999f || a < 0.0001f) ? 0.0f : a; };
    // Tidied before the comparison with zero, so an object turned by 359.99995 degrees on one axis
    // alone gets no "rotation" at all.
    euler = {tidy(euler.x), tidy(euler.y), tidy(euler.z)};
    if (euler != kVecZero) j["rotation"] = vec(euler);
    if (o.LocalScale() != Vec3{1, 1, 1}) j["scale"] = vec(o.LocalScale());
    if (!o.Components().empty()) {
        Json list = Json::array();
        for (const auto& c : o.Components()) {
            // Destroyed components may still be in the list. If all of them are, an empty
            // "components" list is written, which loads as none.
            if (c->IsDestroyed()) continue;
            Json cj{{"type", c->Type().name}};
            for (const FieldInfo& f : c->Type().fields) {
                Json value = f.write(*c, writer);
                // Compares the written forms, so defaultValue has to be in the form the field's
                // own write gives.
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

// True when `path` is `folder` or lies below it; both absolute and in normal form.
bool IsInside(const fs::path& path, const fs::path& folder) {
    // Compares whole path steps, not characters: "/a/bc" is not inside "/a/b", because the step
    // "bc" differs from "b".
    auto f = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first;
    // A folder written with a trailing separator ends in an empty step.
    return f == folder.end() || (std::next(f) == folder.end() && f->empty());
}

// Why `name` cannot be a scene of the list in `folder` (already resolved), or "" when it can:
// a relative path that stays inside the folder, through links too.
std::string RefuseSceneName(const std::string& name, const fs::path& folder) {
    if (name.empty()) return "expected a file name, got \"\"";
    // Counts bytes, so a name with characters outside ASCII reaches the limit sooner.
    if (name.size() > kMaxSceneNameLength) {
        return "expected a file name of at most " + std::to_string(kMaxSceneNameLength) +
               " characters, got " + QuoteInput(name);
    }
    for (char c : name) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and names
        // in UTF-8 would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return "expected a file name without control characters, got " + QuoteInput(name);
        }
    }
    fs::path entry(name);
    // Has to come before the join below: joining a folder with an absolute path drops the folder.
    if (entry.has_root_path()) {
        return "expected a path relative to the scene list's folder, got " + QuoteInput(name);
    }
    const std::string outside = QuoteInput(name) + " leads outside the scene list's folder";
    fs::path normal = entry.lexically_normal();
    // Judges the name as written: "a/../b" becomes "b" and passes, "a/../../b" becomes "../b" and
    // is refused. In a folder called scenes it also refuses "../scenes/b", which the check on the
    // resolved path would let through.
    if (!normal.empty() && *normal.begin() == "..") return outside;
    std::error_code ec;
    // Follows links in the part of the path that exists, so a scene file need not exist yet when
    // the list is read.
    fs::path resolved = fs::weakly_canonical(folder / entry, ec);
    if (ec) return QuoteInput(name) + " cannot be followed (" + ec.message() + ")";
    if (!IsInside(resolved, folder)) return outside;
    return "";
}

}  // namespace

// The form that ScenePathReader reads back. "component" is added for a field that holds a
// component, and has to be the name of the field's type.
Json SceneRefWriter::Write(const Object* target, const TypeDescriptor* componentType) {
    if (!target) return nullptr;
    Json out{{"ref", target->Path()}};
    if (componentType) out["component"] = componentType->name;
    return out;
}

// Accepts the list whole or not at all: names gather in a local list, and `out` is replaced after
// the last one has passed.
bool SceneList::Load(const std::filesystem::path& listFile, SceneList& out, std::string& error) {
    const std::string where = EscapeControl(listFile.string());
    Json j;
    if (!ReadJsonFile(listFile, j, error)) return false;
    if (!j.is_array()) {
        error = where + ": expected a list of scene file names, got " + DescribeJson(j);
        return false;
    }
    SceneList list;
    list.directory_ = listFile.parent_path();
    std::error_code ec;
    // Resolved once for all the names, since IsInside() needs both of its paths absolute and free
    // of links. A list file given without a folder is taken to lie in the current one.
    fs::path folder = fs::weakly_canonical(list.directory_.empty() ? "." : list.directory_, ec);
    if (ec) {
        error = where + ": its folder cannot be followed (" + ec.message() + ")";
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string at = where + ": /" + std::to_string(i) + ": ";
        if (!j[i].is_string()) {
            error = at + "expected a file name, got " + DescribeJson(j[i]);
            return false;
        }
        const std::string& name = j[i].get_ref<const std::string&>();
        std::string refusal = RefuseSceneName(name, folder);
        if (!refusal.empty()) {
            error = at + refusal;
            return false;
        }
        list.files_.push_back(name);
    }
    out = std::move(list);
    return true;
}

std::filesystem::path SceneList::File(int index) const {
    // The sign is tested first, as the cast would turn a negative index into a huge one. Parsed()
    // takes the empty path as "no such scene", which works because Load() refuses empty names.
    if (index < 0 || static_cast<size_t>(index) >= files_.size()) return {};
    return directory_ / files_[static_cast<size_t>(index)];
}

// Either adds the whole scene to the world or, on failure, removes what it had built and returns
// false with `error` set. Both ways out call EndBuilding() to match BeginBuilding().
bool LoadSceneJson(World& world, const Json& scene, const std::string& fileName,
                   std::string& error) {
    SceneBuilder builder(world);
    world.BeginBuilding();
    std::optional<std::string> failure;
    try {
        if (!scene.is_object()) {
            throw LoadError{"", "expected an object, got " + DescribeJson(scene)};
        }
        // Looked at before "objects" itself, so a misspelt "object" is reported as an unknown key
        // and not as a missing list.
        for (const auto& [key, v] : scene.items()) {
            if (key != "objects") throw LoadError{"/" + PointerStep(key), "unknown key"};
        }
        if (!scene.contains("objects") || !scene["objects"].is_array()) {
            throw LoadError{"/objects", "expected a list of objects"};
        }
        const Json& objects = scene["objects"];
        for (size_t i = 0; i < objects.size(); ++i) builder.BuildRoot(objects[i], i);
        builder.FillFields();
    } catch (const LoadError& e) {
        // LoadError does not derive from std::exception, so it needs this handler of its own.
        failure = builder.PathOf(e.where) + ": " + e.message;
    } catch (const std::exception& e) {
        // Whatever else stops the building (the JSON library's own checks, memory) stops it
        // the same way, at the object it had reached.
        failure = builder.PathOf("") + ": cannot be built (" + CutInput(e.what()) + ")";
    }
    if (failure) {
        // The partly built objects are removed while the world is still in its building state,
        // before EndBuilding().
        builder.Discard();
        world.EndBuilding();
        error = EscapeControl(fileName) + ": " + *failure;
        return false;
    }
    world.EndBuilding();
    return true;
}

namespace {

// Reads and parses a scene file; null with `error` set when it cannot be read or parsed.
std::shared_ptr<const Json> ParseSceneFile(const std::filesystem::path& file, std::string& error) {
    auto scene = std::make_shared<Json>();
    if (!ReadJsonFile(file, *scene, error)) return nullptr;
    return scene;
}

}  // namespace

bool LoadSceneFile(World& world, const std::filesystem::path& file, std::string& error) {
    std::shared_ptr<const Json> scene = ParseSceneFile(file, error);
    return scene && LoadSceneJson(world, *scene, file.string(), error);
}

// Parses a scene on its first use and gives the same tree on later calls, so changes to the file
// after that are not seen. It fills the cache although it is const, so calls on one list must not
// overlap between threads.
std::shared_ptr<const Json> SceneList::Parsed(int index, std::string& error) const {
    std::filesystem::path file = File(index);
    if (file.empty()) {
        error = "there is no scene " + std::to_string(index) + " in the scene list (it has " +
                std::to_string(Count()) + ")";
        return nullptr;
    }
    // Changes the size on the first call; after that it is already right and the kept scenes stay.
    parsed_.resize(files_.size());
    auto& slot = parsed_[static_cast<size_t>(index)];
    // A failed parse leaves the slot null, so the next call tries the file again and sets `error`
    // again.
    if (!slot) slot = ParseSceneFile(file, error);
    return slot;
}

bool LoadSceneFromList(World& world, const SceneList& scenes, int index, std::string& error) {
    // Holding the shared pointer keeps the document alive while the builder has pointers into it.
    std::shared_ptr<const Json> scene = scenes.Parsed(index, error);
    return scene && LoadSceneJson(world, *scene, scenes.File(index).string(), error);
}

Json SaveSceneJson(const World& world) {
    // Starts as a list and not as null, so a world without roots saves as an empty "objects" list,
    // which LoadSceneJson accepts.
    Json objects = Json::array();
    for (const auto& root : world.Roots()) {
        // Roots that outlive scene loads do not belong to the scene; saved with it, they would be
        // made a second time when it is loaded.
        if (!root->SurvivesSceneLoads()) objects.push_back(ObjectJson(*root));
    }
    return Json{{"objects", objects}};
}

bool SaveSceneFile(const World& world, const std::filesystem::path& file, std::string& error) {
    // The whole text is ready before the file is touched, and a failed write leaves the old scene
    // file as it was.
    return WriteFileReplacing(file, SaveSceneJson(world).dump(2) + "\n", error);
}

// Unlike ObjectJson(), includes fields at their default value.
Json ComponentFieldsJson(const Component& component) {
    DumpRefWriter writer;
    // Starts as an object, so a component without fields gives {} and not null.
    Json out = Json::object();
    for (const FieldInfo& f : component.Type().fields) out[f.name] = f.write(component, writer);
    return out;
}

}  // namespace taxi
