/*
 * Runs a pickup in two stages. Pick closes the zone, starts the walk and schedules Sit by its
 * registered name; Sit hides the passenger, updates the GameManager's board and destroys the zone.
 * In between, the walking routine moves the figure frame by frame. The player, the passenger and
 * the game manager may each be absent, and then only their part is skipped.
 */
#include "passengers/PickUpPoint.h"

#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "gameflow/GameManager.h"
#include "passengers/PassengerWalk.h"
#include "route/PlayerController.h"

namespace taxi {

const TypeDescriptor& PickUpPoint::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<PickUpPoint>("PickUpPoint")
            .Field("Passenger", &PickUpPoint::Passenger,
                   {.help = "The waiting figure; it walks along its own -x axis to the car"})
            .Field("Location", &PickUpPoint::Location,
                   {.help = "The destination, shown once the passenger sits"})
            .Op("Pick", &PickUpPoint::Pick)
            .Op("Sit", &PickUpPoint::Sit)
            .Build();
    return d;
}

void PickUpPoint::Pick() {
    World& world = GetWorld();
    if (PlayerController* player = PlayerController::In(world)) {
        if (SoundSource* sound = player->PickSound.Get()) sound->Play();
    }
    // Closed at once, since a second Pick during boarding would start another walking routine,
    // doubling the figure's speed, and schedule another Sit.
    CloseZone(GetObject());
    StartRoutine(walking());
    if (Object* passenger = Passenger.Get()) {
        SetPassengerWalking(*passenger, true);
    } else {
        // The pickup still counts; there is only nobody to be seen getting in.
        LogError("PickUpPoint on " + GetObject().Path() + ": no Passenger to walk");
    }
    // The text must match the Op name in Descriptor. At 3 units a second the figure covers about
    // 2.4 units in these 0.8 seconds.
    Invoke("Sit", kBoardingTime);
}

// Walks until Sit removes the zone, which ends the routine with it.
Routine PickUpPoint::walking() {
    for (;;) {
        if (Object* passenger = Passenger.Get()) passenger->TranslateOwn(WalkStep(DeltaTime()));
        co_await NextFrame{};
    }
}

void PickUpPoint::Sit() {
    World& world = GetWorld();
    if (Object* passenger = Passenger.Get()) passenger->SetActive(false);
    if (PlayerController* player = PlayerController::In(world)) {
        if (SoundSource* door = player->DoorOpenCLose.Get()) door->Play();
    }
    // StopCount goes up in DropPoint::Drop, not here, so it still holds the drops made so far: 0
    // lights the phase 1 marker, 1 the phase 2 marker.
    if (GameManager* game = GameManager::In(world)) {
        // Before the level's first drop this is the first passenger.
        const Ref<Object>& marker = game->StopCount >= 1 ? game->Phase2Blue : game->Phase1Blue;
        if (Object* shown = marker.Get()) shown->SetActive(true);
        if (Object* panel = game->GesturePanel.Get()) panel->SetActive(true);
        if (Text* message = game->GestureTExt.Get()) message->SetText(Location);
    } else {
        LogError("PickUpPoint on " + GetObject().Path() + ": no GameManager to show the pickup on");
    }
    // Kept last, because the destroyed object carries this component and its fields.
    world.Destroy(&GetObject());
}

}  // namespace taxi
