#pragma once

// The commands that need no window, `taxi sim` and `taxi bake`, from their arguments to the
// process exit status: both programs run them, `taxi` itself and `taxi-window` when it is
// started directly.

#include <string>
#include <vector>

namespace taxi {

int SimCommand(const std::vector<std::string>& args);
int BakeCommand(const std::vector<std::string>& args);

}  // namespace taxi
