#include "platform/sdl/Art.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "art/Pictures.h"

namespace taxi::sdl {
namespace {

// An SDL renderer drawing into memory: no window, no video driver.
class ArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
    }
    void TearDown() override {
        art_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    Art& MakeArt() {
        art_ = std::make_unique<Art>(renderer_, false);
        return *art_;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Art> art_;
};

TEST_F(ArtTest, EveryNameGivesATextureOfItsSizeAndIsMadeOnce) {
    Art& art = MakeArt();
    for (const std::string& name : art::PictureNames()) {
        const Art::Texture& t = art.Get(name);
        ASSERT_NE(t.texture, nullptr) << name;
        int w = 0, h = 0;
        SDL_QueryTexture(t.texture, nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, t.info->width) << name;
        EXPECT_EQ(h, t.info->height) << name;
        EXPECT_EQ(art.Get(name).texture, t.texture) << name;
    }
    const Art::Texture& unknown = art.Get("definitely-not-drawn-yet");
    EXPECT_NE(unknown.texture, nullptr);
    EXPECT_FALSE(unknown.info->known);
    // Walk steps are separate pictures.
    EXPECT_NE(art.Get("passenger", 1).texture, art.Get("passenger", 0).texture);
}

TEST_F(ArtTest, SizedPicturesAreKeptAndLimitedPerFrame) {
    Art& art = MakeArt();
    art.BeginFrame();
    const Art::Texture* a = art.Sized("button", 0, 200, 80, 20);
    ASSERT_NE(a, nullptr);
    int w = 0, h = 0;
    SDL_QueryTexture(a->texture, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 80);
    EXPECT_EQ(art.Sized("button", 0, 200, 80, 20), a);                  // kept, not painted again
    EXPECT_NE(art.Sized("button", 0, 200, 80, 20, -1, 0xff00ff00), a);  // a tint is another
    EXPECT_NE(art.Sized("button", 0, 201, 80, 20), nullptr);
    // That was the third new one this frame: more must wait for the next frame.
    EXPECT_EQ(art.Sized("panel", 0, 300, 90, 20), nullptr);
    EXPECT_EQ(art.Sized("button", 0, 200, 80, 20), a);
    art.BeginFrame();
    EXPECT_NE(art.Sized("panel", 0, 300, 90, 20), nullptr);
    EXPECT_EQ(art.Sized("panel", 0, 0, 90, 20), nullptr);
}

}  // namespace
}  // namespace taxi::sdl
