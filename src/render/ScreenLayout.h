#pragma once

// The screens as the window draws them, worked out without drawing: their images and texts in
// scene order (later ones over earlier ones), laid out by their UiRects in the view, the
// control under a held pointer shown pressed, and screens that appear fading in. Also where an
// image's picture and a text's lines go within an element's box.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "art/Pictures.h"
#include "engine/Descriptor.h"
#include "engine/Ref.h"
#include "engine/Ui.h"
#include "render/Colours.h"
#include "render/View.h"

namespace taxi {
class Component;
class Object;
class World;
}  // namespace taxi

namespace taxi::render {

// One image or text of the screens this frame.
struct ScreenItem {
    const Component* element = nullptr;  // an Image or a Text
    PixelRect box;                       // output pixels, a pressed control already sunk
    bool pressed = false;                // part of the control the pointer holds down
    float shade = 1;                     // darker while pressed
    float fade = 1;                      // the opacity of its screen while that fades in
};

class ScreenLayout {
public:
    // The active images and texts that show, in drawing order, in the view `box`. `now` is
    // seconds on the window's own clock: a screen shown after the first frame fades in.
    const std::vector<ScreenItem>& Lay(World& world, const Letterbox& box, double now);
    // Output pixels per canvas unit, as of the last Lay().
    float Units() const { return units_; }

private:
    struct ScreenFade {
        Ref<Object> screen;
        double shownAt = 0;
        long lastFrame = -1;
    };
    float FadeOf(const Object& screen, double now);

    std::vector<ScreenItem> items_;
    std::unordered_map<const Object*, ScreenFade> screens_;
    long frame_ = 0;
    float units_ = 1;
};

// The picture an image shows: its sprite, or the rounded shape for one with corners only.
// Empty for a plain rectangle in its tint.
std::string_view ImagePicture(const Image& image);

// Where an image's picture goes in `box`: fitted with its shape kept when the picture asks
// for it (`pictureWidth` x `pictureHeight`: its size as painted), in whole pixels.
PixelRect FitPicture(const PixelRect& box, const art::PictureInfo& info, int pictureWidth,
                     int pictureHeight);

// The corner radius in pixels of a picture with a kept border drawn at `at`: the image's own
// CornerRadius, else the picture's usual one. 0 for pictures without a border.
float PictureCorner(const Image& image, const art::PictureInfo& info, const PixelRect& at,
                    float units);

// The soft shadow a raised shape (a button or a panel that is not pressed) casts a little
// below itself: its rectangle, and how far it reaches out. False for other pictures.
bool RaisedShadow(std::string_view picture, bool pressed, const PixelRect& at, float units,
                  PixelRect& under, float& reach);

// The tint of a picture as painted into it (0xAARRGGBB).
uint32_t BakedTint(const Color& tint, float shade);

// A picture an image of the screens is drawn with at its size.
struct ScreenPicture {
    std::string_view name;
    PixelRect at;  // where it goes, in whole pixels: its size
    float radius = -1, margin = -1;
    uint32_t tint = 0xffffffffu;  // painted in
};
// The pictures the image of `item` is drawn with at their size, in drawing order: the soft
// shadow of a raised shape (left out when it cannot be had at its size), then its own picture
// (drawn scaled from the picture by name when it cannot). None for a clear image, a plain
// rectangle or one with no room.
int PicturesOfImage(const ScreenItem& item, float units, ScreenPicture (&pictures)[2]);

// A text of the screens as it is laid out: its own and, for a light one, its shadow's.
struct ScreenText {
    std::string_view text;
    int pixelSize = 0;
    bool bold = false;
    int maxWidth = 0, maxHeight = 0;  // the box it is fitted into
    TextAlign align = TextAlign::Center;
    Rgba8 colour;
};
// The texts `item` (a Text) is drawn with: its own, then its shadow's where it casts one.
// None for an empty or clear text.
int TextsOfItem(const ScreenItem& item, float units, ScreenText (&texts)[2]);

// The screens' pictures the next frame takes, worked out from `world` as it stands for the
// view `box`, in drawing order, each once: the first `newSizes` painted at their size (a
// frame paints no more new sizes than that), by name those it draws scaled past them, and the
// texts it lays out. The
// window paints them ahead, on a thread of its own, while it opens.
struct ScreenPictures {
    struct Sized {
        std::string name;
        int width = 0, height = 0;
        float radius = -1, margin = -1;
        uint32_t tint = 0xffffffffu;
        bool operator==(const Sized&) const = default;
    };
    std::vector<Sized> sized;
    std::vector<std::string> byName;
    // The texts it lays out, each once.
    struct Laid {
        std::string text;
        int pixelSize = 0;
        bool bold = false;
        int maxWidth = 0, maxHeight = 0;
        TextAlign align = TextAlign::Center;
        Rgba8 colour;
        bool operator==(const Laid&) const = default;
    };
    std::vector<Laid> texts;
};
ScreenPictures PicturesOfScreens(World& world, const Letterbox& box, int newSizes);

// The screens that may show next while the screen named `screen` shows (a screen is an object
// just below the outermost ones with a UiRect): the game's menu leads to the game's bar and
// its message panel, the bar to the message panel, the level's end and the game over, and
// those two back to the menu (the game scene built again).
std::span<const std::string_view> ScreensAfter(std::string_view screen);

// The screens' pictures worth painting ahead of their first showing, worked out from `world`
// as it stands for the view `box`: those of the screens shown now and of the hidden ones that
// may show next (ScreensAfter()), every element of them laid out as if shown (its hidden parts
// too), not pressed: every picture an image is drawn with at its size in `sized` (none by
// name), and the texts as they read now in `texts`.
ScreenPictures PicturesOfScreensAhead(World& world, const Letterbox& box);

// A key to what PicturesOfScreensAhead() starts from: the screens with an element shown, in
// order, and the view `box`. The same for the same screens shown in the same view; worked
// out without allocating, so that a frame can ask whether they changed.
uint64_t ScreensShownKey(World& world, const Letterbox& box);

// A picture with a kept border of `slice` pixels stretched over `at` with its border drawn
// `corner` pixels wide, as up to nine pieces: the part of the picture each takes, and where it
// goes in whole pixels, so that rounded corners keep their shape at any size and the pieces
// meet without hairlines.
struct SlicePiece {
    int x = 0, y = 0, w = 0, h = 0;  // in the picture
    PixelRect to;
};
int SlicePicture(int pictureWidth, int pictureHeight, int slice, const PixelRect& at, float corner,
                 SlicePiece* pieces);

// How a text is drawn: its pixel size, its colour, and for light texts, which need it over
// the town, the colour and drop of a soft shadow.
struct TextLook {
    int pixelSize = 0;
    Rgba8 colour;
    bool shadow = false;
    Rgba8 shadowColour;
};
TextLook LookOfText(const Text& text, float shade, float units);
// How far the shadow of a text laid out at `pixelSize` drops.
float ShadowDrop(int pixelSize);
// Where lines laid out `width` x `height` pixels go in `box`, in whole pixels.
PixelRect PlaceText(const PixelRect& box, TextAlign align, int width, int height);

}  // namespace taxi::render
