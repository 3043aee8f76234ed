#pragma once

// Whole-text number parsing for command-line options and scripts: the text must be one
// number and nothing else (no blanks, no sign for unsigned types), in the C locale's format
// whatever the process locale is. Floating-point results must be finite, so "nan", "inf" and
// values past the type's range are refused; integers past the type's range are refused, not
// wrapped.

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace taxi {

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    if (text.empty()) return false;
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return false;
    }
    out = value;
    return true;
}

}  // namespace taxi
