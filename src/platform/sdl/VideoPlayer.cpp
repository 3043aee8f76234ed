#include "platform/sdl/VideoPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/FrameClock.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlConvert.h"
#include "platform/sdl/Text.h"
#include "render/ScreenLayout.h"

namespace taxi::sdl {

namespace {

constexpr double kVideoFrame = 1.0 / 60.0;

void ResetMods(SDL_Texture* texture) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

}  // namespace

HouseVideo VideoPlayer::Take() {
    HouseVideo video = waiting_.value_or(HouseVideo{});
    waiting_.reset();
    return video;
}

void VideoPlayer::End(const HouseVideo& video, ShowResult outcome) const {
    if (ended_) ended_(video.network, outcome);
}

void DrawPromotion(SDL_Renderer* renderer, Art& art, TextCache& text,
                   const std::vector<render::PromoItem>& items) {
    for (const render::PromoItem& item : items) {
        const SDL_FRect to = ToFRect(item.box);
        const render::Rgba8 c = item.colour;
        switch (item.shape) {
            case render::PromoShape::Fill:
                SDL_SetRenderDrawBlendMode(renderer,
                                           c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                SDL_RenderFillRectF(renderer, &to);
                break;
            case render::PromoShape::Picture:
            case render::PromoShape::Glow: {
                SDL_Texture* texture = nullptr;
                const int w = static_cast<int>(std::lround(item.box.w));
                const int h = static_cast<int>(std::lround(item.box.h));
                // Pictures that keep their size are painted at it and kept (drawn without
                // scaling, far cheaper for the software renderer; shapes with a kept border
                // keep their corners round); the rest are scaled.
                if (item.steady && item.angle == 0) {
                    if (const Art::Texture* sized = art.Sized(item.picture, 0, w, h, item.radius)) {
                        texture = sized->texture;
                    }
                }
                if (!texture) texture = art.Get(item.picture).texture;
                if (!texture) break;
                SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(texture, c.a);
                SDL_SetTextureBlendMode(texture, item.shape == render::PromoShape::Glow
                                                     ? SDL_BLENDMODE_ADD
                                                     : SDL_BLENDMODE_BLEND);
                SDL_RenderCopyExF(renderer, texture, nullptr, &to, item.angle, nullptr,
                                  SDL_FLIP_NONE);
                ResetMods(texture);
                break;
            }
            case render::PromoShape::Text: {
                const TextCache::Laid* laid =
                    text.Layout(item.text, item.pixelSize, item.bold, static_cast<int>(item.box.w),
                                static_cast<int>(item.box.h), Align::Center, {c.r, c.g, c.b, 255});
                if (!laid || !laid->texture) break;
                const SDL_FRect at = ToFRect(
                    render::PlaceText(item.box, TextAlign::Center, laid->width, laid->height));
                SDL_SetTextureAlphaMod(laid->texture, c.a);
                SDL_RenderCopyF(renderer, laid->texture, nullptr, &at);
                SDL_SetTextureAlphaMod(laid->texture, 255);
                break;
            }
        }
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

// The video plays between two game frames, in a loop of its own much like the wait while the
// window is away: the window's events still go through HandleEvent (so closing the window, or
// sending it to the background, is seen), but the pointer's go to the promotion's close
// control only, and the game's pointer is let go of, as when the window goes away.
void SdlBackend::PlayVideo(World& world) {
    const HouseVideo video = videos_->Take();
    render::Promotion promotion(video.seconds);
    screen_.BeginVideo(world);

    uint64_t last = SDL_GetPerformanceCounter();
    while (!promotion.Outcome() && !quit_) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (!screen_.VideoPointer(e, promotion) && e.type != SDL_MOUSEMOTION &&
                e.type != SDL_FINGERMOTION) {
                HandleEvent(e);
            }
        }
        if (quit_ || promotion.Outcome()) break;
        if (Paused()) {
            // Away: the video waits where it was, silent.
            SetAudioPaused(true);
            SDL_WaitEventTimeout(nullptr, 250);
            last = SDL_GetPerformanceCounter();
            continue;
        }
        SetAudioPaused(false);

        const uint64_t began = SDL_GetPerformanceCounter();
        promotion.Advance(Seconds(began - last));
        last = began;
        screen_.DrawVideoFrame(promotion);
        if (options_.frameTimes) {
            world.Services().EmitFields(
                "frame",
                {EventField("work_ms", Seconds(SDL_GetPerformanceCounter() - began) * 1000.0),
                 EventField("video", true)});
        }

        const double due = Seconds(began) + kVideoFrame - (vsync_ ? 0.002 : 0.0);
        WaitUntil(due);
    }

    // A window closed during the video closes the video too, unwatched.
    const ShowResult outcome = promotion.Outcome().value_or(ShowResult::Skipped);
    screen_.EndVideo();
    SetAudioPaused(false);
    // The game carries on with an ordinary frame, as after a time in the background.
    resumed_ = true;
    videos_->End(video, outcome);
}

}  // namespace taxi::sdl
