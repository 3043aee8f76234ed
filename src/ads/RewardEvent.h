#pragma once

#include <string_view>

namespace taxi {

class World;

// The text every reward event of the second network carries somewhere.
inline constexpr std::string_view kRewardEventMark = "REWARDAPPROVEDINFO";

// Whether `text`, all of it, is a decimal number as a reward event's amount must be:
//   - an optional sign, '+' or '-';
//   - ASCII digits 0-9 with at most one decimal point among them, and at least one digit
//     on one side of it ("5", "5.", ".5", "-0.25");
//   - optionally an exponent: 'e' or 'E', an optional sign, and at least one digit.
// Nothing else: no blanks before, after or inside, no grouping, no hexadecimal, no "inf" or
// "nan", no digits from other scripts. The amount only has to look like a number, so its
// length is not limited: 400 digits pass, since the value is never turned into a number.
bool IsDecimalNumber(std::string_view text);

// The second network's reward steps for an event text that holds kRewardEventMark: marks
// the store, and when the amount field is a number sets full volume, then, with a third
// field, pays one reward and asks the network for its next video.
void RunRewardSteps(World& world, std::string_view eventText);

}  // namespace taxi
