#include "app/WorldStore.h"

#include <cmath>

#include "engine/World.h"

namespace taxi {

std::unique_ptr<WorldStore> WorldStore::Open(const std::filesystem::path& path,
                                             std::string& error) {
    std::unique_ptr<WorldStore> store(new WorldStore());
    WorldStore* self = store.get();
    try {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        store->prefs_ = Prefs::Open(path, [self](const std::string& line) {
            if (self->world_) {
                self->world_->LogError(line);
            } else {
                self->pendingErrors_.push_back(line);
            }
        });
    } catch (const std::exception& e) {
        error = path.string() + ": " + e.what();
        return nullptr;
    }
    return store;
}

WorldStore::~WorldStore() { Detach(); }

void WorldStore::Attach(World& world, PrefsListener* listener) {
    world_ = &world;
    for (const std::string& line : pendingErrors_) world.LogError(line);
    pendingErrors_.clear();
    prefs_->SetListener(listener);
    world.SetStore(prefs_.get());
}

void WorldStore::Detach() {
    if (!prefs_) return;
    prefs_->SetListener(nullptr);
    if (world_) world_->SetStore(nullptr);
    world_ = nullptr;
    prefs_->Flush();
}

void EmitEnd(World& world, long frames) {
    // Game time sums single-precision frame times; microseconds are all it holds.
    world.Emit("end", {{"frames", frames}, {"time", std::round(world.Time() * 1e6) / 1e6}});
}

}  // namespace taxi
