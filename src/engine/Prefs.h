#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
// file (WAL journal). A read of a missing key gives 0 or the empty text. Writes are visible
// to later reads at once; each is committed as it is made, so a killed process keeps every
// write it finished, and Flush() makes them durable on the device.
class Prefs {
public:
    using ErrorLog = std::function<void(const std::string&)>;

    // Opens or creates the store at `path`. A file that is not a store or fails its
    // integrity check is renamed aside (next to it, with a ".broken-N" suffix), reported
    // through `errorLog`, and a fresh store is made in its place. Never throws for a bad file;
    // throws std::runtime_error only when no store can be made at that path at all.
    static std::unique_ptr<Prefs> Open(const std::filesystem::path& path, ErrorLog errorLog = {});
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

    void SetListener(PrefsListener* listener) { listener_ = listener; }
    const std::filesystem::path& Path() const { return path_; }

private:
    struct Impl;
    Prefs(std::filesystem::path path, std::unique_ptr<Impl> impl, ErrorLog errorLog);

    std::filesystem::path path_;
    std::unique_ptr<Impl> impl_;
    ErrorLog errorLog_;
    PrefsListener* listener_ = nullptr;
};

}  // namespace taxi
