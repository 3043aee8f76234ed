#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Descriptor.h"

namespace taxi {

// The store key that silences every sound of the game: 1 muted, 0 (or missing) not.
inline constexpr const char* kMutedKey = "Muted";

// The mute control's behaviour: Toggle flips kMutedKey in the store and shows the state on
// the Image of its own object (OnSprite while sound plays, OffSprite while muted). The
// sound player reads the key itself, so muting works in every scene, with or without this
// control in it.
class MuteToggle : public Component {
    TAXI_COMPONENT(MuteToggle)
public:
    std::string OnSprite = "sound-on";
    std::string OffSprite = "sound-off";

    void Toggle();
    bool IsMuted() const;

protected:
    void Start() override;
};

}  // namespace taxi
