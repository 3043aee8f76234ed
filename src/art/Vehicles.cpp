// Cars and people seen from above, front towards the top of the picture. Sizes are worked
// out from the canvas, so a picture may be painted at any resolution.

#include <algorithm>
#include <cmath>

#include "art/PicturePainters.h"

namespace taxi::art {

namespace {

constexpr Rgba kTyre = Opaque(0.11f, 0.11f, 0.13f);
constexpr Rgba kGlassLight = Opaque(0.42f, 0.58f, 0.70f);
constexpr Rgba kGlassDark = Opaque(0.13f, 0.18f, 0.25f);
constexpr Rgba kHeadlight = Opaque(1.0f, 0.97f, 0.80f);
constexpr Rgba kTailLight = Opaque(0.86f, 0.14f, 0.14f);
constexpr Rgba kWhite = Opaque(1, 1, 1);
constexpr Rgba kBlack = Opaque(0.08f, 0.08f, 0.1f);

// Where the parts of a car begin along it, as fractions of the picture's height from the
// front.
struct CarRows {
    float hoodEnd = 0.30f;    // windscreen begins
    float screenEnd = 0.43f;  // roof begins
    float roofEnd = 0.72f;    // rear window begins
    float rearEnd = 0.82f;    // boot begins
};

// Proportions of a car, as fractions of the picture's height (rows, from the front) and
// width (columns).
struct CarLook {
    Rgba body;
    Rgba trim = kWhite;
    float radius = 0.12f;  // body corner radius, of the width
    CarRows rows = {};
    float cabinInset = 0.17f;  // roof narrower than the body, each side, of the width
    float frontWheel = 0.20f;  // centre rows of the wheels
    float rearWheel = 0.78f;
    bool roofSign = false;
    bool checker = false;
    bool centreStripes = false;
    bool spoiler = false;
    bool roofRibs = false;  // vans: a ribbed roof instead of a rear window
};

// Paints a part on both sides of the car, the left first: `part(edge, in)` is given that
// side's edge and the direction into the car along x (+1 on the left, -1 on the right).
template <class Part>
void BothSides(float left, float right, Part part) {
    part(left, 1.0f);
    part(right, -1.0f);
}

// Two columns of one side, the outer one (nearer that side's edge) and the inner one, as
// they stand from left to right.
struct Columns {
    float left, right;
};
Columns Across(float in, float outer, float inner) {
    return in > 0 ? Columns{outer, inner} : Columns{inner, outer};
}

void PaintCar(Canvas& c, const CarLook& look) {
    const float w = static_cast<float>(c.Width());
    const float h = static_cast<float>(c.Height());
    const float bodyL = w * 0.11f, bodyR = w * 0.89f;
    const float top = h * 0.02f, bottom = h * 0.98f;
    const float radius = w * look.radius;
    auto row = [h](float f) { return h * f; };
    const CarRows& rows = look.rows;

    // Wheels first, so that the body covers all but what peeks out at the sides.
    const float wheelHalf = h * 0.075f;
    for (float centre : {look.frontWheel, look.rearWheel}) {
        for (float x : {w * 0.05f, w * 0.95f - w * 0.14f}) {
            c.RoundedRect(x, row(centre) - wheelHalf, x + w * 0.14f, row(centre) + wheelHalf,
                          w * 0.04f, kTyre);
        }
    }

    // The body: a darker rim, then the paint lit from the front.
    c.RoundedRect(bodyL, top, bodyR, bottom, radius, Shade(look.body, 0.62f));
    const float rim = std::max(1.5f, w * 0.022f);
    c.RoundedRect(bodyL + rim, top + rim, bodyR - rim, bottom - rim, radius - rim,
                  Paint(Shade(look.body, 1.08f), Shade(look.body, 0.9f), top, bottom));
    // Curved flanks read as darker bands along the sides.
    BothSides(bodyL, bodyR, [&](float edge, float in) {
        const Columns x = Across(in, edge + in * rim, edge + in * (w * 0.11f));
        c.RoundedRect(x.left, top + radius, x.right, bottom - radius, w * 0.04f,
                      WithAlpha(kBlack, 0.14f));
    });

    if (look.checker) {
        // Two rows of squares along each flank, between the wheels.
        float s = w * 0.045f;
        for (float x0 : {bodyL + rim + w * 0.005f, bodyR - rim - w * 0.005f - 2 * s}) {
            int i = 0;
            for (float y = row(rows.hoodEnd + 0.02f); y + s <= row(rows.rearEnd); y += s, ++i) {
                c.RoundedRect(x0, y, x0 + s, y + s, 0, (i % 2) ? kBlack : kWhite);
                c.RoundedRect(x0 + s, y, x0 + 2 * s, y + s, 0, (i % 2) ? kWhite : kBlack);
            }
        }
    }
    if (look.centreStripes) {
        for (float x : {w * 0.42f, w * 0.54f}) {
            c.RoundedRect(x, top + rim, x + w * 0.05f, bottom - rim, 0,
                          WithAlpha(look.trim, 0.95f));
        }
    }

    const float cabinL = bodyL + w * look.cabinInset * 0.78f + rim;
    const float cabinR = bodyR - w * look.cabinInset * 0.78f - rim;
    // Mirrors stand out of the body just behind the hood.
    BothSides(bodyL, bodyR, [&](float edge, float in) {
        c.Ellipse(edge - in * (w * 0.01f), row(rows.hoodEnd + 0.03f), w * 0.06f, h * 0.018f,
                  Shade(look.body, 0.7f));
    });

    // Windscreen: wide at the hood, narrowing to the roof.
    c.Polygon({{bodyL + w * 0.09f, row(rows.hoodEnd)},
               {bodyR - w * 0.09f, row(rows.hoodEnd)},
               {cabinR, row(rows.screenEnd)},
               {cabinL, row(rows.screenEnd)}},
              Paint(kGlassLight, kGlassDark, row(rows.hoodEnd), row(rows.screenEnd)));
    c.Line(bodyL + w * 0.22f, row(rows.hoodEnd + 0.06f), bodyL + w * 0.36f,
           row(rows.hoodEnd + 0.015f), w * 0.03f, WithAlpha(kWhite, 0.35f));
    // Side windows: slivers along the cabin.
    if (!look.roofRibs) {
        BothSides(cabinL, cabinR, [&](float edge, float in) {
            // Wider at the windscreen than at the rear.
            const Columns front = Across(in, edge - in * (w * 0.07f), edge);
            const Columns back = Across(in, edge - in * (w * 0.06f), edge);
            c.Polygon({{front.left, row(rows.screenEnd)},
                       {front.right, row(rows.screenEnd)},
                       {back.right, row(rows.roofEnd)},
                       {back.left, row(rows.roofEnd)}},
                      kGlassDark);
        });
    }
    // The roof, the most lit part of the car.
    c.RoundedRect(cabinL, row(rows.screenEnd) - 1, cabinR,
                  row(look.roofRibs ? 0.97f : rows.roofEnd) + 1, w * 0.06f,
                  Paint(Shade(look.body, 1.16f), Shade(look.body, 1.02f), row(rows.screenEnd),
                        row(rows.roofEnd)));
    if (look.roofRibs) {
        for (float f = rows.screenEnd + 0.08f; f < 0.94f; f += 0.07f) {
            c.Line(cabinL + w * 0.03f, row(f), cabinR - w * 0.03f, row(f), w * 0.018f,
                   WithAlpha(kBlack, 0.16f));
        }
    } else {
        c.Polygon({{cabinL, row(rows.roofEnd)},
                   {cabinR, row(rows.roofEnd)},
                   {bodyR - w * 0.12f, row(rows.rearEnd)},
                   {bodyL + w * 0.12f, row(rows.rearEnd)}},
                  Paint(kGlassDark, Mix(kGlassDark, kGlassLight, 0.4f), row(rows.roofEnd),
                        row(rows.rearEnd)));
    }

    if (look.roofSign) {
        float cx = w * 0.5f, cy = row((rows.screenEnd + rows.roofEnd) * 0.5f);
        float sw = (cabinR - cabinL) * 0.62f, sh = h * 0.065f;
        c.RoundedRect(cx - sw * 0.5f - 1.5f, cy - sh * 0.5f - 1.5f, cx + sw * 0.5f + 1.5f,
                      cy + sh * 0.5f + 1.5f, w * 0.04f, Shade(look.trim, 0.45f));
        c.RoundedRect(cx - sw * 0.5f, cy - sh * 0.5f, cx + sw * 0.5f, cy + sh * 0.5f, w * 0.035f,
                      Paint(kWhite, look.trim, cy - sh * 0.5f, cy + sh * 0.5f));
        // The lettering, too small to read, as a dark bar.
        c.RoundedRect(cx - sw * 0.3f, cy - sh * 0.12f, cx + sw * 0.3f, cy + sh * 0.12f, 1,
                      WithAlpha(kBlack, 0.7f));
    }
    if (look.spoiler) {
        c.RoundedRect(bodyL - w * 0.02f, row(0.925f), bodyR + w * 0.02f, row(0.965f), w * 0.02f,
                      Shade(look.body, 0.45f));
    }

    // Lights at the four corners.
    BothSides(bodyL, bodyR, [&](float edge, float in) {
        c.Ellipse(edge + in * (w * 0.17f), top + h * 0.022f, w * 0.1f, h * 0.016f, kHeadlight);
    });
    BothSides(bodyL, bodyR, [&](float edge, float in) {
        const Columns x = Across(in, edge + in * (w * 0.06f), edge + in * (w * 0.24f));
        c.RoundedRect(x.left, bottom - h * 0.03f, x.right, bottom - h * 0.012f, 2, kTailLight);
    });
}

}  // namespace

void PaintTaxi(Canvas& c, int model) {
    static const CarLook kTaxis[] = {
        // the classic: yellow with a checker band
        {.body = Opaque(1.0f, 0.78f, 0.12f),
         .trim = Opaque(1.0f, 0.93f, 0.55f),
         .roofSign = true,
         .checker = true},
        // a short orange runabout
        {.body = Opaque(1.0f, 0.52f, 0.16f),
         .trim = Opaque(1.0f, 0.95f, 0.8f),
         .radius = 0.2f,
         .rows = {0.24f, 0.37f, 0.74f, 0.86f},
         .roofSign = true},
        // sky blue with racing stripes
        {.body = Opaque(0.28f, 0.64f, 0.96f),
         .trim = Opaque(1, 1, 1),
         .rows = {0.33f, 0.46f},
         .roofSign = true,
         .centreStripes = true},
        // a long purple cab with gold trim (and any other model)
        {.body = Opaque(0.62f, 0.32f, 0.82f),
         .trim = Opaque(1.0f, 0.84f, 0.35f),
         .radius = 0.1f,
         .rows = {0.26f, 0.36f, 0.78f, 0.87f},
         .roofSign = true,
         .checker = true},
    };
    PaintCar(c, kTaxis[model >= 0 && model < 3 ? model : 3]);
}

void PaintSedan(Canvas& c) {
    PaintCar(c, {.body = Opaque(0.24f, 0.62f, 0.58f)});
}

void PaintSports(Canvas& c) {
    PaintCar(c, {.body = Opaque(0.9f, 0.16f, 0.2f),
                 .radius = 0.34f,
                 .rows = {0.40f, 0.50f, 0.68f, 0.76f},
                 .cabinInset = 0.22f,
                 .centreStripes = true,
                 .spoiler = true});
}

void PaintVan(Canvas& c) {
    PaintCar(c, {.body = Opaque(0.93f, 0.94f, 0.96f),
                 .radius = 0.1f,
                 .rows = {0.1f, 0.2f},
                 .cabinInset = 0.06f,
                 .frontWheel = 0.17f,
                 .rearWheel = 0.8f,
                 .roofRibs = true});
    // A coloured band tells a delivery van at a glance.
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.RoundedRect(w * 0.14f, h * 0.22f, w * 0.86f, h * 0.3f, 2, Opaque(0.2f, 0.45f, 0.85f));
}

void PaintBus(Canvas& c) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const Rgba body = Opaque(0.95f, 0.42f, 0.18f);
    for (float centre : {0.14f, 0.8f, 0.88f}) {
        for (float x : {w * 0.04f, w * 0.82f}) {
            c.RoundedRect(x, h * (centre - 0.04f), x + w * 0.14f, h * (centre + 0.04f), 3, kTyre);
        }
    }
    c.RoundedRect(w * 0.09f, h * 0.01f, w * 0.91f, h * 0.99f, w * 0.1f, Shade(body, 0.62f));
    c.RoundedRect(w * 0.11f, h * 0.015f, w * 0.89f, h * 0.985f, w * 0.09f,
                  Paint(Shade(body, 1.08f), Shade(body, 0.92f), 0, h));
    // Windscreen across the front, windows along both sides.
    c.RoundedRect(w * 0.16f, h * 0.03f, w * 0.84f, h * 0.085f, 4,
                  Paint(kGlassLight, kGlassDark, h * 0.03f, h * 0.085f));
    for (float x : {w * 0.13f, w * 0.8f}) {
        for (float y = 0.11f; y < 0.92f; y += 0.085f) {
            c.RoundedRect(x, h * y, x + w * 0.07f, h * (y + 0.07f), 2, kGlassDark);
        }
    }
    // A white roof with its air conditioners.
    c.RoundedRect(w * 0.23f, h * 0.1f, w * 0.77f, h * 0.96f, w * 0.06f,
                  Paint(Opaque(0.98f, 0.97f, 0.94f), Opaque(0.88f, 0.87f, 0.84f), 0, h));
    for (float y : {0.28f, 0.62f}) {
        c.RoundedRect(w * 0.33f, h * y, w * 0.67f, h * (y + 0.1f), 4, Opaque(0.72f, 0.74f, 0.78f));
        c.RoundedRect(w * 0.38f, h * (y + 0.015f), w * 0.62f, h * (y + 0.085f), 3,
                      Opaque(0.6f, 0.62f, 0.66f));
    }
    for (float x : {w * 0.26f, w * 0.74f}) {
        c.Ellipse(x, h * 0.014f, w * 0.08f, h * 0.008f, kHeadlight);
    }
    for (Columns x : {Columns{w * 0.15f, w * 0.3f}, Columns{w * 0.7f, w * 0.85f}}) {
        c.RoundedRect(x.left, h * 0.975f, x.right, h * 0.987f, 2, kTailLight);
    }
}

void PaintPerson(Canvas& c, int look, int frame) {
    struct Look {
        Rgba shirt, hair, skin;
        int extra;  // 0 bag, 1 hat, 2 backpack, 3 hat
    };
    static const Look kLooks[] = {
        {Opaque(0.9f, 0.25f, 0.3f), Opaque(0.35f, 0.22f, 0.12f), Opaque(0.96f, 0.78f, 0.62f), 0},
        {Opaque(0.22f, 0.5f, 0.92f), Opaque(0.95f, 0.82f, 0.4f), Opaque(0.98f, 0.84f, 0.7f), 1},
        {Opaque(0.25f, 0.72f, 0.4f), Opaque(0.1f, 0.08f, 0.08f), Opaque(0.62f, 0.42f, 0.28f), 2},
        {Opaque(0.6f, 0.36f, 0.8f), Opaque(0.62f, 0.62f, 0.64f), Opaque(0.9f, 0.72f, 0.58f), 3},
    };
    const Look& l = kLooks[std::clamp(look, 0, 3)];
    const float s = static_cast<float>(c.Width()) / 64.0f;
    const float swing = (frame % 2 == 0 ? 1.0f : -1.0f) * 5 * s;
    // Arms swing opposite to each other; hands show at their ends.
    for (float arm : {-1.0f, 1.0f}) {
        c.Ellipse((32 + 15 * arm) * s, 35 * s + arm * swing, 4.5f * s, 8 * s, Shade(l.shirt, 0.8f));
    }
    for (float arm : {-1.0f, 1.0f}) {
        c.Circle((32 + 15 * arm) * s, 35 * s + arm * swing - 7 * s, 3 * s, l.skin);
    }
    if (l.extra == 2) {
        c.RoundedRect(23 * s, 38 * s, 41 * s, 50 * s, 4 * s, Opaque(0.3f, 0.3f, 0.36f));
    }
    c.Ellipse(32 * s, 35 * s, 15 * s, 9 * s,
              Paint(Shade(l.shirt, 1.1f), Shade(l.shirt, 0.9f), 26 * s, 44 * s));
    if (l.extra == 0) {
        c.RoundedRect(49 * s, 40 * s - swing * 0.5f, 58 * s, 52 * s - swing * 0.5f, 2 * s,
                      Opaque(0.55f, 0.35f, 0.2f));
    }
    // The head from above: mostly hair, the face just showing at the front.
    c.Ellipse(32 * s, 26.5f * s, 6 * s, 4 * s, l.skin);
    c.Circle(32 * s, 31 * s, 8.5f * s, Paint(Shade(l.hair, 1.2f), l.hair, 23 * s, 39 * s));
    if (l.extra == 1 || l.extra == 3) {
        Rgba hat = l.extra == 1 ? Opaque(0.95f, 0.9f, 0.75f) : Opaque(0.2f, 0.22f, 0.3f);
        c.Circle(32 * s, 31 * s, 11 * s, Shade(hat, 0.85f));
        c.Circle(32 * s, 31 * s, 7 * s, hat);
    }
}

}  // namespace taxi::art
