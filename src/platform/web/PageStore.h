#pragma once

// The player's store in the browser: a folder of the page's file system kept in the
// browser's IndexedDB. It is read back from there before the store opens, and written back
// after every committed batch of writes and whenever the page is hidden.

#include <functional>
#include <string>
#include <string_view>

#include "engine/Prefs.h"

namespace taxi::web {

// The folder the store lives in.
inline constexpr const char* kStoreFolder = "/saved";

// Mounts the folder and reads it back from IndexedDB; `ready` runs once that is done (with
// an error text, empty when it worked). Also writes the folder back whenever the page is
// hidden.
void RestoreStoreFolder(std::function<void(const std::string& error)> ready);

// Writes the folder back to IndexedDB now (once the write under way, if any, has ended).
void SaveStoreFolder();

// Hears what the trace hears of the store, and saves the folder after each frame in which a
// write was committed.
class StoreSaver : public PrefsListener {
public:
    explicit StoreSaver(PrefsListener* next) : next_(next) {}
    void SetNext(PrefsListener* next) { next_ = next; }
    void OnPrefInt(std::string_view key, int32_t value) override;
    void OnPrefString(std::string_view key, std::string_view value) override;
    void OnPrefsCleared() override;
    void OnPrefsFlushed() override;
    // Between frames: saves the folder if the frame committed a write.
    void AfterFrame();

private:
    PrefsListener* next_;
    bool committed_ = false;
};

}  // namespace taxi::web
