// Ground textures, zone rings, particles and the parts of the standing scenery.

#include <algorithm>
#include <cmath>

#include "art/PicturePainters.h"

namespace taxi::art {

namespace {

constexpr float kPi = 3.14159265f;
constexpr Rgba kWhite = Opaque(1, 1, 1);

}  // namespace

// Scales everything by the width alone, in both directions, so the tile has to be square to repeat
// downwards as well.
void PaintGrass(Canvas& c) {
    const int size = c.Width();
    const Rgba dark = Opaque(0.36f, 0.62f, 0.27f);
    const Rgba light = Opaque(0.49f, 0.74f, 0.33f);
    // Broad patches, then fine grain; both repeat with the tile.
    c.Each([&](float x, float y) {
        float u = x / static_cast<float>(size), v = y / static_cast<float>(size);
        // The noise's third argument equals the factor on u and v in both calls, 4 here and 32
        // below; change them together, or the edges of the tile may stop matching.
        float broad = TiledNoise(u * 4, v * 4, 4, 11);
        float fine = TiledNoise(u * 32, v * 32, 32, 12);
        // For noise from 0 to 1 the mix stays between 0.1 and 0.9, short of either pure colour,
        // and the grain changes brightness by 5% at most each way.
        return Shade(Mix(dark, light, broad * 0.8f + 0.1f), 0.95f + fine * 0.1f);
    });
    // Tufts and a few flowers at places that repeat with the tile.
    uint32_t state = 1234567u;
    // A small generator with a fixed start, so each painting of the grass puts everything in the
    // same places. The multiplication wraps at 32 bits by design. The upper 24 bits divided by
    // 2^24 give a float from 0 up to, but not including, 1. All the loops below draw from this one
    // sequence, so an extra call shifts whatever comes after it.
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    const float s = static_cast<float>(size);
    for (int i = 0; i < 70; ++i) {
        float x = next() * s, y = next() * s;
        // Between 1.2% and 2.4% of the tile: about 3 to 6 pixels at 256.
        float len = s * (0.012f + next() * 0.012f);
        Rgba blade = WithAlpha(Opaque(0.28f, 0.52f, 0.2f), 0.55f);
        for (float dx : {-0.6f, 0.0f, 0.6f}) {
            // Three blades fan out upwards from one root. The stroke grows with the tile, 1 pixel
            // at 256 and 2 at 512, but stays at least a pixel wide so that small tiles keep their
            // tufts.
            c.Line(x, y, x + dx * len, y - len, std::max(1.0f, s / 256), blade);
        }
    }
    for (int i = 0; i < 14; ++i) {
        // Kept between 5% and 95% of the tile, so that no flower is cut by the edge where the next
        // tile begins.
        float x = s * 0.05f + next() * s * 0.9f, y = s * 0.05f + next() * s * 0.9f;
        Rgba petal = i % 3 == 0 ? Opaque(1, 0.92f, 0.4f) : Opaque(1, 1, 0.97f);
        c.Circle(x, y, s * 0.007f, petal);
    }
}

// The clear lays down the colour of the joints, and the slabs are painted over it with gaps
// between them.
void PaintPavement(Canvas& c) {
    const int size = c.Width();
    const int slabs = 4;
    const float slab = static_cast<float>(size) / slabs;
    c.Clear(Opaque(0.6f, 0.6f, 0.58f));
    for (int j = 0; j < slabs; ++j) {
        for (int i = 0; i < slabs; ++i) {
            // Sampled once a slab, so each slab has one even tone.
            float tone = 0.74f + TiledNoise(i * 1.7f, j * 2.3f, 97, 5) * 0.08f;
            // Each slab gives up 1.5 pixels on every side. At 256 the first runs from 1.5 to 62.5
            // and the second starts at 65.5, a joint of 3 pixels; the half joints at the tile's
            // edges make a full one with the next tile. These are fixed pixels and don't scale
            // with the tile.
            float x0 = i * slab + 1.5f, y0 = j * slab + 1.5f;
            c.RoundedRect(x0, y0, x0 + slab - 3, y0 + slab - 3, 2,
                          Opaque(tone, tone * 0.99f, tone * 0.95f));
        }
    }
}

void PaintRoadSwatch(Canvas& c, bool crossing) {
    const float s = static_cast<float>(c.Width());
    c.Clear(Opaque(0.28f, 0.29f, 0.32f));
    if (crossing) {
        // Bars and gaps are both 8% of the width, hence the step of 16%.
        for (float x = s * 0.1f; x < s * 0.9f; x += s * 0.16f) {
            c.RoundedRect(x, s * 0.05f, x + s * 0.08f, s * 0.2f, 0, kWhite);
        }
    } else {
        c.RoundedRect(0, 0, s * 0.12f, s, 0, Opaque(0.8f, 0.79f, 0.76f));
        c.RoundedRect(s * 0.88f, 0, s, s, 0, Opaque(0.8f, 0.79f, 0.76f));
        // The dash covers the middle half of the length, so swatches laid end to end show dashes
        // and gaps of equal length.
        c.RoundedRect(s * 0.485f, s * 0.25f, s * 0.515f, s * 0.75f, 0, kWhite);
    }
}

// The head's top lies 0.45 of the size above the centre and the body ends 0.5 below it. A gap of
// 0.05 between head and body keeps them apart as two shapes.
void PaintPersonSymbol(Canvas& c, float cx, float cy, float size, Rgba colour) {
    c.Circle(cx, cy - size * 0.28f, size * 0.17f, colour);
    c.RoundedRect(cx - size * 0.26f, cy - size * 0.06f, cx + size * 0.26f, cy + size * 0.5f,
                  size * 0.2f, colour);
}

// The pole stands left of the centre to leave room for the cloth, whose tip reaches 0.38 of the
// size to the right. The cloth starts on the pole's middle line, so no gap shows between them.
void PaintFlagSymbol(Canvas& c, float cx, float cy, float size, Rgba colour) {
    float x = cx - size * 0.22f;
    c.Line(x, cy - size * 0.45f, x, cy + size * 0.5f, size * 0.09f, colour);
    c.Polygon(
        {{x, cy - size * 0.45f}, {cx + size * 0.38f, cy - size * 0.22f}, {x, cy + size * 0.02f}},
        colour);
}

namespace {

// `dashed` picks both the ring's style and the symbol in the middle. `cx` serves as the vertical
// centre too, so the canvas has to be square.
void PaintZone(Canvas& c, Rgba colour, bool dashed) {
    const float s = static_cast<float>(c.Width());
    const float cx = s * 0.5f, r = s * 0.40f, thickness = s * 0.075f;
    c.Circle(cx, cx, r, WithAlpha(colour, 0.2f));
    // The halo sits just outside the main ring. At 256 pixels r is 102.4 and the thickness 19.2;
    // with widths centred on the radius, the ring ends at 112 and the halo runs from there to
    // 127.36, just within the canvas.
    c.Ring(cx, cx, r + thickness * 0.9f, thickness * 0.8f, WithAlpha(colour, 0.22f));
    if (dashed) {
        // Round-ended dashes: each arc is shortened by the ends' reach, so the gaps between
        // them are as long as the dashes.
        const int dashes = 10;
        const float step = 2 * kPi / dashes;
        // The angle a round end covers, about 5.4 degrees. Each dash has 18 of the 36 degrees in a
        // step, so its line runs from 5.4 to 12.6 and the ends fill the rest. A ring so thick that
        // this passed a quarter of a step would turn the lines back to front.
        const float capAngle = thickness * 0.5f / r;
        for (int i = 0; i < dashes; ++i) {
            float a0 = step * i + capAngle, a1 = step * (i + 0.5f) - capAngle;
            const int pieces = 4;
            // Each dash is bent from four short straight lines. Their round ends overlap at the
            // joins, which doesn't show because the colour is opaque.
            for (int k = 0; k < pieces; ++k) {
                float t0 = a0 + (a1 - a0) * k / pieces, t1 = a0 + (a1 - a0) * (k + 1) / pieces;
                c.Line(cx + r * std::cos(t0), cx + r * std::sin(t0), cx + r * std::cos(t1),
                       cx + r * std::sin(t1), thickness, colour);
            }
        }
    } else {
        c.Ring(cx, cx, r, thickness, colour);
        c.Ring(cx, cx, r - thickness * 0.3f, thickness * 0.25f, WithAlpha(kWhite, 0.45f));
    }
    // The symbol in a white disc in the middle.
    c.Circle(cx, cx, s * 0.2f, kWhite);
    if (dashed) {
        PaintFlagSymbol(c, cx, cx, s * 0.26f, colour);
    } else {
        PaintPersonSymbol(c, cx, cx, s * 0.26f, colour);
    }
}

}  // namespace

void PaintPickupZone(Canvas& c) {
    PaintZone(c, Opaque(0.16f, 0.52f, 1.0f), false);
}

void PaintDropZone(Canvas& c) {
    PaintZone(c, Opaque(0.15f, 0.78f, 0.32f), true);
}

void PaintPuff(Canvas& c) {
    const float s = static_cast<float>(c.Width());
    c.Circle(s * 0.5f, s * 0.5f, s * 0.3f, Opaque(0.9f, 0.87f, 0.82f));
    c.Circle(s * 0.42f, s * 0.42f, s * 0.16f, Opaque(0.98f, 0.97f, 0.95f));
    // The circles stop well short of the edge, which leaves the blur room to fade. The radius is
    // cut to a whole number: 3 pixels at 64.
    c.Blur(static_cast<int>(s * 0.06f));
}

void PaintNote(Canvas& c) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const Rgba green = Opaque(0.36f, 0.72f, 0.38f);
    c.RoundedRect(1, 1, w - 1, h - 1, 3, Shade(green, 0.75f));
    // Two pixels inside the darker rectangle on each side, which leaves that one showing as a
    // border.
    c.RoundedRect(3, 3, w - 3, h - 3, 2, Paint(Shade(green, 1.15f), green, 0, h));
    c.Ellipse(w * 0.5f, h * 0.5f, h * 0.3f, h * 0.3f, Shade(green, 0.78f));
    c.Ellipse(w * 0.5f, h * 0.5f, h * 0.2f, h * 0.2f, Shade(green, 1.2f));
    for (float x : {w * 0.14f, w * 0.86f}) c.Circle(x, h * 0.5f, h * 0.1f, Shade(green, 0.8f));
}

void PaintCoin(Canvas& c) {
    const float s = static_cast<float>(c.Width()), m = s * 0.5f;
    c.Circle(m, m, s * 0.46f, Opaque(0.78f, 0.52f, 0.08f));
    c.Circle(m, m, s * 0.41f, Paint(Opaque(1, 0.9f, 0.42f), Opaque(0.93f, 0.66f, 0.12f), 0, s));
    c.Ring(m, m, s * 0.31f, s * 0.04f, Opaque(0.86f, 0.6f, 0.1f));
    // A dollar sign: an S of two arcs, and the bar through it.
    const Rgba ink = Opaque(0.78f, 0.52f, 0.06f);
    const float r = s * 0.085f, w = s * 0.055f;
    // Draws an arc as ten straight pieces. `to` may be less than `from`, in which case it runs the
    // other way round; y points down, so negative angles lie above the centre.
    auto arc = [&](float cx, float cy, float from, float to) {
        const int steps = 10;
        for (int i = 0; i < steps; ++i) {
            float a0 = from + (to - from) * i / steps, a1 = from + (to - from) * (i + 1) / steps;
            c.Line(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1),
                   cy + r * std::sin(a1), w, ink);
        }
    };
    arc(m, m - r, -0.25f * kPi, -1.5f * kPi);  // over the top and round the left
    // Starts at the coin's centre, exactly where the upper arc ended, so the two join into one S.
    arc(m, m + r, -0.5f * kPi, 0.75f * kPi);   // round the right and under
    // The S reaches 2r above and below the centre, so the bar sticks out by 0.6r at each end.
    c.Line(m, m - 2.6f * r, m, m + 2.6f * r, w * 0.8f, ink);
    c.Ellipse(m - s * 0.14f, m - s * 0.2f, s * 0.1f, s * 0.05f, WithAlpha(kWhite, 0.6f));
}

namespace {

// Gives two vertices a point, alternating between the outer and inner radius, and starts straight
// up. With 8 points that is 16 vertices, 22.5 degrees apart.
std::vector<Vec2> StarPoints(float cx, float cy, float outer, float inner, int points) {
    std::vector<Vec2> p;
    for (int i = 0; i < points * 2; ++i) {
        float a = kPi * i / points - kPi / 2;
        float r = i % 2 == 0 ? outer : inner;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

}  // namespace

void PaintStar(Canvas& c) {
    const float s = static_cast<float>(c.Width()), m = s * 0.5f;
    c.Polygon(StarPoints(m, m, s * 0.48f, s * 0.2f, 8), Opaque(1, 0.85f, 0.3f));
    // Softens the larger star into a glow. It has to come before the smaller star, since a blur
    // takes in all that is already on the canvas.
    c.Blur(static_cast<int>(s * 0.05f));
    c.Polygon(StarPoints(m, m, s * 0.42f, s * 0.16f, 8),
              Paint(Opaque(1, 1, 0.85f), Opaque(1, 0.86f, 0.3f), s * 0.1f, s * 0.9f));
    c.Circle(m, m, s * 0.14f, kWhite);
}

void PaintSpark(Canvas& c) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // Points right: the long taper trails to the left and the widest part lies at 70% of the
    // width.
    c.Polygon({{0, h * 0.5f}, {w * 0.7f, h * 0.15f}, {w, h * 0.5f}, {w * 0.7f, h * 0.85f}},
              Opaque(1, 0.95f, 0.7f));
}

void PaintShadow(Canvas& c) {
    const float s = static_cast<float>(c.Width());
    c.SoftRoundedRect(s * 0.2f, s * 0.2f, s * 0.8f, s * 0.8f, s * 0.2f, s * 0.3f,
                      WithAlpha(Opaque(0, 0, 0), 0.5f));
}

void PaintTreeCrown(Canvas& c) {
    // Painted light, so that the block's colour gives the crown its green.
    const float s = static_cast<float>(c.Width());
    const Rgba base = Opaque(0.72f, 0.74f, 0.7f);
    c.Circle(s * 0.5f, s * 0.52f, s * 0.44f, Shade(base, 0.8f));
    const struct {
        float x, y, r;
    } kLobes[] = {{0.33f, 0.4f, 0.22f},
                  {0.6f, 0.34f, 0.24f},
                  {0.68f, 0.6f, 0.22f},
                  {0.4f, 0.66f, 0.22f},
                  {0.5f, 0.5f, 0.25f}};
    for (const auto& l : kLobes) {
        // Each lobe has its own gradient from its top to its bottom, so each looks rounded and lit
        // from above. The first one's runs from 0.18 to 0.62 of the size.
        c.Circle(s * l.x, s * l.y, s * l.r,
                 Paint(Shade(base, 1.3f), Shade(base, 0.92f), s * (l.y - l.r), s * (l.y + l.r)));
    }
    c.Ellipse(s * 0.38f, s * 0.3f, s * 0.12f, s * 0.07f, WithAlpha(kWhite, 0.35f));
}

void PaintLampHead(Canvas& c) {
    const float s = static_cast<float>(c.Width()), m = s * 0.5f;
    c.Circle(m, m, s * 0.4f, WithAlpha(Opaque(1, 0.92f, 0.6f), 0.5f));
    // Only the halo is blurred; the lamp itself is painted afterwards and stays sharp.
    c.Blur(static_cast<int>(s * 0.08f));
    c.Circle(m, m, s * 0.2f, Opaque(0.3f, 0.32f, 0.36f));
    c.Circle(m, m, s * 0.14f, Opaque(1, 0.97f, 0.82f));
}

void PaintGlow(Canvas& c) {
    // White, falling off smoothly to nothing at the edge: added over a night scene in a
    // tint, it is the light of a lamp, a window or a headlight.
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Each([&](float x, float y) {
        const float dx = (x - w * 0.5f) / (w * 0.5f), dy = (y - h * 0.5f) / (h * 0.5f);
        // The distance is capped at 1 because the corners lie further out, at about 1.41, where
        // the square below would rise again and leave a faint light.
        const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
        // Squared, so the light gathers in the middle: halfway out it is down to a quarter.
        const float k = (1 - d) * (1 - d);
        return Rgba{k, k, k, k};
    });
}

void PaintGeneric(Canvas& c, float radius) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.RoundedRect(1, 1, w - 1, h - 1, radius, Opaque(0.62f, 0.64f, 0.7f));
    // The face lies 2 pixels inside the border, and its radius is 2 smaller so that both corners
    // curve about the same centre: 16 and 14 on a default tile.
    c.RoundedRect(3, 3, w - 3, h - 3, radius - 2,
                  Paint(Opaque(0.96f, 0.96f, 0.98f), Opaque(0.84f, 0.85f, 0.9f), 0, h));
    c.Circle(w * 0.5f, h * 0.5f, std::min(w, h) * 0.12f, Opaque(0.7f, 0.72f, 0.78f));
}

}  // namespace taxi::art
