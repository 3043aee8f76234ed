#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Autoplay.h"

namespace taxi {

class TypeRegistry;
class World;

struct SimOptions {
    std::filesystem::path content;               // folder holding scenes.json
    int scene = 0;                               // first scene
    std::optional<std::filesystem::path> prefs;  // else a fresh store in memory
    int seed = 1;
    double dt = 1.0 / 60.0;
    float fixedDt = 0.02f;
    std::optional<long> frames;
    double seconds = 10;
    std::optional<std::string> input;            // a file, or "-" for standard input
    std::optional<std::filesystem::path> trace;  // else standard output
    bool offline = false;
    // --autoplay (careful) or --autoplay-hold (never lets go for traffic): a player drives
    // the game through the pointer. Without --frames or --seconds the run then lasts until
    // the levels 0 to 4 are played (at most kAutoplayLimit seconds of game time).
    AutoplayStyle autoplay = AutoplayStyle::Off;
    bool lengthGiven = false;  // --frames or --seconds was given
    // Not an option of the command: called once a frame is over, with the world, for
    // programs that look at each frame (the allocation benchmark counts with it).
    std::function<void(const World&)> afterEachFrame;
    // Not an option either: the `taxi sim` command's own run, which is the whole process.
    // A run with a fresh store then ends the process once its output is written, without
    // taking the world, the scenes and the store apart first: nothing of them outlives the
    // process, and the system takes the memory back at once. (Builds with the leak checker
    // take everything apart, for it to look at.)
    bool wholeProcess = false;
};

inline constexpr double kAutoplayLimit = 3600;
// An autoplay run without a set length ends once this level is done.
inline constexpr int kLastOrderedLevel = 4;

// Parses `taxi sim` arguments; returns false with `error` set on a bad one.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error);

// Runs the scene list headless and writes the trace. Returns the process exit status:
// 0 when the run finished, 2 for bad input (options, script, scene file).
int RunSim(const SimOptions& options, const TypeRegistry& types, std::ostream& out,
           std::ostream& errors);

}  // namespace taxi
