/*
 * Drives the preference store through its public calls against real SQLite files in a scratch
 * folder, and checks what it keeps, what it reports and what it leaves on disk. The fixture owns
 * the folder, the usual path and one list that collects error lines from stores opened through it.
 * Many tests close a store and open the same path again, so that the second half reads the file
 * and not the first store's memory. A raw SQLite helper gives a second opinion that does not pass
 * through the store. Harder cases fork child processes, to be killed in mid-write or to run
 * without privileges; those report back by pipe or exit status, since their memory is a copy.
 */
#include "engine/Prefs.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "support/ScratchFolder.h"

namespace taxi {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string and no error, so a caller comparing two
// files must first make sure that one of them is not empty.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The generator's sequence is fixed by the C++ standard, so the same count and seed give the same
// bytes again. A test can therefore rebuild a file's contents for comparison instead of keeping a
// copy.
std::string RandomBytes(std::size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// += glues the suffix onto the file name, where / would make a child path: "prefs.db" and "-wal"
// give "prefs.db-wal".
fs::path WithSuffix(const fs::path& path, const std::string& suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

// Runs SQL on the file through SQLite directly, bypassing the store, and returns the first
// column of every row; a failure comes back as a row starting with "error: ". The log is left
// as found so that the store later opens exactly what was there.
std::vector<std::string> RawQuery(const fs::path& path, const char* sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // The create flag lets a caller build a new database from nothing, as MakeForeignTable does.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
        // SQLite can hand back a handle even when opening fails. The message is read from it
        // first, and then it still has to be closed.
        sqlite3_close(db);
        return rows;
    }
    // Closing the last connection would otherwise copy the log into the main file and delete it,
    // doing recovery work that the next store is meant to be tested on.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_stmt* statement = nullptr;
    // With no tail pointer, only the first statement in the string is run.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
        sqlite3_close(db);
        return rows;
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // SQLite converts numbers to text here, so a stored 3 comes back as "3". A NULL gives a
        // null pointer, which becomes the empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        rows.emplace_back(text ? text : "");
    }
    // Rows read before the failure stay in front of the error row, so comparing with an exact
    // list, or testing for emptiness, fails in either case.
    if (rc != SQLITE_DONE) rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Names of everything in `dir` that a store has set aside.
std::vector<std::string> SetAsideNames(const fs::path& dir) {
    std::vector<std::string> names;
    // Directory order is unspecified, so callers check for emptiness, compare with a single name,
    // or test the names one by one.
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".broken-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// A store large enough to span many pages, so damage lands inside its tables.
void MakeFilledStore(const fs::path& path) {
    // The 2000 values of 200 characters make 400,000 bytes, about a hundred pages if a page is
    // 4096 bytes. The store closes on return, so the caller may then damage the file with no
    // connection open on it.
    auto prefs = Prefs::Open(path);
    for (int i = 0; i < 2000; ++i) {
        prefs->SetString("key" + std::to_string(i),
                         std::string(200, static_cast<char>('a' + i % 26)));
    }
}

// GoogleTest builds a new fixture for each test, so tests share neither folder nor error list.
// Stores are locals of the test bodies and go before the fixture does, which keeps the captured
// `this` valid for the error callback.
class PrefsTest : public ::testing::Test {
protected:
    std::unique_ptr<Prefs> OpenStore() { return OpenStoreAt(path_); }

    // Stores opened this way append to the same list, so an error count in a test covers all of
    // those opened in it so far.
    std::unique_ptr<Prefs> OpenStoreAt(const fs::path& path) {
        return Prefs::Open(path, [this](const std::string& line) { errors_.push_back(line); });
    }

    // Members are initialised in the order declared: dir_ needs scratch_ and path_ needs dir_, so
    // these three lines must stay in this order.
    testing::ScratchFolder scratch_;
    const fs::path dir_ = scratch_.Path();
    const fs::path path_ = dir_ / "prefs.db";
    std::vector<std::string> errors_;
};

TEST_F(PrefsTest, IntegersRoundTripAndSurviveReopening) {
    const int32_t values[] = {0,
                              1,
                              -1,
                              42,
                              -42,
                              65536,
                              1 << 30,
                              std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::max() - 1,
                              std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::min() + 1};
    {
        // The inner scope closes this store before the file is opened again; without it the second
        // loop could not show that the values had reached the disk.
        auto prefs = OpenStore();
        for (std::size_t i = 0; i < std::size(values); ++i) {
            prefs->SetInt("int" + std::to_string(i), values[i]);
        }
        for (std::size_t i = 0; i < std::size(values); ++i) {
            EXPECT_EQ(prefs->GetInt("int" + std::to_string(i)), values[i]) << "index " << i;
        }
    }
    auto reopened = OpenStore();
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(reopened->GetInt("int" + std::to_string(i)), values[i]) << "index " << i;
        // A missing key also reads as 0, so for index 0, whose value is 0, only HasKey tells a
        // kept entry from a lost one.
        EXPECT_TRUE(reopened->HasKey("int" + std::to_string(i))) << "index " << i;
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(PrefsTest, TextsRoundTripAndSurviveReopening) {
    // The text with an embedded NUL is given its length, 3 + 1 + 6 = 10, because building it from
    // the bare literal would stop after "nul". The text "12" must come back as text although it
    // looks like a number.
    const std::string values[] = {
        "",
        "plain",
        "Ünïcødé — 出租车 🚕",
        "it's",
        "\"double\" and 'single'",
        "'); DELETE FROM prefs; --",
        "tab\tnew\nline\r\n",
        "back\\slash %_ wildcards",
        std::string("nul\0inside", 10),
        "12",
        std::string(100000, 'x'),
    };
    {
        auto prefs = OpenStore();
        for (std::size_t i = 0; i < std::size(values); ++i) {
            prefs->SetString("text" + std::to_string(i), values[i]);
        }
        for (std::size_t i = 0; i < std::size(values); ++i) {
            EXPECT_EQ(prefs->GetString("text" + std::to_string(i)), values[i]) << "index " << i;
        }
    }
    auto reopened = OpenStore();
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(reopened->GetString("text" + std::to_string(i)), values[i]) << "index " << i;
        // Index 0 is the empty text, which is also what a missing key reads as, so this check is
        // the one that proves it was stored.
        EXPECT_TRUE(reopened->HasKey("text" + std::to_string(i))) << "index " << i;
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(PrefsTest, KeysAreExactByteStrings) {
    // Keys that differ only in case, trailing space, an embedded NUL or SQL metacharacters
    // must each name their own entry.
    const std::string keys[] = {
        "",
        "key",
        "Key",
        "KEY",
        "key ",
        " key",
        "k%",
        "k_y",
        "it's",
        "\"quoted\"",
        "a;b -- c",
        "ключ",
        "🚕",
        "line\nbreak",
        std::string("key\0tail", 8),
        "back\\slash",
    };
    {
        auto prefs = OpenStore();
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            // Adding 1 keeps every value away from 0, the answer for a missing key. If keys ran
            // together, the later write would show: with case ignored, "key" would read 4, written
            // under "KEY", instead of 2.
            prefs->SetInt(keys[i], static_cast<int32_t>(i) + 1);
        }
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            EXPECT_EQ(prefs->GetInt(keys[i]), static_cast<int32_t>(i) + 1) << "key #" << i;
        }
    }
    auto reopened = OpenStore();
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_EQ(reopened->GetInt(keys[i]), static_cast<int32_t>(i) + 1) << "key #" << i;
    }
}

TEST_F(PrefsTest, EmptyStringViewsAreEmptyTextsNotMissing) {
    auto prefs = OpenStore();
    // A default string_view has a null data pointer as well as zero length. SQLite binds a null
    // text pointer as NULL, so the store has to turn such a view into an empty text itself.
    prefs->SetString(std::string_view{}, std::string_view{});
    EXPECT_TRUE(prefs->HasKey(""));
    EXPECT_TRUE(prefs->HasKey(std::string_view{}));
    prefs->SetString("blank", std::string_view{});
    EXPECT_TRUE(prefs->HasKey("blank"));
    EXPECT_EQ(prefs->GetString("blank"), "");
    // This replaces the empty text stored under the same empty key above, so the null view must
    // name the same entry as "".
    prefs->SetInt(std::string_view{}, 9);
    EXPECT_EQ(prefs->GetInt(""), 9);
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(PrefsTest, MissingKeysReadAsZeroAndEmpty) {
    auto prefs = OpenStore();
    prefs->SetInt("coins", 5);
    prefs->SetString("coinsName", "gold");
    prefs->SetInt("coin", 3);
    // Near misses of the stored keys: one character more, a shared prefix, another case, nothing
    // at all, and a trailing space. A lookup by prefix or pattern would find something for at
    // least one of them.
    const char* missing[] = {"coins2", "coi", "Coins", "", "coins "};
    for (const char* key : missing) {
        EXPECT_EQ(prefs->GetInt(key), 0) << key;
        EXPECT_EQ(prefs->GetString(key), "") << key;
        EXPECT_FALSE(prefs->HasKey(key)) << key;
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(PrefsTest, ReadingTheOtherTypeGivesTheDefault) {
    auto prefs = OpenStore();
    // `number` matters only when isText is false and `text` only when it is true; the other field
    // holds the default that the wrong getter has to return.
    struct Case {
        const char* key;
        bool isText;
        int32_t number;
        const char* text;
    };
    // Texts that look like numbers stay texts, and zero and the empty text still count as set.
    const Case cases[] = {
        {"number", false, 7, ""},       {"zero", false, 0, ""},     {"negative", false, -3, ""},
        {"numericText", true, 0, "12"}, {"emptyText", true, 0, ""}, {"word", true, 0, "seven"},
    };
    for (const Case& c : cases) {
        if (c.isText) {
            prefs->SetString(c.key, c.text);
        } else {
            prefs->SetInt(c.key, c.number);
        }
    }
    for (const Case& c : cases) {
        // HasKey ignores the type, while the getters do not convert: "numericText" holds "12" and
        // still reads as 0 through GetInt.
        EXPECT_TRUE(prefs->HasKey(c.key)) << c.key;
        EXPECT_EQ(prefs->GetInt(c.key), c.isText ? 0 : c.number) << c.key;
        EXPECT_EQ(prefs->GetString(c.key), c.isText ? c.text : "") << c.key;
    }
}

TEST_F(PrefsTest, OverwritingReplacesValueAndType) {
    auto prefs = OpenStore();
    prefs->SetInt("level", 1);
    prefs->SetInt("level", 2);
    EXPECT_EQ(prefs->GetInt("level"), 2);

    // A key has one value of one type, so storing a text must make the number 2 unreadable, and
    // storing a number afterwards must do the same to the text.
    prefs->SetString("level", "three");
    EXPECT_EQ(prefs->GetInt("level"), 0);
    EXPECT_EQ(prefs->GetString("level"), "three");

    prefs->SetInt("level", 4);
    EXPECT_EQ(prefs->GetString("level"), "");
    EXPECT_EQ(prefs->GetInt("level"), 4);

    // The first store has to be closed before the second opens, so that the final checks read what
    // the file holds. A leftover text beside the number 4 would show up there.
    prefs.reset();
    auto reopened = OpenStore();
    EXPECT_EQ(reopened->GetInt("level"), 4);
    EXPECT_EQ(reopened->GetString("level"), "");
}

TEST_F(PrefsTest, DeleteAllRemovesEveryKeyForGood) {
    {
        auto prefs = OpenStore();
        for (int i = 0; i < 20; ++i) {
            prefs->SetInt("int" + std::to_string(i), i + 1);
            prefs->SetString("text" + std::to_string(i), "value");
        }
        prefs->DeleteAll();
        for (int i = 0; i < 20; ++i) {
            EXPECT_FALSE(prefs->HasKey("int" + std::to_string(i)));
            EXPECT_FALSE(prefs->HasKey("text" + std::to_string(i)));
            EXPECT_EQ(prefs->GetInt("int" + std::to_string(i)), 0);
        }
        // Written after the clearing, this entry shows that DeleteAll removes what came before it
        // and does not take later writes along.
        prefs->SetInt("afterwards", 11);
    }
    auto reopened = OpenStore();
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(reopened->HasKey("int" + std::to_string(i)));
        EXPECT_FALSE(reopened->HasKey("text" + std::to_string(i)));
    }
    EXPECT_EQ(reopened->GetInt("afterwards"), 11);
}

TEST_F(PrefsTest, WritesAreSeenAtOnceByAnotherStoreOnTheSameFile) {
    // Both stores stay open throughout and take turns writing, so a store that answered from
    // values it had read earlier would fail here.
    auto first = OpenStore();
    auto second = OpenStore();
    first->SetInt("shared", 1);
    EXPECT_EQ(second->GetInt("shared"), 1);
    second->SetInt("shared", 2);
    EXPECT_EQ(first->GetInt("shared"), 2);
    second->SetString("name", "cab");
    EXPECT_EQ(first->GetString("name"), "cab");
    first->DeleteAll();
    EXPECT_FALSE(second->HasKey("shared"));
    EXPECT_FALSE(second->HasKey("name"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(PrefsTest, UsesWriteAheadLogAndFlushMovesItIntoTheMainFile) {
    auto prefs = OpenStore();
    // WAL mode is recorded in the database file itself, so a separate connection can report it.
    EXPECT_EQ(RawQuery(path_, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    prefs->SetInt("best", 900);
    prefs->SetString("car", "yellow");

    // Before a flush the writes may live only in the log, so a copy of the main file alone
    // does not have to hold them; after it, that copy must.
    prefs->Flush();
    const fs::path wal = WithSuffix(path_, "-wal");
    // A flush may either remove the log or cut it to zero length; both mean that nothing is left
    // to move.
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
    const fs::path copy = dir_ / "copy.db";
    // The copy is taken while the store is still open, so only Flush, and not the closing of the
    // store, can have put the values into the main file.
    fs::copy_file(path_, copy);
    auto fromCopy = OpenStoreAt(copy);
    EXPECT_EQ(fromCopy->GetInt("best"), 900);
    EXPECT_EQ(fromCopy->GetString("car"), "yellow");
    EXPECT_TRUE(errors_.empty());
}

// Turns each call into a line of text, so that a test can compare order, keys, values and type in
// one go. The views are copied into strings, so the record does not depend on the caller's memory
// afterwards.
struct RecordingListener : PrefsListener {
    void OnPrefInt(std::string_view key, int32_t value) override {
        events.push_back("int " + std::string(key) + "=" + std::to_string(value));
    }
    void OnPrefString(std::string_view key, std::string_view value) override {
        events.push_back("text " + std::string(key) + "=" + std::string(value));
    }
    void OnPrefsCleared() override { events.push_back("cleared"); }
    void OnPrefsFlushed() override { events.push_back("flushed"); }

    std::vector<std::string> events;
};

TEST_F(PrefsTest, ListenerHearsEveryChangeInOrderUntilDetached) {
    auto prefs = OpenStore();
    // Set before the listener is attached, so it must be missing from the events, as must "after",
    // written once the listener has been detached. The reads in between must add nothing either.
    prefs->SetInt("before", 1);
    RecordingListener listener;
    prefs->SetListener(&listener);
    prefs->SetInt("coins", -5);
    prefs->SetString("name", "Ana");
    prefs->SetInt("coins", 6);
    EXPECT_EQ(prefs->GetInt("coins"), 6);
    EXPECT_TRUE(prefs->HasKey("name"));
    prefs->Flush();
    prefs->DeleteAll();
    prefs->SetString("empty", "");
    prefs->SetListener(nullptr);
    prefs->SetInt("after", 2);
    prefs->Flush();

    const std::vector<std::string> expected = {
        "int coins=-5", "text name=Ana", "int coins=6", "flushed", "cleared", "text empty=",
    };
    EXPECT_EQ(listener.events, expected);
}

// A store that goes with its run keeps and reports every write as a kept one does, and
// leaves nothing on the disk: not at its path, not beside it, and no folder for it.
TEST_F(PrefsTest, ThrowawayStoreWorksInMemoryAndMakesNoFile) {
    // The parent folder does not exist, so even a store that created just the folder would be
    // caught by the checks below.
    const fs::path path = dir_ / "not made" / "prefs.db";
    {
        auto prefs = Prefs::Open(
            path, [this](const std::string& line) { errors_.push_back(line); },
            Prefs::Durability::Throwaway);
        RecordingListener listener;
        prefs->SetListener(&listener);
        prefs->SetInt("coins", 7);
        prefs->SetString("name", "Ana");
        EXPECT_EQ(prefs->GetInt("coins"), 7);
        EXPECT_EQ(prefs->GetString("name"), "Ana");
        prefs->Flush();
        prefs->DeleteAll();
        EXPECT_FALSE(prefs->HasKey("coins"));
        prefs->SetInt("after", 2);
        // Nothing may be left queued for saving, although there is no file for the writes to go
        // to.
        EXPECT_EQ(prefs->WaitingCount(), 0u);
        const std::vector<std::string> expected = {"int coins=7", "text name=Ana", "flushed",
                                                   "cleared", "int after=2"};
        EXPECT_EQ(listener.events, expected);
        prefs->SetListener(nullptr);
    }
    EXPECT_FALSE(fs::exists(dir_ / "not made"));
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_TRUE(errors_.empty());
    // Two such stores are two stores.
    auto first = Prefs::Open(path, {}, Prefs::Durability::Throwaway);
    auto second = Prefs::Open(path, {}, Prefs::Durability::Throwaway);
    first->SetInt("coins", 1);
    EXPECT_FALSE(second->HasKey("coins"));
}

// One way of spoiling a store's file. The name becomes part of the test name, so it has to be
// unique and made of letters and digits.
struct BadFile {
    const char* name;
    // Writes the bad file at the store's path.
    void (*make)(const fs::path& path);
};

// GoogleTest finds this by argument type, so it must live in the same namespace as BadFile.
// Without it a failure would print the raw bytes of the struct, pointers included.
void PrintTo(const BadFile& badFile, std::ostream* out) {
    *out << badFile.name;
}

class PrefsBadFileTest : public PrefsTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PrefsBadFileTest, IsSetAsideWithOneErrorLineAndAFreshStoreTakesItsPlace) {
    GetParam().make(path_);
    const std::string original = ReadBytes(path_);
    // ReadBytes gives an empty string for a missing file, so without this check the comparison
    // with the set-aside file could pass with neither file there.
    ASSERT_FALSE(original.empty());
    const fs::path aside = WithSuffix(path_, ".broken-1");

    {
        auto prefs = OpenStore();
        // This has to stop the test on failure, because front() on the next line needs an entry.
        ASSERT_EQ(errors_.size(), 1u);
        const std::string& line = errors_.front();
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_NE(line.find(path_.string()), std::string::npos) << line;
        EXPECT_NE(line.find(aside.string()), std::string::npos) << line;

        // Compared as a flag: a mismatch would otherwise print kilobytes of binary.
        EXPECT_TRUE(ReadBytes(aside) == original) << "the set-aside file differs from the bad one";
        // The makers that start from a filled store had this key, so finding it would mean that
        // old contents leaked into the fresh store.
        EXPECT_FALSE(prefs->HasKey("key1"));
        prefs->SetInt("fresh", 77);
        prefs->SetString("freshText", "new");
        EXPECT_EQ(prefs->GetInt("fresh"), 77);
    }

    auto reopened = OpenStore();
    // The count is still 1 because the replacement must open without complaint; a second line
    // would mean that the fresh store was itself taken for a bad file.
    EXPECT_EQ(errors_.size(), 1u) << errors_.back();
    EXPECT_EQ(reopened->GetInt("fresh"), 77);
    EXPECT_EQ(reopened->GetString("freshText"), "new");
    EXPECT_EQ(RawQuery(path_, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // The bad file's own log and index travel with it under the same number.
    for (const std::string& name : SetAsideNames(dir_)) {
        // rfind with position 0 tests for a prefix, so names such as "prefs.db.broken-1-wal" pass
        // while any other number fails.
        EXPECT_EQ(name.rfind("prefs.db.broken-1", 0), 0u) << name;
    }
}

void MakeTextFile(const fs::path& path) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "sound=on\nmusic=off\n";
    WriteBytes(path, text);
}

void MakeRandomBytes(const fs::path& path) {
    // SetAsideNameSkipsNumbersAlreadyTaken rebuilds these bytes from the same size and seed, so
    // the two must change together.
    WriteBytes(path, RandomBytes(16384, 7));
}

void MakeHeaderOverGarbage(const fs::path& path) {
    // The length 16 takes in the NUL that ends SQLite's header string (15 characters + 1). The
    // file therefore passes a check of its first bytes and has to be found bad by what follows;
    // the whole is 8192 bytes.
    WriteBytes(path, std::string("SQLite format 3\0", 16) + RandomBytes(8192 - 16, 11));
}

void MakeTruncatedStore(const fs::path& path) {
    MakeFilledStore(path);
    // The first half is untouched, so the file still begins like a good store and is missing only
    // its later pages.
    fs::resize_file(path, fs::file_size(path) / 2);
}

// Overwrites one page in the middle of a store with noise.
void MakeOverwrittenPage(const fs::path& path) {
    MakeFilledStore(path);
    std::string bytes = ReadBytes(path);
    // SQLite keeps the page size big-endian in header bytes 16 and 17: 0x10 and 0x00 give 16 << 8
    // | 0 = 4096. The casts to unsigned char keep a byte above 0x7f from turning negative.
    const std::size_t pageSize =
        (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    // Rounds down to a whole page near the middle: 409,600 bytes at 4096 a page are 100 pages, so
    // page 50 is replaced, starting at byte 204,800. The noise is exactly one page long, so the
    // other pages stay where they were.
    const std::size_t page = bytes.size() / pageSize / 2;
    bytes.replace(page * pageSize, pageSize, RandomBytes(pageSize, 13));
    WriteBytes(path, bytes);
}

// A sound SQLite file whose prefs table has some other shape.
void MakeForeignTable(const fs::path& path) {
    // CREATE TABLE returns no rows and a failure adds an error row, so an empty result means
    // success.
    ASSERT_TRUE(RawQuery(path, "CREATE TABLE prefs (name TEXT, score REAL)").empty());
}

// A new kind of damage needs a maker function and one entry here. The last argument names the
// tests after the entries, where they would otherwise be numbered.
INSTANTIATE_TEST_SUITE_P(Prefs, PrefsBadFileTest,
                         ::testing::Values(BadFile{"TextFile", MakeTextFile},
                                           BadFile{"RandomBytes", MakeRandomBytes},
                                           BadFile{"HeaderOverGarbage", MakeHeaderOverGarbage},
                                           BadFile{"TruncatedStore", MakeTruncatedStore},
                                           BadFile{"OverwrittenPage", MakeOverwrittenPage},
                                           BadFile{"ForeignTable", MakeForeignTable}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, DamagedStoreTakesItsLogAsideWithIt) {
    MakeFilledStore(path_);
    // A game that dies without closing the store leaves its last writes in the log.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto prefs = Prefs::Open(path_);
        prefs->SetInt("inLogOnly", 1);
        // _exit skips destructors, so the store is never closed and its log is not folded into the
        // main file. It also keeps the child from running on into the rest of the test.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const fs::path wal = WithSuffix(path_, "-wal");
    // Without a log that holds something, the comparison further down would prove nothing.
    ASSERT_GT(fs::file_size(wal), 0u);
    // Read before the store is opened again, because opening it is what moves the log.
    const std::string walBytes = ReadBytes(wal);
    fs::resize_file(path_, fs::file_size(path_) / 2);

    auto fresh = OpenStore();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(ReadBytes(WithSuffix(path_, ".broken-1-wal")) == walBytes);
    // A log left beside the new file could have brought this key back, so its absence shows that
    // the fresh store started without the old log.
    EXPECT_FALSE(fresh->HasKey("inLogOnly"));
    EXPECT_FALSE(fresh->HasKey("key1"));
}

TEST_F(PrefsTest, SetAsideNameSkipsNumbersAlreadyTaken) {
    WriteBytes(WithSuffix(path_, ".broken-1"), "older");
    // Only the log name of number 2 is taken, yet the whole number has to be passed over: 1 is in
    // use, 2 is partly in use, so the bad file goes to 3 and the next one to 4.
    WriteBytes(WithSuffix(path_, ".broken-2-wal"), "older log");
    MakeTextFile(path_);
    // Opens and closes the store in one statement; opening alone does the setting aside.
    OpenStore().reset();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(ReadBytes(WithSuffix(path_, ".broken-1")), "older");
    EXPECT_EQ(ReadBytes(WithSuffix(path_, ".broken-2-wal")), "older log");
    EXPECT_FALSE(fs::exists(WithSuffix(path_, ".broken-2")));
    EXPECT_TRUE(fs::exists(WithSuffix(path_, ".broken-3")));

    // Overwrites the fresh store that the first opening left at this path, so that there is a
    // second bad file to number.
    MakeRandomBytes(path_);
    OpenStore().reset();
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_TRUE(ReadBytes(WithSuffix(path_, ".broken-4")) == RandomBytes(16384, 7));
}

TEST_F(PrefsTest, EmptyFileIsAFreshStoreNotADamagedOne) {
    // SQLite takes a file of zero length for a database with nothing in it yet, so there is
    // nothing to set aside and nothing to report.
    WriteBytes(path_, "");
    auto prefs = OpenStore();
    prefs->SetInt("k", 3);
    EXPECT_EQ(prefs->GetInt("k"), 3);
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(SetAsideNames(dir_).empty());
}

TEST_F(PrefsTest, BadFileWithoutAnErrorLogIsStillSetAside) {
    MakeTextFile(path_);
    // No error callback is passed, so the store must cope with having nobody to tell.
    auto prefs = Prefs::Open(path_);
    prefs->SetInt("k", 1);
    EXPECT_EQ(prefs->GetInt("k"), 1);
    EXPECT_EQ(SetAsideNames(dir_), std::vector<std::string>{"prefs.db.broken-1"});
}

TEST_F(PrefsTest, CreatesMissingDirectories) {
    const fs::path nested = dir_ / "a" / "b" / "prefs.db";
    // The temporary store is closed at the end of the statement, so the next line reads the value
    // back from disk.
    OpenStoreAt(nested)->SetInt("deep", 5);
    EXPECT_EQ(OpenStoreAt(nested)->GetInt("deep"), 5);
    EXPECT_EQ(OpenStoreAt(nested)->Path(), nested);
}

TEST_F(PrefsTest, ThrowsOnlyWhenNoStoreCanBeMade) {
    WriteBytes(dir_ / "file", "a regular file");
    fs::create_directory(dir_ / "folder");
    // The first two paths need a regular file to act as a folder, and the third is itself a
    // folder. None can become a store, and the checks after the loop make sure that the attempts
    // neither moved nor changed what was there.
    const fs::path impossible[] = {
        dir_ / "file" / "prefs.db",
        dir_ / "file" / "deeper" / "prefs.db",
        dir_ / "folder",
    };
    for (const fs::path& path : impossible) {
        EXPECT_THROW(OpenStoreAt(path), std::runtime_error) << path;
    }
    EXPECT_EQ(ReadBytes(dir_ / "file"), "a regular file");
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_TRUE(SetAsideNames(dir_).empty());
}

// The writer that gets killed: write number i touches one of a few slots, alternating between
// numbers and texts (some long enough to spill onto overflow pages), flushing every other write.
constexpr int kKillSlots = 48;
// Rounds alternate between the two kinds of delay, so 120 kills are timed from the start of the
// writer and 120 from its first finished write.
constexpr int kKills = 240;
// Half the writers are killed a random time after being started, which can land while the
// store is still opening; the other half a random time after their first finished write, so
// that most kills interrupt writes and flushes however slow the machine is.
constexpr int kMaxDelayAfterStartMicros = 8000;
constexpr int kMaxDelayAfterFirstWriteMicros = 3000;
// Bounds the wait for the first report, so that a writer that hangs fails the test instead of
// blocking it for good.
constexpr int kFirstWriteTimeoutMillis = 10000;
// A fixed seed repeats the same delays in every run, though where a kill lands still depends on
// the machine's speed.
constexpr uint32_t kKillSeed = 20240611;

// Exit codes of a writer that ends by itself. They differ from one another and from 0, so the
// failure message that prints the code also tells the cause.
constexpr int kWriterSawError = 3;
constexpr int kWriterThrew = 4;
constexpr int kWriterLostPipe = 5;

// Write 50 goes to slot2. As 48 is a multiple of 3, a slot keeps its type for good: slot3 gets
// texts from writes 3, 51 and 99. Another slot count could mix numbers and texts in one slot.
std::string SlotKey(int64_t i) {
    return "slot" + std::to_string(i % kKillSlots);
}
bool IsTextWrite(int64_t i) {
    return i % 3 == 0;
}
// Depends on the number alone, so the parent can work out what the child wrote. Write 3 gives
// "write 3 " and 3 * 997 % 6000 = 2991 times 'd'. The number at the front keeps an older text from
// passing for a newer one.
std::string TextFor(int64_t i) {
    std::string text = "write " + std::to_string(i) + " ";
    text.append(static_cast<std::size_t>((i * 997) % 6000), static_cast<char>('a' + i % 26));
    return text;
}

// Runs in the forked child until it is killed; reports each finished write's number.
[[noreturn]] void RunWriterUntilKilled(const fs::path& path, int64_t first, int reportFd) {
    try {
        // Any error line ends the child with its own code, and the parent then sees an exit
        // instead of a death by signal and fails the round.
        auto prefs = Prefs::Open(path, [](const std::string&) { _exit(kWriterSawError); });
        for (int64_t i = first;; ++i) {
            if (IsTextWrite(i)) {
                prefs->SetString(SlotKey(i), TextFor(i));
            } else {
                prefs->SetInt(SlotKey(i), static_cast<int32_t>(i));
            }
            if (i % 2 == 0) prefs->Flush();
            // The report goes out only after the write, and the flush if there was one, has
            // returned. That order lets the parent demand every reported write; reporting first
            // would make a kill in between look like a loss.
            if (write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) {
                _exit(kWriterLostPipe);
            }
        }
    } catch (...) {
        // An exception must not leave this function, or the child would carry on with the parent's
        // test code.
        _exit(kWriterThrew);
    }
}

// Reads reports from the writer into `received` until it holds at least `wanted` bytes, or,
// with no wanted count, until the writer is gone. Returns false if the writer stayed silent for
// too long.
bool ReceiveReports(int fd, std::string& received, std::size_t wanted) {
    char buffer[4096];
    while (wanted == 0 || received.size() < wanted) {
        // Polling is only needed while the writer lives and might hang. When draining, the writer
        // is dead and read ends by itself at the end of the pipe.
        if (wanted != 0) {
            pollfd ready = {fd, POLLIN, 0};
            if (poll(&ready, 1, kFirstWriteTimeoutMillis) <= 0) return false;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A pipe that closes early also leads to a true result, perhaps with fewer bytes than
        // wanted; the caller learns from the exit status that the writer ended by itself.
        if (got <= 0) break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// Each report is one write() of less than a pipe buffer, so none arrives torn.
std::vector<int64_t> ParseReports(const std::string& received) {
    std::vector<int64_t> reports(received.size() / sizeof(int64_t));
    for (std::size_t r = 0; r < reports.size(); ++r) {
        // Copied rather than read through a cast pointer, because the string's bytes need not be
        // aligned for int64_t.
        std::memcpy(&reports[r], received.data() + r * sizeof(int64_t), sizeof(int64_t));
    }
    return reports;
}

using SlotValue = std::variant<int32_t, std::string>;

// Must mirror the choice made in RunWriterUntilKilled, since the expected contents are built from
// it.
SlotValue ValueOfWrite(int64_t i) {
    if (IsTextWrite(i)) return TextFor(i);
    return static_cast<int32_t>(i);
}

// No text from TextFor is empty, so a missing key, which reads as "", cannot pass for a finished
// text write.
bool StoreHoldsWrite(const Prefs& prefs, int64_t i) {
    const std::string key = SlotKey(i);
    if (IsTextWrite(i)) return prefs.GetString(key) == TextFor(i);
    return prefs.HasKey(key) && prefs.GetInt(key) == static_cast<int32_t>(i);
}

TEST_F(PrefsTest, KilledWriterNeverLosesAFinishedWriteNorDamagesTheStore) {
    std::mt19937 rng(kKillSeed);
    std::uniform_int_distribution<int> delayAfterStart(0, kMaxDelayAfterStartMicros);
    std::uniform_int_distribution<int> delayAfterFirstWrite(0, kMaxDelayAfterFirstWriteMicros);
    // The last known write for each slot, carried from round to round, so a loss in an old slot is
    // still noticed many kills later.
    std::map<std::string, SlotValue> expected;
    // The first write number not yet known to be saved, and the one the next writer starts from.
    int64_t next = 0;
    int killsAfterWrites = 0;
    const auto started = std::chrono::steady_clock::now();

    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round) + ", writes from " + std::to_string(next));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunWriterUntilKilled(path_, next, fds[1]);
        }
        // The parent must give up its write end, or the final ReceiveReports would never see the
        // end of the pipe and would wait forever.
        close(fds[1]);
        std::string received;
        if (round % 2 == 0) {
            usleep(static_cast<useconds_t>(delayAfterStart(rng)));
        } else {
            const bool heard = ReceiveReports(fds[0], received, sizeof(int64_t));
            if (!heard) {
                // The failing assertion below leaves the test at once, so the writer has to be
                // killed and collected first, or it would go on writing in the scratch folder.
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
            }
            ASSERT_TRUE(heard) << "the writer finished no write in time";
            usleep(static_cast<useconds_t>(delayAfterFirstWrite(rng)));
        }
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        // Waiting makes sure that the writer is gone, and its file locks with it, before the file
        // is examined.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer ended by itself with code "
            << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        // Reports sent before the kill stay in the pipe after the writer's death. They are added
        // to whatever the first wait had already received.
        ReceiveReports(fds[0], received, 0);
        const std::vector<int64_t> reports = ParseReports(received);
        close(fds[0]);
        for (std::size_t r = 0; r < reports.size(); ++r) {
            // Numbers must run on without a gap; the later sum for `next` relies on this.
            ASSERT_EQ(reports[r], next + static_cast<int64_t>(r));
        }
        if (!reports.empty()) ++killsAfterWrites;

        // If the writer never got as far as creating the file there is nothing to check yet.
        if (!fs::exists(path_)) {
            ASSERT_TRUE(reports.empty());
            continue;
        }
        // Checked by raw SQLite before the store opens the file, so that a store that set a
        // damaged file aside could not hide the damage.
        ASSERT_EQ(RawQuery(path_, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        auto prefs = OpenStore();
        ASSERT_TRUE(errors_.empty()) << errors_.front();
        ASSERT_TRUE(SetAsideNames(dir_).empty());

        // Several reports may name the same slot; going through them in order leaves the newest
        // value in place.
        for (int64_t report : reports) expected[SlotKey(report)] = ValueOfWrite(report);
        next += static_cast<int64_t>(reports.size());
        // The write after the last report may have finished just before the kill.
        if (StoreHoldsWrite(*prefs, next)) {
            expected[SlotKey(next)] = ValueOfWrite(next);
            ++next;
        }
        for (int slot = 0; slot < kKillSlots; ++slot) {
            const std::string key = SlotKey(slot);
            const auto found = expected.find(key);
            if (found == expected.end()) {
                // A slot that no finished write has reached must not exist, so half-done writes
                // may not leave a key behind.
                ASSERT_FALSE(prefs->HasKey(key)) << key;
            } else if (const auto* number = std::get_if<int32_t>(&found->second)) {
                ASSERT_EQ(prefs->GetInt(key), *number) << key;
                ASSERT_EQ(prefs->GetString(key), "") << key;
            } else {
                ASSERT_EQ(prefs->GetString(key), std::get<std::string>(found->second)) << key;
                ASSERT_EQ(prefs->GetInt(key), 0) << key;
            }
        }
    }

    // Kills that always landed before the first write would prove nothing.
    EXPECT_GE(killsAfterWrites, kKills / 4);
    // More than 48 writes kept means that every slot has been used at least once.
    EXPECT_GT(next, kKillSlots);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "[          ] " << kKills << " kills, " << killsAfterWrites
              << " after a finished write, " << next << " writes kept, " << seconds << " s\n";
}

}  // namespace
}  // namespace taxi

namespace taxi {
namespace {

// Another program holding the store (here a second connection inside an exclusive
// transaction): writes are kept and read back at once, reported once, never heard of as
// written, and committed in their order once the file is free.
TEST_F(PrefsTest, WritesWaitForAHeldStoreWithoutStallingAndAreSavedOnceItIsFree) {
    auto prefs = OpenStore();
    prefs->SetInt("LevelNumber", 1);
    RecordingListener listener;
    prefs->SetListener(&listener);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // In WAL mode this shuts out other writers but still lets readers in.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto started = std::chrono::steady_clock::now();
    prefs->SetInt("LevelNumber", 2);
    prefs->SetString("Name", "Ana");
    prefs->SetInt("LevelNumber", 3);
    // Retrying while the file is still held must change nothing: no third waiting entry, no event
    // and no second error line.
    prefs->RetryWaiting();
    // A write used to wait two seconds for the lock, each; a frame must not.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_EQ(prefs->GetInt("LevelNumber"), 3);
    EXPECT_EQ(prefs->GetString("Name"), "Ana");
    // Three writes leave two waiting, because the second number for LevelNumber replaces the
    // first.
    EXPECT_EQ(prefs->WaitingCount(), 2u);
    EXPECT_TRUE(listener.events.empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("could not save"), std::string::npos) << errors_[0];

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    prefs->RetryWaiting();
    EXPECT_EQ(prefs->WaitingCount(), 0u);
    // The replaced entry takes its place by its latest write, so Name comes before LevelNumber=3,
    // and the value 2 is never heard of.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"text Name=Ana", "int LevelNumber=3"}));
    sqlite3_close(other);
    EXPECT_EQ(RawQuery(path_, "SELECT value FROM prefs WHERE key = 'LevelNumber'"),
              std::vector<std::string>{"3"});

    // Caught up: the next time the store is held is reported again.
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    prefs->DeleteAll();
    // The clearing waits as well, yet reads already honour it while the file still holds the 3.
    EXPECT_EQ(prefs->GetInt("LevelNumber"), 0);
    EXPECT_EQ(errors_.size(), 2u);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // RetryWaiting is not called here: Flush has to save what is waiting first, which is why
    // "cleared" comes just before "flushed".
    prefs->Flush();
    EXPECT_EQ(listener.events.back(), "flushed");
    EXPECT_EQ(listener.events[listener.events.size() - 2], "cleared");
    EXPECT_TRUE(RawQuery(path_, "SELECT value FROM prefs").empty());
}

// Runs `check` in a child process as an unprivileged user (when the tests run as root, for
// whom no file is read-only) and says whether it passed; its own lines go to stderr.
// The child's exit status when it could not become unprivileged, or could not reach the
// test's folder as such (a temporary folder only its owner may enter): the test is skipped.
constexpr int kCannotRunUnprivileged = 77;

enum class Unprivileged { Passed, Failed, CannotRun };

// The check returns a bool because GoogleTest failures recorded in the child would stay in its own
// copy of memory; only the exit status reaches the parent. CannotRun is kept apart from Failed so
// that the caller can skip the test.
Unprivileged RunUnprivileged(const fs::path& reach, const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. A child does this because the change cannot be undone, and later tests need the
        // original user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(kCannotRunUnprivileged);
        }
        if (access(reach.c_str(), R_OK) != 0) _exit(kCannotRunUnprivileged);
        // _exit ends the child without running the fixture's destructors, which belong to the
        // parent.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotRunUnprivileged) {
        return Unprivileged::CannotRun;
    }
    // A child that dies by a signal has not exited normally, so a crash counts as Failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Unprivileged::Passed
                                                         : Unprivileged::Failed;
}

// A healthy store in a folder the player may not write is not damaged: it is read as it is,
// said once, and the game plays on without saving (nor setting the file aside).
TEST_F(PrefsTest, AStoreInAReadOnlyFolderIsReadAndNotSaved) {
    {
        auto prefs = OpenStore();
        prefs->SetInt("LevelNumber", 4);
        prefs->SetString("Name", "Ana");
    }
    // The folder's mode stops new files, such as a log, from being made beside the store, and the
    // file's mode stops writing to the store itself.
    fs::permissions(dir_, fs::perms(0555));
    fs::permissions(path_, fs::perms(0444));
    const Unprivileged result = RunUnprivileged(path_, [this] {
        std::vector<std::string> lines;
        auto prefs = Prefs::Open(path_, [&](const std::string& line) { lines.push_back(line); });
        RecordingListener listener;
        prefs->SetListener(&listener);
        bool ok = prefs->IsReadOnly() && lines.size() == 1 &&
                  lines[0].find("this game is not saved") != std::string::npos &&
                  prefs->GetInt("LevelNumber") == 4 && prefs->GetString("Name") == "Ana";
        // These changes live in memory only. The clearing has to hide both the 4 from the file and
        // the unsaved 5, and the text set after it must remain, all without an event or a second
        // line.
        prefs->SetInt("LevelNumber", 5);
        prefs->DeleteAll();
        prefs->SetString("Name", "Bo");
        prefs->Flush();
        ok = ok && prefs->GetInt("LevelNumber") == 0 && prefs->GetString("Name") == "Bo" &&
             listener.events.empty() && lines.size() == 1;
        if (!ok) {
            std::cerr << "read-only store: " << lines.size() << " lines";
            for (const auto& l : lines) std::cerr << "\n  " << l;
            std::cerr << "\n";
        }
        return ok;
    });
    // Write permission is given back before the skip below can leave the test, so that the scratch
    // folder can still be emptied.
    fs::permissions(dir_, fs::perms(0755));
    if (result == Unprivileged::CannotRun) {
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    }
    EXPECT_EQ(result, Unprivileged::Passed);
    EXPECT_TRUE(SetAsideNames(dir_).empty());
    // The file must still hold the 4, untouched by the 5 and the clearing that the child asked
    // for.
    EXPECT_EQ(RawQuery(path_, "SELECT value FROM prefs WHERE key = 'LevelNumber'"),
              std::vector<std::string>{"4"});
}

}  // namespace
}  // namespace taxi
