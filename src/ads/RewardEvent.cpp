/*
 * Carries out a reward event step by step: the text is cut at each bar, the second field must read
 * as a number, and a third must exist before the reward is paid. A check that fails ends the steps
 * and leaves the earlier ones done.
 */
#include "ads/RewardEvent.h"

#include <vector>

#include "engine/AdNetworks.h"
#include "engine/World.h"
#include "gameflow/Data.h"
#include "gameflow/SavedKeys.h"

namespace taxi {

namespace {

constexpr std::string_view kRewardMarkerText = "rewarded ad is called";
constexpr char kFieldSeparator = '|';

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Empty fields count: "a||b" is three fields, "" is one.
std::vector<std::string_view> SplitFields(std::string_view text) {
    // The views point into `text`, so they hold only as long as its characters do.
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t bar = text.find(kFieldSeparator, start);
        if (bar == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
}

}  // namespace

bool IsDecimalNumber(std::string_view text) {
    size_t i = 0;
    auto sign = [&] {
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    };
    auto digits = [&] {
        size_t from = i;
        while (i < text.size() && IsAsciiDigit(text[i])) ++i;
        return i - from;
    };
    sign();
    size_t whole = digits();
    size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fraction = digits();
    }
    // Rejects "", "+" and ".", while "5." counts 1 + 0 digits and ".5" counts 0 + 1.
    if (whole + fraction == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        sign();
        if (digits() == 0) return false;
    }
    // Leftover characters fail: "1.2.3" stops at its second point, with i at 3 of 5.
    return i == text.size();
}

void RunRewardSteps(World& world, std::string_view eventText) {
    Services& services = world.Services();
    if (services.HasStore()) services.Store().SetString(keys::kRewardMarker, kRewardMarkerText);
    const std::vector<std::string_view> fields = SplitFields(eventText);
    if (fields.size() < 2) return;
    if (!IsDecimalNumber(fields[1])) return;
    services.SetMasterVolume(1);
    // "REWARDAPPROVEDINFO|5" has two fields: it sets full volume but pays nothing.
    if (fields.size() < 3) return;
    Data::RewardedAdWatched(world);
    if (services.secondAdNetwork) services.secondAdNetwork->LoadRewardedVideo();
}

}  // namespace taxi
