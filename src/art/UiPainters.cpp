// Shapes and icons of the screens. Shapes are white or grey so that an Image's tint colours
// them; icons are white on transparent.

#include <algorithm>
#include <cmath>

#include "art/PicturePainters.h"

namespace taxi::art {

namespace {

constexpr float kPi = 3.14159265f;
constexpr Rgba kWhite = Opaque(1, 1, 1);

// Draws the curve as twelve straight strokes. Angles are in radians and y grows downwards, so
// rising angles turn clockwise and kPi to 2 * kPi runs over the top. Each stroke ends where the
// same formula starts the next one, so no gap opens between them.
void Arc(Canvas& c, float cx, float cy, float r, float from, float to, float width, Rgba colour) {
    const int steps = 12;
    for (int i = 0; i < steps; ++i) {
        float a0 = from + (to - from) * i / steps, a1 = from + (to - from) * (i + 1) / steps;
        c.Line(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1),
               cy + r * std::sin(a1), width, colour);
    }
}

}  // namespace

void PaintButton(Canvas& c, float radius) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The lip follows the smaller of height and corner radius but never drops below 3. With h =
    // 100 and radius = 20 it is min(9, 6.4) = 6.4; with h = 30 and radius = 10 the 2.7 is raised
    // to 3.
    const float lip = std::max(3.0f, std::min(h * 0.09f, radius * 0.32f));
    // The darker lip below gives the button its thickness; the face is lit from above.
    c.RoundedRect(0, lip, w, h, radius, Opaque(0.68f, 0.68f, 0.68f));
    c.RoundedRect(0, 0, w, h - lip, radius, Paint(kWhite, Opaque(0.92f, 0.92f, 0.92f), 0, h - lip));
    // The sheen's height is capped by the radius so that it stays near the top of a tall button: h
    // = 100 and radius = 20 give min(26, 18) = 18. Its corners take half of that, which rounds its
    // ends fully.
    float band = std::min(h * 0.26f, radius * 0.9f);
    c.RoundedRect(radius * 0.35f, h * 0.04f, w - radius * 0.35f, h * 0.04f + band, band * 0.5f,
                  WithAlpha(kWhite, 0.35f));
}

void PaintPanel(Canvas& c, float radius) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // Two hundredths of the shorter side, at least 2: a 400 by 300 panel gets 6. The inner corner
    // radius below shrinks by the same amount, which keeps the rim equally wide around the
    // corners.
    const float border = std::max(2.0f, std::min(w, h) * 0.02f);
    c.RoundedRect(0, 0, w, h, radius, Opaque(0.86f, 0.86f, 0.88f));
    c.RoundedRect(border, border, w - border, h - border, radius - border,
                  Paint(kWhite, Opaque(0.97f, 0.97f, 0.98f), 0, h));
}

void PaintRounded(Canvas& c, float radius) {
    c.RoundedRect(0, 0, static_cast<float>(c.Width()), static_cast<float>(c.Height()), radius,
                  kWhite);
}

void PaintPanelShadow(Canvas& c, float radius, float margin) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // The shape's edge, softened over the margin on both sides of it.
    c.SoftRoundedRect(margin, margin, w - margin, h - margin, radius + margin * 0.5f, margin * 1.6f,
                      WithAlpha(Opaque(0, 0, 0), 0.4f));
}

void PaintMarker(Canvas& c, int kind) {
    const float s = static_cast<float>(c.Width()), m = s * 0.5f;
    static const Rgba kFills[] = {Opaque(0.16f, 0.52f, 1.0f), Opaque(0.15f, 0.76f, 0.32f),
                                  Opaque(0.68f, 0.7f, 0.74f), Opaque(0.15f, 0.76f, 0.32f)};
    // The range is tested before the table is read. A kind outside 0 to 3 takes the grey of entry
    // 2, while the switch below gives it the tick of the default case.
    Rgba fill = kFills[kind < 0 || kind > 3 ? 2 : kind];
    // Painted from the back forwards. At s = 100 the shadow sits 3 lower and reaches 50 + 3 + 47 =
    // 100, just the bottom edge, and the white disc stands out 46 - 38 = 8 around the coloured one
    // as a ring.
    c.Circle(m, m + s * 0.03f, s * 0.47f, WithAlpha(Opaque(0, 0, 0), 0.25f));
    c.Circle(m, m, s * 0.46f, kWhite);
    c.Circle(m, m, s * 0.38f, Paint(Shade(fill, 1.15f), Shade(fill, 0.85f), 0, s));
    switch (kind) {
        case 0:
            PaintPersonSymbol(c, m, m, s * 0.42f, kWhite);
            break;
        case 1:
            PaintFlagSymbol(c, m, m, s * 0.42f, kWhite);
            break;
        case 2:
            c.Circle(m, m, s * 0.1f, WithAlpha(kWhite, 0.8f));
            break;
        default:
            // The tick's two strokes share the point (m - 0.04 s, m + 0.14 s), its lowest; move
            // both ends together.
            c.Line(m - s * 0.17f, m, m - s * 0.04f, m + s * 0.14f, s * 0.09f, kWhite);
            c.Line(m - s * 0.04f, m + s * 0.14f, m + s * 0.19f, m - s * 0.13f, s * 0.09f, kWhite);
            break;
    }
}

void PaintTitle(Canvas& c) {
    // A taxi's roof sign, grown into the game's sign: the title text goes on top of it.
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const Rgba yellow = Opaque(1.0f, 0.8f, 0.12f);
    c.SoftRoundedRect(w * 0.03f, h * 0.1f, w * 0.97f, h * 0.93f, h * 0.2f, h * 0.06f,
                      WithAlpha(Opaque(0, 0, 0), 0.25f));
    // The sign's foot. The sign painted next reaches down to 0.84 h and hides its upper edge, so
    // only the part that widens below shows.
    c.Polygon({{w * 0.12f, h * 0.82f},
               {w * 0.88f, h * 0.82f},
               {w * 0.95f, h * 0.95f},
               {w * 0.05f, h * 0.95f}},
              Opaque(0.16f, 0.16f, 0.2f));
    c.RoundedRect(w * 0.04f, h * 0.06f, w * 0.96f, h * 0.84f, h * 0.18f, Shade(yellow, 0.7f));
    c.RoundedRect(w * 0.05f, h * 0.07f, w * 0.95f, h * 0.8f, h * 0.16f,
                  Paint(Opaque(1, 0.93f, 0.5f), yellow, h * 0.07f, h * 0.5f));
    // The checker band under the lettering.
    const float sq = h * 0.07f;
    int i = 0;
    // Only whole squares are painted. On a 1000 by 300 canvas sq is 21 and the band runs from 120
    // towards 880, so 36 columns fit and end at 876. The two rows use opposite colours for the
    // same i, which makes the checker.
    for (float x = w * 0.12f; x + sq <= w * 0.88f; x += sq, ++i) {
        c.RoundedRect(x, h * 0.62f, x + sq, h * 0.62f + sq, 0,
                      i % 2 ? Opaque(0.1f, 0.1f, 0.12f) : kWhite);
        c.RoundedRect(x, h * 0.62f + sq, x + sq, h * 0.62f + 2 * sq, 0,
                      i % 2 ? kWhite : Opaque(0.1f, 0.1f, 0.12f));
    }
    c.RoundedRect(w * 0.1f, h * 0.1f, w * 0.9f, h * 0.2f, h * 0.05f, WithAlpha(kWhite, 0.35f));
}

void PaintSpeaker(Canvas& c, bool on) {
    // The icon is scaled by the width alone, as are the ones below, so it needs a square canvas to
    // sit centred.
    const float s = static_cast<float>(c.Width());
    c.RoundedRect(s * 0.14f, s * 0.37f, s * 0.34f, s * 0.63f, s * 0.04f, kWhite);
    c.Polygon({{s * 0.3f, s * 0.37f},
               {s * 0.52f, s * 0.18f},
               {s * 0.52f, s * 0.82f},
               {s * 0.3f, s * 0.63f}},
              kWhite);
    if (on) {
        // Angles either side of zero open the waves to the right, away from the cone; 0.9 radians
        // is about 52 degrees up and down.
        Arc(c, s * 0.5f, s * 0.5f, s * 0.16f, -0.9f, 0.9f, s * 0.07f, kWhite);
        Arc(c, s * 0.5f, s * 0.5f, s * 0.3f, -0.85f, 0.85f, s * 0.07f, kWhite);
    } else {
        c.Line(s * 0.62f, s * 0.36f, s * 0.86f, s * 0.64f, s * 0.08f, kWhite);
        c.Line(s * 0.86f, s * 0.36f, s * 0.62f, s * 0.64f, s * 0.08f, kWhite);
    }
}

void PaintPlayIcon(Canvas& c) {
    const float s = static_cast<float>(c.Width());
    // The corners average to x = 0.47 s, close to the middle, although the triangle's box lies
    // further right. Centring the box instead would make the sign look pushed to the left.
    c.Polygon({{s * 0.3f, s * 0.18f}, {s * 0.82f, s * 0.5f}, {s * 0.3f, s * 0.82f}}, kWhite);
}

// A video camera seen side on: a rounded body with a play sign cut in, and the lens
// flaring out to its right.
void PaintVideoIcon(Canvas& c) {
    const float s = static_cast<float>(c.Width());
    c.RoundedRect(s * 0.1f, s * 0.26f, s * 0.66f, s * 0.74f, s * 0.1f, kWhite);
    c.Polygon({{s * 0.64f, s * 0.44f},
               {s * 0.9f, s * 0.28f},
               {s * 0.9f, s * 0.72f},
               {s * 0.64f, s * 0.56f}},
              kWhite);
    // The play sign is translucent black laid over the white body, not a hole, so it must come
    // after the body.
    c.Polygon({{s * 0.3f, s * 0.36f}, {s * 0.5f, s * 0.5f}, {s * 0.3f, s * 0.64f}},
              WithAlpha(Opaque(0, 0, 0), 0.45f));
}

void PaintArrow(Canvas& c, bool right) {
    const float s = static_cast<float>(c.Width());
    // The two directions are mirror images: 0.66 and 0.34 add up to 1, as do 0.4 and 0.6.
    float tip = right ? s * 0.66f : s * 0.34f, back = right ? s * 0.4f : s * 0.6f;
    c.Line(back, s * 0.22f, tip, s * 0.5f, s * 0.12f, kWhite);
    c.Line(tip, s * 0.5f, back, s * 0.78f, s * 0.12f, kWhite);
}

void PaintLock(Canvas& c) {
    const float s = static_cast<float>(c.Width());
    // The shackle's top half ends at x = 0.33 s and 0.67 s, where the two straight legs take over.
    // The legs run to 0.5 s, past the body's top at 0.46 s, and the body painted after them covers
    // their ends.
    Arc(c, s * 0.5f, s * 0.42f, s * 0.17f, kPi, 2 * kPi, s * 0.08f, kWhite);
    c.Line(s * 0.33f, s * 0.42f, s * 0.33f, s * 0.5f, s * 0.08f, kWhite);
    c.Line(s * 0.67f, s * 0.42f, s * 0.67f, s * 0.5f, s * 0.08f, kWhite);
    c.RoundedRect(s * 0.22f, s * 0.46f, s * 0.78f, s * 0.84f, s * 0.08f, kWhite);
    c.Circle(s * 0.5f, s * 0.62f, s * 0.06f, WithAlpha(Opaque(0, 0, 0), 0.5f));
}

void PaintCheck(Canvas& c) {
    const float s = static_cast<float>(c.Width());
    c.Line(s * 0.22f, s * 0.52f, s * 0.42f, s * 0.72f, s * 0.12f, kWhite);
    c.Line(s * 0.42f, s * 0.72f, s * 0.8f, s * 0.3f, s * 0.12f, kWhite);
}

void PaintClose(Canvas& c) {
    const float s = static_cast<float>(c.Width());
    c.Line(s * 0.3f, s * 0.3f, s * 0.7f, s * 0.7f, s * 0.11f, kWhite);
    c.Line(s * 0.7f, s * 0.3f, s * 0.3f, s * 0.7f, s * 0.11f, kWhite);
}

void PaintTap(Canvas& c) {
    const float s = static_cast<float>(c.Width()), m = s * 0.5f;
    // Opacity rises from 0.45 through 0.7 to full towards the centre, so the mark fades outwards.
    c.Ring(m, m, s * 0.4f, s * 0.04f, WithAlpha(kWhite, 0.45f));
    c.Ring(m, m, s * 0.28f, s * 0.05f, WithAlpha(kWhite, 0.7f));
    c.Circle(m, m, s * 0.15f, kWhite);
}

}  // namespace taxi::art
