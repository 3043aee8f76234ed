// The screens: images and texts in scene order (later ones over earlier ones), laid out by
// their UiRects in the view, with the control under a held pointer shown pressed.

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/SdlConvert.h"

namespace taxi::sdl {

using art::DescribePicture;
using art::PictureInfo;
using render::CameraView;
using render::ClipToNear;
using render::ClipVertex;
using render::FlatAxis;
using render::FlatPicture;
using render::Letterbox;
using render::MakeCameraView;
using render::Particle;
using render::ToArgb;
using render::ToByte;
using render::TrailPath;

namespace {

// How far a pressed control sinks, in canvas units, and how much darker it gets.
constexpr float kPressDepth = 5;
constexpr float kPressShade = 0.82f;
// Seconds a screen takes to fade in as it is shown.
constexpr double kFadeIn = 0.2;
// The picture of an Image with no sprite but rounded corners.
const std::string kRoundedShape = "rounded";

bool IsWithin(const Object& object, const Object* ancestor) {
    for (const Object* o = &object; o; o = o->Parent()) {
        if (o == ancestor) return true;
    }
    return false;
}

// The tint of a picture as painted into it.
uint32_t BakedTint(const Color& tint, float shade) {
    return ToArgb({tint.r * shade, tint.g * shade, tint.b * shade, tint.a});
}

// A picture with its tint painted in: only a fade changes its opacity.
void ClearMods(SDL_Texture* texture, float fade) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, ToByte(fade));
}

void SetMods(SDL_Texture* texture, const Color& tint, float shade, float fade) {
    SDL_SetTextureColorMod(texture, ToByte(tint.r * shade), ToByte(tint.g * shade),
                           ToByte(tint.b * shade));
    SDL_SetTextureAlphaMod(texture, ToByte(tint.a * fade));
}

// The screen an element belongs to: its ancestor just below the outermost object with a
// UiRect (a menu, a panel, the in-game bar), or the element itself at the top.
const Object& ScreenOf(const Object& object) {
    const Object* screen = &object;
    for (const Object* o = &object; o->Parent(); o = o->Parent()) {
        if (!o->Parent()->GetComponent<UiRect>()) break;
        screen = o;
    }
    return *screen;
}

// A picture stretched over `dst` with its `slice`-pixel border drawn `corner` pixels wide,
// so that rounded corners keep their shape at any size.
void DrawSliced(SDL_Renderer* renderer, const Art::Texture& t, int slice, SDL_FRect dst,
                float corner) {
    corner = std::min({corner, dst.w * 0.5f, dst.h * 0.5f});
    const float b = static_cast<float>(slice);
    const float sx[4] = {0, b, static_cast<float>(t.width) - b, static_cast<float>(t.width)};
    const float sy[4] = {0, b, static_cast<float>(t.height) - b, static_cast<float>(t.height)};
    // Whole pixels for the seams, so that the nine pieces meet without hairlines.
    const float dx[4] = {std::round(dst.x), std::round(dst.x + corner),
                         std::round(dst.x + dst.w - corner), std::round(dst.x + dst.w)};
    const float dy[4] = {std::round(dst.y), std::round(dst.y + corner),
                         std::round(dst.y + dst.h - corner), std::round(dst.y + dst.h)};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (dx[i + 1] <= dx[i] || dy[j + 1] <= dy[j]) continue;
            SDL_Rect src{static_cast<int>(sx[i]), static_cast<int>(sy[j]),
                         static_cast<int>(sx[i + 1] - sx[i]), static_cast<int>(sy[j + 1] - sy[j])};
            SDL_FRect to{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            SDL_RenderCopyF(renderer, t.texture, &src, &to);
        }
    }
}

}  // namespace

void Renderer::DrawUi(World& world) {
    batch_.Flush();
    const Vec2 view = box_.view;
    const float units = CanvasScale(view) * box_.scale;  // output pixels per canvas unit
    const PointerState& pointer = world.Pointer();
    const Button* pressed = pointer.held ? world.PressedControl() : nullptr;
    const Object* pressedObject = nullptr;
    if (pressed && pressed->IsActive() && pressed->Interactable &&
        ComputeScreenRect(pressed->GetObject(), view).Contains(pointer.position)) {
        pressedObject = &pressed->GetObject();
    }

    // Screens shown after the first frame fade in; the game does not wait for it.
    const double now = static_cast<double>(SDL_GetTicks64()) / 1000.0;
    ++uiFrame_;
    auto fadeOf = [&](const Object& screen) {
        ScreenFade& f = screens_[&screen];
        // Screens not drawn last frame were forgotten: a new entry is a screen just shown.
        // What the first frame shows is there at once.
        if (f.screen.Get() != &screen || f.lastFrame < uiFrame_ - 1) {
            f.screen = Ref<Object>(const_cast<Object*>(&screen));
            f.shownAt = uiFrame_ == 1 ? now - kFadeIn : now;
        }
        f.lastFrame = uiFrame_;
        return Clamp01(static_cast<float>((now - f.shownAt) / kFadeIn));
    };

    for (Component* c : world.ComponentsInOrder()) {
        if (c->IsDestroyed() || !c->IsActive()) continue;
        const TypeDescriptor* type = &c->Type();
        bool image = type == &Image::Descriptor();
        if (!image && type != &Text::Descriptor()) continue;
        const Object& o = c->GetObject();
        const float fade = fadeOf(ScreenOf(o));
        if (fade <= 0) continue;
        ScreenRect r = ComputeScreenRect(o, view);
        bool down = pressedObject && IsWithin(o, pressedObject);
        float shade = down ? kPressShade : 1.0f;
        SDL_FRect dst{box_.x + r.x * box_.scale, box_.y + r.y * box_.scale, r.width * box_.scale,
                      r.height * box_.scale};
        if (down) dst.y += kPressDepth * units;
        if (dst.w <= 0 || dst.h <= 0) continue;

        if (image) {
            const auto& img = *static_cast<const Image*>(c);
            if (img.Tint.a <= 0) continue;
            if (img.Sprite.empty() && img.CornerRadius <= 0) {
                SDL_SetRenderDrawColor(renderer_, ToByte(img.Tint.r * shade),
                                       ToByte(img.Tint.g * shade), ToByte(img.Tint.b * shade),
                                       ToByte(img.Tint.a * fade));
                SDL_RenderFillRectF(renderer_, &dst);
                continue;
            }
            const std::string& name = img.Sprite.empty() ? kRoundedShape : img.Sprite;
            const Art::Texture& base = art_.Get(name);
            if (!base.texture) continue;
            const PictureInfo& info = *base.info;
            if (info.keepAspect && base.width > 0 && base.height > 0) {
                float k = std::min(dst.w / base.width, dst.h / base.height);
                float w = base.width * k, h = base.height * k;
                dst = {dst.x + (dst.w - w) * 0.5f, dst.y + (dst.h - h) * 0.5f, w, h};
            }
            // Whole pixels, so that the picture can be painted at exactly its size.
            SDL_FRect at{std::round(dst.x), std::round(dst.y), std::round(dst.w),
                         std::round(dst.h)};
            const int w = static_cast<int>(at.w), h = static_cast<int>(at.h);
            if (w <= 0 || h <= 0) continue;
            float corner = 0;
            if (info.slice > 0) {
                corner =
                    img.CornerRadius > 0 ? img.CornerRadius * units : info.slice * 0.75f * units;
                corner = std::min({corner, at.w * 0.5f, at.h * 0.5f});
                bool raised = name == "button" || name == "panel";
                if (raised && !down) {
                    // A soft shadow under raised shapes, a little below them.
                    float grow = std::round(std::max(4.0f, 10 * units));
                    SDL_FRect under{at.x - grow, at.y - grow + std::round(6 * units),
                                    at.w + 2 * grow, at.h + 2 * grow};
                    const Art::Texture* s = art_.Sized("panel-shadow", 0, static_cast<int>(under.w),
                                                       static_cast<int>(under.h), corner, grow,
                                                       ToArgb({1, 1, 1, img.Tint.a}));
                    if (s && s->texture) {
                        ClearMods(s->texture, fade);
                        SDL_RenderCopyF(renderer_, s->texture, nullptr, &under);
                    }
                }
            }
            if (const Art::Texture* t = art_.Sized(name, 0, w, h, info.slice > 0 ? corner : -1, -1,
                                                   BakedTint(img.Tint, shade))) {
                ClearMods(t->texture, fade);
                SDL_RenderCopyF(renderer_, t->texture, nullptr, &at);
            } else if (info.slice > 0) {
                SetMods(base.texture, img.Tint, shade, fade);
                DrawSliced(renderer_, base, info.slice, at, corner);
            } else {
                SetMods(base.texture, img.Tint, shade, fade);
                SDL_RenderCopyF(renderer_, base.texture, nullptr, &at);
            }
        } else {
            const auto& text = *static_cast<const Text*>(c);
            if (text.Value.empty() || text.TextColor.a <= 0) continue;
            int px = static_cast<int>(std::lround(text.FontSize * units));
            Align align = text.Align == TextAlign::Left    ? Align::Left
                          : text.Align == TextAlign::Right ? Align::Right
                                                           : Align::Center;
            const Color& col = text.TextColor;
            SDL_Color colour{ToByte(col.r * shade), ToByte(col.g * shade), ToByte(col.b * shade),
                             ToByte(col.a)};
            const TextCache::Laid* laid =
                text_.Layout(text.Value, px, text.Bold, static_cast<int>(dst.w),
                             static_cast<int>(dst.h), align, colour);
            if (!laid) continue;
            float x = align == Align::Left    ? dst.x
                      : align == Align::Right ? dst.x + dst.w - laid->width
                                              : dst.x + (dst.w - laid->width) * 0.5f;
            float y = dst.y + (dst.h - laid->height) * 0.5f;
            SDL_FRect to{std::round(x), std::round(y), static_cast<float>(laid->width),
                         static_cast<float>(laid->height)};
            float luminance = 0.2126f * col.r + 0.7152f * col.g + 0.0722f * col.b;
            if (luminance > 0.6f) {
                // Light text gets a soft drop shadow, so it reads over the town.
                const TextCache::Laid* shadow =
                    text_.Layout(text.Value, px, text.Bold, static_cast<int>(dst.w),
                                 static_cast<int>(dst.h), align, {0, 0, 0, ToByte(col.a * 0.35f)});
                if (shadow) {
                    SDL_FRect under = to;
                    under.y += std::max(1.0f, std::round(laid->pixelSize * 0.06f));
                    ClearMods(shadow->texture, fade);
                    SDL_RenderCopyF(renderer_, shadow->texture, nullptr, &under);
                }
            }
            ClearMods(laid->texture, fade);
            SDL_RenderCopyF(renderer_, laid->texture, nullptr, &to);
        }
    }
    std::erase_if(screens_, [this](const auto& e) { return e.second.lastFrame != uiFrame_; });
}

}  // namespace taxi::sdl
