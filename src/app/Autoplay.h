#pragma once

// A player for `taxi sim --autoplay` that drives the game through the pointer alone, as a
// person would: taps the controls of the screens that come up (play, close the message,
// next, revive), and while driving holds the pointer when the way ahead is clear and lets go
// before traffic. It reads the world to see (the route ahead, the traffic, the zones, the
// screens) but never calls a component's operation.

#include <array>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// ------------------------------------------------------------------ looking ahead

inline constexpr float kNoConflict = std::numeric_limits<float>::infinity();

// A rectangle on the ground plane (x, z): its centre, the unit direction of its length and
// its half extents across and along.
struct GroundRect {
    Vec2 center;
    Vec2 along{0, 1};
    float halfWidth = 0.5f;
    float halfLength = 1;
};

// Whether two rectangles overlap (touching counts), by separating axes.
bool Overlap(const GroundRect& a, const GroundRect& b);

// The route point list as a polyline on the ground, measured by arc length.
class RouteLine {
public:
    void Assign(const std::vector<Vec3>& points);
    bool Empty() const { return points_.size() < 2; }
    float Length() const { return arc_.empty() ? 0 : arc_.back(); }
    // Whether `points` is the list this line was made from (same size and ends).
    bool Matches(const std::vector<Vec3>& points) const;
    // The point at arc length `s` (clamped to the route) and the direction of travel there.
    void At(float s, Vec2& point, Vec2& direction) const;
    // The arc length of the route point nearest `p`. `segment` is where to look first and
    // comes back as the segment found; `lateral` the distance from the route.
    float Project(Vec2 p, size_t& segment, float& lateral) const;
    // The box (min x, min z, max x, max z) around the route from arc `from` to arc `to`.
    std::array<float, 4> Bounds(float from, float to) const;

private:
    std::vector<Vec2> points_;
    std::vector<float> arc_;
    size_t sourceCount_ = 0;
    Vec3 sourceFirst_, sourceLast_;
};

// How the taxi will move under one way of using the pointer, frame by frame.
struct RunForecast {
    float arc = 0;           // where the car is now, as arc length along the route
    float speed = 0;         // its route speed now
    bool moving = false;     // the route follower's StartCar
    bool holding = false;    // the plan holds the pointer from now on
    int slowDownFrame = -1;  // frames into a running slow-down, or -1 for none
    float maxSpeed = 0, minSpeed = 0;
    float frameTime = 1.0f / 60;
    // Stops ahead, in route order: where (arc) and how long the car stands there; the first
    // may be the one the car is waiting at, with what is left of its wait.
    struct Stop {
        float arc;
        float seconds;
    };
    std::vector<Stop> stops;
    float haltAt = kNoConflict;  // arc at which a passenger zone halts the car
};

// Arc lengths of the car at the start of each of the next `frames` frames (the first is now).
// A held pointer closes a fifth of the gap to the top speed per second of frame time; a
// released one runs the frame-counted slow-down toward the lowest speed.
void PredictRun(const RunForecast& forecast, int frames, std::vector<float>& arcs);

// A traffic car as the look-ahead sees it: where it is, how it moves, how big it is, and the
// span of time (seconds from now) during which it is on the street.
struct Mover {
    Vec2 position;
    Vec2 velocity;
    Vec2 along{0, 1};
    float halfWidth = 0.5f, halfLength = 1;
    float from = 0, until = kNoConflict;
};

// Margins the look-ahead keeps around both cars, in scene units.
struct Margins {
    float across = 0.35f;
    float along = 0.6f;
};

// Seconds from now of the first frame of `arcs` (one per frame) at which the car, placed on
// `route`, would touch one of `movers`; kNoConflict when none does. Tests every `stride`-th
// frame.
float FirstConflict(const std::vector<float>& arcs, const RouteLine& route,
                    const std::vector<Mover>& movers, float frameTime, const Margins& margins,
                    int stride = 2);

// ------------------------------------------------------------------ the player

class Autoplay {
public:
    // Reports one line a finished level (and one a crash) to `report`. It plays until the
    // saved level number reaches `lastLevel` + 1, or one level when the store is already
    // past it.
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
    enum class Screen { None, MainMenu, GameOver, LevelComplete };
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
