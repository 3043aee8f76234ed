#pragma once

// Whole-text number parsing for command-line options and scripts: the text must be one
// number and nothing else (no blanks, no sign for unsigned types), in the C locale's format
// whatever the process locale is. Floating-point results must be finite, so "nan", "inf" and
// values past the type's range are refused; integers past the type's range are refused, not
// wrapped.

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace taxi {

namespace detail {

// The plain decimal form std::from_chars reads, read through a C-locale stream instead: for
// a standard library without floating-point from_chars (libc++ 13, the browser build's).
// Digits, one point, an exponent, a leading minus; no blanks, no leading plus, no "nan",
// "inf" or hexadecimal; a value past the type's range fails.
template <class T>
bool ParseFloatInStream(std::string_view text, T& value) {
    static_assert(std::is_floating_point_v<T>);
    if (text.empty() || text.front() == '+') return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
            return false;
        }
    }
    if (text.front() == '-' && text.size() > 1 && text[1] == '+') return false;
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    in >> value;
    return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

template <class T>
bool FromChars(std::string_view text, T& value) {
#if defined(__cpp_lib_to_chars)
    constexpr bool byStream = false;
#else
    constexpr bool byStream = std::is_floating_point_v<T>;
#endif
    if constexpr (byStream) {
        return ParseFloatInStream(text, value);
    } else {
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && ptr == text.data() + text.size();
    }
}

}  // namespace detail

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    if (text.empty()) return false;
    T value{};
    if (!detail::FromChars(text, value)) return false;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return false;
    }
    out = value;
    return true;
}

}  // namespace taxi
