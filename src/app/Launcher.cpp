// The `taxi` command as it is typed. What needs no window (`sim`, `bake`) runs in this
// program, which loads no window, sound or font library, so that a headless run starts in a
// few milliseconds; everything else (`play`, help, whatever else opens a window) belongs to
// the window program beside it, `taxi-window`, which this process becomes with the same
// arguments.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/HeadlessCommands.h"
#include "app/Paths.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc >= 2 && (std::strcmp(argv[1], "sim") == 0 || std::strcmp(argv[1], "bake") == 0)) {
        std::vector<std::string> rest(argv + 2, argv + argc);
        return std::strcmp(argv[1], "sim") == 0 ? taxi::SimCommand(rest) : taxi::BakeCommand(rest);
    }
    const std::string window = taxi::WindowProgram().string();
    if (!window.empty()) execv(window.c_str(), argv);
    std::cerr << "taxi: cannot start the window program "
              << (window.empty() ? std::string("taxi-window") : window) << ": "
              << std::strerror(errno) << "\n";
    return 2;
}
