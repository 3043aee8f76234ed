#pragma once

// How error lines quote what an author wrote. Input may hold anything: control characters
// that would move a terminal's cursor, or a text of a hundred megabytes. Every piece of input
// an error line shows goes through these, so that the line stays one short, printable line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace taxi {

// Characters of input an error line shows at most, before "...".
inline constexpr size_t kQuotedInputLimit = 80;

// `text` with its control characters (below U+0020, and U+007F) written as JSON escapes:
// \n, \t, \r, \b, \f, or \u00XX. Everything else is kept as it is.
std::string EscapeControl(std::string_view text);

// `text` escaped as EscapeControl does and cut to about `limit` characters, with "..." where
// it was cut. Never cuts inside an escape or a UTF-8 sequence.
std::string CutInput(std::string_view text, size_t limit = kQuotedInputLimit);

// `text` in double quotes, for an error line: `"fast"`. Quotes and backslashes are escaped as
// in JSON, control characters as EscapeControl does, and long texts are cut as CutInput does.
std::string QuoteInput(std::string_view text);

// One step of a JSON pointer: "~" and "/" escaped as "~0" and "~1", then cut as CutInput.
std::string PointerStep(std::string_view key);

// Steps (already escaped) joined into a JSON pointer, "/" for none. A path of more than
// kPointerStepsShown steps keeps its first and last halves with "/..." between them.
inline constexpr size_t kPointerStepsShown = 64;
std::string JoinPointer(const std::vector<std::string>& steps);

}  // namespace taxi
