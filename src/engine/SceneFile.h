#pragma once

// Scene files: JSON, one per scene, listed in build order by a scene list
// (a JSON array of file names relative to the list's own folder).
//
//   { "objects": [ { "name": "Car", "tag": "", "active": true,
//       "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//       "components": [ { "type": "CarPath", "Repeat": false,
//                         "NodeParent": { "ref": "Levels/Level0/Nodes" } } ],
//       "children": [ ] } ] }
//
// Positions, rotations (Euler angles in degrees) and scales are local. A reference is
// { "ref": "path/from/scene/root" }, with "component": "Type" where the field holds a
// component. Anything that does not fit stops the load with one line naming the file, the
// JSON path and what was wrong, with the input it quotes escaped and cut short (ErrorText.h).
// Files are read with the limits of JsonFile.h; objects nest at most kMaxObjectNesting deep.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Descriptor.h"

namespace taxi {

class Component;
class Object;
class World;

// Objects nest at most this deep in a scene file: a root object is level 1.
inline constexpr int kMaxObjectNesting = 256;
// Characters a name in the scene list may have at most.
inline constexpr size_t kMaxSceneNameLength = 1024;

class SceneList {
public:
    // Reads a scene list; returns false with `error` set when it is missing or malformed, or
    // when a name is not a relative path that stays inside the list's folder (after "..",
    // and through links).
    static bool Load(const std::filesystem::path& listFile, SceneList& out, std::string& error);

    const std::filesystem::path& Directory() const { return directory_; }
    size_t Count() const { return files_.size(); }
    // The file of scene `index`, or an empty path when there is none.
    std::filesystem::path File(int index) const;
    // The parsed file of scene `index`, read once and kept: a game reloads its scene at
    // every restart and every new level. Null, with `error` set, when it cannot be read.
    std::shared_ptr<const Json> Parsed(int index, std::string& error) const;

private:
    std::filesystem::path directory_;
    std::vector<std::string> files_;
    mutable std::vector<std::shared_ptr<const Json>> parsed_;
};

// Builds the objects of a scene file into `world`, next to whatever it holds, and runs
// their loaded hooks once the whole scene exists. On a bad file nothing is added.
bool LoadSceneFile(World& world, const std::filesystem::path& file, std::string& error);
bool LoadSceneFromList(World& world, const SceneList& scenes, int index, std::string& error);
// Builds a scene from JSON text already read; `fileName` only names it in errors.
bool LoadSceneJson(World& world, const Json& scene, const std::string& fileName,
                   std::string& error);

// The world's objects (those that do not survive scene loads) as a scene file.
Json SaveSceneJson(const World& world);
bool SaveSceneFile(const World& world, const std::filesystem::path& file, std::string& error);

// Writes references as scene files hold them: {"ref": "a/b/c"}, with "component" naming the
// type for a reference to a component; null for none.
class SceneRefWriter : public RefWriter {
public:
    Json Write(const Object* target, const TypeDescriptor* componentType) override;
};

// Every field of a component, references written as scene paths: what a dump shows.
Json ComponentFieldsJson(const Component& component);

}  // namespace taxi
