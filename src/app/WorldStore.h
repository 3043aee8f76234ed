#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Prefs.h"

namespace taxi {

class World;

// The preferences store a game runs on. It opens before the game's world and closes after
// it, since components may write it while they go; lines about a damaged store that was set
// aside wait until the world can log them.
class WorldStore {
public:
    // Opens the store at `path`, making its folder if needed. Null, with `error` set, when no
    // store can be made there.
    static std::unique_ptr<WorldStore> Open(const std::filesystem::path& path, std::string& error);
    ~WorldStore();

    // Gives `world` the store, logs what opening it reported, and tells `listener` (if any)
    // of every later write.
    void Attach(World& world, PrefsListener* listener);
    // Takes the store back before the world goes, and makes every write durable.
    void Detach();

private:
    WorldStore() = default;

    std::unique_ptr<Prefs> prefs_;
    World* world_ = nullptr;
    std::vector<std::string> pendingErrors_;
};

// The last event of a run: how many frames ran and the game time reached.
void EmitEnd(World& world, long frames);

}  // namespace taxi
