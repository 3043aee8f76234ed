#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

namespace taxi {

class TypeRegistry;

// `taxi bake SCENE...`: opens each scene file in edit mode, runs the start hooks, draws every
// guide once (which derives the curve nodes' start and end points and closes repeating
// routes into rings) and writes the file back.
//
// Returns the process exit status: 0 when every file was baked; 2 at the first file that
// cannot be loaded, with its one error line written to `errors` (files before it are already
// written, files after it are left alone); 1 when a file cannot be written back. Error lines
// that the guides log are written to `errors` too, prefixed with the file, without changing
// the status.
int BakeScenes(const std::vector<std::filesystem::path>& files, const TypeRegistry& types,
               std::ostream& errors);

}  // namespace taxi
