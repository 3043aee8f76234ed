// The screens, as render/'s ScreenLayout lays them out: pictures copied from textures painted
// at their size (or stretched, where a size could not be painted this frame), rectangles
// filled, and texts from the text cache. With the software renderer the fills and the
// unscaled copies are blended straight into the window's pixels. What an opaque picture
// covers is left out of the dimming and the shadow drawn under it.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Ui.h"
#include "engine/World.h"
#include "platform/sdl/Renderer.h"
#include "platform/sdl/SdlConvert.h"
#include "platform/sdl/SoftwareBlit.h"
#include "platform/sdl/SoftwareFill.h"
#include "render/ScreenLayout.h"

namespace taxi::sdl {

namespace {

// A picture with its tint painted in: only a fade changes its opacity.
void ClearMods(SDL_Texture* texture, float fade) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, render::ToByte(fade));
}

void SetMods(SDL_Texture* texture, const Color& tint, float shade, float fade) {
    SDL_SetTextureColorMod(texture, render::ToByte(tint.r * shade), render::ToByte(tint.g * shade),
                           render::ToByte(tint.b * shade));
    SDL_SetTextureAlphaMod(texture, render::ToByte(tint.a * fade));
}

Align ToAlign(TextAlign align) {
    return align == TextAlign::Left    ? Align::Left
           : align == TextAlign::Right ? Align::Right
                                       : Align::Center;
}

}  // namespace

void Renderer::DrawUi(World& world) {
    batch_.Flush();
    const double now = static_cast<double>(SDL_GetTicks64()) / 1000.0;
    const std::vector<render::ScreenItem>& items = screens_.Lay(world, box_, now);
    const float units = screens_.Units();
    // The pixels the software renderer draws into, found at the first thing drawn.
    SDL_Surface* target = nullptr;
    bool targetFound = false;
    auto pixels = [&] {
        if (!targetFound) {
            target = SoftwareTarget(renderer_);
            targetFound = true;
        }
        return target;
    };

    // An image's pictures at their size, as Art gives them (null where it cannot this frame).
    struct Pictures {
        render::ScreenPicture at[2];
        int count = 0;
        const Art::Texture* shadow = nullptr;
        const Art::Texture* own = nullptr;
        // The pixels the own picture covers, replacing what is under them.
        bool covers = false;
        SDL_Rect covered{};
    };
    auto picturesOf = [&](const render::ScreenItem& item, Pictures& p) {
        p = Pictures{};
        p.count = render::PicturesOfImage(item, units, p.at);
        if (p.count == 0) return;
        const render::ScreenPicture& own = p.at[p.count - 1];
        if (p.count == 2) {
            const render::ScreenPicture& shadow = p.at[0];
            p.shadow = art_.Sized(shadow.name, 0, static_cast<int>(shadow.at.w),
                                  static_cast<int>(shadow.at.h), shadow.radius, shadow.margin,
                                  shadow.tint, true);
        }
        p.own = art_.Sized(own.name, 0, static_cast<int>(own.at.w), static_cast<int>(own.at.h),
                           own.radius, own.margin, own.tint, true);
        // Opaque only where it is drawn at its size and not faded.
        p.covers = p.own && p.own->texture && render::ToByte(item.fade) == 255 &&
                   CoveredBy(*p.own, ToFRect(own.at), p.covered);
    };
    // The pictures of the item after the one drawn, found ahead (the same calls to Art, in the
    // same order, as when it is drawn), for what it covers to be left out of what is under it.
    Pictures ahead;
    size_t aheadOf = items.size();

    for (size_t index = 0; index < items.size(); ++index) {
        const render::ScreenItem& item = items[index];
        const float fade = item.fade, shade = item.shade;
        if (&item.element->Type() == &Image::Descriptor()) {
            const auto& img = *static_cast<const Image*>(item.element);
            if (img.Tint.a <= 0) continue;
            std::string_view name = render::ImagePicture(img);
            if (name.empty()) {
                const SDL_FRect dst = ToFRect(item.box);
                const SDL_Color colour{
                    render::ToByte(img.Tint.r * shade), render::ToByte(img.Tint.g * shade),
                    render::ToByte(img.Tint.b * shade), render::ToByte(img.Tint.a * fade)};
                auto fill = [&](const SDL_FRect& rect) {
                    if (deferred_.Active()) {
                        deferred_.FillRect(rect, colour);
                    } else if (!FillBlendedRect(renderer_, pixels(), rect, colour)) {
                        SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
                        SDL_RenderFillRectF(renderer_, &rect);
                    }
                };
                // A dimming under a panel: the panel's opaque middle is left out of it.
                const render::ScreenItem* next =
                    index + 1 < items.size() ? &items[index + 1] : nullptr;
                const auto* over = next && &next->element->Type() == &Image::Descriptor()
                                       ? static_cast<const Image*>(next->element)
                                       : nullptr;
                if (over && over->Tint.a > 0 && !render::ImagePicture(*over).empty() &&
                    Whole(dst)) {
                    picturesOf(*next, ahead);
                    aheadOf = index + 1;
                    if (ahead.covers) {
                        const SDL_Rect whole{static_cast<int>(dst.x), static_cast<int>(dst.y),
                                             static_cast<int>(dst.w), static_cast<int>(dst.h)};
                        ForPartsAround(whole, ahead.covered, [&](const SDL_Rect& r) {
                            fill(SDL_FRect{static_cast<float>(r.x), static_cast<float>(r.y),
                                           static_cast<float>(r.w), static_cast<float>(r.h)});
                        });
                        continue;
                    }
                }
                fill(dst);
                continue;
            }
            // The picture at its own size is painted only if it has to be drawn scaled.
            Pictures found;
            if (aheadOf == index) {
                found = ahead;
            } else {
                picturesOf(item, found);
            }
            if (found.count == 0) continue;
            const render::ScreenPicture& own = found.at[found.count - 1];
            const render::PixelRect& at = own.at;
            const SDL_FRect to = ToFRect(at);
            const Art::Texture* s = found.shadow;
            const Art::Texture* t = found.own;
            if (s && s->texture) {
                // Where the picture over it is opaque the shadow would only be painted over.
                ClearMods(s->texture, fade);
                CopyTexture(renderer_, *s, ToFRect(found.at[0].at), pixels(),
                            found.covers ? &found.covered : nullptr, Deferred());
            }
            if (t) {
                ClearMods(t->texture, fade);
                CopyTexture(renderer_, *t, to, pixels(), found.covers ? &found.covered : nullptr,
                            Deferred(), HoleIs::Opaque);
                continue;
            }
            const Art::Texture& base = art_.Get(name);
            if (!base.texture) continue;
            // Stretched by SDL, after what is gathered.
            deferred_.Sync();
            if (base.info->slice > 0) {
                SetMods(base.texture, img.Tint, shade, fade);
                render::SlicePiece pieces[9];
                const int slices = render::SlicePicture(base.width, base.height, base.info->slice,
                                                        at, own.radius, pieces);
                for (int i = 0; i < slices; ++i) {
                    SDL_Rect src{pieces[i].x, pieces[i].y, pieces[i].w, pieces[i].h};
                    SDL_FRect dst = ToFRect(pieces[i].to);
                    SDL_RenderCopyF(renderer_, base.texture, &src, &dst);
                }
            } else {
                SetMods(base.texture, img.Tint, shade, fade);
                SDL_RenderCopyF(renderer_, base.texture, nullptr, &to);
            }
        } else {
            render::ScreenText texts[2];
            const int n = render::TextsOfItem(item, units, texts);
            if (n == 0) continue;
            const render::ScreenText& own = texts[0];
            const TextCache::Laid* laid =
                text_.Layout(own.text, own.pixelSize, own.bold, own.maxWidth, own.maxHeight,
                             ToAlign(own.align), ToColor(own.colour));
            if (!laid) continue;
            SDL_FRect to =
                ToFRect(render::PlaceText(item.box, own.align, laid->width, laid->height));
            if (n == 2) {
                // Light text gets a soft drop shadow, so it reads over the town.
                const render::ScreenText& dark = texts[1];
                const TextCache::Laid* shadow =
                    text_.Layout(dark.text, dark.pixelSize, dark.bold, dark.maxWidth,
                                 dark.maxHeight, ToAlign(dark.align), ToColor(dark.colour));
                if (shadow) {
                    SDL_FRect under = to;
                    under.y += render::ShadowDrop(laid->pixelSize);
                    ClearMods(shadow->texture, fade);
                    Copy(shadow->texture, nullptr, under, pixels());
                }
            }
            ClearMods(laid->texture, fade);
            Copy(laid->texture, nullptr, to, pixels());
        }
    }
}

}  // namespace taxi::sdl
