#pragma once

// Reading and writing one field of a live component as the author sees it: values as JSON,
// references as scene paths ({"ref": "Levels/Level0/Nodes"}), written values checked as a
// scene file's would be.

#include <string>

#include "engine/Json.h"

namespace taxi {
class Component;
class World;
struct FieldInfo;
}  // namespace taxi

namespace taxi::editor {

Json ReadField(const Component& component, const FieldInfo& field);
// False, with `error` set to what was wrong, when the value does not fit the field; the
// field is then unchanged.
bool WriteField(World& world, Component& component, const FieldInfo& field, const Json& value,
                std::string& error);

}  // namespace taxi::editor
