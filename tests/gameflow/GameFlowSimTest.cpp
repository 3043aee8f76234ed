// Whole runs of the test game through the headless runner: a crash, game over, revive, a
// second crash and a restart; and a level played from the first pickup to the fare.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Sim.h"
#include "support/GameScene.h"
#include "support/ScratchFolder.h"

namespace taxi {
namespace {

constexpr double kFrameTime = 1.0 / 60.0;
// From a crash contact to the game over, and from the second drop to the fare, in frames.
constexpr long kSpinFrames = 167;
constexpr long kDropToCompleteFrames = 138;  // 2.3 s at 60 frames a second
constexpr long kDropToNextPhaseFrames = 48;  // 0.8 s
constexpr long kPhaseOverlapFrames = 300;    // 5 s

// The frame a script action at `seconds` runs in: the first that begins at or after it.
long FrameAt(double seconds) {
    return std::lround(std::ceil(seconds / kFrameTime - 1e-9)) + 1;
}

struct Trace {
    int status = 0;
    std::string errors;
    std::vector<Json> events;

    std::vector<Json> Named(const std::string& ev) const {
        std::vector<Json> out;
        for (const Json& e : events) {
            if (e["ev"] == ev) out.push_back(e);
        }
        return out;
    }
    // Frames of the events of this kind whose field `key` holds `value`.
    std::vector<long> FramesOf(const std::string& ev, const std::string& key,
                               const Json& value) const {
        std::vector<long> out;
        for (const Json& e : Named(ev)) {
            if (e[key] == value) out.push_back(e["f"].get<long>());
        }
        return out;
    }
    // Frames in which an object was shown (or hidden).
    std::vector<long> Shown(const std::string& object, bool value = true) const {
        std::vector<long> out;
        for (const Json& e : Named("active")) {
            if (e["object"] == object && e["value"] == value) out.push_back(e["f"].get<long>());
        }
        return out;
    }
    // Frames in which the car began to touch something tagged `tag`.
    std::vector<long> Contacts(const std::string& tag) const {
        std::vector<long> out;
        for (const Json& e : Named("contact")) {
            if (e["object"] == "Car" && e["tag"] == tag) out.push_back(e["f"].get<long>());
        }
        return out;
    }
    std::vector<std::string> TextsOf(const std::string& object) const {
        std::vector<std::string> out;
        for (const Json& e : Named("text")) {
            if (e["object"] == object) out.push_back(e["value"].get<std::string>());
        }
        return out;
    }
    std::vector<long> TimeScaleFrames(double value) const {
        std::vector<long> out;
        for (const Json& e : Named("timescale")) {
            if (e["value"].get<double>() == value) out.push_back(e["f"].get<long>());
        }
        return out;
    }
};

class GameFlowSimTest : public ::testing::Test {
protected:
    Trace Run(const std::string& script, std::vector<std::string> args) {
        SimOptions options;
        options.content = testing::kGameScenes;
        std::string error;
        EXPECT_TRUE(ParseSimOptions(args, options, error)) << error;
        options.input = folder_.Write("input.txt", script).string();
        std::ostringstream out, errors;
        Trace t;
        t.status = RunSim(options, testing::AllGameTypes(), out, errors);
        t.errors = errors.str();
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) t.events.push_back(Json::parse(line));
        return t;
    }

    testing::ScratchFolder folder_;
};

TEST_F(GameFlowSimTest, CrashGameOverReviveCrashAgainRestart) {
    const Trace t =
        Run("1.1 click Canvas/MainMenu/PlayButton\n"
            "2.0 press\n"
            "6.5 release\n"
            "6.6 dump Car\n"
            "7.0 click Canvas/GameOverPanel/ReviveButton\n"
            "7.1 dump Car\n"
            "11 click Canvas/GameOverPanel/RestartButton\n"
            "12 dump Canvas/MainMenu\n"
            "12 dump Car\n",
            {"--seconds", "13"});
    ASSERT_EQ(t.status, 0) << t.errors;
    EXPECT_TRUE(t.Named("error").empty()) << t.Named("error")[0].dump();

    // The splash hands over to the game scene; the restart loads it again.
    std::vector<int> scenes;
    for (const Json& e : t.Named("scene")) scenes.push_back(e["index"].get<int>());
    EXPECT_EQ(scenes, (std::vector<int>{0, 1, 1}));

    // Play gives control; the press drives with the engine on.
    const long play = FrameAt(1.1) + 1;
    EXPECT_EQ(t.Shown("Canvas/MainMenu", false), std::vector<long>{play});
    EXPECT_EQ(t.Shown("Canvas/GamePlay"), std::vector<long>{play});
    ASSERT_EQ(t.FramesOf("sound", "object", "Car/Engine").size(), 3u);
    EXPECT_EQ(t.Named("sound")[0]["action"], "play");
    EXPECT_EQ(t.Named("sound")[0]["f"], FrameAt(2.0));

    // Two crashes into the lane's car, each ending in the game over after the spin.
    const std::vector<long> crashes = t.Contacts("traffic");
    ASSERT_EQ(crashes.size(), 2u);
    const long revive = FrameAt(7.0) + 1;
    EXPECT_LT(crashes[0] + kSpinFrames, revive);
    EXPECT_GT(crashes[1], revive);
    const std::vector<long> overs = {crashes[0] + kSpinFrames, crashes[1] + kSpinFrames};
    EXPECT_EQ(t.Shown("Canvas/GameOverPanel"), overs);
    EXPECT_EQ(t.TimeScaleFrames(0), overs);
    std::vector<long> crashSounds;
    for (const Json& e : t.Named("sound")) {
        if (e["object"] == "Car/CrashSound" && e["action"] == "play") {
            crashSounds.push_back(e["f"].get<long>());
        }
    }
    EXPECT_EQ(crashSounds, crashes);

    // Revive runs time again, hides the panel, and the car drives on from where it crashed.
    const long restart = FrameAt(11.0) + 1;
    EXPECT_EQ(t.TimeScaleFrames(1), (std::vector<long>{revive, restart}));
    EXPECT_EQ(t.Shown("Canvas/GameOverPanel", false), std::vector<long>{revive});
    const auto dumps = t.Named("dump");
    ASSERT_EQ(dumps.size(), 4u);
    const double crashedAt = dumps[0]["position"][2].get<double>();
    const double afterRevive = dumps[1]["position"][2].get<double>();
    EXPECT_GT(crashedAt, 5.0);
    EXPECT_GT(afterRevive, crashedAt);
    EXPECT_LT(afterRevive - crashedAt, 2.0);
    EXPECT_EQ(dumps[0]["components"]["PlayerController"]["CanControl"], false);
    EXPECT_EQ(dumps[1]["components"]["PlayerController"]["CanControl"], true);
    EXPECT_EQ(dumps[1]["components"]["CarPath"]["StartCar"], true);

    // The restart loads a fresh game scene in the frame of the click, with the menu up and
    // the car back at its start.
    EXPECT_EQ(t.FramesOf("scene", "index", 1).back(), restart);
    EXPECT_EQ(dumps[2]["active"], true);
    EXPECT_EQ(dumps[3]["position"][2].get<double>(), 0.0);
}

// Holds the pointer, and lifts it for a moment every 1.5 s, so that after every halt the
// next press drives on.
std::string TapAndHold(double from, double to) {
    std::ostringstream script;
    script << from << " press\n";
    for (double t = from + 1.5; t < to; t += 1.5) {
        script << t << " release\n" << t + 0.1 << " press\n";
    }
    script << to << " release\n";
    return script.str();
}

TEST_F(GameFlowSimTest, BothPassengersPickedUpAndDroppedCompleteTheLevel) {
    // The lane's car has crossed the route by 4 s.
    const Trace t =
        Run("0 pref TotalScore int 120\n"
            "f3 click Canvas/MainMenu/PlayButton\n" +
                TapAndHold(4.0, 22.0) +
                "24 click Canvas/GameCompleteScreen/NextButton\n"
                "25 dump Canvas/GamePlay/CurrentLevel\n",
            {"--scene", "1", "--seconds", "26"});
    ASSERT_EQ(t.status, 0) << t.errors;
    EXPECT_TRUE(t.Named("error").empty()) << t.Named("error")[0].dump();
    EXPECT_TRUE(t.Contacts("traffic").empty());
    EXPECT_TRUE(t.TimeScaleFrames(0).empty());

    // The car touched each zone once, in route order.
    std::vector<std::string> touched;
    for (const Json& e : t.Named("contact")) {
        if (e["object"] == "Car") touched.push_back(e["other"].get<std::string>());
    }
    EXPECT_EQ(touched, (std::vector<std::string>{
                           "Levels/Level0/Phase1/PickZone", "Levels/Level0/Phase1/DropZone",
                           "Levels/Level0/Phase2/PickZone", "Levels/Level0/Phase2/DropZone"}));
    const std::vector<long> drops = t.Contacts("drop");
    ASSERT_EQ(drops.size(), 2u);

    EXPECT_EQ(
        t.TextsOf("Canvas/GesturePanel/GestureTExt"),
        (std::vector<std::string>{"the station", "Thank you!", "the harbour", "Lovely ride!"}));
    // The markers light in trip order and stay on.
    std::vector<std::string> markers;
    for (const Json& e : t.Named("active")) {
        const std::string object = e["object"].get<std::string>();
        if (object.find("Canvas/GamePlay/Phase") == 0) {
            EXPECT_EQ(e["value"], true) << object;
            markers.push_back(object.substr(object.rfind('/') + 1));
        }
    }
    EXPECT_EQ(markers,
              (std::vector<std::string>{"Phase1Blue", "Phase1Green", "Phase2Blue", "Phase2Green"}));
    // The second phase comes with the first passenger's leaving; the first goes 5 s later.
    EXPECT_EQ(t.Shown("Levels/Level0/Phase2"),
              std::vector<long>{drops[0] + kDropToNextPhaseFrames});
    EXPECT_EQ(t.Shown("Levels/Level0/Phase1", false),
              std::vector<long>{drops[0] + kDropToNextPhaseFrames + kPhaseOverlapFrames});

    // 2.3 s after the second drop: the level-complete screen with the fare and the new total.
    const long complete = drops[1] + kDropToCompleteFrames;
    EXPECT_EQ(t.Shown("Canvas/GameCompleteScreen"), std::vector<long>{complete});
    EXPECT_EQ(t.TextsOf("Canvas/GameCompleteScreen/LevelCompleteText"),
              std::vector<std::string>{"LEVEL 1 COMPLETE"});
    EXPECT_EQ(t.TextsOf("Canvas/GameCompleteScreen/ScoreText"), std::vector<std::string>{"50"});
    EXPECT_EQ(t.TextsOf("Canvas/GameCompleteScreen/TotalScoreText"),
              std::vector<std::string>{"$170"});
    std::vector<long> moneyWrites;
    for (const Json& e : t.Named("pref")) {
        if (e["key"] == "TotalScore" && e["f"].get<long>() > 0) {
            EXPECT_EQ(e["int"], 170);
            moneyWrites.push_back(e["f"].get<long>());
        }
    }
    EXPECT_EQ(moneyWrites, std::vector<long>{complete});

    // Next saves the following level and plays it.
    const long next = FrameAt(24.0) + 1;
    EXPECT_EQ(t.FramesOf("pref", "key", "LevelNumber"), std::vector<long>{next});
    EXPECT_EQ(t.FramesOf("scene", "index", 1).back(), next);
    const auto dumps = t.Named("dump");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0]["components"]["Text"]["Value"], "1");
}

}  // namespace
}  // namespace taxi
