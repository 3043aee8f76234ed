/*
 * Draws one frame of the world: first the flat ground layer, then what stands on it, then the
 * screens. The layer goes out as polygons, as rows painted straight into the software renderer's
 * surface, as rows in a locked texture, or as bands handed to OpenGL while other threads are still
 * painting. What follows is collected in batch_ and, with a software surface, in deferred_, so the
 * batch has to be flushed before anything is drawn around it, or the order on screen changes. The
 * ground texture and its pixels live from frame to frame while the size stays the same, which lets
 * unchanged bands be skipped.
 */
#include "platform/sdl/Renderer.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/World.h"
#include "platform/sdl/SdlConvert.h"
#include "platform/sdl/SoftwareBlit.h"
#include "platform/sdl/SoftwareFill.h"
#include "render/FlatShapes.h"
#include "render/ScreenShapes.h"

namespace taxi::sdl {

// ---------------------------------------------------------------- renderer

Renderer::Renderer(SDL_Renderer* renderer, Art& art, TextCache& text, GroundPath ground)
    : renderer_(renderer),
      art_(art),
      text_(text),
      batch_(renderer),
      workers_(ground == GroundPath::Rows ? 0 : 1),
      paintBand_([this](int begin, int end) {
          // rows_ is read when a band is painted, not when this is built, so it has to be filled
          // before the painting starts and left alone until it ends.
          flatLayer_.DrawRows(rows_.out, rows_.stride, begin, end, rows_.fill);
      }),
      paintPart_([this](int part) { workers_.Bands(part, rows_.height, paintBand_); }),
      ground_(ground),
      groundCopy_(renderer) {}

// SDL frees a renderer's textures along with it, so this has to run while the SDL_Renderer still
// exists. The copy lets the ground texture go before the texture is destroyed.
Renderer::~Renderer() {
    groundCopy_.Release();
    if (groundTarget_) SDL_DestroyTexture(groundTarget_);
    for (auto& [texels, texture] : flatTextures_) SDL_DestroyTexture(texture);
}

// Dropping groundHeld_ makes the next frame paint every band instead of keeping rows from before
// the reset.
void Renderer::Reset() {
    town_.Reset();
    groundHeld_ = false;
}

// The order of the steps is the order of depth: the flat layer lies under the standing things, and
// the screens come over both.
void Renderer::Draw(World& world, const render::Letterbox& box, float dt) {
    box_ = box;
    batch_.ResetCount();
    SDL_Surface* target = SoftwareTarget(renderer_);
    // A surface that cannot be written plainly is treated as none at all: the batch then gets
    // neither a target nor deferred_, and the frame goes through SDL.
    if (target && !WritesPlainly(renderer_, target)) target = nullptr;
    batch_.SetTarget(target);
    batch_.SetDeferred(target ? &deferred_ : nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 18, 18, 24, 255);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Rect clip = ToRect(box_);
    // The view is painted opaquely over the whole of its box (the flat layer, or the
    // background alone); with the window's own pixels written, or OpenGL's, and a box that is
    // the whole window, no bar is left for the clear to show. (With OpenGL the clear would
    // also be drawn, and waited for, before the flat layer's copy.)
    const bool covered = target ? CoversTarget(target, clip) : groundCopy_.Covers(clip);
    if (!covered) SDL_RenderClear(renderer_);
    SDL_RenderSetClipRect(renderer_, &clip);

    art_.BeginFrame();
    // The camera, the background and the flat pictures read below are those of this call, so it
    // comes before anything of the view is drawn.
    town_.Gather(world, box_, dt, texels_);
    const Color& background = town_.Background();
    if (town_.HasCamera()) {
        if (ground_ == GroundPath::Polygons) {
            DrawFlatPolygons(background);
        } else {
            DrawFlatLayer(background);
        }
    } else {
        SDL_SetRenderDrawColor(renderer_, render::ToByte(background.r),
                               render::ToByte(background.g), render::ToByte(background.b), 255);
        SDL_RenderFillRect(renderer_, &clip);
    }
    // What the software renderer draws from here is gathered (the rows, if any, are being
    // painted meanwhile) and drawn by every thread at the end, or before SDL draws anything.
    if (target && !deferred_.Active()) {
        // Gathering has already begun if the flat layer is being painted into the surface. On the
        // other paths it starts here with no rows to paint, after the batch has been flushed so
        // that the background and ground polygons stay underneath.
        batch_.Flush();
        deferred_.Begin(renderer_, target, clip.y, nullptr);
    }
    if (town_.HasCamera()) {
        town_.PaintStanding(*this);
        batch_.Flush();
    }
    if (drawScreens_) DrawUi(world);
    // The last batched shapes have to reach deferred_ before End() draws what it has gathered, and
    // the clip is lifted only after that so that nothing spills over the bars.
    batch_.Flush();
    deferred_.End();
    SDL_RenderSetClipRect(renderer_, nullptr);
    text_.EndFrame();
}

void Renderer::DrawFlatLayer(const Color& background) {
    int w = static_cast<int>(std::lround(box_.width));
    int h = static_cast<int>(std::lround(box_.height));
    if (w <= 0 || h <= 0) return;
    const SDL_Rect dst = ToRect(box_);
    uint32_t* out = nullptr;
    int stride = 0;
    // The software renderer draws into the window's pixels: the rows are painted there
    // straight, where copying them from a texture would put them. What is queued (the
    // clear) is drawn first.
    SDL_Surface* target = SoftwareTarget(renderer_);
    if (target && PaintsInto(target, dst)) {
        // SDL gives the pitch in bytes, while the painting counts in pixels of 4 bytes: 7680
        // becomes 1920.
        stride = target->pitch / 4;
        // Points at the box's top left pixel, so rows are counted from 0 wherever the box lies.
        // With a stride of 1920 and a box at (240, 60) that is pixel 60 * 1920 + 240 = 115440.
        out = static_cast<uint32_t*>(target->pixels) + static_cast<size_t>(dst.y) * stride + dst.x;
    } else {
        // With bands the pixels are painted in our own memory and there is nothing to lock. If no
        // texture could be made, LockGround tries once more and its null leads to the plain
        // background.
        if (MakeGround(w, h) && groundBands_) {
            flatLayer_.Prepare(town_.View(), town_.FlatPictures(), w, h);
            PaintGroundInBands(dst, render::ToArgb({background.r, background.g, background.b, 1}));
            return;
        }
        out = LockGround(w, h, stride);
        if (!out) {
            // Nothing to copy: the background, so that no earlier frame shows through.
            SDL_SetRenderDrawColor(renderer_, render::ToByte(background.r),
                                   render::ToByte(background.g), render::ToByte(background.b), 255);
            SDL_RenderFillRect(renderer_, &dst);
            return;
        }
    }
    rows_.out = out;
    rows_.stride = stride;
    rows_.height = h;
    rows_.fill = render::ToArgb({background.r, background.g, background.b, 1});
    // The layer is prepared, and rows_ filled, before any thread is started, since the painting
    // reads both.
    flatLayer_.Prepare(town_.View(), town_.FlatPictures(), w, h);
    // Only LockGround sets this flag, so when it is unset `out` points into the window's surface.
    if (!groundLocked_) {
        // Into the window's pixels: the other threads begin their rows now, this one lays out
        // what is drawn over them first.
        deferred_.Begin(renderer_, target, dst.y, &paintPart_);
        return;
    }
    workers_.Run(h, paintBand_);
    // Every row has to be painted by now: the pointer is good only while the texture is locked,
    // and SDL takes over the pixels at the unlock.
    SDL_UnlockTexture(groundTarget_);
    groundLocked_ = false;
    if (!groundCopy_.CopyTo(dst)) SDL_RenderCopy(renderer_, groundTarget_, nullptr, &dst);
}

// The rows are written without any clipping, so the box has to lie wholly inside the surface: x of
// 100 and a width of 800 need at least 900 columns. The viewport has to start at the corner
// because the box is measured from it, while the surface's pixels are not.
bool Renderer::PaintsInto(SDL_Surface* target, const SDL_Rect& dst) const {
    if (!WritesPlainly(renderer_, target)) return false;
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer_, &viewport);
    return viewport.x == 0 && viewport.y == 0 && dst.x >= 0 && dst.y >= 0 &&
           dst.x + dst.w <= target->w && dst.y + dst.h <= target->h;
}

// The box has to match the surface exactly; one column less would leave a strip that only the
// clear paints.
bool Renderer::CoversTarget(SDL_Surface* target, const SDL_Rect& box) const {
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer_, &viewport);
    const SDL_Rect whole{0, 0, target->w, target->h};
    return SDL_RectEquals(&box, &whole) && SDL_RectEquals(&viewport, &whole) &&
           PaintsInto(target, box);
}

namespace {
// Rows in a band of the flat layer handed to OpenGL, and bands handed over at once: a few
// copies of some hundred rows each, the last of them after the painting.
constexpr int kGroundBandRows = 32;
constexpr int kBandsPerHandOver = 4;
}  // namespace

// True means there is a texture, and groundBands_ then tells which of the two kinds it is. A new
// size throws everything away, including the claim that the last frame's rows are held. If no
// texture can be made the size is still noted, but the null groundTarget_ makes the next call try
// again.
bool Renderer::MakeGround(int w, int h) {
    if (groundTarget_ && groundWidth_ == w && groundHeight_ == h) return true;
    groundCopy_.Release();
    if (groundTarget_) SDL_DestroyTexture(groundTarget_);
    groundTarget_ = nullptr;
    groundBands_ = false;
    groundHeld_ = false;
    flatLayer_.KeepForComparing(false);
    groundPixels_ = {};
    groundWidth_ = w;
    groundHeight_ = h;
    if (groundCopy_.Ready()) {
        // Given its pixels only by updates, so SDL keeps no copy of them beside ours.
        groundTarget_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (groundTarget_ && groundCopy_.Adopt(groundTarget_, w, h)) {
            SDL_SetTextureBlendMode(groundTarget_, SDL_BLENDMODE_NONE);
            groundBands_ = true;
            groundPixels_.assign(static_cast<size_t>(w) * h, 0);
            // Rounded up, so a last, shorter band takes the rest: 1080 rows give (1080 + 31) / 32
            // = 34 bands, the last of 24 rows.
            bandCount_ = (h + kGroundBandRows - 1) / kGroundBandRows;
            bandDone_ = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(bandCount_));
            bandKept_.assign(static_cast<size_t>(bandCount_), 0);
            flatLayer_.KeepForComparing(true);
            return true;
        }
        // SDL locks only streaming textures, so a static one that was not adopted is of no use to
        // LockGround and is replaced below.
        if (groundTarget_) SDL_DestroyTexture(groundTarget_);
    }
    // In the output's own format where it is 32-bit RGB, so that copying it out is a plain
    // copy; the layer's pixels always carry a full alpha byte, which RGB888 ignores.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) {
            if (SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888) {
                format = SDL_PIXELFORMAT_RGB888;
            }
        }
    }
    groundTarget_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!groundTarget_) return false;
    SDL_SetTextureBlendMode(groundTarget_, SDL_BLENDMODE_NONE);
    return true;
}

// Bands are painted by whichever thread is free but leave for the window from the top down, on the
// drawing thread alone. Bands whose rows are the same as in the last frame are neither painted nor
// uploaded again, because the texture still has them.
void Renderer::PaintGroundInBands(const SDL_Rect& dst, uint32_t fill) {
    const int w = groundWidth_, h = groundHeight_;
    // The fill counts too: a new background changes the rows even where the pictures on them
    // stayed the same.
    const bool held = groundHeld_ && fill == groundFill_;
    for (int i = 0; i < bandCount_; ++i) {
        const int begin = i * kGroundBandRows;
        const bool kept =
            held && flatLayer_.RowsAsBefore(begin, std::min(h, begin + kGroundBandRows));
        bandKept_[static_cast<size_t>(i)] = kept ? 1 : 0;
        // A kept band counts as done from the start, so it does not hold up the bands below it.
        bandDone_[i].store(kept, std::memory_order_relaxed);
    }
    nextBand_.store(0, std::memory_order_relaxed);
    bandsHanded_ = 0;
    bandCopyFailed_ = false;
    const std::thread::id drawing = std::this_thread::get_id();
    // Every thread, called for whichever rows the workers give it, paints bands from the
    // shared count until none is left; the drawing thread first hands over what is done.
    auto work = [&] {
        // SDL's renderer and its OpenGL context belong to the thread that draws, so the workers
        // only paint.
        const bool handing = std::this_thread::get_id() == drawing;
        for (;;) {
            if (handing) {
                int ready = bandsHanded_;
                // Counts on to the first unfinished band, so no gap is handed over: with 0, 1, 2
                // and 4 done only three are ready, and once 3 is done there are five. The acquire
                // pairs with the release after painting, which makes the band's pixels visible
                // here.
                while (ready < bandCount_ && bandDone_[ready].load(std::memory_order_acquire)) {
                    ++ready;
                }
                if (ready - bandsHanded_ >= kBandsPerHandOver) {
                    HandOverBands(dst, bandsHanded_, ready);
                    continue;
                }
            }
            // Each band number goes to one thread only. The count runs past bandCount_ as the
            // threads find nothing left, which is why it is tested before any use.
            const int band = nextBand_.fetch_add(1, std::memory_order_relaxed);
            if (band >= bandCount_) return;
            if (bandKept_[static_cast<size_t>(band)]) continue;
            const int begin = band * kGroundBandRows;
            flatLayer_.DrawRows(groundPixels_.data(), w, begin,
                                std::min(h, begin + kGroundBandRows), fill);
            bandDone_[band].store(true, std::memory_order_release);
        }
    };
    // The job holds one reference, small enough for std::function to keep without an
    // allocation each frame.
    workers_.Run(h, [&work](int, int) { work(); });
    // The workers are done: what is left goes now.
    if (bandsHanded_ < bandCount_) HandOverBands(dst, bandsHanded_, bandCount_);
    // The uploads go on even after a copy has failed, so by now the texture is complete and can be
    // drawn whole over the bands already copied.
    if (bandCopyFailed_) SDL_RenderCopy(renderer_, groundTarget_, nullptr, &dst);
    // Set only once the texture has the whole frame, as the next frame may keep any of its bands.
    groundHeld_ = true;
    groundFill_ = fill;
}

// Uploads runs of repainted bands in one call each, then copies all the rows, kept ones included,
// since the window needs them every frame. With kept flags 1, 0, 0, 1 from band 0, one upload
// covers rows 32 to 95 and the copy rows 0 to 127.
void Renderer::HandOverBands(const SDL_Rect& dst, int from, int to) {
    // Cuts the end of the last band to the height: with 1080 rows, band 34 would start at 1088 and
    // gives 1080.
    auto rowOf = [&](int band) { return std::min(groundHeight_, band * kGroundBandRows); };
    for (int band = from; band < to;) {
        int end = band + 1;
        const uint8_t kept = bandKept_[static_cast<size_t>(band)];
        while (end < to && bandKept_[static_cast<size_t>(end)] == kept) ++end;
        if (!kept) {
            const SDL_Rect rows{0, rowOf(band), groundWidth_, rowOf(end) - rowOf(band)};
            SDL_UpdateTexture(groundTarget_, &rows,
                              groundPixels_.data() + static_cast<size_t>(rows.y) * groundWidth_,
                              groundWidth_ * 4);
        }
        band = end;
    }
    // After one failure no further bands are copied, because the whole texture is drawn at the
    // end. The bands still count as handed over, so the loop moves on.
    if (!bandCopyFailed_) bandCopyFailed_ = !groundCopy_.CopyRows(dst, rowOf(from), rowOf(to));
    bandsHanded_ = to;
}

// On success the caller has to unlock the texture and clear groundLocked_. SDL does not promise
// the old pixels in a locked texture, so every row has to be written.
uint32_t* Renderer::LockGround(int w, int h, int& stride) {
    if (!MakeGround(w, h) || groundBands_) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(groundTarget_, nullptr, &pixels, &pitch) != 0) return nullptr;
    groundLocked_ = true;
    stride = pitch / 4;
    return static_cast<uint32_t*>(pixels);
}

// Textures are kept by the address of their Texels, so an entry has to stay in place with the same
// pixels while it is used here. A failure is stored as null too and is not tried again each frame.
SDL_Texture* Renderer::FlatTexture(const render::Texels& texels) {
    auto found = flatTextures_.find(&texels);
    if (found != flatTextures_.end()) return found->second;
    SDL_Texture* texture = nullptr;
    if (!texels.levels.empty()) {
        const render::Texels::Level& level = texels.levels[0];
        texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                    level.width, level.height);
        if (texture) {
            SDL_UpdateTexture(texture, nullptr, level.pixels.data(), level.width * 4);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        }
    }
    flatTextures_.emplace(&texels, texture);
    return texture;
}

// The pictures are drawn in the order of their list, so a later one covers an earlier one.
void Renderer::DrawFlatPolygons(const Color& background) {
    SDL_SetRenderDrawColor(renderer_, render::ToByte(background.r), render::ToByte(background.g),
                           render::ToByte(background.b), 255);
    SDL_Rect clip = ToRect(box_);
    SDL_RenderFillRect(renderer_, &clip);
    const render::CameraView& view = town_.View();
    for (const render::FlatPicture& p : town_.FlatPictures()) {
        if (p.kind == render::FlatPicture::Kind::Texture) {
            render::FlatPicture part;
            // Only the part in view is cut into cells, which keeps a large ground from being
            // divided where nobody sees it; that part brings its own tiling and offset.
            if (!p.texels || !render::VisiblePart(view, p, part)) continue;
            SDL_Texture* texture = FlatTexture(*p.texels);
            if (!texture) continue;
            const uint32_t c = p.colour;
            const render::Rgba8 colour{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                       static_cast<uint8_t>(c),
                                       static_cast<uint8_t>(p.opaque ? 255 : c >> 24)};
            render::ForEachPlaneCell(
                view, part.center, part.axisX, part.axisZ, part.size.x * 0.5f, part.size.y * 0.5f,
                part.tiling, part.offset, colour,
                [&](const render::ClipVertex* cell) { DrawPolygon(cell, 4, texture); });
            continue;
        }
        render::FlatPictureShapes(p, [&](const Vec2* corners, int count, uint32_t argb) {
            render::ClipVertex v[render::kMaxPolygonCorners];
            for (int i = 0; i < count; ++i) {
                v[i] = render::ClipVertex{};
                // The corners are flat coordinates on the picture: they are placed in the world
                // first, then turned into the camera's space, where DrawPolygon expects them.
                v[i].p = view.ToCamera(render::FlatToWorld(p, corners[i]));
                v[i].r = static_cast<float>((argb >> 16) & 0xff) / 255.0f;
                v[i].g = static_cast<float>((argb >> 8) & 0xff) / 255.0f;
                v[i].b = static_cast<float>(argb & 0xff) / 255.0f;
                v[i].a = static_cast<float>((argb >> 24) & 0xff) / 255.0f;
            }
            DrawPolygon(v, count);
        });
    }
}

// Takes corners in camera space. The arrays have room for twice the corner limit because the
// projected outline may have more corners than the polygon; fewer than three means there is
// nothing to fill.
void Renderer::DrawPolygon(const render::ClipVertex* corners, int count, SDL_Texture* texture) {
    render::ScreenVertex projected[2 * render::kMaxPolygonCorners];
    int n = render::ProjectPolygon(town_.View(), box_, corners, count, projected);
    if (n < 3) return;
    SDL_Vertex v[2 * render::kMaxPolygonCorners];
    for (int i = 0; i < n; ++i) {
        v[i].position = {projected[i].position.x, projected[i].position.y};
        v[i].color = ToColor(projected[i].colour);
        v[i].tex_coord = {projected[i].u, projected[i].v};
    }
    batch_.Add(texture, v, n);
}

void Renderer::Plane(std::string_view picture, int frame, const Vec3& center, const Vec3& axisX,
                     const Vec3& axisZ, float halfX, float halfZ, Vec2 tiling, Vec2 offset,
                     render::Rgba8 colour) {
    SDL_Texture* texture = art_.Get(picture, frame).texture;
    render::ForEachPlaneCell(
        town_.View(), center, axisX, axisZ, halfX, halfZ, tiling, offset, colour,
        [&](const render::ClipVertex* cell) { DrawPolygon(cell, 4, texture); });
}

void Renderer::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                    render::Rgba8 colour) {
    render::ClipVertex q[4];
    render::WorldQuad(town_.View(), a, b, c, d, colour, q);
    DrawPolygon(q, 4);
}

// ScreenLine gives corners that are already on the screen, so they go to the batch without being
// projected again.
void Renderer::Line(const Vec3& a, const Vec3& b, float width, render::Rgba8 colour) {
    Vec2 corners[4];
    if (!render::ScreenLine(town_.View(), a, b, width, corners)) return;
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position = {corners[i].x, corners[i].y};
        v[i].color = ToColor(colour);
        v[i].tex_coord = {0, 0};
    }
    batch_.Add(nullptr, v, 4);
}

// Finds the place on screen first, so a picture out of view costs no painting. An upright one is
// then looked for at its exact pixel size, and the general texture is the fallback.
void Renderer::Billboard(std::string_view picture, const Vec3& at, float size, render::Rgba8 colour,
                         float angle, bool sized) {
    // The picture at its own size is painted only if it has to be drawn scaled.
    const art::PictureInfo& info = art::DescribePicture(picture);
    render::PixelRect rect;
    Vec2 centre;
    if (!render::PlaceBillboard(town_.View(), box_, at, size, info.width, info.height, rect,
                                centre)) {
        return;
    }
    const Art::Texture* use = nullptr;
    int width = 0, height = 0;
    render::PixelRect whole;
    if (sized && angle == 0 &&
        render::SizeBillboard(rect, centre, info.width, info.height, width, height, whole)) {
        if (const Art::Texture* painted = art_.Sized(picture, 0, width, height)) {
            use = painted;
            // A picture painted for whole pixels has to be drawn on exactly that rectangle, or it
            // would be scaled after all.
            rect = whole;
        }
    }
    if (!use) use = &art_.Get(picture);
    if (!use->texture) return;
    // The picture does not go through the batch, so shapes batched earlier have to go out first to
    // stay beneath it.
    batch_.Flush();
    SDL_FRect dst = ToFRect(rect);
    // The colour and alpha stay on the texture, which other billboards may share, so they are set
    // before every copy, even for plain white.
    SDL_SetTextureColorMod(use->texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(use->texture, colour.a);
    if (angle != 0) {
        // SDL draws the turned picture itself, so what was gathered before it has to be on the
        // surface first.
        deferred_.Sync();
        SDL_RenderCopyExF(renderer_, use->texture, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
    } else {
        Copy(use->texture, nullptr, dst, batch_.Target());
    }
}

// While drawing is being gathered the picture joins it in order; otherwise it is copied at once.
void Renderer::Copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& to,
                    SDL_Surface* target) {
    if (deferred_.Active()) {
        deferred_.CopyPicture(texture, source, to);
    } else {
        CopyPicture(renderer_, target, texture, source, to);
    }
}

}  // namespace taxi::sdl
