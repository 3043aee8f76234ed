/*
 * Implements the zone shutdown and the walk animation switch; a missing marker or animator is
 * passed over.
 */
#include "passengers/PassengerWalk.h"

#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/Physics.h"

namespace taxi {

void CloseZone(Object& zone) {
    if (SpriteRenderer* marker = zone.GetComponent<SpriteRenderer>()) marker->Visible = false;
    // Goes through the whole component list because a zone may carry several contact bodies.
    for (const auto& component : zone.Components()) {
        if (auto* body = ComponentAs<ContactBody>(component.get())) body->SetEnabled(false);
    }
}

void SetPassengerWalking(Object& passenger, bool walking) {
    if (Animator* animation = passenger.GetComponent<Animator>()) animation->SetPlaying(walking);
}

}  // namespace taxi
