#pragma once

// Scripted input for the headless runner: one action a line, `TIME ACTION ARGS`, with `#`
// starting a comment. TIME is in frame-clock seconds, or `fN` for frame N (frames count
// from 1); an action runs at the start of the first frame that begins at or after it.
//
//   0     pref LevelNumber int 3      writes the store before anything loads
//   0.5   press                       the primary pointer goes down (held until release)
//   2.5   release
//   f10   click Canvas/Menu/Play      a tap on that control: down now, up next frame
//   3     call Manager GameManager.Next [INT]
//   4     dump Car                    prints the object's state to the trace
//   5     ad first ready yes          the first ad network has a video (until said again)
//   5     ad first result skipped     ends its video being shown: failed, skipped, finished
//   5     ad second ready no          the second ad network has none (until said again)
//   6     ad second event A|1|b       a text to its receiver: the rest of the line, bars kept
//   7     network off                 the device reports no reachable network (or on)
//   9     quit
//
// An action that cannot run when its time comes (no such object, no such component on it)
// ends the run: the backend reports it as the run's fatal error.

#include <optional>
#include <string>
#include <vector>

namespace taxi {

enum class ScriptActionKind {
    Press,
    Release,
    Click,
    Call,
    Pref,
    Dump,
    Quit,
    AdReady,
    AdResult,
    AdEvent,
    Network
};

struct ScriptAction {
    ScriptActionKind kind;
    std::optional<double> time;  // frame-clock seconds, or
    std::optional<long> frame;   // a frame number
    int line = 0;
    std::string path;             // click, call, dump
    std::string component;        // call
    std::string operation;        // call
    std::optional<int> argument;  // call
    std::string key;              // pref
    bool prefIsInt = false;       // pref
    int prefInt = 0;
    std::string prefText;
    bool adSecond = false;  // ad: the second network, else the first
    bool flag = false;      // ad ready: yes; network: on
    int adOutcome = 0;      // ad result: 0 failed, 1 skipped, 2 finished
    std::string eventText;  // ad event
};

class TypeRegistry;

// Parses a script; on a malformed line returns nothing and sets `error` to a message naming
// the line. With `types`, a `call` must name a registered component type and one of its
// operations, with an argument exactly when the operation takes one.
std::optional<std::vector<ScriptAction>> ParseInputScript(const std::string& text,
                                                          const std::string& sourceName,
                                                          std::string& error,
                                                          const TypeRegistry* types = nullptr);

}  // namespace taxi
