/*
 * Flips the mute setting in the store and keeps the picture on the control's object in step with
 * it. The component holds no muted flag of its own: Start() and Toggle() both ask IsMuted(), which
 * reads the store.
 */
#include "engine/MuteToggle.h"

#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace taxi {

const TypeDescriptor& MuteToggle::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<MuteToggle>("MuteToggle")
                                        .Field("OnSprite", &MuteToggle::OnSprite)
                                        .Field("OffSprite", &MuteToggle::OffSprite)
                                        .Op("Toggle", &MuteToggle::Toggle)
                                        .Build();
    return d;
}

bool MuteToggle::IsMuted() const {
    const Services& services = GetWorld().Services();
    // Without a store the answer is not muted.
    return services.HasStore() && services.Store().GetInt(kMutedKey) != 0;
}

// The picture is set quietly here: it shows what the store already says.
void MuteToggle::Start() {
    if (Image* image = GetObject().GetComponent<Image>()) {
        image->Sprite = IsMuted() ? OffSprite : OnSprite;
    }
}

void MuteToggle::Toggle() {
    const Services& services = GetWorld().Services();
    // Leaves before the picture changes, so it never shows a state that was not stored.
    if (!services.HasStore()) {
        LogError("mute control " + GetObject().Path() + ": no store to remember it in");
        return;
    }
    // A missing key reads as not muted, so the first toggle stores 1 and shows OffSprite.
    bool muted = !IsMuted();
    services.Store().SetInt(kMutedKey, muted ? 1 : 0);
    if (Image* image = GetObject().GetComponent<Image>()) {
        image->SetSprite(muted ? OffSprite : OnSprite);
    }
}

}  // namespace taxi
