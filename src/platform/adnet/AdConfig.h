#pragma once

// How the house-ads networks behave, read from the content folder's ads.json:
//
//   { "first":  { "fill": "alternate", "loadSeconds": 1, "videoSeconds": 8,
//                 "loadFails": false },
//     "second": { "fill": "always", "loadSeconds": 1.5, "videoSeconds": 8,
//                 "loadFails": false, "rewardAmount": 10, "currency": "coins" } }
//
// fill: "always", "never", "alternate" (the first request fills, the next does not, and so
// on) or a number from 0 to 1, the chance that a request fills, drawn from the world's shared
// random generator. loadSeconds: from a load request to its answer, 0 to 600.
// videoSeconds: length of a video, 1 to 600. loadFails: every load fails at once (the second
// network then reports "LOADFAILED"). rewardAmount and currency: what the second network's
// reward event names. Every field may be left out and keeps its default.

#include <filesystem>
#include <optional>
#include <string>

namespace taxi {

enum class FillRule { Always, Never, Alternate, Chance };

struct AdNetworkConfig {
    FillRule fill = FillRule::Always;
    double fillChance = 1;  // with FillRule::Chance
    double loadSeconds = 1;
    double videoSeconds = 8;
    bool loadFails = false;
    int rewardAmount = 10;
    std::string currency = "coins";
};

struct AdConfig {
    AdNetworkConfig first;
    AdNetworkConfig second;
};

// What a game without an ads.json plays with: both networks fill after a short load; the
// first only every other request, so that both are seen.
AdConfig DefaultAdConfig();

// Networks that never fill: what a bad ads.json leaves.
AdConfig NeverFillingAdConfig();

// Reads a configuration; on a bad text returns nothing and sets `error` to one line naming
// the file, the field and what was wrong.
std::optional<AdConfig> ParseAdConfig(const std::string& text, const std::string& sourceName,
                                      std::string& error);

// Reads `path`: the defaults when there is no such file, the parsed file when it is good,
// and networks that never fill (with `error` set) when it cannot be read or is bad.
AdConfig LoadAdConfig(const std::filesystem::path& path, std::string& error);

}  // namespace taxi
