#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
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
    // store can be made there. What the store reports (a damaged file set aside, a write that
    // has to wait) goes to the world's log as an error line, and also to `terminal` when one
    // is given (a runner whose log does not reach the terminal by itself).
    static std::unique_ptr<WorldStore> Open(const std::filesystem::path& path, std::string& error,
                                            std::ostream* terminal = nullptr,
                                            Prefs::Durability durability = Prefs::Durability::Kept);
    ~WorldStore();

    // Gives `world` the store, logs what opening it reported, and tells `listener` (if any)
    // of every later write.
    void Attach(World& world, PrefsListener* listener);
    // Commits the writes that had to wait, if the file lets it now. Run between frames.
    void RetryWaiting();
    // Makes every write durable (the listener hears "flushed"), then takes the store back
    // before the world goes.
    void Detach();

private:
    WorldStore() = default;

    std::unique_ptr<Prefs> prefs_;
    World* world_ = nullptr;
    bool detached_ = false;
    std::vector<std::string> pendingErrors_;
};

// The last event of a run: how many frames ran and the game time reached.
void EmitEnd(World& world, long frames);

}  // namespace taxi
