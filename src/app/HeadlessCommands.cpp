/*
 * Turns the arguments of the windowless commands into calls that do the work, each with a freshly
 * filled type registry, and gives 2 for arguments it refuses.
 */
#include "app/HeadlessCommands.h"

#include <iostream>

#include "app/Bake.h"
#include "app/GameTypes.h"
#include "app/Paths.h"
#include "app/Sim.h"
#include "engine/Descriptor.h"

namespace taxi {

int SimCommand(const std::vector<std::string>& args) {
    TypeRegistry types;
    RegisterGameTypes(types);
    SimOptions options;
    options.content = BundledContentDir();
    std::string error;
    if (!ParseSimOptions(args, options, error)) {
        std::cerr << "taxi sim: " << error << " (see taxi --help)\n";
        return 2;
    }
    // Set after parsing, so it holds whatever the arguments were; the content folder above is set
    // before, as a default.
    options.wholeProcess = true;
    return RunSim(options, types, std::cout, std::cerr);
}

int BakeCommand(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << "taxi bake: name at least one scene file (see taxi --help)\n";
        return 2;
    }
    TypeRegistry types;
    RegisterGameTypes(types);
    return BakeScenes({args.begin(), args.end()}, types, std::cerr);
}

}  // namespace taxi
