#pragma once

#include <string>

#include "engine/Component.h"

namespace taxi {

// The rate-for-coins popup. Its rate control opens the product page, records the rating and
// credits coins to "coincollected", a counter of its own that is not the player's money.
class IncentiveRate : public Component {
    TAXI_COMPONENT(IncentiveRate)
public:
    // Coins credited on every click.
    static constexpr int32_t kCoinsForRating = 1000;

    // The store page the rate control opens.
    std::string ProductPageUrl;

    // Opens the product page, stores "AlreadyRated" 1 and 1000 more "coincollected" (each
    // written to the device at once), and hides the popup.
    void Clicked();
    // Hides the popup, rating nothing.
    void Close();
};

}  // namespace taxi
