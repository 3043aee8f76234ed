/*
 * Checks `taxi sim` from the outside: exit status, error text and trace. Most tests hand a script
 * and options to the fixture's Run, which goes through RunTaxiSim, and then query the events that
 * come back. Status 2 covers two situations that the tests keep apart: input refused before the
 * first frame, which leaves the trace empty, and an action that fails in mid-run, which leaves a
 * trace closed by an `end` event. Tests of refused options, and of a script path that is a folder,
 * call ParseSimOptions or RunSim directly, since RunTaxiSim cannot express them.
 */
#include "app/Sim.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/SimRunner.h"
#include "engine/Json.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

// TAXI_TEST_DIR has to be a string literal, as it is joined to the text after it at compile time.
const std::filesystem::path kScenes = TAXI_TEST_DIR "/app/scenes";

using testing::SimRun;

class SimTest : public ::testing::Test {
protected:
    SimRun Run(const std::string& script, const std::vector<std::string>& args = {},
               const std::filesystem::path& content = kScenes) {
        return testing::RunTaxiSim(args, script, content);
    }

    // googletest builds a new fixture for each test, so stores and content folders written here
    // are not shared between tests.
    testing::ScratchFolder folder_;
};

TEST_F(SimTest, EveryEventCarriesFrameAndTimeAndTheRunEndsWithEnd) {
    SimRun r = Run("", {"--frames", "30"});
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_FALSE(r.events.empty());
    for (const Json& e : r.events) {
        EXPECT_TRUE(e.contains("ev") && e.contains("f") && e.contains("t")) << e.dump();
    }
    EXPECT_EQ(r.events.front()["ev"], "scene");
    EXPECT_EQ(r.events.front()["index"], 0);
    const Json& end = r.events.back();
    EXPECT_EQ(end["ev"], "end");
    EXPECT_EQ(end["frames"], 30);
    // With no --dt given, a frame lasts 1/60 s, so 30 frames make 0.5 s. The tolerance takes up
    // the rounding of the summed steps.
    EXPECT_NEAR(end["time"].get<double>(), 0.5, 1e-5);
}

TEST_F(SimTest, SecondsAndFrameTimeSetTheLengthOfTheRun) {
    SimRun r = Run("", {"--seconds", "2", "--dt", "0.05"});
    ASSERT_EQ(r.status, 0);
    // 2 s at 0.05 s a frame is 40 frames.
    EXPECT_EQ(r.events.back()["frames"], 40);
}

TEST_F(SimTest, ClickFiresTheControlOnReleaseInTheNextFrame) {
    // A click is a press in the named frame and a release in the one after. The control fires on
    // the release, which is why the sound of a click at f5 carries frame 6.
    SimRun r = Run("f5 click Canvas/HornButton\n", {"--frames", "10"});
    ASSERT_EQ(r.status, 0) << r.errors;
    auto sounds = r.Named("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]["object"], "Horn");
    EXPECT_EQ(sounds[0]["action"], "play");
    EXPECT_EQ(sounds[0]["f"], 6);
}

TEST_F(SimTest, PressAndReleaseAwayFromTheControlDoNotFireIt) {
    // Neither action names an object, so the pointer is not over the horn button and the release
    // has nothing to fire.
    SimRun r = Run("0.1 press\n0.2 release\n", {"--frames", "20"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.Named("sound").empty());
}

TEST_F(SimTest, CallRunsAnOperationAsAControlWould) {
    SimRun r = Run("0.1 call Horn SoundSource.Play\n", {"--frames", "30"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.Named("sound").size(), 1u);
    EXPECT_TRUE(r.Named("error").empty());
}

// An action that cannot run when its time comes ends the run there, with its line on
// standard error (and in the trace) and status 2: the frames after it never run.
TEST_F(SimTest, AnActionThatCannotRunEndsTheRun) {
    struct Case {
        std::string script;
        std::string expected;
    } cases[] = {
        {"0.2 call Nowhere SoundSource.Play\n", "input line 1: no object Nowhere"},
        {"0.2 call Horn Button.Click\n", "input line 1: Horn has no Button"},
        {"# two lines\n0.2 click Nowhere\n", "input line 2: no object Nowhere"},
        {"0.2 dump Canvas/Nothing\n", "input line 1: no object Canvas/Nothing"},
        {"0.2 ad first result finished\n",
         "input line 1: the first ad network is showing no video"},
        {"0.2 ad second event VIDEOBEGAN\n",
         "input line 1: the second ad network has no receiver for its events"},
    };
    // These scripts are well formed, so they pass the check made on reading them; what is wrong
    // depends on the scene or on the networks' state when the action's time comes.
    for (const Case& c : cases) {
        SimRun r = Run(c.script, {"--frames", "30"});
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_EQ(r.errors, c.expected + "\n") << c.script;
        auto errors = r.Named("error");
        // The same message goes to both places, but only the one on standard error ends in a
        // newline.
        ASSERT_EQ(errors.size(), 1u) << c.script;
        EXPECT_EQ(errors[0]["text"], c.expected);
        ASSERT_FALSE(r.events.empty());
        EXPECT_EQ(r.events.back()["ev"], "end");
        // An action at 0.2 s falls due after about 12 frames of 1/60 s, well short of the 30 asked
        // for.
        EXPECT_LT(r.events.back()["frames"].get<int>(), 30) << c.script;
    }
}

TEST_F(SimTest, StartupPrefsAreWrittenBeforeTheSceneLoadsAndLaterOnesInTheirFrame) {
    SimRun r = Run("0 pref LevelNumber int 4\n0 pref Name str two  words \n0.5 pref Late int -7\n",
                   {"--frames", "60", "--prefs", (folder_ / "p.db").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_GE(r.events.size(), 3u);
    // Actions at time 0 come ahead of the `scene` event, so objects that read the store while
    // loading already find these values.
    EXPECT_EQ(r.events[0]["ev"], "pref");
    EXPECT_EQ(r.events[0]["key"], "LevelNumber");
    EXPECT_EQ(r.events[0]["int"], 4);
    // The text as written, to the end of the line: blanks inside and after it kept.
    EXPECT_EQ(r.events[1]["str"], "two  words ");
    EXPECT_EQ(r.events[2]["ev"], "scene");
    auto prefs = r.Named("pref");
    ASSERT_EQ(prefs.size(), 3u);
    EXPECT_EQ(prefs[2]["int"], -7);
    // Thirty frames bring the clock to 0.5 s, so an action at that time runs in the 31st.
    EXPECT_EQ(prefs[2]["f"], 31);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "p.db"));
}

TEST_F(SimTest, DumpShowsPlacementAndEveryField) {
    SimRun r = Run("f2 dump Canvas/Title\nf2 dump Canvas/HornButton\n", {"--frames", "3"});
    ASSERT_EQ(r.status, 0);
    auto dumps = r.Named("dump");
    ASSERT_EQ(dumps.size(), 2u);
    const Json& title = dumps[0];
    EXPECT_EQ(title["object"], "Canvas/Title");
    EXPECT_EQ(title["active"], true);
    EXPECT_EQ(title["position"], Json::array({1.0, 2.0, 3.0}));
    // World and local position agree, so the parent adds no offset of its own here.
    EXPECT_EQ(title["localPosition"], Json::array({1.0, 2.0, 3.0}));
    EXPECT_EQ(title["components"]["Text"]["Value"], "MENU");
    EXPECT_TRUE(title["components"]["Text"].contains("FontSize"));
    // A reference field is dumped as the path of the object it points to.
    EXPECT_EQ(dumps[1]["components"]["Button"]["Target"], "Horn");
}

TEST_F(SimTest, QuitEndsTheRunAtItsFrame) {
    SimRun r = Run("f12 quit\n", {"--frames", "100"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.events.back()["ev"], "end");
    // The quit takes effect in frame 12 before that frame counts as run, which leaves 11.
    EXPECT_EQ(r.events.back()["frames"], 11);
}

TEST_F(SimTest, BadInputStopsWithStatusTwoAndALineNamingIt) {
    struct Case {
        std::string script;
        std::string expected;
    } cases[] = {
        {"0 jump\n", ":1: unknown action \"jump\""},
        {"# fine\n0.5 press\nsoon press\n", ":3: bad time"},
        {"0 pref K float 1\n", ":1: pref type must be int or str"},
        {"0 pref K int 99999999999\n", ":1: pref KEY int needs one 32-bit integer"},
        {"0 call Horn Play\n", ":1: expected Component.Operation"},
        {"0 click\n", ":1: click takes one object path"},
        {"nan quit\n", ":1: bad time"},
        {"inf quit\n", ":1: bad time"},
        {"1e400 quit\n", ":1: bad time"},
        {"0 call Horn Siren.Play\n", ":1: no component type Siren"},
        {"0 call Horn SoundSource.Fly\n", ":1: SoundSource has no operation Fly"},
        {"0 call Horn SoundSource.Play 3\n", ":1: SoundSource.Play takes no argument"},
        {"0 ad\n", ":1: ad takes first|second ready|result|event ..."},
        {"0 ad third ready yes\n", ":1: ad takes first|second"},
        {"0 ad first ready\n", ":1: ad takes first|second"},
        {"0 ad first ready maybe\n", ":1: ad NETWORK ready takes yes or no"},
        {"0 ad second ready yes no\n", ":1: ad NETWORK ready takes yes or no"},
        {"0 ad first result won\n", ":1: ad first result takes failed, skipped or finished"},
        {"0 ad first result finished twice\n", ":1: ad first result takes failed"},
        {"0 ad second result finished\n", ":1: ad second takes ready yes|no or event TEXT"},
        {"0 ad first event VIDEOBEGAN\n", ":1: ad first takes ready yes|no or result OUTCOME"},
        {"0 network\n", ":1: network takes on or off"},
        {"0 network maybe\n", ":1: network takes on or off"},
    };
    for (const Case& c : cases) {
        SimRun r = Run(c.script, {"--frames", "5"});
        EXPECT_EQ(r.status, 2) << c.script;
        // Only part of the message is compared, because a path in the scratch folder, different
        // from run to run, may stand before it.
        EXPECT_NE(r.errors.find(c.expected), std::string::npos) << r.errors;
        EXPECT_TRUE(r.events.empty()) << c.script;
    }
}

TEST_F(SimTest, BadSceneFileStopsWithStatusTwoAndOneLine) {
    // The list is looked up under the name scenes.json, so the broken list is copied to that name,
    // next to the scene it refers to.
    std::filesystem::copy_file(kScenes / "broken.json", folder_ / "scenes.json");
    std::filesystem::copy_file(kScenes / "bad.json", folder_ / "bad.json");
    SimRun r = Run("", {"--frames", "5"}, folder_.Path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("bad.json: /objects/0/components/0/FontSize: expected a number, got "
                            "\"big\""),
              std::string::npos)
        << r.errors;
    // One newline means one line: a single mistake must not set off a string of further messages.
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1);
}

// One scene of `levels` objects, each the only child of the one before.
std::string NestedObjects(int levels) {
    std::string text = R"({"objects": [)";
    // The first object opens on its own, and each later one opens inside a `children` list of the
    // one before. Two levels give {"objects": [{"name": "N", "children": [{"name": "N"}]}]}.
    for (int i = 0; i < levels; ++i)
        text += i == 0 ? R"({"name": "N")" : R"(, "children": [{"name": "N")";
    // Closes from the innermost object outwards. All but the outermost also close the `children`
    // list that holds them; the outermost sits in `objects`, which the return line closes.
    for (int i = levels - 1; i >= 0; --i) text += i == 0 ? "}" : "}]";
    return text + "]}";
}

// Small broken content folders run through `taxi sim`: each stops with status 2 and exactly one
// line on the error stream, however odd its input.
TEST_F(SimTest, BadContentStopsWithStatusTwoAndExactlyOneLine) {
    // These two are markers compared with the case's text, never written to a file. They ask for a
    // folder or an oversized file in place of the text.
    const std::string kFolder = "<folder>";
    const std::string kHuge = "<65 MB>";
    struct Case {
        const char* name;
        std::string list;   // scenes.json, or kFolder
        std::string scene;  // a.json, or kFolder or kHuge
        std::string expected;
    };
    // Each case breaks one limit. For example, 18446744073709551615 is 2^64 - 1 and would become
    // -1 if cut down to 32 bits; 1e39 fits a double but not a float; and 20,000 nested objects
    // would put deep recursion at risk of exhausting the stack. The last case is an unclosed
    // string of 1,048,576 characters, which a message quoting the whole token would repeat in
    // full.
    const Case cases[] = {
        {"a number the parser cannot hold", R"(["a.json"])",
         R"({"objects":[{"name":"A","position":[1e400,0,0]}]})",
         "a.json: /: not valid JSON (number overflow parsing '1e400')"},
        {"the scene list is a folder", kFolder, "", "scenes.json: is a folder, not a file"},
        {"a scene file is a folder", R"(["a.json"])", kFolder, "a.json: is a folder, not a file"},
        {"a scene file over the size limit", R"(["a.json"])", kHuge, "a.json: larger than 64 MB"},
        {"children 20,000 deep", R"(["a.json"])", NestedObjects(20000),
         "nested deeper than 1024 levels"},
        {"an integer that would wrap", R"(["a.json"])",
         R"({"objects": [{"name": "A", "components": [{"type": "SceneSwitch",
             "time": 18446744073709551615}]}]})",
         "a.json: /objects/0/components/0/time: expected an integer from -2147483648 to "
         "2147483647, got 18446744073709551615"},
        {"a position past single precision", R"(["a.json"])",
         R"({"objects": [{"name": "A", "position": [1e39, 20, -12]}]})",
         "a.json: /objects/0/position/0: expected a number from -3.4e+38 to 3.4e+38, got 1e+39"},
        {"a reference to an unknown component type", R"(["a.json"])",
         R"({"objects": [{"name": "A", "components": [{"type": "Button",
             "Target": {"ref": "A", "component": "NoSuchType"}}]}]})",
         "a.json: /objects/0/components/0/Target/component: unknown component type "
         "\"NoSuchType\""},
        {"a duplicate key", R"(["a.json"])", R"({"objects": [{"name": "A", "name": "B"}]})",
         "a.json: /objects/0: duplicate key \"name\""},
        {"a colour past 1", R"(["a.json"])",
         R"({"objects": [{"name": "A", "components": [{"type": "Text", "TextColor": [2, 0, 0]}]}]})",
         "a.json: /objects/0/components/0/TextColor/0: expected a number from 0 to 1, got 2"},
        {"a negative font size", R"(["a.json"])",
         R"({"objects": [{"name": "A", "components": [{"type": "Text", "FontSize": -1}]}]})",
         "a.json: /objects/0/components/0/FontSize: expected a number of at least 0, got -1"},
        {"a scene outside the content folder", R"(["../../etc/passwd"])", "",
         R"(scenes.json: /0: "../../etc/passwd" leads outside the scene list's folder)"},
        {"a control character in a type name", R"(["a.json"])",
         R"({"objects": [{"name": "A", "components": [{"type": "Te\u0000xt\u001b[2J"}]}]})",
         R"(a.json: /objects/0/components/0/type: unknown component type "Te\u0000xt\u001b[2J")"},
        {"a long bad token", R"(["a.json"])",
         R"({"objects": [{"name": ")" + std::string(1 << 20, 'x') + "\n",
         "a.json: /: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path content = folder_ / "content";
        // Clears what the case before left behind; otherwise an old a.json could be read, or a
        // folder could stand where a file has to be written.
        std::filesystem::remove_all(content);
        std::filesystem::create_directories(content);
        if (c.list == kFolder) {
            std::filesystem::create_directory(content / "scenes.json");
        } else {
            std::ofstream(content / "scenes.json") << c.list;
        }
        if (c.scene == kFolder) {
            std::filesystem::create_directory(content / "a.json");
        } else if (c.scene == kHuge) {
            // resize_file needs an existing file, so an empty one is made first. It then grows to
            // 65 * 1,048,576 = 68,157,440 bytes, just over the limit of 64 MB.
            std::ofstream(content / "a.json").close();
            std::filesystem::resize_file(content / "a.json", 65u << 20);
        } else if (!c.scene.empty()) {
            // An empty text means that no a.json is made, for the cases where the list itself is
            // refused before any scene is opened.
            std::ofstream(content / "a.json") << c.scene;
        }
        SimRun r = Run("", {"--frames", "5"}, content);
        EXPECT_EQ(r.status, 2);
        // Stops here on an empty text, because size() - 1 and end() - 1 below need at least one
        // character.
        ASSERT_FALSE(r.errors.empty());
        // The first newline has to be the last character, which proves in one check that there is
        // exactly one line and that it is finished.
        EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors.substr(0, 2000);
        // No control character from the content may reach the terminal; the closing newline is
        // left out of the range. The cast matters where char is signed: a UTF-8 byte such as 0xC3
        // would be negative there and pass for a value below 0x20.
        EXPECT_TRUE(std::none_of(r.errors.begin(), r.errors.end() - 1, [](char ch) {
            return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f;
        })) << r.errors.substr(0, 2000);
        // Holds the message to a readable length even when the bad token is a megabyte long.
        EXPECT_LT(r.errors.size(), 1500u) << r.errors.substr(0, 2000);
        EXPECT_NE(r.errors.find(c.expected), std::string::npos) << r.errors.substr(0, 2000);
    }
}

// A route walk end to end: the car of the two-node route drives at its speed of 5 units a
// second toward the second node, 10 units ahead, and rests within its arrival radius there.
TEST_F(SimTest, RouteWalkShowsInTheCarsDumps) {
    std::filesystem::copy_file(TAXI_TEST_DIR "/route/two_straights.json", folder_ / "route.json");
    std::ofstream(folder_ / "scenes.json") << "[\"route.json\"]";
    SimRun r = Run("1 dump Car\n3 dump Car\n4 dump Car\n", {"--seconds", "5"}, folder_.Path());
    ASSERT_EQ(r.status, 0) << r.errors;
    auto dumps = r.Named("dump");
    ASSERT_EQ(dumps.size(), 3u);
    auto z = [&](size_t i) { return dumps[i]["position"][2].get<double>(); };
    // Each 0.02 s physics step moves the car 0.1; a second is 50 steps, give or take one.
    EXPECT_NEAR(z(0), 5.0, 0.11);
    // At 5 units a second the node is reached about 2 s in, so by 3 s the car has stopped: at most
    // 0.25 short of it and never beyond.
    EXPECT_GE(z(1), 10.0 - 0.25);
    EXPECT_LE(z(1), 10.0);
    // Compared exactly: a car at rest must not creep at all between 3 s and 4 s.
    EXPECT_EQ(z(1), z(2));
    EXPECT_EQ(dumps[0]["components"]["CarPath"]["StartCar"], true);
    EXPECT_EQ(dumps[0]["components"]["CarPath"]["Nodes"],
              Json::array({"Route/Node0", "Route/Node1"}));
}

TEST_F(SimTest, BadOptionsAreRefused) {
    // The last case has values that are fine singly but not together: 0.2 / 0.002 asks for 100
    // physics steps a frame, twice the 50 allowed.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--frames"},
             {"--dt", "0"},
             {"--dt", "-1"},
             {"--scene", "x"},
             {"--colour", "red"},
             // Past the ranges each option states, or not a finite number.
             {"--dt", "1e-300"},
             {"--dt", "1e300"},
             {"--dt", "nan"},
             {"--fixed-dt", "1e-50"},
             {"--fixed-dt", "1e300"},
             {"--fixed-dt", "inf"},
             {"--seconds", "1e300"},
             {"--seconds", "1e-300"},
             {"--frames", "-1"},
             {"--frames", "99999999999999999999"},
             // A step the loop could not keep up with: at most 50 steps run in a frame.
             {"--fixed-dt", "1e-9"},
             {"--dt", "0.2", "--fixed-dt", "0.002"}}) {
        SimOptions options;
        std::string error;
        // The parser is called directly, because RunTaxiSim reports refused options as a test
        // failure.
        EXPECT_FALSE(ParseSimOptions(args, options, error)) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
    // Values within the limits: 0.2 / 0.007 is about 29 steps a frame, and a frame ten times
    // shorter than the physics step is accepted as well.
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"--dt", "0.0001", "--fixed-dt", "0.001"},
                                               {"--dt", "1", "--fixed-dt", "1"},
                                               {"--seconds", "86400"},
                                               {"--dt", "0.2", "--fixed-dt", "0.007"}}) {
        SimOptions options;
        std::string error;
        EXPECT_TRUE(ParseSimOptions(args, options, error)) << error;
    }
}

// The trace says when the store was flushed: once, at the end, just before the end event.
TEST_F(SimTest, TheStoreIsFlushedAtTheEndAndTheTraceSaysSo) {
    SimRun r = Run("0.1 pref A int 1\n", {"--frames", "10"});
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_GE(r.events.size(), 2u);
    // The flush comes second to last so that `end` stays the closing event of the trace.
    EXPECT_EQ(r.events[r.events.size() - 2]["ev"], "flush");
    EXPECT_EQ(r.Named("flush").size(), 1u);
}

// A store that another program holds for the whole run: the game plays on, the write is
// reported once on standard error and in the trace, and never shows as a store write.
TEST_F(SimTest, AWriteThatCannotBeSavedIsReportedOnceAndNotTracedAsWritten) {
    const std::filesystem::path store = folder_ / "held.db";
    {
        // A first short run creates the store, so that the second finds a ready file and fails
        // only on its writes.
        SimRun first = Run("", {"--frames", "1", "--prefs", store.string()});
        ASSERT_EQ(first.status, 0) << first.errors;
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything. It is held
    // until the ROLLBACK, so none of the three writes of the run can get through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    SimRun r = Run("0.1 pref A int 1\n0.2 pref B str x\n0.3 pref A int 2\n",
                   {"--frames", "30", "--prefs", store.string()});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(r.status, 0) << r.errors;
    // A `pref` event stands for a write that was saved; with nothing saved there is nothing to
    // flush either.
    EXPECT_TRUE(r.Named("pref").empty());
    EXPECT_TRUE(r.Named("flush").empty());
    size_t saidOnStderr = 0;
    // Counts every occurrence by searching on from one past the last hit. Three writes fail, but
    // the message may come only once.
    for (size_t at = r.errors.find("could not save"); at != std::string::npos;
         at = r.errors.find("could not save", at + 1)) {
        ++saidOnStderr;
    }
    EXPECT_EQ(saidOnStderr, 1u) << r.errors;
    size_t saidInTrace = 0;
    for (const Json& e : r.Named("error")) {
        if (e["text"].get<std::string>().find("could not save") != std::string::npos) {
            ++saidInTrace;
        }
    }
    EXPECT_EQ(saidInTrace, 1u);
    // Losing the store does not cut the run short: all 30 frames are played.
    EXPECT_EQ(r.events.back()["frames"], 30);
}

TEST_F(SimTest, AnInputScriptThatIsAFolderIsRefused) {
    std::filesystem::create_directory(folder_ / "script");
    SimOptions options;
    options.content = kScenes;
    options.input = (folder_ / "script").string();
    std::ostringstream out, errors;
    // RunSim is called directly because RunTaxiSim writes its script to a regular file, so it
    // could not pass a folder as the input.
    EXPECT_EQ(RunSim(options, testing::AllGameTypes(), out, errors), 2);
    const std::string line = errors.str();
    EXPECT_NE(line.find("is a folder"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

}  // namespace
}  // namespace taxi
