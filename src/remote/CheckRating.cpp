/*
 * Turns a stored text value into a visible popup. The value is read once, in Start, so a change
 * GetSplashLink stores after that does not move the popup.
 */
#include "remote/CheckRating.h"

#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "gameflow/SavedKeys.h"

namespace taxi {

const TypeDescriptor& CheckRating::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<CheckRating>("CheckRating")
            .Field("incentiveRating", &CheckRating::incentiveRating,
                   {.help = "The rate-for-coins popup (with an IncentiveRate), hidden as authored"})
            .Build();
    return d;
}

void CheckRating::Start() {
    // Outside play nothing is read and the popup keeps its authored state.
    if (!IsPlaying()) return;
    Services& services = GetWorld().Services();
    const std::string value =
        services.HasStore() ? services.Store().GetString(keys::kCanshowCustomPopup) : "";
    LogInfo("Value : " + value);
    // Exactly YES: no other spelling, no blanks.
    if (value != "YES") return;
    // The reference may be empty, in which case a matching value shows nothing.
    if (Object* popup = incentiveRating.Get()) popup->SetActive(true);
}

}  // namespace taxi
