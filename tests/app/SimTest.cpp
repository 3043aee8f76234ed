#include "app/Sim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameTypes.h"
#include "engine/Descriptor.h"
#include "engine/Json.h"

namespace taxi {
namespace {

const std::filesystem::path kScenes = TAXI_TEST_DIR "/app/scenes";

struct SimResult {
    int status = 0;
    std::vector<Json> events;
    std::string errors;

    std::vector<Json> Named(const std::string& ev) const {
        std::vector<Json> out;
        for (const Json& e : events) {
            if (e["ev"] == ev) out.push_back(e);
        }
        return out;
    }
};

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes(types_);
        folder_ = std::filesystem::temp_directory_path() /
                  ("sim-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    SimResult Run(const std::string& script, std::vector<std::string> args = {},
                  const std::filesystem::path& content = kScenes) {
        SimOptions options;
        options.content = content;
        std::string error;
        EXPECT_TRUE(ParseSimOptions(args, options, error)) << error;
        if (!script.empty()) {
            std::ofstream(folder_ / "input.txt") << script;
            options.input = (folder_ / "input.txt").string();
        }
        std::ostringstream out, errors;
        SimResult r;
        r.status = RunSim(options, types_, out, errors);
        r.errors = errors.str();
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) r.events.push_back(Json::parse(line));
        return r;
    }

    TypeRegistry types_;
    std::filesystem::path folder_;
};

TEST_F(SimTest, EveryEventCarriesFrameAndTimeAndTheRunEndsWithEnd) {
    SimResult r = Run("", {"--frames", "30"});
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
    EXPECT_NEAR(end["time"].get<double>(), 0.5, 1e-5);
}

TEST_F(SimTest, SecondsAndFrameTimeSetTheLengthOfTheRun) {
    SimResult r = Run("", {"--seconds", "2", "--dt", "0.05"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.events.back()["frames"], 40);
}

TEST_F(SimTest, ClickFiresTheControlOnReleaseInTheNextFrame) {
    SimResult r = Run("f5 click Canvas/HornButton\n", {"--frames", "10"});
    ASSERT_EQ(r.status, 0) << r.errors;
    auto sounds = r.Named("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]["object"], "Horn");
    EXPECT_EQ(sounds[0]["action"], "play");
    EXPECT_EQ(sounds[0]["f"], 6);
}

TEST_F(SimTest, PressAndReleaseAwayFromTheControlDoNotFireIt) {
    SimResult r = Run("0.1 press\n0.2 release\n", {"--frames", "20"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.Named("sound").empty());
}

TEST_F(SimTest, CallRunsAnOperationAndReportsBadTargets) {
    SimResult r = Run(
        "0.1 call Horn SoundSource.Play\n"
        "0.2 call Nowhere SoundSource.Play\n"
        "0.3 call Horn SoundSource.Fly\n"
        "0.4 call Horn SoundSource.Play 3\n",
        {"--frames", "30"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.Named("sound").size(), 1u);
    auto errors = r.Named("error");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0]["text"].get<std::string>().find("Nowhere"), std::string::npos);
    EXPECT_NE(errors[1]["text"].get<std::string>().find("Fly"), std::string::npos);
    EXPECT_NE(errors[2]["text"].get<std::string>().find("takes no argument"), std::string::npos);
}

TEST_F(SimTest, StartupPrefsAreWrittenBeforeTheSceneLoadsAndLaterOnesInTheirFrame) {
    SimResult r = Run("0 pref LevelNumber int 4\n0 pref Name str two words \n0.5 pref Late int -7\n",
                      {"--frames", "60", "--prefs", (folder_ / "p.db").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_GE(r.events.size(), 3u);
    EXPECT_EQ(r.events[0]["ev"], "pref");
    EXPECT_EQ(r.events[0]["key"], "LevelNumber");
    EXPECT_EQ(r.events[0]["int"], 4);
    EXPECT_EQ(r.events[1]["str"], "two words");
    EXPECT_EQ(r.events[2]["ev"], "scene");
    auto prefs = r.Named("pref");
    ASSERT_EQ(prefs.size(), 3u);
    EXPECT_EQ(prefs[2]["int"], -7);
    EXPECT_EQ(prefs[2]["f"], 31);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "p.db"));
}

TEST_F(SimTest, DumpShowsPlacementAndEveryField) {
    SimResult r = Run("f2 dump Canvas/Title\nf2 dump Canvas/HornButton\n", {"--frames", "3"});
    ASSERT_EQ(r.status, 0);
    auto dumps = r.Named("dump");
    ASSERT_EQ(dumps.size(), 2u);
    const Json& title = dumps[0];
    EXPECT_EQ(title["object"], "Canvas/Title");
    EXPECT_EQ(title["active"], true);
    EXPECT_EQ(title["position"], Json::array({1.0, 2.0, 3.0}));
    EXPECT_EQ(title["localPosition"], Json::array({1.0, 2.0, 3.0}));
    EXPECT_EQ(title["components"]["Text"]["Value"], "MENU");
    EXPECT_TRUE(title["components"]["Text"].contains("FontSize"));
    EXPECT_EQ(dumps[1]["components"]["Button"]["Target"], "Horn");
}

TEST_F(SimTest, QuitEndsTheRunAtItsFrame) {
    SimResult r = Run("f12 quit\n", {"--frames", "100"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.events.back()["ev"], "end");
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
    };
    for (const Case& c : cases) {
        SimResult r = Run(c.script, {"--frames", "5"});
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.errors.find(c.expected), std::string::npos) << r.errors;
        EXPECT_TRUE(r.events.empty()) << c.script;
    }
}

TEST_F(SimTest, BadSceneFileStopsWithStatusTwoAndOneLine) {
    std::filesystem::copy_file(kScenes / "broken.json", folder_ / "scenes.json");
    std::filesystem::copy_file(kScenes / "bad.json", folder_ / "bad.json");
    SimResult r = Run("", {"--frames", "5"}, folder_);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("bad.json: /objects/0/components/0/FontSize: expected a number, got "
                            "\"big\""),
              std::string::npos)
        << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1);
}

// A route walk end to end: the car of the two-node route drives at its speed of 5 units a
// second toward the second node, 10 units ahead, and rests within its arrival radius there.
TEST_F(SimTest, RouteWalkShowsInTheCarsDumps) {
    std::filesystem::copy_file(TAXI_TEST_DIR "/route/two_straights.json", folder_ / "route.json");
    std::ofstream(folder_ / "scenes.json") << "[\"route.json\"]";
    SimResult r = Run("1 dump Car\n3 dump Car\n4 dump Car\n", {"--seconds", "5"}, folder_);
    ASSERT_EQ(r.status, 0) << r.errors;
    auto dumps = r.Named("dump");
    ASSERT_EQ(dumps.size(), 3u);
    auto z = [&](size_t i) { return dumps[i]["position"][2].get<double>(); };
    // Each 0.02 s physics step moves the car 0.1; a second is 50 steps, give or take one.
    EXPECT_NEAR(z(0), 5.0, 0.11);
    EXPECT_GE(z(1), 10.0 - 0.25);
    EXPECT_LE(z(1), 10.0);
    EXPECT_EQ(z(1), z(2));
    EXPECT_EQ(dumps[0]["components"]["CarPath"]["StartCar"], true);
    EXPECT_EQ(dumps[0]["components"]["CarPath"]["Nodes"], Json::array({"Route/Node0", "Route/Node1"}));
}

TEST_F(SimTest, BadOptionsAreRefused) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--frames"}, {"--dt", "0"}, {"--dt", "-1"}, {"--scene", "x"}, {"--colour", "red"}}) {
        SimOptions options;
        std::string error;
        EXPECT_FALSE(ParseSimOptions(args, options, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace taxi
