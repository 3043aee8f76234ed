#pragma once

// Every key the game keeps in the preferences store, with its value type. A read of a missing
// key gives 0 or the empty text.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Prefs.h"
#include "engine/World.h"

namespace taxi {
namespace keys {

// int: the level to play, counted from 0; 5 and above draw a random level.
inline constexpr std::string_view kLevelNumber = "LevelNumber";
// int: the player's money.
inline constexpr std::string_view kTotalScore = "TotalScore";
// int: index into GameManager::CarSprites of the car driven.
inline constexpr std::string_view kCarNumber = "CarNumber";
// text: "YES" lets the rate-for-coins popup appear.
inline constexpr std::string_view kCanshowCustomPopup = "CanshowCustomPopup";
// text: the rating switch of the rating settings list.
inline constexpr std::string_view kCanRate = "CanRate";
// int: 1 once the player has followed the store link of the rate-for-coins popup.
inline constexpr std::string_view kAlreadyRated = "AlreadyRated";
// int: coins granted for following that link; apart from the money.
inline constexpr std::string_view kCoinCollected = "coincollected";
// text: set when a reward event of the second ad network arrives.
inline constexpr std::string_view kRewardMarker = "a";

// The settings list carries this many numbered link and picture addresses, from 1.
inline constexpr int kLinkCount = 7;
// text: "Game1Url" to "Game7Url".
inline std::string GameUrl(int n) {
    return "Game" + std::to_string(n) + "Url";
}
// text: "Image1Url" to "Image7Url".
inline std::string ImageUrl(int n) {
    return "Image" + std::to_string(n) + "Url";
}

}  // namespace keys

// A world without a store (a route opened on its own, a test track) plays with nothing
// saved: reads give 0 and writes go nowhere.
inline int32_t LoadInt(World& world, std::string_view key) {
    return world.Services().HasStore() ? world.Services().Store().GetInt(key) : 0;
}
inline void SaveInt(World& world, std::string_view key, int32_t value) {
    if (world.Services().HasStore()) world.Services().Store().SetInt(key, value);
}

}  // namespace taxi
