#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace taxi {

class Backend;
class Downloader;
class PrefsListener;
class StoreOpener;
class HouseAds;
class SceneList;
class TypeRegistry;
class World;
class WorldStore;

// One run of the game, whatever shows it: the window, the headless runner and the editor
// differ only in the backend they hand to RunGame and in these few settings and hooks.
struct GameRun {
    const TypeRegistry* types = nullptr;
    std::shared_ptr<const SceneList> scenes;
    int firstScene = 0;
    int seed = 1;
    std::optional<float> fixedDeltaTime;  // else the engine's default step
    bool networkReachable = true;
    // The platform's download facility and store opener; null where it has none.
    Downloader* downloader = nullptr;
    StoreOpener* storeOpener = nullptr;
    // The ad networks the world's services hand out (none when null).
    HouseAds* ads = nullptr;
    // Where the trace goes, one JSON object a line (none when null).
    std::ostream* trace = nullptr;
    // Error lines also go to the run's error stream, as "taxi: <line>", as they happen.
    bool echoErrors = false;

    // Who hears of the store's writes, given the trace (null without one); the trace
    // itself when not set.
    std::function<PrefsListener*(PrefsListener* trace)> storeListener;

    // With the world set up, before the first scene loads.
    std::function<void(World&)> beforeFirstScene;
    // Once the first scene has loaded, and again once the frames are over, unless the game
    // stopped on a bad scene.
    std::function<void(World&)> atStartAndEnd;
    // After each frame has been presented; false ends the run.
    std::function<bool(World&)> afterFrame;
};

// The game of RunGame a frame at a time, for a platform that calls each frame itself (the
// browser's animation frames): Start(), then Step() until it gives false, then Finish().
class GameSession {
public:
    // `run`, `backend`, `store` and `errors` must outlive the session.
    GameSession(const GameRun& run, Backend& backend, WorldStore& store, std::ostream& errors);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Sets up the world and loads the first scene; false when the game cannot begin.
    bool Start();
    // Runs one frame; false once the game is over (the backend or afterFrame ended it, or
    // the world hit a fatal error).
    bool Step() { return Update() && Show(); }
    // The two halves of Step(): the frame begun and the world's update run (false once the
    // game is over), then the frame presented (false when afterFrame ends the run). A window
    // runs its first update before it opens, and presents it once it is open.
    bool Update();
    bool Show();
    // Ends the game as RunGame does and returns its status. Runs once; later calls give the
    // same status.
    int Finish();
    World& GetWorld() { return *world_; }

private:
    struct Tracing;
    const GameRun& run_;
    Backend& backend_;
    WorldStore& store_;
    std::ostream& errors_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Tracing> tracing_;
    bool started_ = false;
    std::optional<int> status_;
};

// Runs the game: the world with its services, the first scene, the frame loop until the
// backend or afterFrame ends it or a scene cannot be loaded, then the end event, and the
// store taken back and flushed before the world goes. Returns 0, or 2 when a scene could not
// be loaded (its line written to `errors`). The trace stream is flushed at the end only.
int RunGame(const GameRun& run, Backend& backend, WorldStore& store, std::ostream& errors);

}  // namespace taxi
