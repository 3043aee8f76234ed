/*
 * Runs the simulator inside the test process and answers questions about its trace. RunTaxiSim
 * turns the arguments into options, puts the script in a scratch file, runs with string streams
 * for output and parses each output line into `events`. The SimRun queries then scan that list
 * from the start, so lists keep the trace's order and a "last" value is simply the one that
 * overwrote the others.
 */
#include "app/SimRunner.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/Sim.h"
#include "engine/Descriptor.h"
#include "support/ScratchFolder.h"

namespace taxi::testing {

std::vector<Json> SimRun::Named(const std::string& ev) const {
    std::vector<Json> out;
    for (const Json& e : events) {
        if (e["ev"] == ev) out.push_back(e);
    }
    return out;
}

std::vector<std::string> SimRun::PrefKeys() const {
    std::vector<std::string> out;
    for (const Json& e : Named("pref")) out.push_back(e["key"]);
    return out;
}

std::optional<int> SimRun::LastInt(const std::string& key) const {
    std::optional<int> value;
    for (const Json& e : events) {
        // A text written to the same key is passed over, so an earlier integer still counts: int 4
        // and then str x gives 4.
        if (e["ev"] == "pref" && e["key"] == key && e.contains("int")) value = e["int"].get<int>();
    }
    return value;
}

std::optional<std::string> SimRun::LastText(const std::string& object) const {
    std::optional<std::string> value;
    for (const Json& e : events) {
        if (e["ev"] == "text" && e["object"] == object) value = e["value"];
    }
    return value;
}

bool SimRun::Shown(const std::string& object) const {
    // An object with no `active` event at all counts as not shown.
    bool shown = false;
    for (const Json& e : Named("active")) {
        if (e["object"] == object) shown = e["value"];
    }
    return shown;
}

std::vector<std::string> SimRun::Logs() const {
    std::vector<std::string> out;
    for (const Json& e : events) {
        if (e["ev"] == "log" || e["ev"] == "error") out.push_back(e["text"]);
    }
    return out;
}

std::vector<std::string> SimRun::Errors() const {
    std::vector<std::string> out;
    for (const Json& e : Named("error")) out.push_back(e["text"]);
    return out;
}

std::vector<std::string> SimRun::Ad(const std::string& network, const std::string& what) const {
    std::vector<std::string> out;
    for (const Json& e : events) {
        // The kind is tested first because the other two keys are read only from `ad` events; a
        // const Json must not be indexed by a key it lacks.
        if (e["ev"] != "ad" || e["network"] != network || e["what"] != what) continue;
        // An event with neither field still adds an empty string, so the list's size counts events
        // such as `show` and `load`.
        out.push_back(e.contains("text")      ? e["text"].get<std::string>()
                      : e.contains("outcome") ? e["outcome"].get<std::string>()
                                              : std::string());
    }
    return out;
}

std::vector<float> SimRun::Volumes() const {
    std::vector<float> out;
    for (const Json& e : Named("volume")) out.push_back(e["value"]);
    return out;
}

int SimRun::TrafficCrashes() const {
    int crashes = 0;
    for (const Json& e : events) {
        if (e["ev"] == "contact" && e["object"] == "Car" && e["tag"] == "traffic") ++crashes;
    }
    return crashes;
}

SimRun RunTaxiSim(const std::vector<std::string>& args, const std::string& script,
                  const std::filesystem::path& content) {
    SimOptions options;
    options.content = content;
    std::string error;
    SimRun run;
    if (!ParseSimOptions(args, options, error)) {
        ADD_FAILURE() << "taxi sim refused its options: " << error;
        run.status = -1;
        run.errors = error;
        return run;
    }
    // Declared outside the `if` so that the script's folder is still there when RunSim reads from
    // it.
    ScratchFolder folder;
    if (!script.empty()) options.input = folder.Write("input.txt", script).string();
    std::ostringstream out, errors;
    run.status = RunSim(options, AllGameTypes(), out, errors);
    run.errors = errors.str();
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) run.events.push_back(Json::parse(line));
    return run;
}

}  // namespace taxi::testing
