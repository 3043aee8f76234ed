#pragma once

#include <nlohmann/json.hpp>

namespace taxi {
// Objects keep their keys in the order written, so that files, dumps and trace lines list
// fields as their components declare them.
using Json = nlohmann::ordered_json;
}  // namespace taxi
