#pragma once

#include <string>
#include <vector>

#include "editor/EditorWindow.h"

namespace taxi::editor {

// Parses `taxi edit` arguments; returns false with `error` set on a bad one.
bool ParseEditOptions(const std::vector<std::string>& args, EditOptions& options,
                      std::string& error);

}  // namespace taxi::editor
