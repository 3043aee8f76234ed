#pragma once

namespace taxi {

class World;

// The reward of a rewarded video, paid by whichever network reports the video watched.
class Data {
public:
    // Pays one reward in `world`: 100 more while the garage is open, the money doubled
    // anywhere else. With no game-flow singleton in the world (the game scene has not been
    // loaded yet) the reward is dropped after its first log line.
    static void RewardedAdWatched(World& world);
};

}  // namespace taxi
