#pragma once

// The settings-list parser: a property-list text to a map from key name to value text.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace taxi {

using SettingsMap = std::map<std::string, std::string, std::less<>>;

// Cuts the text at every "<key>", "<string>" and "<integer>" and pairs the keys with the
// values by position: the n-th key written gets the n-th value written, whatever lies
// between. Keys and values are trimmed and otherwise kept as written (entities are not
// decoded, integers stay text). The last value of the dictionary, the one whose piece holds
// "</dict>", is what comes before the first "</" of its piece, and nothing when that is at
// the piece's very start (an empty last value). A repeated key, or fewer values than keys,
// gives no map; values past the last key are ignored. A key whose value has any other tag (a
// boolean, say) takes the next value written and leaves the last key without one.
std::optional<SettingsMap> manipulateXMLString(std::string_view text);

}  // namespace taxi
