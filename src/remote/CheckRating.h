#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

namespace taxi {

class Object;

// Shows the rate-for-coins popup at its start when the stored remote switch
// "CanshowCustomPopup" is exactly "YES"; otherwise leaves it as the scene has it.
class CheckRating : public Component {
    TAXI_COMPONENT(CheckRating)
public:
    // The popup, carrying an IncentiveRate; inactive as authored.
    Ref<Object> incentiveRating;

protected:
    void Start() override;
};

}  // namespace taxi
