#pragma once

// The sums behind the saved money and the level number. Both are 32-bit signed values in the
// store; a sum that would pass the end of that range stops at it instead of wrapping, so a
// rich player never sees a negative balance and the level count never turns back to 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace taxi {

// a + b, held at the largest or smallest 32-bit value when it would pass them.
int32_t SaturatingAdd(int32_t a, int32_t b);

// Twice the saved money, held at the limits. Adding half of it back to the saved amount gives
// it again (also when held), so what the player is told is what the store keeps.
int32_t DoubleMoney(int32_t saved);

// The level number that follows `saved`.
int32_t NextLevelNumber(int32_t saved);

// Money as the level-complete screen shows it: "$" and the plain decimal number.
std::string MoneyText(int32_t money);

// A short text held in place rather than on the heap (room for 31 bytes).
struct ShortText {
    std::array<char, 32> bytes{};
    size_t size = 0;
    std::string_view View() const { return {bytes.data(), size}; }
    friend bool operator==(const ShortText& a, std::string_view b) { return a.View() == b; }
};

// The level-complete title for a saved level number counted from 0: "LEVEL 1 COMPLETE".
// Shown as a level ends, it is made without the heap.
ShortText LevelCompleteTitle(int32_t savedLevel);

}  // namespace taxi
