/*
 * Exercises the play command from its text arguments to the files it leaves behind. The option
 * parser and the default preferences path are tested as plain functions, the latter with
 * environment variables swapped for the length of a case. Whole runs go through RunPlay in this
 * process, against a scratch folder holding a tiny scene or against the bundled game. They are
 * judged from outside, by the status returned, the text on the error stream, the screenshot and
 * the trace read back line by line. Those runs need SDL's offscreen driver and are skipped without
 * it.
 */
#include "app/Play.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "app/GameTypes.h"
#include "engine/Descriptor.h"
#include "engine/Json.h"
#include "engine/Media.h"
#include "support/ScratchFolder.h"
#include "support/TestPng.h"

namespace taxi {
namespace {

// The seed of -4 shows that a value may itself begin with a dash and is not mistaken for an
// option. Giving --dump twice adds to a list, in the order given, rather than replacing the first
// name.
TEST(PlayOptionsTest, ReadsEveryOption) {
    PlayOptions o;
    std::string error;
    ASSERT_TRUE(ParsePlayOptions({"--window",   "480x854",  "--prefs",      "p.db",
                                  "--trace",    "t.jsonl",  "--screenshot", "s.png",
                                  "--frames",   "30",       "--content",    "c",
                                  "--scene",    "1",        "--seed",       "-4",
                                  "--renderer", "software", "--no-vsync",   "--frame-times",
                                  "--dump",     "Car",      "--dump",       "Game",
                                  "--autoplay"},
                                 o, error))
        << error;
    EXPECT_EQ(o.width, 480);
    EXPECT_EQ(o.height, 854);
    EXPECT_TRUE(o.windowChosen);
    EXPECT_EQ(o.prefs, std::filesystem::path("p.db"));
    EXPECT_EQ(o.trace, std::filesystem::path("t.jsonl"));
    EXPECT_EQ(o.screenshot, std::filesystem::path("s.png"));
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.content, std::filesystem::path("c"));
    EXPECT_EQ(o.scene, 1);
    EXPECT_EQ(o.seed, -4);
    EXPECT_EQ(o.renderer, "software");
    EXPECT_FALSE(o.vsync);
    EXPECT_TRUE(o.frameTimes);
    EXPECT_EQ(o.dumps, (std::vector<std::string>{"Car", "Game"}));
    EXPECT_TRUE(o.autoplay);

    // An empty argument list is valid and leaves the defaults. An unset seed tests as false, so a
    // caller can tell that none was given.
    PlayOptions defaults;
    ASSERT_TRUE(ParsePlayOptions({}, defaults, error));
    EXPECT_EQ(defaults.width, 720);
    EXPECT_EQ(defaults.height, 1280);
    EXPECT_FALSE(defaults.windowChosen);
    EXPECT_FALSE(defaults.seed);
    EXPECT_TRUE(defaults.vsync);
    EXPECT_FALSE(defaults.autoplay);
}

TEST(PlayOptionsTest, RefusesBadOnesWithAReason) {
    // Each `mentions` is a piece the error text must contain, not the whole text, except that the
    // 20x20 case spells out the permitted range: it is well formed but below the minimum of 64 a
    // side.
    const struct {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--window", "720"}, "--window"},
        {{"--window", "20x20"},
         "--window needs a size such as 720x1280 (64 to 16384 pixels a side)"},
        {{"--window", "axb"}, "--window"},
        {{"--window"}, "needs a value"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "many"}, "--frames"},
        {{"--scene", "-1"}, "--scene"},
        {{"--seed", "1.5"}, "--seed"},
        {{"--renderer", "vulkan"}, "vulkan"},
        {{"--fullscreen"}, "unknown option --fullscreen"},
    };
    for (const auto& c : cases) {
        PlayOptions o;
        std::string error;
        EXPECT_FALSE(ParsePlayOptions(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

// Sets an environment variable for the life of the object, and puts it back.
class Env {
public:
    // Only the pointer to the name is kept, so the name must outlive the object, as a literal
    // does. The old value is copied into a string, because setenv may invalidate what getenv
    // returned. A null `value` removes the variable instead of setting it.
    Env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // An empty optional means the variable did not exist, so it is removed again; one that was set
    // but empty is put back as empty.
    ~Env() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultPrefsPathTest, FollowsTheDataFolderConvention) {
    // An XDG_DATA_HOME that is unset, empty or relative is ignored, and the path falls back to
    // .local/share under HOME.
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data", "/home/ann", "/data/taxi-town/prefs.db"},
        {nullptr, "/home/ann", "/home/ann/.local/share/taxi-town/prefs.db"},
        {"", "/home/ann", "/home/ann/.local/share/taxi-town/prefs.db"},
        {"relative/dir", "/home/ann", "/home/ann/.local/share/taxi-town/prefs.db"},
    };
    for (const auto& c : cases) {
        // Both are undone at the end of each pass, so no case sees the values of the one before.
        Env xdg("XDG_DATA_HOME", c.xdg);
        Env home("HOME", c.home);
        EXPECT_EQ(DefaultPrefsPath(), std::filesystem::path(c.expected));
    }
}

// A folder with a scene list and one small scene, removed afterwards.
class PlayRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver || std::string(driver) != "offscreen") {
            // A skip during SetUp also keeps the test body from running, so no test here starts
            // without the driver.
            GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen, as ctest sets";
        }
        RegisterEngineTypes(types_);
        folder_.Write("scenes.json", R"(["one.json"])");
        folder_.Write("one.json", R"({ "objects": [
            { "name": "Camera", "position": [0, 20, -12], "rotation": [60, 0, 0],
              "components": [ { "type": "Camera" } ] },
            { "name": "Ground", "components": [ { "type": "SpriteRenderer",
              "Sprite": "ground-grass", "Size": [200, 200], "Tiling": [25, 25] } ] },
            { "name": "Car", "position": [0, 0, 2], "components": [ { "type": "SpriteRenderer",
              "Sprite": "car0", "Size": [1, 2] } ] } ] })");
    }
    int Run(std::vector<std::string> args) {
        // The shared options go in front of the test's own. Keeping the preferences in the scratch
        // folder means a run never touches those of the person running the tests.
        args.insert(args.begin(), {"--content", folder_.Path().string(), "--prefs",
                                   (folder_ / "prefs.db").string(), "--renderer", "software"});
        // Emptied before each run, so that a test with several runs checks only the latest
        // message.
        errors_.str("");
        return RunPlay(args, types_, errors_);
    }

    TypeRegistry types_;
    testing::ScratchFolder folder_;
    std::ostringstream errors_;
};

TEST_F(PlayRunTest, RunsTheFramesAndLeavesATraceAndAScreenshot) {
    auto shot = folder_ / "shot.png";
    auto trace = folder_ / "trace.jsonl";
    ASSERT_EQ(Run({"--window", "180x320", "--frames", "5", "--screenshot", shot.string(), "--trace",
                   trace.string(), "--dump", "Car"}),
              0)
        << errors_.str();
    testing::Picture picture;
    ASSERT_TRUE(testing::ReadPng(shot.string(), picture));
    EXPECT_EQ(picture.width, 180);
    EXPECT_EQ(picture.height, 320);
    // The threshold is 14400, a quarter of the picture's 57600 pixels.
    EXPECT_GT(picture.Varied(), 180u * 320u / 4);  // grass and a car, not one flat colour

    std::ifstream in(trace);
    std::string line;
    std::vector<std::string> events;
    int dumps = 0;
    while (std::getline(in, line)) {
        Json j = Json::parse(line);
        events.push_back(j["ev"]);
        if (j["ev"] == "dump") {
            ++dumps;
            EXPECT_EQ(j["object"], "Car");
        }
        if (j["ev"] == "end") {
            // Checked only if such a line turns up; the check below that the last event is "end"
            // makes sure one does.
            EXPECT_EQ(j["frames"], 5);
        }
    }
    EXPECT_EQ(dumps, 2);  // at the start and at the end
    // Must stop the test here, since front() and back() are undefined on an empty vector.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "scene");
    EXPECT_EQ(events.back(), "end");
    EXPECT_NE(std::find(events.begin(), events.end(), "window"), events.end());
    EXPECT_TRUE(std::filesystem::exists(folder_ / "prefs.db"));
}

// The autoplayer plays the bundled game in the window: it closes what the menu shows, taps
// play, and drives the car off along the route.
TEST_F(PlayRunTest, TheAutoplayerPlaysTheGameThroughThePointer) {
    // The fixture's registry is filled with the engine's types only, so the game gets one of its
    // own. RunPlay is called directly because Run would add the fixture's content folder.
    TypeRegistry gameTypes;
    RegisterGameTypes(gameTypes);
    auto trace = folder_ / "game.jsonl";
    ASSERT_EQ(RunPlay({"--content",  TAXI_CONTENT_DIR,
                       "--scene",    "1",
                       "--prefs",    (folder_ / "game.db").string(),
                       "--renderer", "software",
                       "--window",   "180x320",
                       "--no-vsync", "--frames",
                       "300",        "--seed",
                       "3",          "--autoplay",
                       "--trace",    trace.string(),
                       "--dump",     "Car"},
                      gameTypes, errors_),
              0)
        << errors_.str();
    std::ifstream in(trace);
    std::string line;
    bool menuHidden = false;
    std::vector<Json> car;
    while (std::getline(in, line)) {
        Json j = Json::parse(line);
        if (j["ev"] == "active" && j["object"] == "Canvas/MainMenu" && j["value"] == false) {
            menuHidden = true;
        }
        if (j["ev"] == "dump") car.push_back(j["position"]);
    }
    EXPECT_TRUE(menuHidden) << "the play control was not tapped";
    ASSERT_EQ(car.size(), 2u);
    // Distance over the ground, from x and z (indices 0 and 2), leaving height out. A car going
    // from (0, 0, 2) to (3, 0, 6) has moved 5.
    const double moved = std::hypot(car[1][0].get<double>() - car[0][0].get<double>(),
                                    car[1][2].get<double>() - car[0][2].get<double>());
    EXPECT_GT(moved, 2) << "the car was not driven";
}

TEST_F(PlayRunTest, BadInputStopsWithStatusTwoAndOneLine) {
    EXPECT_EQ(Run({"--bogus"}), 2);
    EXPECT_NE(errors_.str().find("unknown option --bogus"), std::string::npos);
    // The scene list has a single entry, so 4 is out of range.
    EXPECT_EQ(Run({"--scene", "4", "--frames", "1"}), 2);
    EXPECT_FALSE(errors_.str().empty());
    // Comes last because the scene case above needs the list to be present.
    std::filesystem::remove(folder_ / "scenes.json");
    EXPECT_EQ(Run({"--frames", "1"}), 2);
    EXPECT_NE(errors_.str().find("scenes.json"), std::string::npos);
}

TEST_F(PlayRunTest, WithoutADisplayItPointsAtTheHeadlessGame) {
    // Nothing chosen and nothing to show on: SDL would quietly fall back to a driver that
    // shows nothing.
    Env driver("SDL_VIDEODRIVER", nullptr);
    // SetUp has already seen the offscreen driver by now, so clearing the variables does not skip
    // the test. They return when it ends, ready for the next test's SetUp.
    Env display("DISPLAY", nullptr);
    Env wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_EQ(Run({"--frames", "1"}), 2);
    std::string said = errors_.str();
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    EXPECT_NE(said.find("taxi sim --autoplay"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // The refusal comes before the preferences file is created.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "prefs.db"));
}

}  // namespace
}  // namespace taxi
