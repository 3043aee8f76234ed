#pragma once

// The house networks' rewarded videos in the window. A network begins a video during a game
// frame; the window plays it before the next one, full screen over the game (render/'s
// Promotion, drawn here with SDL, its sounds through the audio device while the game's wait),
// and then says how it ended, so that the network hands the outcome to the game at its next
// delivery point. Meanwhile the game gets no frames and no input, as when the window is in
// the background, and it resumes without a jump in game time.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/AdNetworks.h"
#include "platform/adnet/HouseAds.h"
#include "render/Promotion.h"

struct SDL_Renderer;

namespace taxi::sdl {

class Art;
class TextCache;

class VideoPlayer : public VideoScreen {
public:
    // Told once a video has closed: the network it came from and how it ended.
    using Ended = std::function<void(const std::string& network, ShowResult outcome)>;

    void OnEnded(Ended ended) { ended_ = std::move(ended); }
    void Begin(const HouseVideo& video) override { waiting_ = video; }
    bool Waiting() const { return waiting_.has_value(); }
    // The video waiting to be played, no longer waiting.
    HouseVideo Take();
    void End(const HouseVideo& video, ShowResult outcome) const;

private:
    std::optional<HouseVideo> waiting_;
    Ended ended_;
};

// Draws a promotion's frame as it was laid out.
void DrawPromotion(SDL_Renderer* renderer, Art& art, TextCache& text,
                   const std::vector<render::PromoItem>& items);

}  // namespace taxi::sdl
