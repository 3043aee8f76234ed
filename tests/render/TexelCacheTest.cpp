#include "render/TexelCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "art/Paint.h"
#include "art/Pictures.h"

namespace taxi::render {
namespace {

TEST(TexelCacheTest, GroundPixelsRepeatInPowersOfTwo) {
    TexelCache cache;
    const Texels& grass = cache.Get("ground-grass");
    ASSERT_FALSE(grass.levels.empty());
    EXPECT_EQ(grass.levels[0].width, 256);
    // Painted at a power of two already, the picture is taken as it is.
    EXPECT_EQ(grass.levels[0].pixels, art::PaintPicture("ground-grass").Argb());
    EXPECT_EQ(&cache.Get("ground-grass"), &grass);
    // Zones are painted at a size that is not a power of two; they are resampled.
    const Texels& zone = cache.Get("zone-pickup");
    int w = zone.levels[0].width;
    EXPECT_EQ(w & (w - 1), 0);
    EXPECT_EQ(cache.Count(), 2u);
}

TEST(TexelCacheTest, UnknownNamesGetTheGenericTile) {
    TexelCache cache;
    const Texels& unknown = cache.Get("no-such-picture");
    ASSERT_FALSE(unknown.levels.empty());
    art::Canvas tile = art::PaintPicture("no-such-picture");
    EXPECT_EQ(unknown.levels[0].width, tile.Width());
    EXPECT_EQ(unknown.levels[0].pixels, tile.Argb());
    // Each name is its own entry, even when two names share a picture.
    EXPECT_NE(&cache.Get("another-unknown"), &unknown);
}

}  // namespace
}  // namespace taxi::render
