#pragma once

// `taxi edit`: the scene editor in a window. The town is drawn from above by the game's own
// renderer, the guides of the route components over it, and the panels (hierarchy,
// inspector, log) with Dear ImGui.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace taxi {
class TypeRegistry;
}

namespace taxi::editor {

extern const char* const kEditUsage;

struct EditOptions {
    // The scene file; else scene `scene` of the list in `content`.
    std::optional<std::filesystem::path> file;
    std::filesystem::path content;
    int scene = 1;
    int width = 1280, height = 800;
    long frames = 0;  // end after this many frames (0: when closed)
    std::optional<std::filesystem::path> screenshot;
    std::string renderer = "auto";  // "auto", "software" or "opengl"
};

// Runs the editor; returns the exit status (2: bad options or no display).
int RunEdit(const EditOptions& options, const TypeRegistry& types, std::ostream& errors);

}  // namespace taxi::editor
