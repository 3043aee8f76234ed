/*
 * Turns the text of ads.json into an AdConfig or a one-line error. LoadAdConfig reads the file and
 * picks the fallback, ParseAdConfig starts from the defaults and goes through the networks, and
 * ReadNetwork checks each field before overwriting its default. The first problem ends the
 * reading: its reason travels up through `why`, gains the source and network names in `error`, and
 * no half-read configuration is returned.
 */
#include "platform/adnet/AdConfig.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/Json.h"

namespace taxi {

namespace {

constexpr double kMostSeconds = 600;

// Keeps error lines short: a dump of more than 40 bytes is cut to 37 plus three dots, 40 in all.
std::string Describe(const Json& j) {
    std::string text = j.dump();
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// A missing field counts as success and leaves `out` at its default; `out` is written only after
// the checks pass. The message words the lower limit as 0 or 1, so another `least` would need new
// wording.
bool ReadSeconds(const Json& network, const char* field, double least, double& out,
                 std::string& why) {
    if (!network.contains(field)) return true;
    const Json& v = network[field];
    // is_number comes first because get<double> throws on a text or an object.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < least ||
        v.get<double>() > kMostSeconds) {
        why = std::string(field) + ": expected seconds from " + (least == 0 ? "0" : "1") +
              " to 600, got " + Describe(v);
        return false;
    }
    out = v.get<double>();
    return true;
}

// On failure the fields read earlier have already been written to `out`, so the caller must drop
// the configuration.
bool ReadNetwork(const Json& network, AdNetworkConfig& out, std::string& why) {
    if (!network.is_object()) {
        // The leading colon tells ParseAdConfig that the network as a whole is wrong, not one of
        // its fields.
        why = ": expected an object, got " + Describe(network);
        return false;
    }
    static const char* const kFields[] = {"fill",      "loadSeconds",  "videoSeconds",
                                          "loadFails", "rewardAmount", "currency"};
    // Unknown names are refused, so a misspelt "loadSecond" gives an error instead of quietly
    // leaving the default. A new field must be added to kFields as well as read below.
    for (auto it = network.begin(); it != network.end(); ++it) {
        bool known = false;
        for (const char* f : kFields) known = known || it.key() == f;
        if (!known) {
            why = it.key() + ": not a field of a network";
            return false;
        }
    }
    if (network.contains("fill")) {
        const Json& fill = network["fill"];
        // Comparing a number with a text is simply false, so a fill of 0.25 falls through to the
        // numeric case and becomes Chance with fillChance 0.25.
        if (fill == "always")
            out.fill = FillRule::Always;
        else if (fill == "never")
            out.fill = FillRule::Never;
        else if (fill == "alternate")
            out.fill = FillRule::Alternate;
        else if (fill.is_number() && fill.get<double>() >= 0 && fill.get<double>() <= 1) {
            out.fill = FillRule::Chance;
            out.fillChance = fill.get<double>();
        } else {
            why =
                "fill: expected \"always\", \"never\", \"alternate\" or a number from 0 to 1, "
                "got " +
                Describe(fill);
            return false;
        }
    }
    if (!ReadSeconds(network, "loadSeconds", 0, out.loadSeconds, why)) return false;
    if (!ReadSeconds(network, "videoSeconds", 1, out.videoSeconds, why)) return false;
    if (network.contains("loadFails")) {
        if (!network["loadFails"].is_boolean()) {
            why = "loadFails: expected true or false, got " + Describe(network["loadFails"]);
            return false;
        }
        out.loadFails = network["loadFails"].get<bool>();
    }
    if (network.contains("rewardAmount")) {
        const Json& v = network["rewardAmount"];
        // The range is checked as long long, before the narrowing to int. A value written as 10.0
        // is refused, since the parser holds it as a floating-point number.
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 1000000) {
            why = "rewardAmount: expected a whole number from 0 to 1000000, got " + Describe(v);
            return false;
        }
        out.rewardAmount = v.get<int>();
    }
    if (network.contains("currency")) {
        const Json& v = network["currency"];
        // The reward event separates its fields with bars.
        if (!v.is_string() || v.get<std::string>().find('|') != std::string::npos) {
            why = "currency: expected a text without \"|\", got " + Describe(v);
            return false;
        }
        out.currency = v.get<std::string>();
    }
    return true;
}

}  // namespace

AdConfig DefaultAdConfig() {
    AdConfig c;
    c.first.fill = FillRule::Alternate;
    c.first.loadSeconds = 1;
    c.second.fill = FillRule::Always;
    c.second.loadSeconds = 1.5;
    return c;
}

AdConfig NeverFillingAdConfig() {
    AdConfig c;
    c.first.fill = FillRule::Never;
    c.second.fill = FillRule::Never;
    return c;
}

std::optional<AdConfig> ParseAdConfig(const std::string& text, const std::string& sourceName,
                                      std::string& error) {
    // The false argument turns exceptions off; a syntax error gives a discarded value instead.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = sourceName + ": not JSON";
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = sourceName + ": expected an object with \"first\" and \"second\", got " +
                Describe(root);
        return std::nullopt;
    }
    // Starting from the defaults lets a file name only what it changes: with just "second" given,
    // the first network still alternates.
    AdConfig config = DefaultAdConfig();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != "first" && it.key() != "second") {
            error = sourceName + ": /" + it.key() + ": not a network (\"first\" or \"second\")";
            return std::nullopt;
        }
        std::string why;
        AdNetworkConfig& network = it.key() == "first" ? config.first : config.second;
        if (!ReadNetwork(it.value(), network, why)) {
            // Joins the path to the reason: a bad field gives "/first/loadSeconds: expected...", a
            // network that is no object "/first: expected...".
            error = sourceName + ": /" + it.key() + (why[0] == ':' ? "" : "/") + why;
            return std::nullopt;
        }
    }
    return config;
}

AdConfig LoadAdConfig(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return DefaultAdConfig();
    std::ifstream in(path);
    std::stringstream text;
    if (in) text << in.rdbuf();
    // Tests the file stream, not the text. An empty file sets the fail state on `text` alone, so
    // it goes on to the parser and is reported as not JSON.
    if (!in) {
        error = path.string() + ": cannot be read; the ad networks show no videos";
        return NeverFillingAdConfig();
    }
    auto parsed = ParseAdConfig(text.str(), path.string(), error);
    if (!parsed) {
        // Adds the consequence to the parser's line, so `error` tells both what was wrong and what
        // the game does about it.
        error += "; the ad networks show no videos";
        return NeverFillingAdConfig();
    }
    return *parsed;
}

}  // namespace taxi
