#include "render/FlatLayer.h"

#include <algorithm>
#include <cmath>

namespace taxi::render {

namespace {

// Pixels between exactly worked out points of a row when the camera rolls.
constexpr int kRollSpan = 32;
// Rows a band of the layer, whose pictures are listed together.
constexpr int kBandRows = 16;
constexpr double kFixed = 65536.0;

int PowerOfTwoAtOrBelow(int n) {
    int p = 1;
    while (p * 2 <= n && p < 1024) p *= 2;
    return p;
}

uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = ((a >> shift) & 0xff) + ((b >> shift) & 0xff) + ((c >> shift) & 0xff) +
                       ((d >> shift) & 0xff);
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

uint32_t Multiply(uint32_t pixel, uint32_t tint) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t v = (((pixel >> shift) & 0xff) * ((tint >> shift) & 0xff) + 127) / 255;
        out |= v << shift;
    }
    return out;
}

// `colour` over `dst` at opacity `a` (0..256).
inline uint32_t Over(uint32_t dst, uint32_t colour, uint32_t a) {
    uint32_t keep = 256 - a;
    uint32_t rb = (((colour & 0xff00ff) * a + (dst & 0xff00ff) * keep) >> 8) & 0xff00ff;
    uint32_t g = (((colour & 0x00ff00) * a + (dst & 0x00ff00) * keep) >> 8) & 0x00ff00;
    return 0xff000000u | rb | g;
}

// The texture between its four nearest texels at 16.16 fixed-point texel coordinates.
inline uint32_t Bilinear(const uint32_t* texels, int shift, uint32_t maskX, uint32_t maskY,
                         int64_t u, int64_t v) {
    u -= 0x8000;  // texel centres sit half a texel in
    v -= 0x8000;
    uint32_t x0 = static_cast<uint32_t>(u >> 16) & maskX, x1 = (x0 + 1) & maskX;
    uint32_t y0 = static_cast<uint32_t>(v >> 16) & maskY, y1 = (y0 + 1) & maskY;
    uint32_t fx = static_cast<uint32_t>(u >> 8) & 0xff, fy = static_cast<uint32_t>(v >> 8) & 0xff;
    uint32_t a = texels[(y0 << shift) | x0], b = texels[(y0 << shift) | x1];
    uint32_t c = texels[(y1 << shift) | x0], d = texels[(y1 << shift) | x1];
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        uint32_t top = ((a >> k) & 0xff) * (256 - fx) + ((b >> k) & 0xff) * fx;
        uint32_t bottom = ((c >> k) & 0xff) * (256 - fx) + ((d >> k) & 0xff) * fx;
        out |= (((top * (256 - fy) + bottom * fy) >> 16) & 0xff) << k;
    }
    return out;
}

inline uint32_t Darken(uint32_t dst, uint32_t a) {
    uint32_t keep = 256 - a;
    uint32_t rb = (((dst & 0xff00ff) * keep) >> 8) & 0xff00ff;
    uint32_t g = (((dst & 0x00ff00) * keep) >> 8) & 0x00ff00;
    return 0xff000000u | rb | g;
}

// The pixels i in [first, last] of a span where lo <= a + b * i <= hi.
void Narrow(double a, double b, double lo, double hi, int& first, int& last) {
    if (std::fabs(b) < 1e-12) {
        if (a < lo || a > hi) last = first - 1;
        return;
    }
    double i0 = (lo - a) / b, i1 = (hi - a) / b;
    if (i0 > i1) std::swap(i0, i1);
    // Within a span either bound may be far off (or unbounded); keep them castable.
    i0 = std::clamp(i0, -1e9, 1e9);
    i1 = std::clamp(i1, -1e9, 1e9);
    first = std::max(first, static_cast<int>(std::ceil(i0 - 1e-9)));
    last = std::min(last, static_cast<int>(std::floor(i1 + 1e-9)));
}

float RoundRectDistance(float x, float z, float hx, float hz, float r) {
    float qx = std::fabs(x) - (hx - r), qz = std::fabs(z) - (hz - r);
    float outside = std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) +
                              std::max(qz, 0.0f) * std::max(qz, 0.0f));
    return outside + std::min(std::max(qx, qz), 0.0f) - r;
}

double Frac(double v) {
    return v - std::floor(v);
}

}  // namespace

namespace detail {
// What each picture needs per frame, worked out once before the rows.
struct PreparedPicture {
    const FlatPicture* p;
    int rowMin, rowMax;            // rows of the layer it may touch
    float xMin, xMax, zMin, zMax;  // its extent in its own coordinates
    RoadShape road;
    uint32_t asphalt, sidewalk, curb, marking;
    float orientation;  // polygons: +1 or -1 for their winding
};
}  // namespace detail

namespace {

using Prepared = detail::PreparedPicture;

bool PreparePicture(const CameraView& view, const FlatPicture& p, int rows, Prepared& out) {
    out.p = &p;
    float hx = p.size.x * 0.5f, hz = p.size.y * 0.5f;
    out.xMin = -hx;
    out.xMax = hx;
    out.zMin = -hz;
    out.zMax = hz;
    if (p.kind == FlatPicture::Kind::Shadow) {
        out.xMin -= p.softness;
        out.xMax += p.softness;
        out.zMin -= p.softness;
        out.zMax += p.softness;
    } else if (p.kind == FlatPicture::Kind::Polygon) {
        if (p.cornerCount < 3) return false;
        out.xMin = out.zMin = 1e30f;
        out.xMax = out.zMax = -1e30f;
        float area = 0;
        for (int i = 0; i < p.cornerCount; ++i) {
            const Vec2& a = p.corners[static_cast<size_t>(i)];
            const Vec2& b = p.corners[static_cast<size_t>((i + 1) % p.cornerCount)];
            area += a.x * b.y - b.x * a.y;
            out.xMin = std::min(out.xMin, a.x);
            out.xMax = std::max(out.xMax, a.x);
            out.zMin = std::min(out.zMin, a.y);
            out.zMax = std::max(out.zMax, a.y);
        }
        if (std::fabs(area) < 1e-9f) return false;
        out.orientation = area > 0 ? 1.0f : -1.0f;
    }
    if (out.xMax <= out.xMin || out.zMax <= out.zMin) return false;

    // Rows from the corners of its extent; any corner behind the camera opens the range
    // up to the top.
    float top = 1e30f, bottom = -1e30f;
    bool behind = false, inFront = false;
    for (float x : {out.xMin, out.xMax}) {
        for (float z : {out.zMin, out.zMax}) {
            Vec3 world = p.center + p.axisX * x + p.axisZ * z;
            Vec3 c = view.ToCamera(world);
            if (c.z < view.nearPlane) {
                behind = true;
                continue;
            }
            inFront = true;
            float sy = view.Project(c).y - view.origin.y;
            top = std::min(top, sy);
            bottom = std::max(bottom, sy);
        }
    }
    if (!inFront) return false;
    if (behind) {
        top = -1;
        bottom = std::max(bottom, static_cast<float>(rows));
    }
    out.rowMin = std::max(0, static_cast<int>(std::floor(top)) - 1);
    out.rowMax = std::min(rows - 1, static_cast<int>(std::ceil(bottom)) + 1);
    if (out.rowMin > out.rowMax) return false;

    if (p.kind == FlatPicture::Kind::Road || p.kind == FlatPicture::Kind::Crossing) {
        out.road = ShapeOfRoad(p.size.x, p.size.y);
        out.asphalt = Multiply(kAsphalt, p.colour | 0xff000000u);
        out.sidewalk = Multiply(kSidewalk, p.colour | 0xff000000u);
        out.curb = Multiply(kCurb, p.colour | 0xff000000u);
        out.marking = Multiply(kMarking, p.colour | 0xff000000u);
    }
    return true;
}

// One span of one row: pixels [0, n) of `line`, with the picture's own coordinates going
// from (x0, z0) at the first pixel to (x1, z1) at the last.
void Fill(const CameraView& view, const Prepared& pr, uint32_t* line, int n, double x0, double z0,
          double x1, double z1, double sy, double sxFirst) {
    const FlatPicture& p = *pr.p;
    double dx = n > 1 ? (x1 - x0) / (n - 1) : 0, dz = n > 1 ? (z1 - z0) / (n - 1) : 0;
    int first = 0, last = n - 1;
    Narrow(x0, dx, pr.xMin, pr.xMax, first, last);
    Narrow(z0, dz, pr.zMin, pr.zMax, first, last);
    if (p.kind == FlatPicture::Kind::Polygon) {
        for (int k = 0; k < p.cornerCount && first <= last; ++k) {
            const Vec2& a = p.corners[static_cast<size_t>(k)];
            const Vec2& b = p.corners[static_cast<size_t>((k + 1) % p.cornerCount)];
            // Inside where (b - a) x (point - a) has the polygon's winding.
            double ex = b.x - a.x, ez = b.y - a.y;
            double c0 = pr.orientation * (ex * (z0 - a.y) - ez * (x0 - a.x));
            double c1 = pr.orientation * (ex * dz - ez * dx);
            Narrow(c0, c1, 0, 1e30, first, last);
        }
    }
    if (first > last) return;
    const uint32_t alpha = ((p.colour >> 24) & 0xff) + ((p.colour >> 31) & 1);  // 0..256

    switch (p.kind) {
        case FlatPicture::Kind::Texture: {
            if (!p.texels || p.texels->levels.empty()) return;
            // The level from how many texels a pixel spans here, across and down.
            const Texels::Level& base = p.texels->levels[0];
            auto texAt = [&](double x, double z, double& s, double& t) {
                s = (x / p.size.x + 0.5) * p.tiling.x + p.offset.x;
                t = (z / p.size.y + 0.5) * p.tiling.y + p.offset.y;
            };
            double s0, t0, s1, t1;
            texAt(x0 + dx * first, z0 + dz * first, s0, t0);
            texAt(x0 + dx * (first + 1), z0 + dz * (first + 1), s1, t1);
            double across =
                std::max(std::fabs(s1 - s0) * base.width, std::fabs(t1 - t0) * base.height);
            double down = 0;
            {
                Vec3 ray =
                    view.Ray({static_cast<float>(sxFirst + first), static_cast<float>(sy + 1)});
                if (ray.y < -1e-7f) {
                    double d = (p.center.y - view.position.y) / ray.y;
                    Vec3 hit = view.position + ray * static_cast<float>(d);
                    Vec3 rel = hit - p.center;
                    double s2, t2;
                    texAt(Dot(rel, p.axisX), Dot(rel, p.axisZ), s2, t2);
                    down =
                        std::max(std::fabs(s2 - s0) * base.width, std::fabs(t2 - t0) * base.height);
                }
            }
            double rho = std::max(across, down);
            int level = 0;
            if (rho > 1) {
                level = std::min(static_cast<int>(p.texels->levels.size()) - 1,
                                 static_cast<int>(std::log2(rho) + 0.3));
            }
            const Texels::Level& tex = p.texels->levels[static_cast<size_t>(level)];
            const uint32_t maskX = static_cast<uint32_t>(tex.width - 1);
            const uint32_t maskY = static_cast<uint32_t>(tex.height - 1);
            const int shift = tex.shift;
            const uint32_t* texels = tex.pixels.data();
            // Fixed point, 16 bits of fraction; the masks make the texture repeat, and rows
            // of the picture count down from its far (+z) end.
            const double su = (s1 - s0) * tex.width * kFixed;
            const double sv = -(t1 - t0) * tex.height * kFixed;
            int64_t u = static_cast<int64_t>(std::floor(s0 * tex.width * kFixed));
            int64_t v = static_cast<int64_t>(std::floor(-t0 * tex.height * kFixed));
            const int64_t du = static_cast<int64_t>(su), dv = static_cast<int64_t>(sv);
            const bool tinted = (p.colour | 0xff000000u) != 0xffffffffu;
            const uint32_t tint = p.colour | 0xff000000u;
            if (p.opaque && !tinted) {
                // The ground: most of the screen, so the plainest loop.
                for (int i = first; i <= last; ++i) {
                    uint32_t tu = static_cast<uint32_t>(u >> 16) & maskX;
                    uint32_t tv = static_cast<uint32_t>(v >> 16) & maskY;
                    line[i] = texels[(tv << shift) | tu] | 0xff000000u;
                    u += du;
                    v += dv;
                }
                break;
            }
            // Pictures over the ground (zones and the like) are few and small: worth
            // filtering, so that they stay smooth when seen close.
            for (int i = first; i <= last; ++i) {
                uint32_t texel = Bilinear(texels, shift, maskX, maskY, u, v);
                if (tinted) texel = Multiply(texel, tint);
                if (p.opaque) {
                    line[i] = texel | 0xff000000u;
                } else {
                    uint32_t a = (((texel >> 24) & 0xff) * alpha) >> 8;
                    if (a > 0) line[i] = Over(line[i], texel, a + (a >> 7));
                }
                u += du;
                v += dv;
            }
            break;
        }
        case FlatPicture::Kind::Road: {
            const RoadShape& r = pr.road;
            const float inner = p.size.x * 0.5f - r.sidewalk;
            const float curbEnd = inner + r.curb;
            const float dash = r.dashHalfWidth;
            float x = static_cast<float>(x0 + dx * first);
            const float stepX = static_cast<float>(dx);
            for (int i = first; i <= last; ++i, x += stepX) {
                float ax = std::fabs(x);
                uint32_t c = pr.asphalt;
                if (ax > inner) {
                    c = ax < curbEnd ? pr.curb : pr.sidewalk;
                } else if (ax <= dash) {
                    double s = ((z0 + dz * i) / p.size.y + 0.5) * p.dashRepeats + p.dashOffset;
                    double f = Frac(s);
                    if (f >= 0.25 && f < 0.75) c = pr.marking;
                }
                line[i] = c;
            }
            break;
        }
        case FlatPicture::Kind::Crossing: {
            const RoadShape& r = pr.road;
            const double hw = p.size.x * 0.5, hl = p.size.y * 0.5;
            for (int i = first; i <= last; ++i) {
                double x = x0 + dx * i, z = z0 + dz * i;
                double ax = std::fabs(x), az = std::fabs(z);
                uint32_t c = pr.asphalt;
                if (ax > hw - r.sidewalk && az > hl - r.sidewalk) {
                    c = pr.sidewalk;
                } else if (az >= hl - r.inset - r.band && az <= hl - r.inset &&
                           ax <= hw - r.sidewalk) {
                    if (Frac((x + hw - r.sidewalk - r.stripe * 0.5) / (2 * r.stripe)) < 0.5)
                        c = pr.marking;
                } else if (ax >= hw - r.inset - r.band && ax <= hw - r.inset &&
                           az <= hl - r.sidewalk) {
                    if (Frac((z + hl - r.sidewalk - r.stripe * 0.5) / (2 * r.stripe)) < 0.5)
                        c = pr.marking;
                }
                line[i] = c;
            }
            break;
        }
        case FlatPicture::Kind::Shadow: {
            const float hx = p.size.x * 0.5f, hz = p.size.y * 0.5f;
            const float radius = std::min({p.radius, hx, hz});
            const float soft = std::max(p.softness, 1e-3f);
            for (int i = first; i <= last; ++i) {
                float d = RoundRectDistance(static_cast<float>(x0 + dx * i),
                                            static_cast<float>(z0 + dz * i), hx, hz, radius);
                float k = Clamp01(0.5f - d / soft);
                uint32_t a = static_cast<uint32_t>(k * static_cast<float>(alpha));
                if (a > 0) line[i] = Darken(line[i], a);
            }
            break;
        }
        case FlatPicture::Kind::Polygon: {
            if (alpha >= 256) {
                std::fill(line + first, line + last + 1, p.colour | 0xff000000u);
            } else {
                for (int i = first; i <= last; ++i) line[i] = Over(line[i], p.colour, alpha);
            }
            break;
        }
    }
}

}  // namespace

RoadShape ShapeOfRoad(float width, float length) {
    RoadShape r;
    r.sidewalk = std::min(1.0f, width * 0.15f);
    r.curb = std::min(0.12f, width * 0.02f);
    r.dashHalfWidth = std::min(0.15f, width * 0.03f) * 0.5f;
    r.stripe = 0.45f;
    r.band = std::min(1.4f, std::min(width, length) * 0.2f);
    r.inset = 0.2f;
    return r;
}

Texels MakeTexels(const std::vector<uint32_t>& argb, int width, int height) {
    Texels t;
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * height) return t;
    Texels::Level base;
    base.width = PowerOfTwoAtOrBelow(width);
    base.height = PowerOfTwoAtOrBelow(height);
    while ((1 << base.shift) < base.width) ++base.shift;
    base.pixels.resize(static_cast<size_t>(base.width) * base.height);
    for (int y = 0; y < base.height; ++y) {
        int sy = y * height / base.height;
        for (int x = 0; x < base.width; ++x) {
            int sx = x * width / base.width;
            base.pixels[static_cast<size_t>(y) * base.width + x] =
                argb[static_cast<size_t>(sy) * width + sx];
        }
    }
    t.levels.push_back(std::move(base));
    while (t.levels.back().width > 1 && t.levels.back().height > 1) {
        const Texels::Level& up = t.levels.back();
        Texels::Level next;
        next.width = up.width / 2;
        next.height = up.height / 2;
        next.shift = up.shift - 1;
        next.pixels.resize(static_cast<size_t>(next.width) * next.height);
        for (int y = 0; y < next.height; ++y) {
            for (int x = 0; x < next.width; ++x) {
                auto at = [&up](int px, int py) {
                    return up.pixels[static_cast<size_t>(py) * up.width + px];
                };
                next.pixels[static_cast<size_t>(y) * next.width + x] =
                    Average4(at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                             at(2 * x + 1, 2 * y + 1));
            }
        }
        t.levels.push_back(std::move(next));
    }
    return t;
}

FlatLayer::FlatLayer() = default;
FlatLayer::~FlatLayer() = default;

void FlatLayer::Prepare(const CameraView& view, const std::vector<FlatPicture>& pictures, int width,
                        int height) {
    view_ = view;
    width_ = width;
    height_ = height;
    prepared_.clear();
    prepared_.reserve(pictures.size());
    for (const FlatPicture& p : pictures) {
        Prepared pr{};
        if (PreparePicture(view, p, height, pr)) prepared_.push_back(pr);
    }

    // Each picture into the bands its rows cross, counted first so that the lists share one
    // array and keep the painting order.
    const int bands = height > 0 ? (height + kBandRows - 1) / kBandRows : 0;
    bandStart_.assign(static_cast<size_t>(bands) + 1, 0);
    for (const Prepared& pr : prepared_) {
        for (int b = pr.rowMin / kBandRows; b <= pr.rowMax / kBandRows; ++b) {
            ++bandStart_[static_cast<size_t>(b) + 1];
        }
    }
    for (size_t b = 1; b < bandStart_.size(); ++b) bandStart_[b] += bandStart_[b - 1];
    bandPictures_.resize(bandStart_.back());
    // bandStart_[b] walks up to band b + 1's start while band b is filled, then is put back.
    for (uint32_t i = 0; i < prepared_.size(); ++i) {
        const Prepared& pr = prepared_[i];
        for (int b = pr.rowMin / kBandRows; b <= pr.rowMax / kBandRows; ++b) {
            bandPictures_[bandStart_[static_cast<size_t>(b)]++] = i;
        }
    }
    for (size_t b = bandStart_.size() - 1; b > 0; --b) bandStart_[b] = bandStart_[b - 1];
    bandStart_[0] = 0;
}

void FlatLayer::DrawRows(uint32_t* out, int pitch, int rowBegin, int rowEnd) const {
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, height_);
    if (width_ <= 0 || rowBegin >= rowEnd || prepared_.empty()) return;
    const CameraView& view = view_;
    const int width = width_;
    const int span = std::fabs(view.right.y) < 1e-5f ? width : kRollSpan;

    for (int row = rowBegin; row < rowEnd; ++row) {
        const double sy = view.origin.y + row + 0.5;
        uint32_t* line = out + static_cast<size_t>(row) * pitch;
        for (int x0 = 0; x0 < width; x0 += span) {
            const int n = std::min(span, width - x0);
            const double sxA = view.origin.x + x0 + 0.5, sxB = sxA + (n - 1);
            Vec3 rayA = view.Ray({static_cast<float>(sxA), static_cast<float>(sy)});
            Vec3 rayB = view.Ray({static_cast<float>(sxB), static_cast<float>(sy)});
            // At or above the horizon nothing on the ground shows.
            if (rayA.y > -1e-6f || rayB.y > -1e-6f) continue;
            const float lengthA = rayA.Magnitude(), lengthB = rayB.Magnitude();
            const size_t band = static_cast<size_t>(row / kBandRows);
            for (uint32_t k = bandStart_[band]; k < bandStart_[band + 1]; ++k) {
                const Prepared& pr = prepared_[bandPictures_[k]];
                if (row < pr.rowMin || row > pr.rowMax) continue;
                const FlatPicture& p = *pr.p;
                double tA = (p.center.y - view.position.y) / rayA.y;
                double tB = (p.center.y - view.position.y) / rayB.y;
                if (tA <= 0 || tB <= 0) continue;
                if (tA * lengthA > view.farPlane && tB * lengthB > view.farPlane) continue;
                Vec3 a = view.position + rayA * static_cast<float>(tA) - p.center;
                Vec3 b = view.position + rayB * static_cast<float>(tB) - p.center;
                Fill(view, pr, line + x0, n, Dot(a, p.axisX), Dot(a, p.axisZ), Dot(b, p.axisX),
                     Dot(b, p.axisZ), sy, sxA);
            }
        }
    }
}

void DrawFlatLayer(const CameraView& view, const std::vector<FlatPicture>& pictures, uint32_t* out,
                   int pitch, int width, int height) {
    FlatLayer layer;
    layer.Prepare(view, pictures, width, height);
    layer.DrawRows(out, pitch, 0, height);
}

}  // namespace taxi::render
