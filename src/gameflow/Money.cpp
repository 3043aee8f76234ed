/*
 * Builds the doubling and the level step on one saturating add, and formats the results as display
 * text.
 */
#include "gameflow/Money.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace taxi {

int32_t SaturatingAdd(int32_t a, int32_t b) {
    // The 64-bit sum of two 32-bit values is exact, so the limits are tested on the true result:
    // 2147483647 + 1 is held at 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

int32_t DoubleMoney(int32_t saved) {
    return SaturatingAdd(saved, saved);
}

int32_t NextLevelNumber(int32_t saved) {
    return SaturatingAdd(saved, 1);
}

std::string MoneyText(int32_t money) {
    std::string text = "$";
    text += std::to_string(money);
    return text;
}

ShortText LevelCompleteTitle(int32_t savedLevel) {
    ShortText title;
    const int size = std::snprintf(title.bytes.data(), title.bytes.size(), "LEVEL %d COMPLETE",
                                   static_cast<int>(NextLevelNumber(savedLevel)));
    // snprintf returns the full length even when it cuts the text, and a negative value on
    // failure; the clamp to 0 to 31 keeps View inside the buffer.
    title.size = static_cast<size_t>(std::clamp(size, 0, static_cast<int>(title.bytes.size()) - 1));
    return title;
}

}  // namespace taxi
