#include "render/Promotion.h"

#include <algorithm>
#include <cmath>

namespace taxi::render {

namespace {

constexpr float kPi = 3.14159265f;

// How fast the town scrolls by, in view units a second.
constexpr float kScrollSpeed = 420;
// The oncoming traffic's speed past the taxi.
constexpr float kOncomingSpeed = 800;
// The street: the road between the kerbs, a sidewalk on each side, the blocks beyond.
constexpr float kRoadLeft = 240, kRoadRight = 480, kSidewalk = 30;
constexpr float kBlockLeftEdge = 200, kBlockRightEdge = 520;
// Buildings stand in slots of this length along the street, an alley between them.
constexpr float kSlot = 300, kAlley = 36, kFace = 46;
constexpr float kLampSpacing = 320;

Rgba8 C(float r, float g, float b, float a = 1) {
    return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

Rgba8 Scaled(Rgba8 c, float k) {
    auto s = [k](uint8_t v) {
        return static_cast<uint8_t>(std::clamp(std::lround(v * k), 0L, 255L));
    };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

// The same few buildings for the same slot on every frame.
uint32_t Hash(int64_t a, int64_t b) {
    uint64_t x = static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull ^
                 static_cast<uint64_t>(b) * 0xC2B2AE3D27D4EB4Full;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return static_cast<uint32_t>(x);
}

// 0 to 1 with a little overshoot at the end: a sign that pops into place.
float EaseOutBack(float k) {
    k = std::clamp(k, 0.0f, 1.0f) - 1;
    constexpr float kOver = 1.7f;
    return 1 + k * k * ((kOver + 1) * k + kOver);
}

float EaseOut(float k) {
    k = std::clamp(k, 0.0f, 1.0f);
    return 1 - (1 - k) * (1 - k);
}

bool Inside(const PixelRect& r, Vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

}  // namespace

Promotion::Promotion(double seconds) : seconds_(std::max(seconds, 0.0)) {
    if (seconds_ <= 0) outcome_ = ShowResult::Finished;
}

void Promotion::Advance(double realSeconds) {
    if (outcome_ || !(realSeconds > 0)) return;
    elapsed_ = std::min(seconds_, elapsed_ + std::min(realSeconds, kLongestStep));
    // Within a nanosecond of the end is the end: steps of a sixtieth do not add up exactly.
    if (elapsed_ >= seconds_ - 1e-9) {
        elapsed_ = seconds_;
        outcome_ = ShowResult::Finished;
    }
}

int Promotion::Countdown() const {
    // A hair's tolerance so that a countdown that has just reached a whole second shows it.
    return std::max(0, static_cast<int>(std::ceil(SecondsLeft() - 1e-9)));
}

std::string Promotion::CountdownText() const {
    const int left = Countdown();
    return left > 0 ? "Reward in " + std::to_string(left) : "Reward earned!";
}

bool Promotion::CloseShown() const {
    return !outcome_ && elapsed_ >= kCloseAfter - 1e-9;
}

PixelRect Promotion::CloseDrawn() {
    return {kViewWidth - 24 - 72, 24, 72, 72};
}

PixelRect Promotion::CloseTarget() {
    return {kViewWidth - 130, 0, 130, 130};
}

void Promotion::PointerDown(Vec2 viewPoint) {
    pressedOnClose_ = CloseShown() && Inside(CloseTarget(), viewPoint);
}

void Promotion::PointerUp(Vec2 viewPoint) {
    const bool closes = pressedOnClose_ && CloseShown() && Inside(CloseTarget(), viewPoint);
    pressedOnClose_ = false;
    if (closes) outcome_ = ShowResult::Skipped;
}

std::vector<PromoSound> Promotion::TakeSounds() {
    std::vector<PromoSound> due;
    if (outcome_) return due;
    if (!beganSounds_) {
        beganSounds_ = true;
        due.push_back({"jingle", false, 0.8f, 1});
        due.push_back({"engine", true, 0.22f, 1.15f});
    }
    if (!endSound_ && SecondsLeft() <= kEndCard) {
        endSound_ = true;
        due.push_back({"cash", false, 0.7f, 1});
    }
    return due;
}

// ------------------------------------------------------------------ shapes

void Promotion::Fill(float x, float y, float w, float h, Rgba8 colour) {
    if (w <= 0 || h <= 0 || colour.a == 0) return;
    PromoItem item;
    item.shape = PromoShape::Fill;
    item.box = {box_.x + x * box_.scale, box_.y + y * box_.scale, w * box_.scale, h * box_.scale};
    item.colour = colour;
    items_.push_back(std::move(item));
}

void Promotion::Picture(std::string_view name, float cx, float cy, float w, float h, Rgba8 tint,
                        float angle, float radius) {
    if (w <= 0 || h <= 0 || tint.a == 0) return;
    PromoItem item;
    item.shape = PromoShape::Picture;
    item.box = {box_.x + (cx - w / 2) * box_.scale, box_.y + (cy - h / 2) * box_.scale,
                w * box_.scale, h * box_.scale};
    item.colour = tint;
    item.picture = name;
    item.angle = angle;
    item.radius = radius < 0 ? -1 : radius * box_.scale;
    items_.push_back(std::move(item));
}

void Promotion::Glow(float cx, float cy, float w, float h, Rgba8 colour) {
    const size_t before = items_.size();
    Picture("glow", cx, cy, w, h, colour);
    if (items_.size() > before) items_.back().shape = PromoShape::Glow;
}

void Promotion::Text(std::string text, float cx, float cy, float w, float h, int size, Rgba8 colour,
                     bool bold) {
    if (text.empty() || colour.a == 0) return;
    PromoItem item;
    item.shape = PromoShape::Text;
    item.box = {box_.x + (cx - w / 2) * box_.scale, box_.y + (cy - h / 2) * box_.scale,
                w * box_.scale, h * box_.scale};
    item.colour = colour;
    item.text = std::move(text);
    item.pixelSize = std::max(1, static_cast<int>(std::lround(size * box_.scale)));
    item.bold = bold;
    items_.push_back(std::move(item));
}

// ------------------------------------------------------------------ the frame

Letterbox Promotion::Fit(const Letterbox& box) {
    Letterbox fitted = FitView({kViewWidth, kViewHeight}, {box.width, box.height});
    fitted.x += box.x;
    fitted.y += box.y;
    return fitted;
}

Vec2 Promotion::ToPromotion(const Letterbox& box, Vec2 point) {
    return ToView(Fit(box), point);
}

const std::vector<PromoItem>& Promotion::Lay(const Letterbox& box) {
    box_ = Fit(box);
    items_.clear();
    const float t = static_cast<float>(elapsed_);
    const float scroll = t * kScrollSpeed;
    LayStreet(scroll);
    LayBuildings(scroll);
    LayTraffic(t);
    LayOverlay(t);
    return items_;
}

void Promotion::LayStreet(float scroll) {
    // The night ground between the blocks, the sidewalks, the road and its dashes.
    Fill(0, 0, kViewWidth, kViewHeight, C(0.09f, 0.1f, 0.16f));
    Fill(kRoadLeft - kSidewalk, 0, kSidewalk, kViewHeight, C(0.25f, 0.26f, 0.34f));
    Fill(kRoadRight, 0, kSidewalk, kViewHeight, C(0.25f, 0.26f, 0.34f));
    Fill(kRoadLeft, 0, kRoadRight - kRoadLeft, kViewHeight, C(0.14f, 0.15f, 0.2f));
    Fill(kRoadLeft - 4, 0, 4, kViewHeight, C(0.36f, 0.37f, 0.45f));
    Fill(kRoadRight, 0, 4, kViewHeight, C(0.36f, 0.37f, 0.45f));
    const float centre = (kRoadLeft + kRoadRight) / 2;
    const float dashPhase = std::fmod(scroll, 120.0f);
    for (float y = dashPhase - 120; y < kViewHeight; y += 120) {
        Fill(centre - 4, y, 8, 62, C(0.92f, 0.86f, 0.6f, 0.85f));
    }
    // A passenger waiting now and then at a pickup ring by the right-hand kerb.
    const float zoneY = std::fmod(scroll + 500, 1500.0f) - 200;
    Picture("zone-pickup", 420, zoneY, 190, 190, C(1, 1, 1, 0.8f));
    Picture("passenger", kRoadRight + 16, zoneY - 10, 60, 60, C(1, 1, 1));
}

void Promotion::LayBuildings(float scroll) {
    static constexpr float kRoofs[][3] = {{0.31f, 0.27f, 0.42f},
                                          {0.21f, 0.3f, 0.39f},
                                          {0.38f, 0.27f, 0.26f},
                                          {0.25f, 0.33f, 0.31f},
                                          {0.33f, 0.32f, 0.38f}};
    std::vector<std::pair<float, float>> windowGlows;
    const float t = scroll / kScrollSpeed;
    for (int column = 0; column < 2; ++column) {
        const float offset = column == 0 ? 0 : kSlot / 2;
        const int first = static_cast<int>(std::floor((scroll + offset - kSlot) / kSlot)) - 1;
        const int last = static_cast<int>(std::ceil((kViewHeight + scroll + offset) / kSlot)) + 1;
        for (int k = first; k <= last; ++k) {
            const float bottom = kViewHeight + scroll + offset - static_cast<float>(k) * kSlot;
            const float top = bottom - (kSlot - kAlley);
            if (bottom < 0 || top > kViewHeight) continue;
            const uint32_t h = Hash(k, column);
            const float width = 150 + static_cast<float>(h % 51);
            const float x0 = column == 0 ? kBlockLeftEdge - width : kBlockRightEdge;
            const auto& rgb = kRoofs[(h >> 8) % 5];
            const Rgba8 roof = C(rgb[0], rgb[1], rgb[2]);
            // The roof with a lighter parapet, a box on it, and the face towards the viewer
            // with its row of windows, most of them lit.
            Fill(x0, top, width, bottom - top - kFace, Scaled(roof, 1.18f));
            Fill(x0 + 10, top + 10, width - 20, bottom - top - kFace - 20, roof);
            if ((h >> 12) % 3 != 0) {
                const float bx = x0 + 24 + static_cast<float>((h >> 14) % 60);
                Fill(bx, top + 40, 46, 40, Scaled(roof, 0.7f));
                Fill(bx + 4, top + 44, 38, 32, Scaled(roof, 0.9f));
            }
            Fill(x0, bottom - kFace, width, kFace, Scaled(roof, 0.5f));
            int window = 0;
            for (float wx = x0 + 14; wx + 18 <= x0 + width - 10; wx += 30, ++window) {
                const uint32_t wh = Hash(h, window);
                // A few windows go on or off as the video plays.
                const bool flips = wh % 7 == 0 && t > 1 + static_cast<float>((wh >> 4) % 50) / 10;
                const bool lit = (wh % 10 < 6) != flips;
                const Rgba8 pane =
                    lit ? ((wh >> 8) % 3 == 0 ? C(1, 0.93f, 0.7f) : C(1, 0.8f, 0.42f))
                        : C(0.1f, 0.11f, 0.17f);
                Fill(wx, bottom - kFace + 12, 18, 24, pane);
                if (lit) windowGlows.emplace_back(wx + 9, bottom - kFace + 24);
            }
        }
    }
    // Light from the windows falls on the sidewalk below them.
    for (auto [x, y] : windowGlows) Glow(x, y + 6, 56, 48, C(1, 0.78f, 0.4f, 0.3f));

    // The street lamps' pools of light, staggered along both sidewalks.
    for (int side = 0; side < 2; ++side) {
        const float offset = side == 0 ? 0 : kLampSpacing / 2;
        const float phase = std::fmod(scroll + offset, kLampSpacing);
        for (float y = phase - kLampSpacing; y < kViewHeight + kLampSpacing; y += kLampSpacing) {
            const float x = side == 0 ? kRoadLeft - kSidewalk / 2 : kRoadRight + kSidewalk / 2;
            Glow(x + (side == 0 ? 50 : -50), y, 300, 250, C(1, 0.8f, 0.45f, 0.6f));
        }
    }
}

void Promotion::LayTraffic(float t) {
    // Oncoming cars in the far lane, headlights first.
    struct Oncoming {
        std::string_view picture;
        float phase, length;
    };
    static constexpr Oncoming kCars[] = {{"sedan", 200, 200}, {"van", 1300, 218}};
    for (const Oncoming& car : kCars) {
        const float y = std::fmod(t * kOncomingSpeed + car.phase, 2200.0f) - 300;
        const float x = 300;
        Picture("shadow", x, y + 10, 130, car.length + 30, C(0, 0, 0, 0.8f));
        Glow(x - 22, y + car.length / 2 + 110, 80, 230, C(1, 0.95f, 0.78f, 0.4f));
        Glow(x + 22, y + car.length / 2 + 110, 80, 230, C(1, 0.95f, 0.78f, 0.4f));
        Picture(car.picture, x, y, 100, car.length, C(0.85f, 0.85f, 0.95f), 180);
    }

    // The taxi, weaving a little in its lane, lighting the road ahead.
    const float x = 420 + std::sin(t * 0.8f) * 8;
    const float y = 880 + std::sin(t * 1.3f) * 16;
    const float sway = std::cos(t * 0.8f) * 3;
    Glow(x - 26, y - 230, 110, 300, C(1, 0.9f, 0.6f, 0.7f));
    Glow(x + 26, y - 230, 110, 300, C(1, 0.9f, 0.6f, 0.7f));
    Picture("shadow", x, y + 10, 150, 254, C(0, 0, 0, 0.85f));
    Picture("car0", x, y, 114, 228, C(1, 1, 1), sway);
    Glow(x - 32, y + 112, 44, 34, C(1, 0.2f, 0.15f, 0.8f));
    Glow(x + 32, y + 112, 44, 34, C(1, 0.2f, 0.15f, 0.8f));

    // The lamp heads stand over everything on the street.
    for (int side = 0; side < 2; ++side) {
        const float offset = side == 0 ? 0 : kLampSpacing / 2;
        const float phase = std::fmod(t * kScrollSpeed + offset, kLampSpacing);
        for (float ly = phase - kLampSpacing; ly < kViewHeight + kLampSpacing; ly += kLampSpacing) {
            const float lx = side == 0 ? kRoadLeft - kSidewalk / 2 : kRoadRight + kSidewalk / 2;
            Picture("lamp", lx, ly, 46, 46, C(1, 1, 1));
        }
    }
}

void Promotion::LayOverlay(float t) {
    const float left = static_cast<float>(SecondsLeft());
    const float endCard = std::clamp((static_cast<float>(kEndCard) - left) / 0.35f, 0.0f, 1.0f);

    // Shade at the top and the bottom, so that the sign and the texts read over the town.
    constexpr int kBands = 36;
    for (int i = 0; i < kBands; ++i) {
        const float k = 1 - static_cast<float>(i) / kBands;
        const float a = 0.8f * k * k;
        Fill(0, static_cast<float>(i) * 12, kViewWidth, 12, C(0.03f, 0.03f, 0.08f, a));
        Fill(0, kViewHeight - static_cast<float>(i + 1) * 9, kViewWidth, 9,
             C(0.03f, 0.03f, 0.08f, a * 0.9f));
    }

    // The game's sign with its name pops in, then sits; the line under it follows.
    const float pop = 0.55f + 0.45f * EaseOutBack(t / 0.6f);
    const float signHeight = 235 * pop;
    Picture("title", kViewWidth / 2, 215, 470 * pop, signHeight, C(1, 1, 1));
    items_.back().steady = t >= 0.6f;
    // The name in steps of four pixels while it grows, so that it is laid out a few times only.
    Text("TAXI TOWN", kViewWidth / 2, 215 - 0.12f * signHeight, 0.85f * 470 * pop,
         0.4f * signHeight, static_cast<int>(std::lround(0.3f * signHeight / 4)) * 4,
         C(0.12f, 0.14f, 0.2f));
    const float lineIn = std::clamp((t - 0.5f) / 0.4f, 0.0f, 1.0f);
    Text("Pick up. Drop off. Get paid!", kViewWidth / 2 + 1, 372 + 2, 660, 60, 38,
         C(0, 0, 0, 0.6f * lineIn));
    Text("Pick up. Drop off. Get paid!", kViewWidth / 2, 372, 660, 60, 38, C(1, 1, 1, lineIn));

    // How to play, between the sign and the end card.
    if (t > 1.2f && endCard <= 0) {
        const float in = std::clamp((t - 1.2f) / 0.4f, 0.0f, 1.0f);
        const float beat = 0.8f + 0.2f * std::sin(t * 2 * kPi * 1.2f);
        Picture("tap", kViewWidth / 2, 1100, 120, 120, C(1, 1, 1, in * beat));
        Text("HOLD TO DRIVE", kViewWidth / 2, 1196, 640, 64, 46, C(1, 0.84f, 0.2f, in));
    }

    // The end card slides up over the last seconds.
    if (endCard > 0) {
        Fill(0, 0, kViewWidth, kViewHeight, C(0.02f, 0.02f, 0.06f, 0.5f * endCard));
        const float y = 700 + (1 - EaseOut(endCard)) * 760;
        Picture("panel", kViewWidth / 2, y, 600, 330, C(1, 1, 1), 0, 40);
        Text("THANKS FOR WATCHING!", kViewWidth / 2, y - 95, 540, 64, 44, C(0.12f, 0.14f, 0.2f));
        Picture("coin", kViewWidth / 2, y + 10, 100, 100, C(1, 1, 1));
        Text("Your reward is on its way", kViewWidth / 2, y + 105, 540, 50, 32,
             C(0.3f, 0.32f, 0.4f), false);
    }

    // The countdown, top left.
    Picture("rounded", 24 + 135, 24 + 34, 270, 68, C(0.04f, 0.05f, 0.1f, 0.72f), 0, 34);
    Picture("video", 24 + 38, 24 + 34, 44, 44, C(1, 1, 1));
    Text(CountdownText(), 24 + 155, 24 + 34, 200, 60, 30, C(1, 1, 1));

    // The close control, fading in once it answers.
    if (CloseShown()) {
        const float in =
            0.3f + 0.7f * std::clamp(static_cast<float>(elapsed_ - kCloseAfter) / 0.3f, 0.0f, 1.0f);
        const PixelRect r = CloseDrawn();
        Picture("rounded", r.x + r.w / 2, r.y + r.h / 2, r.w, r.h,
                C(0.04f, 0.05f, 0.1f, 0.75f * in), 0, r.w / 2);
        Picture("close", r.x + r.w / 2, r.y + r.h / 2, r.w, r.h, C(1, 1, 1, in));
    }

    // How far the video has played, along the bottom edge.
    const float done = static_cast<float>(seconds_ > 0 ? elapsed_ / seconds_ : 1);
    Fill(0, kViewHeight - 10, kViewWidth, 10, C(0, 0, 0, 0.5f));
    Fill(0, kViewHeight - 10, kViewWidth * done, 10, C(1, 0.78f, 0.12f));
}

}  // namespace taxi::render
