/*
 * Turns input text into escaped pieces for error lines. Append does the work in one pass over the
 * bytes; the functions that call it differ in the limit and quoting they pass and the quotes they
 * add. JoinPointer escapes nothing and relies on steps that are already escaped.
 */
#include "engine/ErrorText.h"

#include <cstdio>
#include <limits>

namespace taxi {

namespace {

enum class Quoting { Plain, Json, Pointer };

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

void AppendControl(std::string& out, unsigned char c) {
    switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default: {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        }
    }
}

// Appends `text` to `out` as `quoting` asks, stopping with "..." once `limit` characters are
// written and more would follow. A UTF-8 sequence counts as one character, an escape as its
// length; neither is split.
void Append(std::string& out, std::string_view text, size_t limit, Quoting quoting) {
    size_t written = 0;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        bool continuation = (c & 0xc0) == 0x80;
        if (!continuation) {
            // Tested before the character is written, so a text of exactly `limit` characters ends
            // without dots. Continuation bytes skip the test, which lets a sequence already begun
            // finish.
            if (written >= limit) {
                out += "...";
                return;
            }
            ++written;
        }
        if (IsControl(c)) {
            size_t before = out.size();
            AppendControl(out, c);
            written += out.size() - before - 1;
        } else if (quoting == Quoting::Json && (c == '"' || c == '\\')) {
            out += '\\';
            out += ch;
            ++written;
        } else if (quoting == Quoting::Pointer && (c == '~' || c == '/')) {
            out += c == '~' ? "~0" : "~1";
            ++written;
        } else {
            out += ch;
        }
    }
}

}  // namespace

std::string EscapeControl(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    Append(out, text, std::numeric_limits<size_t>::max(), Quoting::Plain);
    return out;
}

std::string CutInput(std::string_view text, size_t limit) {
    std::string out;
    Append(out, text, limit, Quoting::Plain);
    return out;
}

std::string QuoteInput(std::string_view text) {
    std::string out = "\"";
    Append(out, text, kQuotedInputLimit, Quoting::Json);
    out += '"';
    return out;
}

std::string PointerStep(std::string_view key) {
    std::string out;
    Append(out, key, kQuotedInputLimit, Quoting::Pointer);
    return out;
}

std::string JoinPointer(const std::vector<std::string>& steps) {
    if (steps.empty()) return "/";
    std::string out;
    const size_t half = kPointerStepsShown / 2;
    for (size_t i = 0; i < steps.size(); ++i) {
        // With 70 steps half is 32: steps 0 to 31 are written, then the dots, and i jumps to 38,
        // so six steps are left out.
        if (steps.size() > kPointerStepsShown && i == half) {
            out += "/...";
            i = steps.size() - half;
        }
        out += '/';
        out += steps[i];
    }
    return out;
}

}  // namespace taxi
