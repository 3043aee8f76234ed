#include "passengers/DropPoint.h"

#include <string>

#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "gameflow/GameManager.h"
#include "gameflow/Money.h"
#include "gameflow/SavedKeys.h"
#include "passengers/PassengerWalk.h"
#include "route/PlayerController.h"

namespace taxi {

namespace {

// A level carries two passengers; the drop that brings the count to this completes it.
constexpr int kPassengersPerLevel = 2;

void Play(const Ref<SoundSource>& sound) {
    if (SoundSource* s = sound.Get()) s->Play();
}

}  // namespace

const TypeDescriptor& DropPoint::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<DropPoint>("DropPoint")
            .Field("Passenger", &DropPoint::Passenger,
                   {.help = "The figure that gets out here, hidden until the drop"})
            .Field("Compliment", &DropPoint::Compliment,
                   {.help = "The passenger's words, shown at the drop"})
            .Field("Reward", &DropPoint::Reward,
                   {.help = "The fare, paid when this drop completes the level"})
            .Op("Drop", &DropPoint::Drop)
            .Op("GO", &DropPoint::GO)
            .Op("GetAnotherPAssenger", &DropPoint::GetAnotherPAssenger)
            .Op("Complete", &DropPoint::Complete)
            .Build();
    return d;
}

void DropPoint::Drop() {
    World& world = GetWorld();
    GameManager* game = GameManager::In(world);
    if (game) game->StopCount = SaturatingAdd(game->StopCount, 1);
    if (Object* passenger = Passenger.Get()) {
        passenger->SetActive(true);
        SetPassengerWalking(*passenger, true);
    } else {
        // The drop still counts and pays; there is only nobody to be seen getting out.
        LogError("DropPoint on " + GetObject().Path() + ": no Passenger to let out");
    }
    CloseZone(GetObject());
    if (PlayerController* player = PlayerController::In(world)) Play(player->DoorOpenCLose);
    StartRoutine(walking());
    if (game) {
        if (Object* panel = game->GesturePanel.Get()) panel->SetActive(true);
        if (Text* message = game->GestureTExt.Get()) message->SetText(Compliment);
        const Ref<Object>& marker = game->StopCount > 1 ? game->Phase2Green : game->Phase1Green;
        if (Object* shown = marker.Get()) shown->SetActive(true);
    } else {
        LogError("DropPoint on " + GetObject().Path() + ": no GameManager to count the drop on");
    }
    Invoke("GO", kLeavingTime);
}

// The zone stays, so the walk goes on until its phase is hidden or the level unloads; after
// GO it moves a hidden figure.
Routine DropPoint::walking() {
    for (;;) {
        if (Object* passenger = Passenger.Get()) passenger->TranslateOwn(WalkStep(DeltaTime()));
        co_await NextFrame{};
    }
}

void DropPoint::GO() {
    World& world = GetWorld();
    if (Object* passenger = Passenger.Get()) passenger->SetActive(false);
    if (PlayerController* player = PlayerController::In(world)) {
        Play(player->Success);
        if (ParticleEffect* cash = player->Cash.Get()) {
            Object* copy = world.Instantiate(cash->GetObject(), player->GetObject().Position(),
                                             Quat::Identity());
            // Templates wait hidden in the scene; the copy is the one seen.
            copy->SetActive(true);
            world.Scheduler().DestroyAfter(copy, kCashEffectTime);
        }
    }
    GameManager* game = GameManager::In(world);
    if (game && game->StopCount >= kPassengersPerLevel) {
        Invoke("Complete", kCompleteDelay);
        return;
    }
    if (game) game->NextPhase();
    GetAnotherPAssenger();
}

void DropPoint::GetAnotherPAssenger() {
    if (PlayerController* player = PlayerController::In(GetWorld())) player->ResumeAfterPickUp();
}

void DropPoint::Complete() {
    World& world = GetWorld();
    GameManager* game = GameManager::In(world);
    if (game) {
        game->GameComplete();
        if (Text* fare = game->ScoreText.Get()) fare->SetText(std::to_string(Reward));
    }
    // Held at the largest amount rather than wrapping to a debt.
    SaveInt(world, keys::kTotalScore, SaturatingAdd(LoadInt(world, keys::kTotalScore), Reward));
    if (game) {
        game->TotalScore = LoadInt(world, keys::kTotalScore);
        if (Text* money = game->TotalScoreText.Get()) money->SetText(MoneyText(game->TotalScore));
    }
}

}  // namespace taxi
