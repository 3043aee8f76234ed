/*
 * Keeps a folder of the page's file system in step with the browser's IndexedDB.
 * RestoreStoreFolder mounts it and starts the read, and the script reports back through
 * taxi_store_restored, which runs the waiting callback. From then on StoreSaver notes committed
 * writes as it passes them on, and AfterFrame turns them into one save. The mount has to come
 * first: until then a save does nothing.
 */
#include "platform/web/PageStore.h"

#include <emscripten.h>

#include <utility>

namespace {
std::function<void(const std::string&)>* restored = nullptr;
}  // namespace

// The callback is taken out and the pointer cleared before it runs, so it runs once and may itself
// start another restore.
extern "C" EMSCRIPTEN_KEEPALIVE void taxi_store_restored(const char* error) {
    if (!restored) return;
    auto ready = std::move(*restored);
    delete restored;
    restored = nullptr;
    ready(error ? error : "");
}

// clang-format off
// One write back at a time: a save asked for while one is under way follows it. The page
// can see how saving goes (Module.taxiStore: saving, saves, error).
EM_JS(void, taxi_store_mount, (const char* folder), {
    const path = UTF8ToString(folder);
    const state = Module.taxiStore = { saving: false, again: false, saves: 0, error: "" };
    state.save = () => {
        if (state.saving) { state.again = true; return; }
        state.saving = true;
        FS.syncfs(false, (e) => {
            state.saving = false;
            if (e) {
                state.error = String(e);
                console.error("taxi: the store could not be saved in the browser: " + e);
            } else {
                state.saves++;
            }
            if (state.again) { state.again = false; state.save(); }
        });
    };
    document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "hidden") state.save();
    });
    window.addEventListener("pagehide", () => state.save());
    try { FS.mkdir(path); } catch (e) {}
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, (e) => {
        const text = e ? "the saved game could not be read from the browser: " + e : "";
        const size = lengthBytesUTF8(text) + 1;
        const p = _malloc(size);
        stringToUTF8(text, p, size);
        _taxi_store_restored(p);
        _free(p);
    });
});

EM_JS(void, taxi_store_save, (), {
    if (Module.taxiStore) Module.taxiStore.save();
});
// clang-format on

namespace taxi::web {

// Returns before the folder has been read. A callback still waiting from an earlier call is
// dropped without being run.
void RestoreStoreFolder(std::function<void(const std::string& error)> ready) {
    delete restored;
    restored = new std::function<void(const std::string&)>(std::move(ready));
    taxi_store_mount(kStoreFolder);
}

void SaveStoreFolder() {
    taxi_store_save();
}

// Marks the frame even when there is no next listener to tell.
void StoreSaver::OnPrefInt(std::string_view key, int32_t value) {
    committed_ = true;
    if (next_) next_->OnPrefInt(key, value);
}

void StoreSaver::OnPrefString(std::string_view key, std::string_view value) {
    committed_ = true;
    if (next_) next_->OnPrefString(key, value);
}

void StoreSaver::OnPrefsCleared() {
    committed_ = true;
    if (next_) next_->OnPrefsCleared();
}

void StoreSaver::OnPrefsFlushed() {
    committed_ = true;
    if (next_) next_->OnPrefsFlushed();
}

// However many writes a frame commits, they cost one save, and a frame without any costs none.
void StoreSaver::AfterFrame() {
    if (!committed_) return;
    committed_ = false;
    SaveStoreFolder();
}

}  // namespace taxi::web
