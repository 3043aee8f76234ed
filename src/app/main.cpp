// The window program, `taxi-window`: `taxi` hands it every command but `sim` and `bake`
// (which it also runs, for the same arguments).
//   taxi [play]            play the bundled game
//   taxi sim [options]     run the scenes headless and print a trace (see README.md)
//   taxi bake SCENE...     derive the stored route points of scene files and save them
//   taxi edit [SCENE]      the scene editor

#include <iostream>
#include <string>
#include <vector>

#include "app/EditOptions.h"
#include "app/GameTypes.h"
#include "app/HeadlessCommands.h"
#include "app/Paths.h"
#include "app/Play.h"
#include "editor/EditorWindow.h"
#include "engine/Descriptor.h"

namespace {

constexpr const char* kUsage =
    "usage: taxi [play] [play options, below]\n"
    "       taxi sim [--content DIR] [--scene N] [--prefs FILE] [--seed N]\n"
    "            [--dt S] [--fixed-dt S] [--frames N | --seconds S] [--input FILE|-]\n"
    "            [--trace FILE] [--offline] [--autoplay | --autoplay-hold]\n"
    "       taxi bake SCENE...\n";

int Edit(const std::vector<std::string>& args, const taxi::TypeRegistry& types) {
    taxi::editor::EditOptions options;
    options.content = taxi::BundledContentDir();
    std::string error;
    if (!taxi::editor::ParseEditOptions(args, options, error)) {
        std::cerr << "taxi edit: " << error << " (see taxi --help)\n";
        return 2;
    }
    return taxi::editor::RunEdit(options, types, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    // `taxi` alone plays; so does `taxi --window 540x960` and the like.
    const bool help = !args.empty() && (args[0] == "-h" || args[0] == "--help");
    bool playing = !help && (args.empty() || args[0].starts_with("--"));
    std::string command = playing ? "play" : args[0];
    std::vector<std::string> rest(playing ? args.begin() : args.begin() + 1, args.end());

    taxi::TypeRegistry types;
    taxi::RegisterGameTypes(types);

    if (command == "sim") return taxi::SimCommand(rest);
    if (command == "bake") return taxi::BakeCommand(rest);
    if (command == "play") return taxi::RunPlay(rest, types, std::cerr);
    if (command == "edit") return Edit(rest, types);
    if (command == "-h" || command == "--help" || command == "help") {
        std::cout << kUsage << taxi::kPlayUsage << taxi::editor::kEditUsage;
        return 0;
    }
    std::cerr << "taxi: unknown command " << command << " (see taxi --help)\n";
    return 2;
}
