#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace taxi {

class TypeRegistry;

struct SimOptions {
    std::filesystem::path content;               // folder holding scenes.json
    int scene = 0;                               // first scene
    std::optional<std::filesystem::path> prefs;  // else a fresh store, removed at exit
    int seed = 1;
    double dt = 1.0 / 60.0;
    float fixedDt = 0.02f;
    std::optional<long> frames;
    double seconds = 10;
    std::optional<std::string> input;  // a file, or "-" for standard input
    std::optional<std::filesystem::path> trace;  // else standard output
    bool offline = false;
};

// Parses `taxi sim` arguments; returns false with `error` set on a bad one.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error);

// Runs the scene list headless and writes the trace. Returns the process exit status:
// 0 when the run finished, 2 for bad input (options, script, scene file).
int RunSim(const SimOptions& options, const TypeRegistry& types, std::ostream& out,
           std::ostream& errors);

}  // namespace taxi
