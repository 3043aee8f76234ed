/*
 * Works out file locations from the running executable and the environment, falling back to a
 * fixed choice or an empty path when those give nothing.
 */
#include "app/Paths.h"

#include <cstdlib>

#ifndef TAXI_CONTENT_DIR
#define TAXI_CONTENT_DIR "content"
#endif

namespace taxi {

namespace {

std::filesystem::path RunningExecutable() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : self;
}

}  // namespace

std::filesystem::path BundledContentDir() {
    std::error_code ec;
    const auto self = RunningExecutable();
    if (!self.empty()) {
        // Two levels up from the program: /usr/bin/taxi gives /usr/share/taxi-town/content.
        const auto installed = self.parent_path().parent_path() / "share" / "taxi-town" / "content";
        if (std::filesystem::is_regular_file(installed / "scenes.json", ec)) return installed;
    }
    return TAXI_CONTENT_DIR;
}

std::filesystem::path DefaultPrefsPath() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        // With no usable variable the store goes under the working directory.
        base = ".";
    }
    return base / "taxi-town" / "prefs.db";
}

std::filesystem::path WindowProgram() {
    const auto self = RunningExecutable();
    // The empty case is kept apart, since joining onto an empty path would give a bare
    // "taxi-window", relative to the working directory.
    return self.empty() ? self : self.parent_path() / "taxi-window";
}

}  // namespace taxi
