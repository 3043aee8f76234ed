/*
 * Reads and writes one component field as JSON through the field's own read and write functions.
 * Object references travel as scene paths: a writer turns them into paths on the way out, and
 * PathReader looks them up in the live world on the way in. A write first takes a snapshot with
 * ReadField, so that a rejected value can be undone by reading the snapshot back.
 */
#include "editor/FieldAccess.h"

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Object.h"
#include "engine/SceneFile.h"
#include "engine/World.h"

namespace taxi::editor {

namespace {

class PathReader : public RefReader {
public:
    explicit PathReader(World& world) : world_(world) {}
    Object* Read(const Json& value) override {
        if (value.is_null()) return nullptr;
        if (!value.is_object() || !value.contains("ref") || !value["ref"].is_string()) {
            ThrowExpected("a reference {\"ref\": \"path\"} or null", value);
        }
        // An empty path means no object, just as null does; a path that finds nothing is an error.
        const std::string path = value["ref"].get<std::string>();
        if (path.empty()) return nullptr;
        Object* o = world_.Find(path);
        if (!o) throw FieldError{"", "there is no object " + path};
        return o;
    }
    Object* ReadComponentHolder(const Json& value, const TypeDescriptor& type) override {
        Object* o = Read(value);
        // A null reference passes, since clearing the field is allowed; the type is checked only
        // on an object that was found.
        if (o && !FindComponentOfType(*o, type)) {
            throw FieldError{"", o->Path() + " has no " + type.name};
        }
        return o;
    }
    bool ChecksAuthoredValues() const override { return true; }

private:
    World& world_;
};

}  // namespace

Json ReadField(const Component& component, const FieldInfo& field) {
    SceneRefWriter writer;
    return field.write(component, writer);
}

bool WriteField(World& world, Component& component, const FieldInfo& field, const Json& value,
                std::string& error) {
    PathReader reader(world);
    const Json before = ReadField(component, field);
    try {
        field.read(component, value, reader);
    } catch (const FieldError& e) {
        error = (e.path.empty() ? "" : e.path + ": ") + e.message;
        // A read that failed half way leaves the field as it was.
        try {
            field.read(component, before, reader);
        } catch (const FieldError&) {
        }
        return false;
    }
    // The minimum is tested after the read, so the new value is already in the field and must be
    // put back on refusal. Only plain numbers are compared; arrays and other shapes pass by.
    if (field.hasMinimum && value.is_number() && value.get<double>() < field.minimum) {
        error =
            "expected at least " + DescribeNumber(field.minimum) + ", got " + DescribeJson(value);
        try {
            field.read(component, before, reader);
        } catch (const FieldError&) {
        }
        return false;
    }
    return true;
}

}  // namespace taxi::editor
