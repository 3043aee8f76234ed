#pragma once

// `taxi sim` run in process for the tests: the options as on the command line, an input
// script written to a file of its own, and the trace read back as events with the questions
// the tests ask of it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "support/GameTypes.h"

namespace taxi {
class TypeRegistry;
}

namespace taxi::testing {

struct SimRun {
    int status = 0;            // the run's exit status; -1 when its options were refused
    std::vector<Json> events;  // the trace, one event a line
    std::string errors;        // what it wrote to standard error (or why the options were refused)

    // The events named `ev`, in order.
    std::vector<Json> Named(const std::string& ev) const;
    // The keys of the store writes, in order.
    std::vector<std::string> PrefKeys() const;
    // The integer a store key holds at the end of the run, from its last write.
    std::optional<int> LastInt(const std::string& key) const;
    // The last text written to that object.
    std::optional<std::string> LastText(const std::string& object) const;
    // Whether that object is shown at the end, from its last `active` event.
    bool Shown(const std::string& object) const;
    // The texts of the log and error lines, in order.
    std::vector<std::string> Logs() const;
    // The texts of the error lines, in order.
    std::vector<std::string> Errors() const;
    // The `ad` events of one network and kind: each one's text or outcome (else empty).
    std::vector<std::string> Ad(const std::string& network, const std::string& what) const;
    // The master volume changes, in order.
    std::vector<float> Volumes() const;
    // How often the player's car ran into traffic.
    int TrafficCrashes() const;
};

// Runs `taxi sim ARGS` on `content`; a non-empty `script` is its input script.
SimRun RunTaxiSim(const std::vector<std::string>& args, const std::string& script = "",
                  const std::filesystem::path& content = TAXI_CONTENT_DIR);

}  // namespace taxi::testing
