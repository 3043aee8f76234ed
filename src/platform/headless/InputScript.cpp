/*
 * Turns the text of an input script into a list of actions, one for each line that is not blank or
 * a comment. A line is cut into words: the first gives the time or frame, the second the action,
 * and the rest are checked against what that action takes. Free text is taken from the line
 * itself, because splitting loses its blanks. The first bad line ends the parse with an error
 * naming source and line, and no actions are returned. The list keeps the file's order; sorting by
 * time is left to whoever runs it.
 */
#include "platform/headless/InputScript.h"

#include <sstream>

#include "engine/Descriptor.h"
#include "engine/ParseNumber.h"

namespace taxi {

namespace {

// Runs of blanks count as one separator and blanks at the ends are dropped, so no word is empty.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// The text after the first `count` words of a line, with the blanks before it removed and
// every character after them kept.
std::string RestAfterWords(const std::string& line, int count) {
    // For "0 pref name str YES " and a count of 4, the loop stops at the blank after "str" and the
    // result is "YES " with its last blank.
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        pos = line.find_first_of(" \t", pos);
        // The line ends with or before the last counted word, so nothing is left to return.
        if (pos == std::string::npos) return "";
    }
    pos = line.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? "" : line.substr(pos);
}

}  // namespace

// The error text is written only on failure. Without a type registry, call lines are checked for
// form alone.
std::optional<std::vector<ScriptAction>> ParseInputScript(const std::string& text,
                                                          const std::string& sourceName,
                                                          std::string& error,
                                                          const TypeRegistry* types) {
    std::vector<ScriptAction> actions;
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        // A '#' starts a comment wherever it stands, even inside free text: "0 pref name str A#B"
        // yields "A". With no '#', find returns npos and the whole line is kept.
        std::string line = raw.substr(0, raw.find('#'));
        // Files with Windows line ends leave a carriage return behind, which would otherwise
        // become part of a pref or event text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto words = SplitWords(line);
        // Already counted above, so line numbers in errors match the file.
        if (words.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = sourceName + ":" + std::to_string(lineNumber) + ": " + why + ": " + raw;
            return std::nullopt;
        };
        if (words.size() < 2) return fail("expected TIME ACTION");

        ScriptAction a{};
        a.line = lineNumber;
        const std::string& when = words[0];
        // "f3" means frame 3, while a lone "f" is tried as a time. One of the two fields gets set,
        // which the backend's sort depends on.
        if (when.size() > 1 && when[0] == 'f') {
            long frame = 0;
            // Frames count from 1, so 0 and below are refused.
            if (!ParseNumber(when.substr(1), frame) || frame < 1) return fail("bad frame number");
            a.frame = frame;
        } else {
            double t = 0;
            if (!ParseNumber(when, t) || t < 0) return fail("bad time");
            a.time = t;
        }

        const std::string& verb = words[1];
        // Arguments start at words[2], so an argc of 3 means words[4] is the last. The checks on
        // argc below are what keep those indexes in range.
        size_t argc = words.size() - 2;
        if (verb == "press" || verb == "release" || verb == "quit") {
            if (argc != 0) return fail(verb + " takes no arguments");
            a.kind = verb == "press"     ? ScriptActionKind::Press
                     : verb == "release" ? ScriptActionKind::Release
                                         : ScriptActionKind::Quit;
        } else if (verb == "click" || verb == "dump") {
            if (argc != 1) return fail(verb + " takes one object path");
            a.kind = verb == "click" ? ScriptActionKind::Click : ScriptActionKind::Dump;
            a.path = words[2];
        } else if (verb == "call") {
            if (argc != 2 && argc != 3) return fail("call takes PATH Component.Operation [INT]");
            a.kind = ScriptActionKind::Call;
            a.path = words[2];
            size_t dot = words[3].find('.');
            // Both sides of the dot must be there. The first dot splits, so "Door.Open" gives
            // "Door" and "Open", and any later dot stays in the operation.
            if (dot == std::string::npos || dot == 0 || dot + 1 == words[3].size()) {
                return fail("expected Component.Operation");
            }
            a.component = words[3].substr(0, dot);
            a.operation = words[3].substr(dot + 1);
            if (argc == 3) {
                int arg = 0;
                if (!ParseNumber(words[4], arg)) return fail("bad integer argument");
                a.argument = arg;
            }
            // The object may come with a later scene; the component and its operation are
            // known now.
            if (types) {
                const TypeDescriptor* type = types->Find(a.component);
                if (!type) return fail("no component type " + a.component);
                const OpInfo* op = type->FindOp(a.operation);
                if (!op) return fail(a.component + " has no operation " + a.operation);
                // An integer must be given exactly when the operation takes one. Finding a
                // mismatch here stops the script before any of it runs.
                if (op->takesInt != a.argument.has_value()) {
                    return fail(a.component + "." + a.operation +
                                (op->takesInt ? " needs an integer" : " takes no argument"));
                }
            }
        } else if (verb == "pref") {
            // Two arguments are enough because "pref KEY str" with nothing after it is allowed and
            // stores an empty text.
            if (argc < 2) return fail("pref takes KEY int|str VALUE");
            a.kind = ScriptActionKind::Pref;
            a.key = words[2];
            if (words[3] == "int") {
                // The count is tested first, so words[4] is read only when it exists.
                if (argc != 3 || !ParseNumber(words[4], a.prefInt)) {
                    return fail("pref KEY int needs one 32-bit integer");
                }
                a.prefIsInt = true;
            } else if (words[3] == "str") {
                // The text is the rest of the line as written, blanks inside and after it kept
                // (a stored "YES " differs from "YES").
                a.prefText = RestAfterWords(line, 4);
            } else {
                return fail("pref type must be int or str");
            }
        } else if (verb == "ad") {
            // Three arguments are required for every form, so words[3] and words[4] can be read
            // below without another check.
            if (argc < 3 || (words[2] != "first" && words[2] != "second")) {
                return fail("ad takes first|second ready|result|event ...");
            }
            a.adSecond = words[2] == "second";
            const std::string& what = words[3];
            if (what == "ready") {
                if (argc != 3 || (words[4] != "yes" && words[4] != "no")) {
                    return fail("ad NETWORK ready takes yes or no");
                }
                a.kind = ScriptActionKind::AdReady;
                a.flag = words[4] == "yes";
            } else if (what == "result" && !a.adSecond) {
                static const char* const kOutcomes[] = {"failed", "skipped", "finished"};
                a.kind = ScriptActionKind::AdResult;
                // Stays -1 when the word is unknown or more words follow it, and either case is
                // refused after the loop.
                a.adOutcome = -1;
                for (int i = 0; i < 3; ++i) {
                    // The position in the table is the stored value: "skipped" gives 1.
                    // HeadlessBackend casts it to ShowResult, so the order of the table must match
                    // that enum.
                    if (argc == 3 && words[4] == kOutcomes[i]) a.adOutcome = i;
                }
                if (a.adOutcome < 0)
                    return fail("ad first result takes failed, skipped or finished");
            } else if (what == "event" && a.adSecond) {
                // At least one word of text is certain here, since fewer than three arguments were
                // refused above.
                a.kind = ScriptActionKind::AdEvent;
                // The text is the rest of the line as written, bars and blanks inside kept.
                a.eventText = RestAfterWords(line, 4);
            } else {
                return fail(a.adSecond ? "ad second takes ready yes|no or event TEXT"
                                       : "ad first takes ready yes|no or result OUTCOME");
            }
        } else if (verb == "network") {
            if (argc != 1 || (words[2] != "on" && words[2] != "off")) {
                return fail("network takes on or off");
            }
            a.kind = ScriptActionKind::Network;
            a.flag = words[2] == "on";
        } else {
            return fail("unknown action \"" + verb + "\"");
        }
        actions.push_back(std::move(a));
    }
    // A text with no actions gives an empty list, which differs from the empty optional of a
    // failure.
    return actions;
}

}  // namespace taxi
