#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Paths.h"

namespace taxi {

class TypeRegistry;

struct PlayOptions {
    std::filesystem::path content;               // folder holding scenes.json
    int scene = 0;                               // first scene
    std::optional<std::filesystem::path> prefs;  // else DefaultPrefsPath()
    std::optional<int> seed;                     // else a new one every game
    int width = 720, height = 1280;              // the view (and the window's first size)
    bool windowChosen = false;
    std::optional<std::filesystem::path> trace;
    std::optional<std::filesystem::path> screenshot;
    std::optional<long> frames;     // stop after this many frames
    std::string renderer = "auto";  // auto, software, opengl
    bool vsync = true;
    bool frameTimes = false;         // a "frame" event a frame in the trace
    std::vector<std::string> dumps;  // objects dumped at the start and the end
    bool autoplay = false;           // the careful autoplayer holds the pointer, not the player
};

// Parses `taxi play` arguments; returns false with `error` set on a bad one.
bool ParsePlayOptions(const std::vector<std::string>& args, PlayOptions& options,
                      std::string& error);

// Plays the game in a window. Returns the process exit status: 0 when the game ended (the
// window was closed or the frames ran out), 2 for bad options, bad scene files or no
// display, 1 when a screenshot could not be written.
int RunPlay(const std::vector<std::string>& args, const TypeRegistry& types, std::ostream& errors);
int RunPlay(const PlayOptions& options, const TypeRegistry& types, std::ostream& errors);

extern const char* const kPlayUsage;

}  // namespace taxi
