#include "engine/Prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace taxi {

namespace {

namespace fs = std::filesystem;

// How long opening and the final flush wait for another connection to the same file to let
// go of its lock. Writes during play never wait: they stay in memory until the file is free.
constexpr int kBusyTimeoutMs = 2000;
// How long the final flush waits for a held file, in all.
constexpr int kFlushWaitMs = 1000;

// Error lines quote what SQLite found wrong; a badly damaged file can yield a hundred rows.
constexpr std::size_t kMaxReasonChars = 400;

// The companion files SQLite keeps beside a database; they travel with it when it is set aside.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

constexpr const char* kCreateTableSql =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelectSql = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kUpsertSql =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteAllSql = "DELETE FROM prefs";

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ConnectionDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionDeleter>;

// Why an open attempt failed. A busy or locked file belongs to someone else right now and
// must not be moved from under them; anything else means the file is unusable as a store.
struct OpenFailure {
    std::string reason;
    bool fileInUse = false;
};

fs::path WithSuffix(const fs::path& path, const std::string& suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

bool PathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Error lines must stay one line even when a key or a SQLite report holds line breaks.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

std::string Shortened(std::string text) {
    if (text.size() > kMaxReasonChars) {
        text.resize(kMaxReasonChars);
        text += "...";
    }
    return text;
}

// An empty string_view may carry a null pointer, which SQLite would store as NULL rather than
// as an empty text.
const char* TextPointer(std::string_view text) {
    return text.data() ? text.data() : "";
}

bool BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    return sqlite3_bind_text64(statement, index, TextPointer(text), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8) == SQLITE_OK;
}

// Runs a statement that yields rows of one text column, such as a pragma.
bool QueryTexts(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return false;
    Statement statement(raw);
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        rows.emplace_back(text ? text : "");
    }
    return rc == SQLITE_DONE;
}

std::string Joined(const std::vector<std::string>& rows) {
    std::string joined;
    for (const std::string& row : rows) {
        if (!joined.empty()) joined += "; ";
        joined += row;
    }
    return joined;
}

// Picks the first ".broken-N" name that is free for the file and all of its companions.
fs::path FreeAsidePath(const fs::path& path) {
    for (int n = 1;; ++n) {
        fs::path candidate = WithSuffix(path, ".broken-" + std::to_string(n));
        bool taken = PathExists(candidate);
        for (const char* suffix : kCompanionSuffixes) {
            taken = taken || PathExists(WithSuffix(candidate, suffix));
        }
        if (!taken) return candidate;
    }
}

// Renames the file and its companions aside so the player's old data is not lost and
// SQLite can still open the moved copy with its write-ahead log.
bool MoveAside(const fs::path& path, fs::path& aside, std::string& error) {
    aside = FreeAsidePath(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = "could not rename " + path.string() + " to " + aside.string() + ": " + ec.message();
        return false;
    }
    for (const char* suffix : kCompanionSuffixes) {
        const fs::path companion = WithSuffix(path, suffix);
        if (!PathExists(companion)) continue;
        fs::rename(companion, WithSuffix(aside, suffix), ec);
        if (ec) {
            // A stale log left in place would be replayed into the fresh store.
            fs::remove(companion, ec);
            if (ec) {
                error = "could not move or remove " + companion.string() + ": " + ec.message();
                return false;
            }
        }
    }
    return true;
}

// Sends one line to the owner's error log, or to stderr when no log was given, since a lost
// report of a damaged store would hide why the player's settings vanished.
void ReportError(const Prefs::ErrorLog& errorLog, const std::string& line) {
    if (errorLog) {
        errorLog(line);
    } else {
        std::cerr << line << '\n';
    }
}

void ReportStoreError(const Prefs::ErrorLog& errorLog, const fs::path& path,
                      const std::string& what) {
    ReportError(errorLog, OneLine("prefs: " + path.string() + ": " + what));
}

// A file path as the path part of an SQLite file: address, with the characters that would
// end or change it escaped.
std::string UriPath(const fs::path& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : fs::absolute(path).string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

struct Prefs::Impl {
    Connection db;
    Statement select;
    Statement upsert;
    Statement deleteAll;

    // Opens the file, checks it, prepares the statements and switches it to write-ahead
    // logging. On failure nothing is left open and `failure` says what was wrong.
    static std::unique_ptr<Impl> TryOpen(const fs::path& path, Durability durability,
                                         OpenFailure& failure) {
        auto impl = std::make_unique<Impl>();
        sqlite3* raw = nullptr;
        const int openRc = sqlite3_open_v2(path.c_str(), &raw,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        impl->db.reset(raw);
        if (openRc != SQLITE_OK) {
            failure = {"could not be opened (" + impl->ErrorText() + ")", IsInUse(openRc)};
            return impl->Abandon();
        }
        sqlite3_busy_timeout(impl->db.get(), kBusyTimeoutMs);
        const bool synced = durability == Durability::Kept;
        if (!synced && !impl->Exec("PRAGMA synchronous=OFF")) {
            failure = {"could not be set up (" + impl->ErrorText() + ")", impl->LastErrorIsInUse()};
            return impl->Abandon();
        }

        // Checks come before anything is written, so that a file found bad is set aside
        // exactly as it was. A store in memory (a run's throwaway store) starts empty: there
        // is nothing to check, and no log to switch to.
        const bool inMemory = durability == Durability::Throwaway;
        std::vector<std::string> rows;
        if (!inMemory && !QueryTexts(impl->db.get(), "PRAGMA integrity_check", rows)) {
            failure = {impl->Unreadable(), impl->LastErrorIsInUse()};
            return impl->Abandon();
        }
        if (!inMemory && (rows.size() != 1 || rows[0] != "ok")) {
            failure = {"failed its integrity check (" + Shortened(Joined(rows)) + ")", false};
            return impl->Abandon();
        }
        if (!impl->Exec(kCreateTableSql) || !impl->Prepare(kSelectSql, impl->select) ||
            !impl->Prepare(kUpsertSql, impl->upsert) ||
            !impl->Prepare(kDeleteAllSql, impl->deleteAll)) {
            failure = {"has no usable prefs table (" + impl->ErrorText() + ")",
                       impl->LastErrorIsInUse()};
            return impl->Abandon();
        }
        if (inMemory) return impl;
        rows.clear();
        // Commits reach the operating system at once, which outlives a killed process;
        // syncing to the device is left to checkpoints, which Flush() forces.
        if (!QueryTexts(impl->db.get(), "PRAGMA journal_mode=WAL", rows) ||
            (synced && !impl->Exec("PRAGMA synchronous=NORMAL"))) {
            failure = {"could not be switched to write-ahead logging (" + impl->ErrorText() + ")",
                       impl->LastErrorIsInUse()};
            return impl->Abandon();
        }
        return impl;
    }

    // Opens a store that cannot be written (a read-only file, folder or disk) for reading:
    // checked, with its table, but no statements that write.
    static std::unique_ptr<Impl> TryOpenReadOnly(const fs::path& path, OpenFailure& failure) {
        auto impl = std::make_unique<Impl>();
        // Without a log beside it the file is all there is, and nobody can be writing it
        // through this folder: immutable spares SQLite the shared-memory file it could not
        // make here.
        std::string uri = "file:" + UriPath(path) + "?mode=ro";
        if (!PathExists(WithSuffix(path, "-wal"))) uri += "&immutable=1";
        sqlite3* raw = nullptr;
        const int openRc =
            sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        impl->db.reset(raw);
        if (openRc != SQLITE_OK) {
            failure = {"could not be opened to read (" + impl->ErrorText() + ")", false};
            return impl->Abandon();
        }
        sqlite3_busy_timeout(impl->db.get(), kBusyTimeoutMs);
        std::vector<std::string> rows;
        if (!QueryTexts(impl->db.get(), "PRAGMA integrity_check", rows) || rows.size() != 1 ||
            rows[0] != "ok" || !impl->Prepare(kSelectSql, impl->select)) {
            failure = {"could not be read (" + impl->ErrorText() + ")", false};
            return impl->Abandon();
        }
        return impl;
    }

    static bool IsInUse(int rc) {
        const int primary = rc & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }

    bool LastErrorIsInUse() const { return IsInUse(sqlite3_errcode(db.get())); }

    // Describes why the file could not even be read as a database.
    std::string Unreadable() const {
        switch (sqlite3_errcode(db.get()) & 0xff) {
            case SQLITE_NOTADB:
                return "is not a SQLite database (" + ErrorText() + ")";
            case SQLITE_CORRUPT:
                return "is damaged (" + ErrorText() + ")";
            default:
                return "could not be read (" + ErrorText() + ")";
        }
    }

    std::string ErrorText() const {
        return db ? Shortened(sqlite3_errmsg(db.get())) : std::string("out of memory");
    }

    // Closes a connection to a file about to be set aside without checkpointing its log into
    // it, so the moved files are exactly what was found.
    std::unique_ptr<Impl> Abandon() {
        select.reset();
        upsert.reset();
        deleteAll.reset();
        if (db) sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        db.reset();
        return nullptr;
    }

    bool Exec(const char* sql) {
        return sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    bool Prepare(const char* sql, Statement& statement) {
        sqlite3_stmt* raw = nullptr;
        const int rc =
            sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        statement.reset(raw);
        return rc == SQLITE_OK;
    }

    // Leaves a kept statement ready for its next use, holding no pointers to the caller's
    // strings.
    static void Release(sqlite3_stmt* statement) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

    // Looks `key` up and hands the value column to `read` while the row is current. Returns
    // false with `error` set when the lookup itself failed.
    template <typename Read>
    bool Lookup(std::string_view key, Read&& read, std::string& error) {
        sqlite3_stmt* statement = select.get();
        bool ok = BindText(statement, 1, key);
        if (ok) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                read(statement);
            } else {
                ok = rc == SQLITE_DONE;
            }
        }
        if (!ok) error = ErrorText();
        Release(statement);
        return ok;
    }

    template <typename Bind>
    bool Write(std::string_view key, Bind&& bindValue, std::string& error) {
        sqlite3_stmt* statement = upsert.get();
        const bool ok = BindText(statement, 1, key) && bindValue(statement) &&
                        sqlite3_step(statement) == SQLITE_DONE;
        if (!ok) error = ErrorText();
        Release(statement);
        return ok;
    }
};

std::unique_ptr<Prefs> Prefs::Open(const fs::path& path, ErrorLog errorLog, Durability durability) {
    if (durability == Durability::Throwaway) {
        // SQLite's own in-memory database: the same statements and commits, no file.
        OpenFailure failure;
        std::unique_ptr<Impl> impl = Impl::TryOpen(":memory:", durability, failure);
        if (!impl) {
            throw std::runtime_error("prefs: no store can be made in memory: " + failure.reason);
        }
        sqlite3_busy_timeout(impl->db.get(), 0);
        return std::unique_ptr<Prefs>(new Prefs(path, std::move(impl), std::move(errorLog), false));
    }
    std::error_code ec;
    const fs::path parent = path.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) {
            throw std::runtime_error("prefs: cannot create directory " + parent.string() + ": " +
                                     ec.message());
        }
    }
    if (fs::is_directory(path, ec)) {
        throw std::runtime_error("prefs: " + path.string() + " is a directory");
    }

    const bool existed = PathExists(path);
    OpenFailure failure;
    std::unique_ptr<Impl> impl = Impl::TryOpen(path, durability, failure);
    if (!impl && existed && !failure.fileInUse) {
        // A healthy store that cannot be written (a read-only file, folder or disk) is not
        // damaged: it is read as it is, and the game plays without saving.
        OpenFailure readFailure;
        if (std::unique_ptr<Impl> reading = Impl::TryOpenReadOnly(path, readFailure)) {
            ReportError(errorLog, OneLine("prefs: " + path.string() + " " + failure.reason +
                                          "; it is read as it is and this game is not saved"));
            return std::unique_ptr<Prefs>(
                new Prefs(path, std::move(reading), std::move(errorLog), true));
        }
    }
    if (!impl) {
        if (!existed || failure.fileInUse) {
            throw std::runtime_error("prefs: no store can be made: " + path.string() + " " +
                                     failure.reason);
        }
        fs::path aside;
        std::string moveError;
        if (!MoveAside(path, aside, moveError)) {
            throw std::runtime_error("prefs: " + path.string() + " " + failure.reason +
                                     " and cannot be set aside: " + moveError);
        }
        const std::string line = "prefs: " + path.string() + " " + failure.reason +
                                 "; moved it to " + aside.string() + " and started a fresh store";
        ReportError(errorLog, OneLine(line));
        impl = Impl::TryOpen(path, durability, failure);
        if (!impl) {
            throw std::runtime_error("prefs: no store can be made: " + path.string() + " " +
                                     failure.reason);
        }
    }
    // Writes during play never wait for the file; see RetryWaiting().
    sqlite3_busy_timeout(impl->db.get(), 0);
    return std::unique_ptr<Prefs>(new Prefs(path, std::move(impl), std::move(errorLog), false));
}

Prefs::Prefs(fs::path path, std::unique_ptr<Impl> impl, ErrorLog errorLog, bool readOnly)
    : path_(std::move(path)),
      impl_(std::move(impl)),
      errorLog_(std::move(errorLog)),
      readOnly_(readOnly) {}

Prefs::~Prefs() = default;

const Prefs::Waiting* Prefs::FindWaiting(std::string_view key) const {
    for (const Waiting& w : waiting_) {
        if (w.key == key) return &w;
    }
    return nullptr;
}

int32_t Prefs::GetInt(std::string_view key) const {
    // What waits to be written is the newest value; after a waiting clear, the file's values
    // are gone.
    if (const Waiting* w = FindWaiting(key)) return w->isInt ? w->number : 0;
    if (clearWaiting_) return 0;
    int32_t value = 0;
    std::string error;
    const bool ok = impl_->Lookup(
        key,
        [&value](sqlite3_stmt* statement) {
            if (sqlite3_column_type(statement, 0) != SQLITE_INTEGER) return;
            const sqlite3_int64 stored = sqlite3_column_int64(statement, 0);
            // A wider integer can only come from another writer; it is not one of ours.
            if (stored >= std::numeric_limits<int32_t>::min() &&
                stored <= std::numeric_limits<int32_t>::max()) {
                value = static_cast<int32_t>(stored);
            }
        },
        error);
    if (!ok) {
        ReportStoreError(errorLog_, path_, "could not read '" + std::string(key) + "': " + error);
    }
    return value;
}

std::string Prefs::GetString(std::string_view key) const {
    if (const Waiting* w = FindWaiting(key)) return w->isInt ? std::string() : w->text;
    if (clearWaiting_) return {};
    std::string value;
    std::string error;
    const bool ok = impl_->Lookup(
        key,
        [&value](sqlite3_stmt* statement) {
            if (sqlite3_column_type(statement, 0) != SQLITE_TEXT) return;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            if (text) {
                value.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
            }
        },
        error);
    if (!ok) {
        ReportStoreError(errorLog_, path_, "could not read '" + std::string(key) + "': " + error);
    }
    return value;
}

bool Prefs::HasKey(std::string_view key) const {
    if (FindWaiting(key)) return true;
    if (clearWaiting_) return false;
    bool found = false;
    std::string error;
    const bool ok = impl_->Lookup(
        key, [&found](sqlite3_stmt*) { found = true; }, error);
    if (!ok) {
        ReportStoreError(errorLog_, path_, "could not read '" + std::string(key) + "': " + error);
    }
    return found;
}

void Prefs::SetInt(std::string_view key, int32_t value) {
    Wait({std::string(key), true, value, {}});
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Wait({std::string(key), false, 0, std::string(value)});
}

// Every write goes through here: committed at once when nothing waits before it, else queued
// behind what waits so that the file sees the writes in the order they were made.
void Prefs::Wait(Waiting write) {
    if (!readOnly_ && waiting_.empty() && !clearWaiting_) {
        std::string error;
        if (TryCommit(write, error)) {
            Committed(write);
            return;
        }
        ReportWaiting(error);
    }
    auto same = std::find_if(waiting_.begin(), waiting_.end(),
                             [&](const Waiting& w) { return w.key == write.key; });
    if (same != waiting_.end()) {
        waiting_.erase(same);
    } else if (waiting_.size() >= kMaxWaitingKeys) {
        if (!reportedFull_) {
            reportedFull_ = true;
            ReportStoreError(errorLog_, path_,
                             std::to_string(waiting_.size()) +
                                 " keys wait to be saved; later new keys are not kept");
        }
        return;
    }
    waiting_.push_back(std::move(write));
    if (!readOnly_) RetryWaiting();
}

bool Prefs::TryCommit(const Waiting& write, std::string& error) {
    if (write.isInt) {
        return impl_->Write(
            write.key,
            [&write](sqlite3_stmt* statement) {
                return sqlite3_bind_int64(statement, 2, write.number) == SQLITE_OK;
            },
            error);
    }
    return impl_->Write(
        write.key, [&write](sqlite3_stmt* statement) { return BindText(statement, 2, write.text); },
        error);
}

void Prefs::Committed(const Waiting& write) {
    if (!listener_) return;
    if (write.isInt) {
        listener_->OnPrefInt(write.key, write.number);
    } else {
        listener_->OnPrefString(write.key, write.text);
    }
}

void Prefs::ReportWaiting(const std::string& why) {
    if (reportedWaiting_) return;
    reportedWaiting_ = true;
    ReportStoreError(errorLog_, path_,
                     "could not save (" + why + "); the game goes on and saves once it can");
}

void Prefs::RetryWaiting() {
    if (readOnly_ || (waiting_.empty() && !clearWaiting_)) return;
    if (clearWaiting_) {
        sqlite3_stmt* statement = impl_->deleteAll.get();
        const bool cleared = sqlite3_step(statement) == SQLITE_DONE;
        const std::string error = cleared ? std::string() : impl_->ErrorText();
        Impl::Release(statement);
        if (!cleared) return ReportWaiting(error);
        clearWaiting_ = false;
        if (listener_) listener_->OnPrefsCleared();
    }
    size_t done = 0;
    std::string error;
    for (; done < waiting_.size(); ++done) {
        if (!TryCommit(waiting_[done], error)) break;
        Committed(waiting_[done]);
    }
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(done));
    if (!waiting_.empty()) return ReportWaiting(error);
    // Caught up: the next write that has to wait is news again.
    reportedWaiting_ = false;
    reportedFull_ = false;
}

void Prefs::DeleteAll() {
    if (readOnly_ || !waiting_.empty() || clearWaiting_) {
        waiting_.clear();
        clearWaiting_ = true;
        RetryWaiting();
        return;
    }
    sqlite3_stmt* statement = impl_->deleteAll.get();
    const bool cleared = sqlite3_step(statement) == SQLITE_DONE;
    const std::string error = cleared ? std::string() : impl_->ErrorText();
    Impl::Release(statement);
    if (!cleared) {
        clearWaiting_ = true;
        ReportWaiting(error);
        return;
    }
    if (listener_) listener_->OnPrefsCleared();
}

void Prefs::Flush() {
    if (readOnly_) return;
    // Flushing happens between games, not in a frame: a held file gets a moment to be let go.
    sqlite3_busy_timeout(impl_->db.get(), kFlushWaitMs);
    if (WaitingCount() > 0) {
        RetryWaiting();
        if (WaitingCount() > 0) {
            sqlite3_busy_timeout(impl_->db.get(), 0);
            // The file is still held; a checkpoint would wait for it too.
            ReportStoreError(errorLog_, path_,
                             std::to_string(WaitingCount()) + " writes could not be saved");
            return;
        }
    }
    // Every committed write is in the log; a full checkpoint syncs the log, copies it into
    // the database file, syncs that and empties the log.
    const int rc = sqlite3_wal_checkpoint_v2(impl_->db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                             nullptr, nullptr);
    sqlite3_busy_timeout(impl_->db.get(), 0);
    if (rc != SQLITE_OK) {
        ReportStoreError(errorLog_, path_, "could not flush: " + impl_->ErrorText());
        return;
    }
    if (listener_) listener_->OnPrefsFlushed();
}

}  // namespace taxi
