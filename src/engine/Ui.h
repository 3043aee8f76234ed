#pragma once

// Screen-space user interface data: placements, texts, pictures and controls. Nothing here
// draws; a backend reads these components and shows them.
//
// Layout works in canvas units: the canvas is the screen scaled so that a 720 x 1280
// reference layout fits it whole (the smaller of the two ratios), and anchors stretch with
// the screen, so a phone-shaped portrait window and a landscape one both work.

#include <array>
#include <string>

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace taxi {

inline constexpr Vec2 kReferenceScreen{720, 1280};

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;  // pixels, origin top left
    bool Contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// Where a UI element sits in its parent's rectangle (the screen for the outermost one).
// Anchors and pivot are fractions of the parent, from its top left; Position and Size are
// canvas units. With both anchors equal the element has its own Size; with them apart it
// stretches between them, and Size is added to that span.
class UiRect : public Component {
    TAXI_COMPONENT(UiRect)
public:
    Vec2 AnchorMin{0.5f, 0.5f};
    Vec2 AnchorMax{0.5f, 0.5f};
    Vec2 Pivot{0.5f, 0.5f};
    Vec2 Position;
    Vec2 Size{100, 100};
};

// Pixels per canvas unit for a screen of this size.
float CanvasScale(Vec2 screenSize);
// The screen rectangle of an object with a UiRect, through its parents' UiRects.
ScreenRect ComputeScreenRect(const Object& object, Vec2 screenSize);

enum class TextAlign { Left, Center, Right };
constexpr std::array<const char*, 3> EnumNames(TextAlign) {
    return {"left", "center", "right"};
}

class Text : public Component {
    TAXI_COMPONENT(Text)
public:
    std::string Value;
    float FontSize = 40;  // canvas units
    Color TextColor{1, 1, 1, 1};
    TextAlign Align = TextAlign::Center;
    bool Bold = true;

    // Writes the text and reports it.
    void SetText(std::string_view value);
    // Takes room for a text of kRoom bytes, so that the texts written in play (messages,
    // money, countdowns) fit in the storage the text has from its load.
    void OnLoaded() override;
    static constexpr size_t kRoom = 64;
};

// A picture; `Sprite` names it (a picture of the content, or one the backend draws).
class Image : public Component {
    TAXI_COMPONENT(Image)
public:
    std::string Sprite;
    Color Tint{1, 1, 1, 1};
    float CornerRadius = 0;  // canvas units, for panels and buttons drawn as shapes

    void SetSprite(std::string_view sprite);
};

// A control: when the pointer is released over the control it went down on, while the
// control is active, it calls Operation (with Argument, if it takes one) on the first
// component of type ComponentType on Target.
class Button final : public Component {
    TAXI_COMPONENT(Button)
public:
    Ref<Object> Target;
    std::string ComponentType;
    std::string Operation;
    int Argument = 0;
    bool Interactable = true;

    void Click();
};

// The topmost active, interactable control under a screen point, or null. Later objects in
// scene order are drawn over earlier ones, so the last hit wins.
Button* HitTestControls(World& world, Vec2 screenPoint);

}  // namespace taxi
