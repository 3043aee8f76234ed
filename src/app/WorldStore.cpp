/*
 * Ties a preferences store to a world that comes later and goes sooner. Open creates the store,
 * whose report callback logs to the world when one is attached and queues lines otherwise. Attach
 * empties that queue into the log and publishes the store in the world's services; Detach flushes
 * and withdraws it.
 */
#include "app/WorldStore.h"

#include <cmath>

#include "engine/World.h"

namespace taxi {

std::unique_ptr<WorldStore> WorldStore::Open(const std::filesystem::path& path, std::string& error,
                                             std::ostream* terminal, Prefs::Durability durability) {
    std::unique_ptr<WorldStore> store(new WorldStore());
    // The callback keeps this raw pointer, which stays valid when the unique_ptr is handed to the
    // caller, since the object itself doesn't move.
    WorldStore* self = store.get();
    try {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        store->prefs_ = Prefs::Open(
            path,
            [self, terminal](const std::string& line) {
                if (terminal) *terminal << "taxi: " << line << "\n";
                if (self->world_) {
                    self->world_->Services().LogError(line);
                } else {
                    self->pendingErrors_.push_back(line);
                }
            },
            durability);
    } catch (const std::exception& e) {
        error = path.string() + ": " + e.what();
        return nullptr;
    }
    return store;
}

WorldStore::~WorldStore() {
    Detach();
}

void WorldStore::Attach(World& world, PrefsListener* listener) {
    world_ = &world;
    detached_ = false;
    for (const std::string& line : pendingErrors_) world.Services().LogError(line);
    pendingErrors_.clear();
    prefs_->SetListener(listener);
    world.Services().prefs = prefs_.get();
}

void WorldStore::RetryWaiting() {
    if (prefs_) prefs_->RetryWaiting();
}

// The destructor calls this too, so a second call must do nothing. An attached world must still be
// alive here, as its services are written.
void WorldStore::Detach() {
    if (!prefs_ || detached_) return;
    detached_ = true;
    // Flushed while the listener still hears it, so the trace shows it.
    prefs_->Flush();
    prefs_->SetListener(nullptr);
    if (world_) world_->Services().prefs = nullptr;
    // Lines reported from now on queue up for a later Attach.
    world_ = nullptr;
}

void EmitEnd(World& world, long frames) {
    // Game time sums single-precision frame times; microseconds are all it holds.
    world.Services().Emit("end",
                          {{"frames", frames}, {"time", std::round(world.Time() * 1e6) / 1e6}});
}

}  // namespace taxi
