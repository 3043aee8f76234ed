#pragma once

// A player for `taxi sim --autoplay` that drives the game through the pointer alone, as a
// person would: taps the controls of the screens that come up (play, close the message,
// next, revive), and while driving holds the pointer when the way ahead is clear and lets go
// before traffic. It reads the world to see (the route ahead, the traffic, the zones, the
// screens) but never calls a component's operation.

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Forecast.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "platform/headless/HeadlessBackend.h"

namespace taxi {

class Button;
class CarPath;
class ContactBody;
class Object;
class PlayerController;
class Traffic;
class TrafficPooler;
class World;

enum class AutoplayStyle {
    Off,
    // Holds while no traffic threatens the car's way within the look-ahead; lets go and waits
    // otherwise.
    Careful,
    // Holds the pointer whenever the car can be driven, whatever comes: the careless player.
    HoldAlways,
};

// ------------------------------------------------------------------ the player

class Autoplay {
public:
    // Plays on for as long as the run lasts, through the random levels after the ordered
    // ones.
    static constexpr int kKeepPlaying = -1;

    // Reports one line a finished level (and one a crash) to `report`. It plays until the
    // saved level number reaches `lastLevel` + 1, or one level when the store is already
    // past it; with kKeepPlaying it never finishes.
    Autoplay(AutoplayStyle style, std::ostream& report, int lastLevel = 4);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Plays one frame: called by the backend before each frame with the pointer it will use.
    void Drive(World& world, PointerSample& pointer);
    // A driver for HeadlessBackend::SetDriver that plays through this object.
    HeadlessBackend::Driver AsDriver();

    // The levels are played and the next scene has loaded.
    bool Finished() const { return finished_; }

private:
    struct StopNode {
        float arc;
        float seconds;
        double arrivedAt;  // game time the car reached it; negative while not yet reached
        bool passed;
    };
    // A traffic pool shows a new car every StayTime seconds of game time from its start.
    struct Pool {
        Ref<TrafficPooler> pooler;
        double startedAt = 0;
        bool seen = false;
        // Each car it may show next, as it would drive from the start point.
        std::vector<std::pair<Ref<Traffic>, Mover>> next;
    };
    // A passenger zone on the route: where it halts the car.
    struct Zone {
        Ref<ContactBody> body;
        float haltArc;
        bool onRoute;
    };

    void Rescan(World& world);
    bool SceneChanged(World& world) const;
    Button* ActiveControl(std::string_view operation) const;
    // A tap on `control`: down now, up in the next frame.
    void Tap(World& world, const Button& control, PointerSample& pointer);
    void Press(PointerSample& pointer, Vec2 at);
    void Release(World& world, PointerSample& pointer);
    // Handles the screen that is up, if any; false while the game is being driven.
    bool Screens(World& world, PointerSample& pointer);
    void Steer(World& world, PointerSample& pointer);
    // Whether to hold the pointer now, judged from the traffic.
    bool WantToHold(World& world, const PlayerController& player, const CarPath& car);
    bool JudgeTraffic(World& world, const PlayerController& player, const CarPath& car);
    void TrackRoute(World& world, const CarPath& car);
    void TrackTraffic(World& world);
    void GatherMovers(World& world, float horizon);
    void FillForecast(World& world, const PlayerController& player, const CarPath& car);

    AutoplayStyle style_;
    std::ostream& report_;
    int lastLevel_;
    int targetLevel_ = -1;

    // The scene as last scanned.
    Ref<Object> anchor_;
    int scannedScene_ = -2;
    long scannedFrame_ = -1000;
    std::vector<Ref<Button>> controls_;
    Ref<PlayerController> player_;
    std::vector<Ref<Traffic>> traffic_;
    std::vector<Pool> pools_;
    std::vector<Zone> zones_;
    double sceneStart_ = 0;

    // The route being driven.
    RouteLine route_;
    size_t routeSegment_ = 0;
    float progress_ = 0;
    std::vector<StopNode> stops_;

    // The pointer and the screens.
    bool down_ = false;
    bool releaseNext_ = false;  // a tap pressed in this frame lets go in the next
    long releasedAtFrame_ = -1;
    // The screen that is up, as the player sees it.
    enum class Screen { None, Popup, MainMenu, GameOver, LevelComplete };
    Screen lastScreen_ = Screen::None;
    int screenFrames_ = 0;
    bool reportedScreen_ = false;
    int clearFrames_ = 0;
    // The last judgement of the traffic, kept for a few frames as a person's reaction.
    bool holdJudged_ = false;
    int judgedFrames_ = 0;

    bool awaitingNext_ = false;
    bool finished_ = false;

    // Reused every frame.
    std::vector<Mover> movers_;
    std::vector<float> arcs_;
    RunForecast forecast_;
};

}  // namespace taxi
