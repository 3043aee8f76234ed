/*
 * Turns the world's active Image and Text components into boxes in output pixels, with their press
 * state and fade, and works out from those the pictures and lines of text to draw.
 * ScreenLayout::Lay makes the items and remembers from frame to frame when each screen was shown.
 * PicturesOfImage and TextsOfItem then resolve one item into at most two pictures or texts. The
 * functions that list pictures for whole screens go through the same two, so their sizes, tints
 * and colours follow the same rules as a single item's.
 */
#include "render/ScreenLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "engine/Object.h"
#include "engine/World.h"

namespace taxi::render {

namespace {

// How far a pressed control sinks, in canvas units, and how much darker it gets.
constexpr float kPressDepth = 5;
constexpr float kPressShade = 0.82f;
// Seconds a screen takes to fade in as it is shown.
constexpr double kFadeIn = 0.2;

// The object counts as within itself, so a button's own image is pressed along with the label and
// icons below it.
bool IsWithin(const Object& object, const Object* ancestor) {
    for (const Object* o = &object; o; o = o->Parent()) {
        if (o == ancestor) return true;
    }
    return false;
}

// The screen an element belongs to: its ancestor just below the outermost object with a
// UiRect (a menu, a panel, the in-game bar), or the element itself at the top.
const Object& ScreenOf(const Object& object) {
    const Object* screen = &object;
    for (const Object* o = &object; o->Parent(); o = o->Parent()) {
        // For a canvas holding a menu holding a button with a label, all with a UiRect, the walk
        // from the label moves the screen to the button, then to the menu, and ends there because
        // the canvas has no parent. A parent without a UiRect ends it sooner.
        if (!o->Parent()->GetComponent<UiRect>()) break;
        screen = o;
    }
    return *screen;
}

}  // namespace

// Gives 0 to 1 over kFadeIn seconds. All elements of a screen share one entry, so the first one
// met in a frame may restart the fade and the others find lastFrame already current. The stored
// reference is checked besides the address, because an address alone can come back with a
// different object.
float ScreenLayout::FadeOf(const Object& screen, double now) {
    ScreenFade& f = screens_[&screen];
    // Screens not drawn last frame were forgotten: a new entry is a screen just shown. What
    // the first frame shows is there at once.
    if (f.screen.Get() != &screen || f.lastFrame < frame_ - 1) {
        f.screen = Ref<Object>(const_cast<Object*>(&screen));
        // On the first frame the start is put a whole fade back, which gives 1 straight away.
        // Later a new screen starts at 0, so Lay leaves its elements out for that one frame.
        f.shownAt = frame_ == 1 ? now - kFadeIn : now;
    }
    f.lastFrame = frame_;
    return Clamp01(static_cast<float>((now - f.shownAt) / kFadeIn));
}

const std::vector<ScreenItem>& ScreenLayout::Lay(World& world, const Letterbox& box, double now) {
    items_.clear();
    const Vec2 view = box.view;
    // Output pixels per canvas unit: the canvas's scale in the view times the view's scale in the
    // output. Press depth, corners, shadows and font sizes are all multiplied by it.
    units_ = CanvasScale(view) * box.scale;
    const PointerState& pointer = world.Pointer();
    // A control looks pressed only while the pointer is held and still over it: sliding off raises
    // it again, and sliding back sinks it. The test uses the rectangle before the sinking offset,
    // so the movement of the drawing cannot change the answer.
    const Button* pressed = pointer.held ? world.PressedControl() : nullptr;
    const Object* pressedObject = nullptr;
    if (pressed && pressed->IsActive() && pressed->Interactable &&
        ComputeScreenRect(pressed->GetObject(), view).Contains(pointer.position)) {
        pressedObject = &pressed->GetObject();
    }

    // Must come before the FadeOf calls, which compare and store this number.
    ++frame_;
    for (Component* c : world.ComponentsInOrder()) {
        if (c->IsDestroyed() || !c->IsActive()) continue;
        const TypeDescriptor* type = &c->Type();
        if (type != &Image::Descriptor() && type != &Text::Descriptor()) continue;
        const Object& o = c->GetObject();
        ScreenItem item;
        item.element = c;
        // Asked before any element is skipped for its fade or size, because the call also marks
        // the screen as seen in this frame. Without that mark the erase below would drop the
        // screen and its fade would never get past the start.
        item.fade = FadeOf(ScreenOf(o), now);
        if (item.fade <= 0) continue;
        ScreenRect r = ComputeScreenRect(o, view);
        item.pressed = pressedObject && IsWithin(o, pressedObject);
        item.shade = item.pressed ? kPressShade : 1.0f;
        item.box = {box.x + r.x * box.scale, box.y + r.y * box.scale, r.width * box.scale,
                    r.height * box.scale};
        if (item.pressed) item.box.y += kPressDepth * units_;
        if (item.box.w <= 0 || item.box.h <= 0) continue;
        items_.push_back(item);
    }
    // A screen with no active element this frame loses its entry, so it fades in afresh when it
    // returns, and entries for objects that are gone do not pile up.
    std::erase_if(screens_, [this](const auto& e) { return e.second.lastFrame != frame_; });
    return items_;
}

std::string_view ImagePicture(const Image& image) {
    if (!image.Sprite.empty()) return image.Sprite;
    return image.CornerRadius > 0 ? std::string_view("rounded") : std::string_view();
}

// A picture that keeps its aspect takes the smaller of the two scales and is centred. A 50 x 50
// picture in a 200 x 100 box gets k = min(4, 2) = 2, so it is 100 x 100 and starts 50 pixels in
// from the left. Other pictures, and ones with no size to divide by, fill the box.
PixelRect FitPicture(const PixelRect& box, const art::PictureInfo& info, int pictureWidth,
                     int pictureHeight) {
    PixelRect dst = box;
    if (info.keepAspect && pictureWidth > 0 && pictureHeight > 0) {
        float k = std::min(dst.w / pictureWidth, dst.h / pictureHeight);
        float w = pictureWidth * k, h = pictureHeight * k;
        dst = {dst.x + (dst.w - w) * 0.5f, dst.y + (dst.h - h) * 0.5f, w, h};
    }
    // Whole pixels, so that the picture can be painted at exactly its size.
    return {std::round(dst.x), std::round(dst.y), std::round(dst.w), std::round(dst.h)};
}

// The corner is in output pixels, from the image's own radius or else three quarters of the slice,
// and at most half of either side so that opposite corners cannot overlap. A slice of 40 at 2
// pixels a unit gives 60, which a 100 x 80 box cuts to 40.
float PictureCorner(const Image& image, const art::PictureInfo& info, const PixelRect& at,
                    float units) {
    if (info.slice <= 0) return 0;
    float corner = image.CornerRadius > 0 ? image.CornerRadius * units : info.slice * 0.75f * units;
    return std::min({corner, at.w * 0.5f, at.h * 0.5f});
}

// Sets `under` and `reach` only when it returns true. At 2 pixels a unit the reach is 20 and the
// drop 12, so the shadow shows 20 pixels at each side, 8 above and 32 below. A pressed control has
// none, as it sits down on the surface.
bool RaisedShadow(std::string_view picture, bool pressed, const PixelRect& at, float units,
                  PixelRect& under, float& reach) {
    bool raised = picture == "button" || picture == "panel";
    if (!raised || pressed) return false;
    reach = std::round(std::max(4.0f, 10 * units));
    under = {at.x - reach, at.y - reach + std::round(6 * units), at.w + 2 * reach,
             at.h + 2 * reach};
    return true;
}

uint32_t BakedTint(const Color& tint, float shade) {
    return ToArgb({tint.r * shade, tint.g * shade, tint.b * shade, tint.a});
}

// The item's element must be an Image, as the cast is unchecked. Returns how many entries were
// filled, the shadow first because it lies beneath. Press shade goes into the tint but the fade
// does not, so a picture stays the same while its screen fades in.
int PicturesOfImage(const ScreenItem& item, float units, ScreenPicture (&pictures)[2]) {
    const auto& img = *static_cast<const Image*>(item.element);
    if (img.Tint.a <= 0) return 0;
    const std::string_view name = ImagePicture(img);
    if (name.empty()) return 0;
    const art::PictureInfo& info = art::DescribePicture(name);
    const PixelRect at = FitPicture(item.box, info, info.width, info.height);
    // Rounding in FitPicture can bring a thin box down to 0 pixels, even though the box itself was
    // not empty.
    if (static_cast<int>(at.w) <= 0 || static_cast<int>(at.h) <= 0) return 0;
    const float corner = PictureCorner(img, info, at, units);
    int n = 0;
    PixelRect under;
    float reach = 0;
    if (info.slice > 0 && RaisedShadow(name, item.pressed, at, units, under, reach)) {
        pictures[n++] = {"panel-shadow", under, corner, reach, ToArgb({1, 1, 1, img.Tint.a})};
    }
    pictures[n++] = {name, at, info.slice > 0 ? corner : -1, -1, BakedTint(img.Tint, item.shade)};
    return n;
}

// The element must be a Text. Its own line is always texts[0] and the shadow, if there is one,
// texts[1]; they differ in colour alone. The texts view the component's string, so they must not
// outlive it or a change to it.
int TextsOfItem(const ScreenItem& item, float units, ScreenText (&texts)[2]) {
    const auto& text = *static_cast<const Text*>(item.element);
    if (text.Value.empty() || text.TextColor.a <= 0) return 0;
    const TextLook look = LookOfText(text, item.shade, units);
    const ScreenText own{text.Value,
                         look.pixelSize,
                         text.Bold,
                         static_cast<int>(item.box.w),
                         static_cast<int>(item.box.h),
                         text.Align,
                         look.colour};
    texts[0] = own;
    if (!look.shadow) return 1;
    texts[1] = own;
    texts[1].colour = look.shadowColour;
    return 2;
}

// The largest side of a picture painted at its size.
constexpr int kLargestSized = 4096;

namespace {

// Adds what `items` are drawn with to `listed`, in drawing order, each once: the first
// `newSizes` pictures at their size, by name those drawn scaled past them, and the texts.
void ListPictures(const std::vector<ScreenItem>& items, float units, int newSizes,
                  ScreenPictures& listed) {
    auto byName = [&](std::string_view name) {
        if (std::find(listed.byName.begin(), listed.byName.end(), name) == listed.byName.end()) {
            listed.byName.emplace_back(name);
        }
    };
    for (const ScreenItem& item : items) {
        if (&item.element->Type() != &Image::Descriptor()) {
            ScreenText texts[2];
            const int n = TextsOfItem(item, units, texts);
            for (int i = 0; i < n; ++i) {
                const ScreenText& t = texts[i];
                // Copies the string, since the list is returned to callers and may outlive the
                // component's text.
                const ScreenPictures::Laid laid{
                    std::string(t.text), t.pixelSize, t.bold,  t.maxWidth,
                    t.maxHeight,         t.align,     t.colour};
                if (std::find(listed.texts.begin(), listed.texts.end(), laid) ==
                    listed.texts.end()) {
                    listed.texts.push_back(laid);
                }
            }
            continue;
        }
        ScreenPicture pictures[2];
        const int n = PicturesOfImage(item, units, pictures);
        for (int i = 0; i < n; ++i) {
            const ScreenPicture& p = pictures[i];
            const ScreenPictures::Sized sized{std::string(p.name),
                                              static_cast<int>(p.at.w),
                                              static_cast<int>(p.at.h),
                                              p.radius,
                                              p.margin,
                                              p.tint};
            // Checked before the limit, so a picture already listed at this size uses up none of
            // `newSizes` and is not listed by name as well.
            if (std::find(listed.sized.begin(), listed.sized.end(), sized) != listed.sized.end()) {
                continue;  // painted once, drawn twice
            }
            if (static_cast<int>(listed.sized.size()) < newSizes && sized.width <= kLargestSized &&
                sized.height <= kLargestSized) {
                listed.sized.push_back(sized);
            } else if (i == n - 1) {
                // Past the frame's new sizes an image's own picture is drawn scaled, and its
                // shadow left out.
                byName(p.name);
            }
        }
    }
}

// What may be shown after a screen, matched by object name. Entries left out of `next` are empty
// views, and the first empty one ends the list.
struct Following {
    std::string_view screen;
    std::string_view next[3];
};
constexpr Following kFollowing[] = {
    {"MainMenu", {"GamePlay", "GesturePanel"}},
    {"GamePlay", {"GesturePanel", "GameCompleteScreen"}},
    {"GameCompleteScreen", {"MainMenu"}},
    {"GameOverPanel", {"MainMenu"}},
};

}  // namespace

ScreenPictures PicturesOfScreens(World& world, const Letterbox& box, int newSizes) {
    ScreenPictures listed;
    ScreenLayout layout;
    // A fresh layout takes this for its first frame, so every screen is fully faded in at time 0
    // and none of its elements is dropped.
    const std::vector<ScreenItem>& items = layout.Lay(world, box, 0);
    ListPictures(items, layout.Units(), newSizes, listed);
    return listed;
}

// The span points into the constant table, so it stays valid for the whole run. A screen that is
// not in the table gets an empty one.
std::span<const std::string_view> ScreensAfter(std::string_view screen) {
    for (const Following& f : kFollowing) {
        if (f.screen != screen) continue;
        size_t n = 0;
        while (n < std::size(f.next) && !f.next[n].empty()) ++n;
        return {f.next, n};
    }
    return {};
}

// Equal keys mean, barring a collision, the same box and the same set of screens. The key is built
// from addresses, so it can be compared only within one run of the program.
uint64_t ScreensShownKey(World& world, const Letterbox& box) {
    // Each screen's part mixed from its address and summed, so that neither the order of the
    // elements nor how many of a screen are shown counts.
    auto mixed = [](uint64_t v) {
        v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
        v = (v ^ (v >> 27)) * 0x94d049bb133111ebull;
        return v ^ (v >> 31);
    };
    uint64_t key = 0;
    for (float v : {box.x, box.y, box.width, box.height, box.scale}) {
        // The float's exact bits go in, so even the smallest change of the box gives another key.
        // The box's values are chained rather than summed, so swapping two of them counts too.
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        key = mixed(key ^ bits);
    }
    constexpr int kMost = 32;
    const Object* seen[kMost];
    int count = 0;
    for (Component* c : world.ComponentsInOrder()) {
        if (c->IsDestroyed() || !c->IsActive()) continue;
        const TypeDescriptor* type = &c->Type();
        if (type != &Image::Descriptor() && type != &Text::Descriptor()) continue;
        const Object* screen = &ScreenOf(c->GetObject());
        if (std::find(seen, seen + count, screen) != seen + count) continue;
        if (count < kMost) seen[count++] = screen;
        key += mixed(reinterpret_cast<std::uintptr_t>(screen));
    }
    return key;
}

// Works in two passes: active elements tell which screens are shown, then every element of those
// and of their followers is laid out. It looks one step ahead only, as the followers' own
// followers are not added.
ScreenPictures PicturesOfScreensAhead(World& world, const Letterbox& box) {
    const Vec2 view = box.view;
    const float units = CanvasScale(view) * box.scale;
    // The screens shown, then those that may show next.
    std::vector<const Object*> screens;
    std::vector<std::string_view> next;
    for (Component* c : world.ComponentsInOrder()) {
        if (c->IsDestroyed() || !c->IsActive()) continue;
        const TypeDescriptor* type = &c->Type();
        if (type != &Image::Descriptor() && type != &Text::Descriptor()) continue;
        const Object& screen = ScreenOf(c->GetObject());
        if (std::find(screens.begin(), screens.end(), &screen) != screens.end()) continue;
        screens.push_back(&screen);
        for (std::string_view n : ScreensAfter(screen.Name())) next.push_back(n);
    }
    std::vector<ScreenItem> items;
    for (Component* c : world.ComponentsInOrder()) {
        if (c->IsDestroyed()) continue;
        const TypeDescriptor* type = &c->Type();
        if (type != &Image::Descriptor() && type != &Text::Descriptor()) continue;
        // Every element of those screens, hidden or not: what they show changes as the game
        // goes (a marker, a popup).
        const Object& o = c->GetObject();
        const Object& screen = ScreenOf(o);
        if (std::find(screens.begin(), screens.end(), &screen) == screens.end() &&
            std::find(next.begin(), next.end(), screen.Name()) == next.end()) {
            continue;
        }
        // The screen itself may be hidden, but what holds it must be active; otherwise showing the
        // screen would not bring it into view.
        if (screen.Parent() && !screen.Parent()->ActiveInHierarchy()) continue;
        ScreenRect r = ComputeScreenRect(o, view);
        ScreenItem item;
        item.element = c;
        item.box = {box.x + r.x * box.scale, box.y + r.y * box.scale, r.width * box.scale,
                    r.height * box.scale};
        if (item.box.w <= 0 || item.box.h <= 0) continue;
        items.push_back(item);
    }
    ScreenPictures listed;
    // No limit on the number of new sizes here, though a picture with a side over kLargestSized is
    // still listed by name.
    ListPictures(items, units, std::numeric_limits<int>::max(), listed);
    return listed;
}

// Cuts a picture into a 3 x 3 grid whose corners keep their shape while the edges and the middle
// stretch. `pieces` needs room for nine; the return value says how many were filled. For a 200 x
// 80 target and a corner of 50, the corner becomes 40, the rows meet at 40 and the empty middle
// row is dropped, leaving six pieces.
int SlicePicture(int pictureWidth, int pictureHeight, int slice, const PixelRect& at, float corner,
                 SlicePiece* pieces) {
    corner = std::min({corner, at.w * 0.5f, at.h * 0.5f});
    const float b = static_cast<float>(slice);
    const float sx[4] = {0, b, static_cast<float>(pictureWidth) - b,
                         static_cast<float>(pictureWidth)};
    const float sy[4] = {0, b, static_cast<float>(pictureHeight) - b,
                         static_cast<float>(pictureHeight)};
    // Each edge is rounded once and shared by the pieces on both sides of it, so they meet without
    // a gap or an overlap.
    const float dx[4] = {std::round(at.x), std::round(at.x + corner),
                         std::round(at.x + at.w - corner), std::round(at.x + at.w)};
    const float dy[4] = {std::round(at.y), std::round(at.y + corner),
                         std::round(at.y + at.h - corner), std::round(at.y + at.h)};
    int n = 0;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (dx[i + 1] <= dx[i] || dy[j + 1] <= dy[j]) continue;
            SlicePiece& p = pieces[n++];
            p.x = static_cast<int>(sx[i]);
            p.y = static_cast<int>(sy[j]);
            p.w = static_cast<int>(sx[i + 1] - sx[i]);
            p.h = static_cast<int>(sy[j + 1] - sy[j]);
            p.to = {dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
        }
    }
    return n;
}

TextLook LookOfText(const Text& text, float shade, float units) {
    TextLook look;
    const Color& col = text.TextColor;
    look.pixelSize = static_cast<int>(std::lround(text.FontSize * units));
    look.colour = {ToByte(col.r * shade), ToByte(col.g * shade), ToByte(col.b * shade),
                   ToByte(col.a)};
    // Taken from the unshaded colour, so pressing a control does not make its text's shadow come
    // and go. White gives 1 and gets a shadow; a mid grey of 0.5 does not.
    float luminance = 0.2126f * col.r + 0.7152f * col.g + 0.0722f * col.b;
    look.shadow = luminance > 0.6f;
    look.shadowColour = {0, 0, 0, ToByte(col.a * 0.35f)};
    return look;
}

// Whole pixels and at least one: size 40 gives 2.4, so 2, and size 10 gives 0.6, so 1.
float ShadowDrop(int pixelSize) {
    return std::max(1.0f, std::round(pixelSize * 0.06f));
}

// Text larger than the box is not cut: centred text 120 wide in a box of 100 starts 10 pixels
// before it and ends 10 after. The alignment acts sideways only; the height is centred in every
// case.
PixelRect PlaceText(const PixelRect& box, TextAlign align, int width, int height) {
    float x = align == TextAlign::Left    ? box.x
              : align == TextAlign::Right ? box.x + box.w - width
                                          : box.x + (box.w - width) * 0.5f;
    float y = box.y + (box.h - height) * 0.5f;
    return {std::round(x), std::round(y), static_cast<float>(width), static_cast<float>(height)};
}

}  // namespace taxi::render
