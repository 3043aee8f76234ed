#include "art/Paint.h"

#include <algorithm>
#include <cmath>

namespace taxi::art {

Rgba Shade(Rgba c, float k) {
    return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
}

Rgba WithAlpha(Rgba c, float a) {
    return {c.r, c.g, c.b, a};
}

Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Rgba FromArgb(uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xff) / 255.0f,
            static_cast<float>((argb >> 8) & 0xff) / 255.0f,
            static_cast<float>(argb & 0xff) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

Rgba Paint::At(float y) const {
    if (y1 == y0) return top;
    return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0)));
}

Canvas::Canvas(int width, int height) : Canvas(width, height, 0, std::max(height, 1)) {}

Canvas::Canvas(int width, int height, int firstRow, int rows)
    : Canvas(width, height, firstRow, rows, std::max(width, 1), 0) {}

Canvas::Canvas(int width, int height, int firstRow, int rows, int side, int strip)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      top_(std::clamp(firstRow, 0, height_ - 1)),
      rows_(std::clamp(rows, 1, height_ - top_)) {
    side = std::max(side, 0);
    strip = std::max(strip, 0);
    if (side >= width_ || strip >= width_ - side - side) {
        // Nothing left out: every column is held.
        leftHeld_ = rightFrom_ = held_ = width_;
    } else {
        leftHeld_ = side + strip;
        rightFrom_ = width_ - side;
        held_ = 2 * side + strip;
        middleFrom_ = side;
        middleTo_ = width_ - side;
    }
    pixels_.assign(static_cast<size_t>(held_) * static_cast<size_t>(rows_), Rgba{0, 0, 0, 0});
}

void Canvas::Clear(Rgba c) {
    Rgba premultiplied{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
    std::fill(pixels_.begin(), pixels_.end(), premultiplied);
}

void Canvas::Blend(Rgba& d, Rgba c, float coverage) {
    float a = c.a * coverage;
    if (a <= 0) return;
    float keep = 1 - a;
    d.r = c.r * a + d.r * keep;
    d.g = c.g * a + d.g * keep;
    d.b = c.b * a + d.b * keep;
    d.a = a + d.a * keep;
}

void Canvas::NoteReach(int ix0, int ix1, float alikeFrom, float alikeTo) {
    if (middleTo_ <= middleFrom_ || ix1 <= middleFrom_ || ix0 >= middleTo_) return;
    // The pixel centres of the middle's first and last columns must lie where it is alike.
    if (!(alikeFrom <= static_cast<float>(middleFrom_) + 0.5f &&
          alikeTo >= static_cast<float>(middleTo_ - 1) + 0.5f)) {
        middleAlike_ = false;
    }
}

template <class Distance>
void Canvas::Fill(float x0, float y0, float x1, float y1, const Paint& paint, Distance distance,
                  float edge, float alikeFrom, float alikeTo) {
    const float reach = 1 + edge * 0.5f;
    int ix0 = std::max(0, static_cast<int>(std::floor(x0 - reach)));
    int iy0 = std::max(top_, static_cast<int>(std::floor(y0 - reach)));
    int ix1 = std::min(width_, static_cast<int>(std::ceil(x1 + reach)));
    int iy1 = std::min(top_ + rows_, static_cast<int>(std::ceil(y1 + reach)));
    if (ix0 >= ix1 || iy0 >= iy1) return;
    NoteReach(ix0, ix1, alikeFrom, alikeTo);
    // Between these columns every pixel of a row is covered alike: worked out once a row.
    const int alikeX0 = static_cast<int>(std::ceil(alikeFrom - 0.5f));
    const int alikeX1 = static_cast<int>(std::floor(alikeTo - 0.5f)) + 1;
    // The columns held: those at the left, then those at the right (none for a whole row).
    const int leftTo = std::min(ix1, leftHeld_);
    const int rightFrom = std::max(ix0, rightFrom_);
    const int shift = rightFrom_ - leftHeld_;
    for (int y = iy0; y < iy1; ++y) {
        float py = y + 0.5f;
        Rgba c = paint.At(py);
        Rgba* row = pixels_.data() + static_cast<size_t>(y - top_) * held_;
        // Columns `from` to `to` held `by` places to the left of where they lie.
        auto span = [&](int from, int to, int by) {
            if (from >= to) return;
            const int alikeFrom = std::clamp(alikeX0, from, to);
            const int alikeTo = std::clamp(alikeX1, alikeFrom, to);
            for (int x = from; x < alikeFrom; ++x) {
                float coverage = Clamp01(0.5f - distance(x + 0.5f, py) / edge);
                if (coverage > 0) Blend(row[x - by], c, coverage);
            }
            if (alikeFrom < alikeTo) {
                float coverage = Clamp01(0.5f - distance(alikeFrom + 0.5f, py) / edge);
                if (coverage > 0) {
                    for (int x = alikeFrom; x < alikeTo; ++x) Blend(row[x - by], c, coverage);
                }
            }
            for (int x = alikeTo; x < to; ++x) {
                float coverage = Clamp01(0.5f - distance(x + 0.5f, py) / edge);
                if (coverage > 0) Blend(row[x - by], c, coverage);
            }
        };
        span(ix0, leftTo, 0);
        span(rightFrom, ix1, shift);
    }
}

namespace {

// How far a point lies outside a rectangle it is `qx`, `qy` beyond the sides of: its
// distance from the nearest corner when beyond both, else from the one side (what hypot
// gives when either is 0, without its cost at the many pixels along the sides and inside).
inline float Outside(float qx, float qy) {
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    if (ox == 0) return oy;
    if (oy == 0) return ox;
    return std::hypot(ox, oy);
}

// Half the width of the columns, about the centre of a rounded rectangle `hx` wide (half)
// with corners of `r` and an edge `edge` wide, where every pixel is covered as the others
// of its row: there the distance is the vertical one alone, or deep enough inside that the
// coverage is whole either way (a pixel to spare against rounding).
float AlikeHalfWidth(float hx, float r, float edge) {
    return hx - std::max(r, 0.5f * edge) - 1;
}

}  // namespace

void Canvas::RoundedRect(float x0, float y0, float x1, float y1, float radius, const Paint& paint) {
    // A soft edge of one pixel is the plain antialiased one.
    SoftRoundedRect(x0, y0, x1, y1, radius, 1.0f, paint);
}

void Canvas::SoftRoundedRect(float x0, float y0, float x1, float y1, float radius, float softness,
                             const Paint& paint) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    float r = std::clamp(radius, 0.0f, std::min(hx, hy));
    const float edge = std::max(softness, 1.0f);
    const float alike = AlikeHalfWidth(hx, r, edge);
    Fill(
        x0, y0, x1, y1, paint,
        [=](float x, float y) {
            float qx = std::fabs(x - cx) - (hx - r);
            float qy = std::fabs(y - cy) - (hy - r);
            return Outside(qx, qy) + std::min(std::max(qx, qy), 0.0f) - r;
        },
        edge, cx - alike, cx + alike);
}

void Canvas::Ellipse(float cx, float cy, float rx, float ry, const Paint& paint) {
    if (rx <= 0 || ry <= 0) return;
    Fill(cx - rx, cy - ry, cx + rx, cy + ry, paint, [=](float x, float y) {
        // Distance scaled back by the gradient's length: close to exact near the outline.
        float nx = (x - cx) / rx, ny = (y - cy) / ry;
        float k = std::sqrt(nx * nx + ny * ny);
        if (k < 1e-6f) return -std::min(rx, ry);
        float gx = nx / rx, gy = ny / ry;
        float grad = std::sqrt(gx * gx + gy * gy) / k;
        return (k - 1) / std::max(grad, 1e-6f);
    });
}

void Canvas::Ring(float cx, float cy, float r, float thickness, const Paint& paint) {
    float half = thickness * 0.5f;
    Fill(cx - r - half, cy - r - half, cx + r + half, cy + r + half, paint,
         [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - half; });
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, const Paint& paint) {
    float half = width * 0.5f;
    float dx = x1 - x0, dy = y1 - y0;
    float length2 = std::max(dx * dx + dy * dy, 1e-9f);
    Fill(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
         std::max(y0, y1) + half, paint, [=](float x, float y) {
             float t = Clamp01(((x - x0) * dx + (y - y0) * dy) / length2);
             return std::hypot(x - (x0 + dx * t), y - (y0 + dy * t)) - half;
         });
}

void Canvas::Polygon(const std::vector<Vec2>& points, const Paint& paint) {
    if (points.size() < 3) return;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec2 p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    Fill(x0, y0, x1, y1, paint, [&points](float x, float y) {
        float best = 1e30f;
        bool inside = false;
        size_t n = points.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            Vec2 a = points[j], b = points[i];
            float ex = b.x - a.x, ey = b.y - a.y;
            float t =
                Clamp01(((x - a.x) * ex + (y - a.y) * ey) / std::max(ex * ex + ey * ey, 1e-9f));
            best = std::min(best, std::hypot(x - (a.x + ex * t), y - (a.y + ey * t)));
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) / (b.y - a.y) * ex) inside = !inside;
        }
        return inside ? -best : best;
    });
}

void Canvas::Blur(int radius, int passes) {
    if (radius <= 0) return;
    if (middleTo_ > middleFrom_) middleAlike_ = false;
    std::vector<Rgba> line;
    const float n = static_cast<float>(2 * radius + 1);
    // A running sum over the window; beyond the edges counts as transparent, so shapes fade
    // out rather than smear.
    auto blurLine = [&](auto at, int count) {
        line.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) line[static_cast<size_t>(i)] = at(i);
        Rgba sum{0, 0, 0, 0};
        auto add = [&sum](const Rgba& p, float sign) {
            sum.r += p.r * sign;
            sum.g += p.g * sign;
            sum.b += p.b * sign;
            sum.a += p.a * sign;
        };
        for (int k = 0; k < radius && k < count; ++k) add(line[static_cast<size_t>(k)], 1);
        for (int i = 0; i < count; ++i) {
            if (i + radius < count) add(line[static_cast<size_t>(i + radius)], 1);
            if (i - radius - 1 >= 0) add(line[static_cast<size_t>(i - radius - 1)], -1);
            at(i) = Rgba{std::max(sum.r, 0.0f) / n, std::max(sum.g, 0.0f) / n,
                         std::max(sum.b, 0.0f) / n, std::max(sum.a, 0.0f) / n};
        }
    };
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < rows_; ++y) {
            blurLine([&](int i) -> Rgba& { return pixels_[static_cast<size_t>(y) * held_ + i]; },
                     held_);
        }
        for (int x = 0; x < held_; ++x) {
            blurLine([&](int i) -> Rgba& { return pixels_[static_cast<size_t>(i) * held_ + x]; },
                     rows_);
        }
    }
}

void Canvas::ScaleAlpha(float k) {
    for (Rgba& p : pixels_) {
        p.r *= k;
        p.g *= k;
        p.b *= k;
        p.a *= k;
    }
}

void Canvas::Multiply(Rgba c) {
    // Premultiplied: the colour scales by colour and alpha alike.
    for (Rgba& p : pixels_) {
        p.r *= c.r * c.a;
        p.g *= c.g * c.a;
        p.b *= c.b * c.a;
        p.a *= c.a;
    }
}

Rgba Canvas::Pixel(int x, int y) const {
    // A column left out reads as the strip's first (the same when the middle is alike).
    if (x >= leftHeld_ && x < rightFrom_) x = middleFrom_;
    const Rgba& p = pixels_[static_cast<size_t>(y - top_) * held_ + HeldIndex(x)];
    if (p.a <= 0) return {0, 0, 0, 0};
    return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

namespace {

// A channel from 0..1 to 0..255, rounded half away from zero as std::lround rounds, without
// its call: the sum is exact in double precision, so truncating it rounds the same way.
// Anything outside 0..1, and not a number, is clamped.
inline uint32_t ToByte(float v) {
    const float clamped = v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
    return static_cast<uint32_t>(static_cast<double>(clamped * 255.0f) + 0.5);
}

}  // namespace

std::vector<uint32_t> Canvas::Argb() const {
    std::vector<uint32_t> out(pixels_.size());
    WriteArgb(out.data(), held_, 0, rows_);
    return out;
}

void Canvas::WriteArgb(uint32_t* out, int stride, int from, int count) const {
    from = std::clamp(from, 0, rows_);
    count = std::clamp(count, 0, rows_ - from);
    for (int y = 0; y < count; ++y) {
        const Rgba* row = pixels_.data() + static_cast<size_t>(from + y) * held_;
        uint32_t* to = out + static_cast<size_t>(y) * stride;
        for (int x = 0; x < held_; ++x) {
            const Rgba& p = row[x];
            // Runs of equal pixels (a shape's flat inside) are worked out once.
            if (x > 0) {
                const Rgba& q = row[x - 1];
                if (p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a) {
                    to[x] = to[x - 1];
                    continue;
                }
            }
            float a = std::min(p.a, 1.0f);
            // Fully transparent pixels are white, so that filtering at an edge blends towards
            // white (which tints cleanly) rather than towards black.
            uint32_t r = 255, g = 255, b = 255;
            if (a > 1e-4f) {
                r = ToByte(p.r / a);
                g = ToByte(p.g / a);
                b = ToByte(p.b / a);
            }
            to[x] = (ToByte(a) << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

float Canvas::Coverage() const {
    size_t covered = 0;
    for (const Rgba& p : pixels_) covered += p.a > 0.004f ? 1 : 0;
    return static_cast<float>(covered) / static_cast<float>(pixels_.size());
}

namespace {

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Lattice(int x, int y, int period, uint32_t seed) {
    int px = ((x % period) + period) % period;
    int py = ((y % period) + period) % period;
    return static_cast<float>(Hash(px, py, seed) & 0xffff) / 65535.0f;
}

}  // namespace

float TiledNoise(float x, float y, int period, uint32_t seed) {
    period = std::max(period, 1);
    int ix = static_cast<int>(std::floor(x));
    int iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    // Smoothstep between the lattice values hides the grid.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = Lattice(ix, iy, period, seed), b = Lattice(ix + 1, iy, period, seed);
    float c = Lattice(ix, iy + 1, period, seed), d = Lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

}  // namespace taxi::art
