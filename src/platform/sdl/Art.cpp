#include "platform/sdl/Art.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/sdl/DeferredPixels.h"
#include "platform/sdl/GlFrameCopy.h"
#include "platform/sdl/SdlConvert.h"
#include "platform/sdl/SoftwareBlit.h"

namespace taxi::sdl {

Art::Art(SDL_Renderer* renderer, bool smooth) : renderer_(renderer), smooth_(smooth) {}

namespace {

void AppendNumber(std::string& text, long number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}
// Memory kept for sized pictures before older ones go.
constexpr size_t kSizedBudget = 16u << 20;
// A sized picture not drawn for this many frames is let go (a screen's pictures once it has
// gone), painted again if it comes back.
constexpr long kSizedKeepFrames = 600;
// A large one (a level's end panel and its shadow, the menu's sign: mapped on its own, so
// that letting it go gives its pages back at once) is let go once a whole frame has not drawn
// it: the screens that show one come back seldom, and are repainted in a few milliseconds.
constexpr size_t kLargeSizedBytes = 256 * 1024;
constexpr long kLargeSizedKeepFrames = 1;
// Rows a picture's pixels are handed to its texture in, and painted in when the picture
// paints in rows and is larger than kPaintInRowsFrom pixels: its painting then takes room
// for a band rather than for the whole picture (16 bytes a pixel).
constexpr int kBandRows = 32;
constexpr long kPaintInRowsFrom = 64 * 1024;
// Columns of the strip a wide picture keeps of its middle.
constexpr int kStripColumns = 32;

SDL_Texture* NewTexture(SDL_Renderer* renderer, int width, int height, bool smooth) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, PictureAccess(renderer),
                                       width, height);
    if (!t) return nullptr;
    GiveBgraStorage(renderer, t, width, height);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return t;
}

// Hands the rows `canvas` holds to their place in `texture`, a band at a time through
// `band`.
void Upload(SDL_Texture* texture, const art::Canvas& canvas, std::vector<uint32_t>& band) {
    const int w = canvas.Width();
    band.resize(static_cast<size_t>(w) * kBandRows);
    for (int y = 0; y < canvas.Rows(); y += kBandRows) {
        const int rows = std::min(kBandRows, canvas.Rows() - y);
        canvas.WriteArgb(band.data(), w, y, rows);
        const SDL_Rect rect{0, canvas.FirstRow() + y, w, rows};
        SDL_UpdateTexture(texture, &rect, band.data(), w * 4);
    }
}

SDL_Texture* MakeTexture(SDL_Renderer* renderer, const art::Canvas& canvas, bool smooth,
                         std::vector<uint32_t>& band) {
    SDL_Texture* t = NewTexture(renderer, canvas.Width(), canvas.Height(), smooth);
    if (t) Upload(t, canvas, band);
    return t;
}

// The columns on each side of a shape stretched across a screen (one with a border kept)
// that its corners and soft edges may reach: its middle columns are all alike. 0 for other
// pictures.
int SideColumns(const SizedRequest& r) {
    const art::PictureInfo& info = art::DescribePicture(r.name);
    if (info.slice <= 0 || !art::PaintsInRows(r.name)) return 0;
    float corner = r.radius;
    if (corner < 0) {
        corner = static_cast<float>(info.slice) * 0.8f *
                 static_cast<float>(std::min(r.width, r.height)) /
                 static_cast<float>(std::min(info.width, info.height));
    }
    return static_cast<int>(std::ceil(corner * 1.5f + std::max(r.margin, 0.0f) * 3)) + 8;
}

// Paints `r` as Sized() keeps it, a band of rows at a time: `shape(columns, left, strip,
// right)` as soon as the shape of its pixels is known (false: nothing to paint them into),
// then `rows(y, count, argb)` for each band of `columns` pixels a row. A wide picture begun
// with its middle kept as a strip may begin again whole, when its shapes turn out not alike
// across the middle. False when nothing took its pixels.
template <class Shape, class Rows>
bool PaintSizedBands(const SizedRequest& r, bool smooth, std::vector<uint32_t>& band, Shape&& shape,
                     Rows&& rows) {
    const int width = r.width, height = r.height;
    const art::Rgba tintColour = art::FromArgb(r.tint);
    const bool tinted = r.tint != 0xffffffffu;
    const bool paintsInRows = art::PaintsInRows(r.name);
    // Shapes stretched across a screen may keep a strip.
    if (const int side = SideColumns(r); side > 0 && r.narrow && !smooth) {
        const int keptWidth = 2 * side + kStripColumns;
        // Only the columns kept are painted, as long as every shape is known alike across
        // the middle; else the picture is kept whole.
        if (width - 2 * side >= 2 * kStripColumns && shape(keptWidth, side, kStripColumns, side)) {
            band.resize(static_cast<size_t>(keptWidth) * kBandRows);
            bool alike = true;
            for (int y = 0; alike && y < height; y += kBandRows) {
                art::Canvas canvas =
                    art::PaintPictureNarrow(r.name, r.frame, width, height, r.radius, r.margin, y,
                                            std::min(kBandRows, height - y), side, kStripColumns);
                alike = canvas.MiddleAlike();
                if (!alike) break;
                if (tinted) canvas.Multiply(tintColour);
                canvas.WriteArgb(band.data(), keptWidth, 0, canvas.Rows());
                rows(y, canvas.Rows(), band.data());
            }
            if (alike) return true;
        }
    }
    if (!shape(width, 0, 0, 0)) return false;
    band.resize(static_cast<size_t>(width) * kBandRows);
    auto hand = [&](const art::Canvas& canvas) {
        for (int y = 0; y < canvas.Rows(); y += kBandRows) {
            const int count = std::min(kBandRows, canvas.Rows() - y);
            canvas.WriteArgb(band.data(), width, y, count);
            rows(canvas.FirstRow() + y, count, band.data());
        }
    };
    if (static_cast<long>(width) * height > kPaintInRowsFrom && paintsInRows) {
        for (int y = 0; y < height; y += kBandRows) {
            art::Canvas canvas =
                art::PaintPictureRows(r.name, r.frame, width, height, r.radius, r.margin, y,
                                      std::min(kBandRows, height - y));
            if (tinted) canvas.Multiply(tintColour);
            hand(canvas);
        }
    } else {
        art::Canvas canvas =
            art::PaintPictureSized(r.name, r.frame, width, height, r.radius, r.margin);
        if (tinted) canvas.Multiply(tintColour);
        hand(canvas);
    }
    return true;
}

// Finds the first run of rows of a picture whose middle columns (`strip` of them from
// `left`, in rows of `columns`) are all opaque: the middle those rows cover. Rows come a
// band at a time, in order; one missed ends the run.
struct OpaqueRows {
    int from = 0, to = 0;
    bool ended = false;
    void Note(const uint32_t* argb, int columns, int y, int count, int left, int strip) {
        if (to > 0 && y != to) ended = true;
        for (int row = 0; row < count && !ended; ++row) {
            const uint32_t* middle = argb + static_cast<size_t>(row) * columns + left;
            const bool opaque =
                std::all_of(middle, middle + strip, [](uint32_t p) { return p >= 0xff000000u; });
            if (opaque) {
                if (to == 0) from = y + row;
                to = y + row + 1;
            } else if (to > 0) {
                ended = true;
            }
        }
    }
};

}  // namespace

SizedPixels PaintSized(const SizedRequest& request, bool smooth) {
    SizedPixels p;
    p.smooth = smooth;
    std::vector<uint32_t> band;
    PaintSizedBands(
        request, smooth, band,
        [&](int columns, int left, int strip, int right) {
            p.columns = columns;
            p.rows = request.height;
            p.left = left;
            p.strip = strip;
            p.right = right;
            p.argb.assign(static_cast<size_t>(columns) * static_cast<size_t>(request.height), 0);
            return true;
        },
        [&](int y, int count, const uint32_t* argb) {
            std::copy(argb, argb + static_cast<size_t>(count) * p.columns,
                      p.argb.begin() + static_cast<ptrdiff_t>(y) * p.columns);
        });
    // Each run of alike rows kept once (the middle rows of a panel are most of it).
    const size_t columns = static_cast<size_t>(p.columns);
    if (columns == 0) return p;
    size_t kept = 0;
    for (int y = 0; y < p.rows; ++y) {
        const auto row = p.argb.begin() + static_cast<ptrdiff_t>(y * columns);
        if (kept > 0 && std::equal(row, row + static_cast<ptrdiff_t>(columns),
                                   p.argb.begin() + static_cast<ptrdiff_t>((kept - 1) * columns))) {
            ++p.repeats.back();
            continue;
        }
        if (kept != static_cast<size_t>(y)) {
            std::copy(row, row + static_cast<ptrdiff_t>(columns),
                      p.argb.begin() + static_cast<ptrdiff_t>(kept * columns));
        }
        ++kept;
        p.repeats.push_back(1);
    }
    p.argb.resize(kept * columns);
    p.argb.shrink_to_fit();
    p.repeats.shrink_to_fit();
    return p;
}

void SizedPixels::WriteRows(int y, int count, uint32_t* to) const {
    const size_t w = static_cast<size_t>(columns);
    if (repeats.empty()) {
        std::copy(argb.begin() + static_cast<ptrdiff_t>(y * w),
                  argb.begin() + static_cast<ptrdiff_t>((y + count) * w), to);
        return;
    }
    // The kept row standing for row `y`, then on.
    size_t kept = 0;
    int first = 0;  // the first row it stands for
    while (first + repeats[kept] <= y) first += repeats[kept++];
    for (int row = y; row < y + count; ++row) {
        if (row >= first + repeats[kept]) first += repeats[kept++];
        const auto from = argb.begin() + static_cast<ptrdiff_t>(kept * w);
        std::copy(from, from + static_cast<ptrdiff_t>(w), to + static_cast<size_t>(row - y) * w);
    }
}

Art::~Art() {
    for (auto& [name, t] : textures_) {
        if (t.texture) SDL_DestroyTexture(t.texture);
    }
    for (auto& [key, e] : sized_) {
        if (e.texture.texture) SDL_DestroyTexture(e.texture.texture);
    }
}

void Art::BeginFrame() {
    ++frame_;
    paintedThisFrame_ = 0;
    if (frame_ > kOfferedFrames) offered_.clear();
    for (auto i = offeredSized_.begin(); i != offeredSized_.end();) {
        auto next = std::next(i);
        if (i->second.until < frame_) LetGoOfOffered(i);
        i = next;
    }
    LetGoOfUnused(frame_ % 60 == 0);
}

void Art::LetGoOfUnused(bool small) {
    for (auto i = sized_.begin(); i != sized_.end();) {
        const bool large = i->second.bytes >= kLargeSizedBytes;
        const long keep = large ? kLargeSizedKeepFrames : kSizedKeepFrames;
        if ((large || small) && frame_ - i->second.lastUsed > keep) {
            if (i->second.texture.texture) SDL_DestroyTexture(i->second.texture.texture);
            sizedBytes_ -= i->second.bytes;
            i = sized_.erase(i);
        } else {
            ++i;
        }
    }
}

bool CoveredBy(const Art::Texture& t, const SDL_FRect& to, SDL_Rect& covered) {
    if (t.opaqueTo <= t.opaqueFrom || t.width - t.opaqueLeft - t.opaqueRight <= 0) return false;
    if (to.w != static_cast<float>(t.width) || to.h != static_cast<float>(t.height) ||
        !Whole(to.x) || !Whole(to.y)) {
        return false;
    }
    covered = {static_cast<int>(to.x) + t.opaqueLeft, static_cast<int>(to.y) + t.opaqueFrom,
               t.width - t.opaqueLeft - t.opaqueRight, t.opaqueTo - t.opaqueFrom};
    return true;
}

void CopyTexture(SDL_Renderer* renderer, const Art::Texture& t, const SDL_FRect& to,
                 SDL_Surface* target, const SDL_Rect* hole, DeferredPixels* deferred,
                 HoleIs inside) {
    const bool atSize = to.w == static_cast<float>(t.width) &&
                        to.h == static_cast<float>(t.height) && Whole(to.x) && Whole(to.y);
    // Pieces at whole pixels are drawn exactly as the whole would be: by the software
    // renderer's pixels, or by OpenGL at the output's own scale, sampling the nearest texel.
    float scaleX = 1, scaleY = 1;
    if (!target) SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    if (!atSize || scaleX != 1 || scaleY != 1) hole = nullptr;
    // Opaque pixels blend as they copy; only OpenGL is spared the blending.
    if (inside == HoleIs::Opaque && target) hole = nullptr;
    auto out = [&](const SDL_Rect* src, const SDL_FRect& dst) {
        if (deferred) {
            deferred->CopyPicture(t.texture, src, dst);
        } else {
            CopyPicture(renderer, target, t.texture, src, dst);
        }
    };
    // Copies part `src` of the texture to `dst` (the same size, unless scaled): around the
    // hole, and the hole's own pixels unblended where they are opaque.
    auto copy = [&](const SDL_Rect& src, const SDL_FRect& dst) {
        if (!hole) {
            out(&src, dst);
            return;
        }
        const int x0 = static_cast<int>(dst.x), y0 = static_cast<int>(dst.y);
        auto part = [&](const SDL_Rect& r) {
            const SDL_Rect from{src.x + r.x - x0, src.y + r.y - y0, r.w, r.h};
            out(&from, SDL_FRect{static_cast<float>(r.x), static_cast<float>(r.y),
                                 static_cast<float>(r.w), static_cast<float>(r.h)});
        };
        const SDL_Rect whole{x0, y0, src.w, src.h};
        ForPartsAround(whole, *hole, part);
        SDL_Rect middle;
        if (inside == HoleIs::Opaque && SDL_IntersectRect(&whole, hole, &middle)) {
            SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
            SDL_GetTextureBlendMode(t.texture, &mode);
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
            part(middle);
            SDL_SetTextureBlendMode(t.texture, mode);
        }
    };
    if (t.strip <= 0 || t.width <= 0) {
        if (!hole) {
            out(nullptr, to);
        } else {
            copy({0, 0, t.width, t.height}, to);
        }
        return;
    }
    // Each piece at its own size where `to` is the picture's (as it is drawn), so every
    // pixel is copied as the whole picture's would be.
    const float k = to.w / static_cast<float>(t.width);
    auto piece = [&](int fromX, int toX, int columns) {
        const SDL_Rect src{fromX, 0, columns, t.height};
        const SDL_FRect dst{to.x + static_cast<float>(toX) * k, to.y,
                            static_cast<float>(columns) * k, to.h};
        copy(src, dst);
    };
    piece(0, 0, t.left);
    for (int x = t.left; x < t.width - t.right; x += t.strip) {
        piece(t.left, x, std::min(t.strip, t.width - t.right - x));
    }
    piece(t.left + t.strip, t.width - t.right, t.right);
}

const std::string& Art::KeyOf(std::string_view name, int frame) {
    std::string& key = key_;
    key.assign(name);
    if (frame != 0) {
        key.push_back('#');
        AppendNumber(key, frame);
    }
    return key;
}

const std::string& Art::SizedKeyOf(std::string_view name, int frame, int width, int height,
                                   float radius, float margin, uint32_t tint, bool narrow) {
    // The key is built in a string kept for it, so that a texture found costs no allocation.
    std::string& key = key_;
    key.assign(name);
    for (const auto& [mark, number] : {std::pair<char, long>{'#', frame},
                                       {'#', width},
                                       {'x', height},
                                       {'r', std::lround(radius * 4)},
                                       {'m', std::lround(margin * 4)},
                                       {'t', tint},
                                       {'n', narrow ? 1 : 0}}) {
        key.push_back(mark);
        AppendNumber(key, number);
    }
    return key;
}

const Art::Texture* Art::Sized(std::string_view name, int frame, int width, int height,
                               float radius, float margin, uint32_t tint, bool narrow) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
    const std::string& key = SizedKeyOf(name, frame, width, height, radius, margin, tint, narrow);
    auto it = sized_.find(key);
    if (it != sized_.end()) {
        it->second.lastUsed = frame_;
        return &it->second.texture;
    }
    if (paintedThisFrame_ >= kSizedPerFrame) return nullptr;
    ++paintedThisFrame_;

    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    while (sizedBytes_ + bytes > kSizedBudget && !sized_.empty()) {
        auto oldest = sized_.begin();
        for (auto i = sized_.begin(); i != sized_.end(); ++i) {
            if (i->second.lastUsed < oldest->second.lastUsed) oldest = i;
        }
        // Never what this frame still draws.
        if (oldest->second.lastUsed == frame_) break;
        if (oldest->second.texture.texture) SDL_DestroyTexture(oldest->second.texture.texture);
        sizedBytes_ -= oldest->second.bytes;
        sized_.erase(oldest);
    }
    SizedEntry e;
    e.texture.info = &art::DescribePicture(name);
    e.texture.width = width;
    e.texture.height = height;
    e.bytes = bytes;
    OpaqueRows opaque;
    auto shape = [&](int columns, int left, int strip, int right) {
        opaque = OpaqueRows{};
        if (e.texture.texture) SDL_DestroyTexture(e.texture.texture);
        e.texture.texture = NewTexture(renderer_, columns, height, smooth_);
        e.texture.left = left;
        e.texture.strip = strip;
        e.texture.right = right;
        e.bytes = static_cast<size_t>(columns) * static_cast<size_t>(height) * 4;
        return e.texture.texture != nullptr;
    };
    // The opaque middle: among the strip's columns, or of a whole picture among those its
    // corners and edges do not reach.
    const SizedRequest request{
        std::string(name), frame, width, height, radius, margin, tint, narrow};
    const int side = SideColumns(request);
    auto note = [&](const uint32_t* argb, int y, int count) {
        const Art::Texture& t = e.texture;
        if (t.strip > 0) {
            opaque.Note(argb, t.left + t.strip + t.right, y, count, t.left, t.strip);
        } else if (side > 0 && width > 2 * side) {
            opaque.Note(argb, width, y, count, side, width - 2 * side);
        }
    };
    auto keepOpaque = [&] {
        Art::Texture& t = e.texture;
        t.opaqueFrom = opaque.from;
        t.opaqueTo = opaque.to;
        t.opaqueLeft = t.strip > 0 ? t.left : side;
        t.opaqueRight = t.strip > 0 ? t.right : side;
    };
    auto offered = offeredSized_.find(key);
    if (offered != offeredSized_.end()) {
        // Painted ahead: only its texture is made here, a band of rows at a time.
        const SizedPixels& p = offered->second.pixels;
        if (shape(p.columns, p.left, p.strip, p.right)) {
            band_.resize(static_cast<size_t>(p.columns) * kBandRows);
            for (int y = 0; y < p.rows; y += kBandRows) {
                const int count = std::min(kBandRows, p.rows - y);
                p.WriteRows(y, count, band_.data());
                const SDL_Rect rect{0, y, p.columns, count};
                SDL_UpdateTexture(e.texture.texture, &rect, band_.data(), p.columns * 4);
                note(band_.data(), y, count);
            }
        }
        LetGoOfOffered(offered);
        keepOpaque();
        e.lastUsed = frame_;
        sizedBytes_ += e.bytes;
        return &sized_
                    .emplace(SizedKeyOf(name, frame, width, height, radius, margin, tint, narrow),
                             e)
                    .first->second.texture;
    }
    PaintSizedBands(request, smooth_, band_, shape, [&](int y, int count, const uint32_t* argb) {
        const SDL_Rect rect{
            0, y, e.texture.strip > 0 ? e.texture.left + e.texture.strip + e.texture.right : width,
            count};
        SDL_UpdateTexture(e.texture.texture, &rect, argb, rect.w * 4);
        note(argb, y, count);
    });
    keepOpaque();
    e.lastUsed = frame_;
    sizedBytes_ += e.bytes;
    return &sized_.emplace(key, e).first->second.texture;
}

void Art::OfferSized(const SizedRequest& r, SizedPixels pixels, long frames) {
    const std::string& key =
        SizedKeyOf(r.name, r.frame, r.width, r.height, r.radius, r.margin, r.tint, r.narrow);
    if (pixels.smooth != smooth_ || pixels.columns <= 0 || sized_.contains(key)) return;
    if (auto known = offeredSized_.find(key); known != offeredSized_.end()) {
        known->second.until = std::max(known->second.until, frame_ + frames);
        return;
    }
    offeredBytes_ += pixels.Bytes();
    offeredSized_.emplace(key, OfferedEntry{std::move(pixels), frame_ + frames});
}

void Art::LetGoOfOffered(std::unordered_map<std::string, OfferedEntry>::iterator offered) {
    offeredBytes_ -= offered->second.pixels.Bytes();
    offeredSized_.erase(offered);
}

bool Art::HoldsSized(const SizedRequest& r) {
    const std::string& key =
        SizedKeyOf(r.name, r.frame, r.width, r.height, r.radius, r.margin, r.tint, r.narrow);
    return sized_.contains(key) || offeredSized_.contains(key);
}

bool Art::Holds(std::string_view name, int frame) {
    const std::string& key = KeyOf(name, frame);
    return textures_.contains(key) || offered_.contains(key);
}

void Art::KeepOffered(const std::vector<SizedRequest>& wanted) {
    std::vector<std::string> keys;
    keys.reserve(wanted.size());
    for (const SizedRequest& r : wanted) {
        keys.push_back(
            SizedKeyOf(r.name, r.frame, r.width, r.height, r.radius, r.margin, r.tint, r.narrow));
    }
    for (auto i = offeredSized_.begin(); i != offeredSized_.end();) {
        auto next = std::next(i);
        if (std::find(keys.begin(), keys.end(), i->first) == keys.end()) LetGoOfOffered(i);
        i = next;
    }
}

void Art::Offer(std::string_view name, int frame, art::Canvas canvas) {
    const std::string& key = KeyOf(name, frame);
    if (textures_.contains(key)) return;
    offered_.insert_or_assign(key, std::move(canvas));
}

const Art::Texture& Art::Get(std::string_view name, int frame) {
    auto it = textures_.find(KeyOf(name, frame));
    if (it != textures_.end()) return it->second;

    auto offered = offered_.find(key_);
    if (offered != offered_.end()) {
        // Painted ahead: only its texture is made here.
        const art::Canvas canvas = std::move(offered->second);
        offered_.erase(offered);
        Put(name, frame, canvas);
    } else {
        Put(name, frame, art::PaintPicture(name, frame));
    }
    return textures_.find(KeyOf(name, frame))->second;
}

void Art::Put(std::string_view name, int frame, const art::Canvas& canvas) {
    const std::string& key = KeyOf(name, frame);
    if (textures_.contains(key)) return;
    Texture t;
    t.info = &art::DescribePicture(name);
    t.width = canvas.Width();
    t.height = canvas.Height();
    t.texture = MakeTexture(renderer_, canvas, smooth_, band_);
    textures_.emplace(key, t);
}

}  // namespace taxi::sdl
