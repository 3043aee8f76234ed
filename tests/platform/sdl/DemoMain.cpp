// The window with the demo components registered besides the engine's: `sdl_demo [play
// options]` plays the scenes of tests/platform/sdl/scenes (or any others) as `taxi play`
// would.

#include <iostream>
#include <string>
#include <vector>

#include "DemoComponents.h"
#include "app/Play.h"
#include "engine/Descriptor.h"

#ifndef TAXI_DEMO_SCENES
#define TAXI_DEMO_SCENES "tests/platform/sdl/scenes"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "play") args.erase(args.begin());
    bool contentGiven = false;
    for (const std::string& a : args) contentGiven = contentGiven || a == "--content";
    if (!contentGiven) args.insert(args.begin(), {"--content", TAXI_DEMO_SCENES});
    taxi::TypeRegistry types;
    taxi::demo::RegisterDemoTypes(types);
    return taxi::RunPlay(args, types, std::cerr);
}
