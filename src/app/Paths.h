#pragma once

#include <filesystem>

namespace taxi {

// The bundled content: beside an installed command (../share/taxi-town/content), else the
// source tree's content/ that the build names.
std::filesystem::path BundledContentDir();

// Where the player's store lives: $XDG_DATA_HOME/taxi-town/prefs.db, else
// ~/.local/share/taxi-town/prefs.db (a relative XDG_DATA_HOME does not count).
std::filesystem::path DefaultPrefsPath();

// The program that opens windows (`taxi-window`), in the folder of the running executable;
// empty when the running executable cannot be found.
std::filesystem::path WindowProgram();

}  // namespace taxi
