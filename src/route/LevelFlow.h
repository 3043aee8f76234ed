#pragma once

namespace taxi {

class Object;
class World;

// What the route and the player's car need of the game flow above them: the active level's
// route nodes, and the end of the game once a crash spin is over. The game-flow singleton
// implements it and registers itself while it is loaded; a scene without game flow (a test
// track, a route opened on its own) has none, and the route keeps its own nodes.
class LevelFlow {
public:
    // The registered game flow, when it belongs to `world`: one of another world is not
    // this scene's.
    static LevelFlow* In(const World& world) {
        return current_ && current_->world_ == &world ? current_ : nullptr;
    }

    // The node parent of the level being played; null when no level is set up.
    virtual Object* LevelNodeParent() const = 0;
    // Shows the game-over panel and stops game time.
    virtual void GameOver() = 0;

protected:
    LevelFlow() = default;
    ~LevelFlow() = default;
    LevelFlow(const LevelFlow&) = delete;
    LevelFlow& operator=(const LevelFlow&) = delete;

    void RegisterLevelFlow(const World& world) {
        current_ = this;
        world_ = &world;
    }
    // A second game scene loaded next to this one may have taken over already.
    void UnregisterLevelFlow() {
        if (current_ == this) current_ = nullptr;
    }

private:
    inline static LevelFlow* current_ = nullptr;
    const World* world_ = nullptr;
};

}  // namespace taxi
