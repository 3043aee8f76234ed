/*
 * Routes a watched video's reward to the world's GameManager, where Garage sets and Back clears
 * the flag that picks the payout.
 */
#include "gameflow/Data.h"

#include "engine/World.h"
#include "gameflow/GameManager.h"

namespace taxi {

void Data::RewardedAdWatched(World& world) {
    const Services& services = world.Services();
    services.LogInfo("Reward Received");
    GameManager* manager = GameManager::In(world);
    if (!manager) return;
    if (manager->IsSelecting) {
        services.LogInfo("sdasda");
        services.LogInfo("sdasda");
        manager->Increase100();
    } else {
        services.LogInfo("sdasda");
        // Saves the new total itself, so a repeated call doubles again: 50, 100, 200.
        manager->CollectDouble();
    }
}

}  // namespace taxi
