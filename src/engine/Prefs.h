#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace taxi {

// Told about every change to the store, so a trace can record it.
class PrefsListener {
public:
    virtual ~PrefsListener() = default;
    virtual void OnPrefInt(std::string_view key, int32_t value) = 0;
    virtual void OnPrefString(std::string_view key, std::string_view value) = 0;
    virtual void OnPrefsCleared() = 0;
    virtual void OnPrefsFlushed() = 0;
};

// The player's preferences: string keys to 32-bit integers or texts, kept in one SQLite
// file (WAL journal). A read of a missing key gives 0 or the empty text.
//
// What a write promises: it is visible to later reads at once. It is committed to the file as
// it is made, so a killed process keeps it, and the listener hears of it once it is committed.
// A write never waits for the file: when another program holds the store (or the disk is
// full, or the file cannot be written) the write stays in memory, at most one waiting value a
// key, and RetryWaiting() (run between frames) commits what waits, in the order written, once
// it can; the first write that has to wait is reported once through the error log, and again
// only after the store has caught up. Flush() commits what waits, waiting a little for a held
// file, and makes every committed write durable on the device.
//
// A healthy store that cannot be written at all (a read-only file or folder) opens read-only:
// it says so once, reads work, and writes are kept in memory for the rest of the run.
class Prefs {
public:
    using ErrorLog = std::function<void(const std::string&)>;
    // A store kept for later games syncs its commits to the device at checkpoints and at
    // Flush(). A store that goes with its run (a headless run's fresh store) has nothing to
    // keep: it lives in memory, `path` only names it, no file or folder is made, and
    // everything else about it (commits, reads, the listener's events) stays the same.
    enum class Durability { Kept, Throwaway };

    // Opens or creates the store at `path`. A file that is not a store or fails its
    // integrity check is renamed aside (next to it, with a ".broken-N" suffix), reported
    // through `errorLog`, and a fresh store is made in its place. Never throws for a bad file;
    // throws std::runtime_error only when no store can be made at that path at all.
    static std::unique_ptr<Prefs> Open(const std::filesystem::path& path, ErrorLog errorLog = {},
                                       Durability durability = Durability::Kept);
    ~Prefs();

    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    int32_t GetInt(std::string_view key) const;
    std::string GetString(std::string_view key) const;
    bool HasKey(std::string_view key) const;
    void SetInt(std::string_view key, int32_t value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteAll();
    void Flush();
    // Commits the writes that are waiting, if the file lets it now; never waits.
    void RetryWaiting();
    // Writes made but not committed yet.
    size_t WaitingCount() const { return waiting_.size() + (clearWaiting_ ? 1 : 0); }
    bool IsReadOnly() const { return readOnly_; }
    // At most this many keys wait; a write of a new key past it is kept for reads only, and
    // said once.
    static constexpr size_t kMaxWaitingKeys = 1024;

    void SetListener(PrefsListener* listener) { listener_ = listener; }
    const std::filesystem::path& Path() const { return path_; }

private:
    struct Impl;
    // A write that has not reached the file yet: an integer or a text.
    struct Waiting {
        std::string key;
        bool isInt;
        int32_t number;
        std::string text;
    };

    Prefs(std::filesystem::path path, std::unique_ptr<Impl> impl, ErrorLog errorLog, bool readOnly);

    const Waiting* FindWaiting(std::string_view key) const;
    void Wait(Waiting write);
    // One try at committing `write`; false, with `error` set, when it has to wait.
    bool TryCommit(const Waiting& write, std::string& error);
    void Committed(const Waiting& write);
    void ReportWaiting(const std::string& why);

    std::filesystem::path path_;
    std::unique_ptr<Impl> impl_;
    ErrorLog errorLog_;
    PrefsListener* listener_ = nullptr;
    bool readOnly_ = false;
    std::vector<Waiting> waiting_;  // in the order written, one a key
    bool clearWaiting_ = false;     // a DeleteAll comes before everything in waiting_
    bool reportedWaiting_ = false;
    bool reportedFull_ = false;
};

}  // namespace taxi
