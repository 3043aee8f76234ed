/*
 * Describes the interface components by named fields, works out where they sit on the screen and
 * runs their controls. HitTestControls finds the button under a point by asking ComputeScreenRect
 * for each candidate's rectangle; Click then resolves the button's names to a component and an
 * operation. The setters of Text and Image also report each change as an event.
 */
#include "engine/Ui.h"

#include <algorithm>

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi {

// Built on the first call and shared afterwards. World::CopyFields fills a copied component from
// its type's field list alone, so a member left out here would keep its default in a copy.
const TypeDescriptor& UiRect::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<UiRect>("UiRect")
                                        .Field("AnchorMin", &UiRect::AnchorMin)
                                        .Field("AnchorMax", &UiRect::AnchorMax)
                                        .Field("Pivot", &UiRect::Pivot)
                                        .Field("Position", &UiRect::Position)
                                        .Field("Size", &UiRect::Size)
                                        .Build();
    return d;
}

const TypeDescriptor& Text::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<Text>("Text")
                                        .Field("Value", &Text::Value)
                                        .Field("FontSize", &Text::FontSize, AtLeast(0))
                                        .Field("TextColor", &Text::TextColor)
                                        .Field("Align", &Text::Align)
                                        .Field("Bold", &Text::Bold)
                                        .Build();
    return d;
}

const TypeDescriptor& Image::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<Image>("Image")
                                        .Field("Sprite", &Image::Sprite)
                                        .Field("Tint", &Image::Tint)
                                        .Field("CornerRadius", &Image::CornerRadius)
                                        .Build();
    return d;
}

const TypeDescriptor& Button::Descriptor() {
    static const TypeDescriptor d = DescriptorBuilder<Button>("Button")
                                        .Field("Target", &Button::Target)
                                        .Field("ComponentType", &Button::ComponentType)
                                        .Field("Operation", &Button::Operation)
                                        .Field("Argument", &Button::Argument)
                                        .Field("Interactable", &Button::Interactable)
                                        .Op("Click", &Button::Click)
                                        .Build();
    return d;
}

void Text::OnLoaded() {
    if (Value.capacity() < kRoom) Value.reserve(kRoom);
}

// Written into the text kept, so that a text that changes every frame (a countdown, the
// money counting up) reuses its storage.
void Text::SetText(std::string_view value) {
    Value.assign(value);
    const Services& services = GetWorld().Services();
    // Reported from Value, not from the parameter: a view into the old text could read changed
    // bytes after the assign.
    services.EmitFields("text", {EventField("object", GetObject()), EventField("value", Value)});
}

void Image::SetSprite(std::string_view sprite) {
    Sprite.assign(sprite);
    const Services& services = GetWorld().Services();
    services.EmitFields("sprite",
                        {EventField("object", GetObject()), EventField("sprite", Sprite)});
}

// The names are looked up afresh on each click, so a changed Target or Operation takes effect at
// once. A lookup that fails logs one error and calls nothing. Interactable is not looked at here;
// HitTestControls filters by it.
void Button::Click() {
    Object* target = Target.Get();
    if (!target) {
        LogError("control " + GetObject().Path() + " has no target");
        return;
    }
    const TypeDescriptor* type = GetWorld().Types().Find(ComponentType);
    Component* component = type ? FindComponentOfType(*target, *type) : nullptr;
    if (!component) {
        LogError("control " + GetObject().Path() + ": " + target->Path() + " has no " +
                 ComponentType);
        return;
    }
    const OpInfo* op = type->FindOp(Operation);
    if (!op) {
        LogError("control " + GetObject().Path() + ": " + ComponentType + " has no operation " +
                 Operation);
        return;
    }
    op->call(*component, Argument);
}

// The smaller ratio wins: a 1440 x 1280 screen gives min(2, 1) = 1.
float CanvasScale(Vec2 screen) {
    return std::min(screen.x / kReferenceScreen.x, screen.y / kReferenceScreen.y);
}

ScreenRect ComputeScreenRect(const Object& object, Vec2 screenSize) {
    float scale = CanvasScale(screenSize);
    ScreenRect parentRect{0, 0, screenSize.x, screenSize.y};
    // Ancestors without a UiRect are passed over; the nearest one that has it resolves its own
    // parents by recursion. With none, the screen stays the parent.
    for (Object* p = object.Parent(); p; p = p->Parent()) {
        if (p->GetComponent<UiRect>()) {
            parentRect = ComputeScreenRect(*p, screenSize);
            break;
        }
    }
    const UiRect* r = object.GetComponent<UiRect>();
    if (!r) return parentRect;
    float left = parentRect.x + parentRect.width * r->AnchorMin.x;
    float right = parentRect.x + parentRect.width * r->AnchorMax.x;
    float top = parentRect.y + parentRect.height * r->AnchorMin.y;
    float bottom = parentRect.y + parentRect.height * r->AnchorMax.y;
    // On a 1440 x 2560 screen the scale is 2: anchors 0 and 1 with Size.x -40 give 1440 - 80 =
    // 1360 pixels, and with a pivot of 0.5 and no Position the element starts at 720 - 680 = 40.
    float width = (right - left) + r->Size.x * scale;
    float height = (bottom - top) + r->Size.y * scale;
    // The pivot point sits at the pivot's fraction of the span between the anchors, moved by
    // Position; so a stretched element with Size 0 fills that span whatever its pivot.
    float pivotX = left + (right - left) * r->Pivot.x + r->Position.x * scale;
    float pivotY = top + (bottom - top) * r->Pivot.y + r->Position.y * scale;
    return {pivotX - width * r->Pivot.x, pivotY - height * r->Pivot.y, width, height};
}

Button* HitTestControls(World& world, Vec2 point) {
    Button* hit = nullptr;
    // Only a control on an active object takes the pointer.
    for (Component* c : world.ActiveComponentsInOrder()) {
        auto* button = ComponentAs<Button>(c);
        if (!button || !button->IsActive() || !button->Interactable) continue;
        // Tested last, since it climbs the button's ancestors. Edges count as inside, so on an
        // edge shared by two buttons the later one takes the point. The loop goes on after a hit
        // because a child comes after its parent.
        if (ComputeScreenRect(button->GetObject(), world.ScreenSize()).Contains(point))
            hit = button;
    }
    return hit;
}

}  // namespace taxi
