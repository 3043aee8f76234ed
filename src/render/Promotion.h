#pragma once

// The rewarded video as the window plays it over the game: a short promotion for the game
// itself, a taxi driving through a night town (lit windows, street lamps, oncoming traffic)
// under the game's sign, with a countdown of the seconds left and a close control that
// appears after a few seconds. Worked out without drawing: the window hands in real time and
// the pointer, and draws the shapes Lay() gives, far to near.
//
// The promotion keeps its own clock. The game's does not move while it plays: the window runs
// no game frames meanwhile and resumes the game with one ordinary frame, so the game carries
// on where it was.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AdNetworks.h"
#include "engine/Math.h"
#include "render/Colours.h"
#include "render/View.h"

namespace taxi::render {

enum class PromoShape {
    Fill,     // a rectangle of one colour (blended by its alpha)
    Picture,  // a picture of art/Pictures.h, tinted, turned by `angle` about its centre
    Glow,     // a picture added onto what is there (light), in its tint
    Text,     // a line of text, centred in its box
};

struct PromoItem {
    PromoShape shape = PromoShape::Fill;
    PixelRect box;  // output pixels
    Rgba8 colour;
    std::string_view picture;
    float angle = 0;    // degrees, clockwise
    float radius = -1;  // a shape with a kept border: its corners, in output pixels
    // Its size holds from frame to frame, so a picture painted at that size can be kept (an
    // item that grows or shrinks is drawn scaled instead).
    bool steady = true;
    std::string text;
    int pixelSize = 0;
    bool bold = true;
};

// A sound the promotion starts: its clip (art/Synth.h), whether it loops, its gain and
// playback rate.
struct PromoSound {
    std::string clip;
    bool loop = false;
    float gain = 1;
    float rate = 1;
};

class Promotion {
public:
    // The close control shows from this many seconds in (never for a video shorter).
    static constexpr double kCloseAfter = 3;
    // The most the promotion moves on by in one step: a window that stalls (dragged, or the
    // machine busy) holds the video rather than skipping through it.
    static constexpr double kLongestStep = 0.1;
    // The end card shows for the last this many seconds.
    static constexpr double kEndCard = 1.8;
    // The promotion's own units, the game's view at its usual size: 720 x 1280.
    static constexpr float kViewWidth = 720, kViewHeight = 1280;

    explicit Promotion(double seconds);

    // Moves the promotion on by real time (at most kLongestStep; nothing once it has ended).
    void Advance(double realSeconds);
    double Length() const { return seconds_; }
    double Elapsed() const { return elapsed_; }
    double SecondsLeft() const { return seconds_ - elapsed_; }
    // The whole seconds the countdown shows: the time left rounded up, 0 at the end.
    int Countdown() const;
    std::string CountdownText() const;
    bool CloseShown() const;

    // Where the close control is drawn and where it answers the pointer, in the promotion's
    // units (the answering area is larger than the drawing, for a finger).
    static PixelRect CloseDrawn();
    static PixelRect CloseTarget();

    // The pointer in the promotion's units (ToPromotion()): a press on the close control (while it
    // shows) released on it closes the video.
    void PointerDown(Vec2 viewPoint);
    void PointerUp(Vec2 viewPoint);

    // Finished once its time has run out, Skipped once closed; nothing while it plays.
    std::optional<ShowResult> Outcome() const { return outcome_; }

    // The sounds due since the last call: the tune and the hum as it begins, the register as
    // the end card shows.
    std::vector<PromoSound> TakeSounds();

    // The frame as it stands, in drawing order, fitted into the view `box` of the output
    // (the promotion keeps its own shape: a view of another shape gets bars).
    const std::vector<PromoItem>& Lay(const Letterbox& box);
    // Where the promotion sits in the view `box`, and a point of the space `box` is in (the
    // window's, for the pointer) in the promotion's units.
    static Letterbox Fit(const Letterbox& box);
    static Vec2 ToPromotion(const Letterbox& box, Vec2 point);

private:
    void Fill(float x, float y, float w, float h, Rgba8 colour);
    void Picture(std::string_view name, float cx, float cy, float w, float h, Rgba8 tint,
                 float angle = 0, float radius = -1);
    void Glow(float cx, float cy, float w, float h, Rgba8 colour);
    void Text(std::string text, float cx, float cy, float w, float h, int size, Rgba8 colour,
              bool bold = true);
    void LayStreet(float scroll);
    void LayBuildings(float scroll);
    void LayTraffic(float t);
    void LayOverlay(float t);

    double seconds_;
    double elapsed_ = 0;
    std::optional<ShowResult> outcome_;
    bool pressedOnClose_ = false;
    bool beganSounds_ = false, endSound_ = false;

    Letterbox box_;
    std::vector<PromoItem> items_;
};

}  // namespace taxi::render
