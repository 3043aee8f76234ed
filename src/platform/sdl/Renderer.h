#pragma once

// Draws a world into the letterboxed view of the window with SDL: the town as render/'s
// TownFrame finds it through the scene's camera (the flat layer first, painted row by row on
// the processor and copied out; then what stands on the ground, far to near, as SDL
// geometry and textures), then the screens over it.

#include <SDL.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/DeferredPixels.h"
#include "platform/sdl/GeometryBatch.h"
#include "platform/sdl/GlFrameCopy.h"
#include "platform/sdl/Text.h"
#include "render/Colours.h"
#include "render/FlatLayer.h"
#include "render/RowWorkers.h"
#include "render/ScreenLayout.h"
#include "render/TexelCache.h"
#include "render/TownFrame.h"
#include "render/View.h"

namespace taxi {
class Object;
class World;
}  // namespace taxi

namespace taxi::sdl {

// How the flat layer is drawn: painted row by row on the processor and copied out (the
// desktop), or as textured and coloured polygons that the graphics processor fills (the
// browser, with one thread and WebGL).
enum class GroundPath { Rows, Polygons };

class Renderer : private render::ShapePainter {
public:
    Renderer(SDL_Renderer* renderer, Art& art, TextCache& text,
             GroundPath ground = GroundPath::Rows);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One frame: `dt` is the frame's game time, for the motion of effects.
    void Draw(World& world, const render::Letterbox& box, float dt);
    // Forgets effects in flight (after a scene load).
    void Reset();
    // Whether the screens (menus, panels) are drawn over the town; the editor shows the
    // town alone.
    void SetDrawScreens(bool on) { drawScreens_ = on; }
    long TriangleCount() const { return batch_.TriangleCount(); }
    // The flat pictures' texels, painted on first use (or handed in, painted ahead).
    render::TexelCache& Texels() { return texels_; }

private:
    // The flat layer: the town's flat pictures painted row by row, with the software
    // renderer straight into the window's pixels, otherwise into a streaming texture that is
    // copied out.
    void DrawFlatLayer(const Color& background);
    // Whether the rows can be painted into `target` (the software renderer's window pixels)
    // at `dst` as a plain copy would put them there.
    bool PaintsInto(SDL_Surface* target, const SDL_Rect& dst) const;
    // Whether the view's box is the whole of `target` (the software renderer's window
    // pixels), every pixel of it painted directly.
    bool CoversTarget(SDL_Surface* target, const SDL_Rect& box) const;
    // The streaming texture of w x h, made if need be, locked; null if it cannot be.
    uint32_t* LockGround(int w, int h, int& stride);
    // Makes the flat layer's texture w x h if it is not that already: with OpenGL's frame
    // copy one given its pixels in bands (`groundBands_`), else a streaming one. False if
    // none can be made.
    bool MakeGround(int w, int h);
    // With OpenGL's frame copy: the rows painted into `groundPixels_` a band at a time, the
    // bands taken by whichever thread is free; the drawing thread hands the bands finished so
    // far to OpenGL (their upload and their copy into the window) while the row workers paint
    // on, so that the two copies of the view's pixels overlap the painting.
    void PaintGroundInBands(const SDL_Rect& dst, uint32_t fill);
    // Uploads bands [from, to) of `groundPixels_` but those kept from the frame before, and
    // copies them all into `dst`.
    void HandOverBands(const SDL_Rect& dst, int from, int to);
    // The flat layer as polygons (GroundPath::Polygons).
    void DrawFlatPolygons(const Color& background);
    SDL_Texture* FlatTexture(const render::Texels& texels);
    void DrawUi(World& world);

    // The standing things' shapes, as the town frame hands them on.
    void Plane(std::string_view picture, int frame, const Vec3& center, const Vec3& axisX,
               const Vec3& axisZ, float halfX, float halfZ, Vec2 tiling, Vec2 offset,
               render::Rgba8 colour) override;
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
              render::Rgba8 colour) override;
    void Line(const Vec3& a, const Vec3& b, float width, render::Rgba8 colour) override;
    void Billboard(std::string_view picture, const Vec3& at, float size, render::Rgba8 colour,
                   float angle, bool sized) override;
    // A picture copied as CopyPicture() copies it into `target`, gathered where the frame's
    // drawing is.
    void Copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& to,
              SDL_Surface* target);
    DeferredPixels* Deferred() { return deferred_.Active() ? &deferred_ : nullptr; }
    // A polygon in camera space, clipped, projected and added to the batch.
    void DrawPolygon(const render::ClipVertex* corners, int count, SDL_Texture* texture = nullptr);

    SDL_Renderer* renderer_;
    Art& art_;
    TextCache& text_;
    GeometryBatch batch_;
    render::TownFrame town_;
    render::TexelCache texels_;
    render::FlatLayer flatLayer_;
    render::RowWorkers workers_;
    // With the software renderer, what is drawn over the rows, gathered while they are painted.
    DeferredPixels deferred_{workers_};
    // The rows of this frame's flat layer: where they go, and the jobs that paint a band of
    // them and a part's bands (made once, so that a frame allocates nothing for them).
    struct {
        uint32_t* out = nullptr;
        int stride = 0, height = 0;
        uint32_t fill = 0;
    } rows_;
    const std::function<void(int, int)> paintBand_;
    const std::function<void(int)> paintPart_;
    GroundPath ground_;
    // The flat pictures' textures, made once each (GroundPath::Polygons).
    std::unordered_map<const render::Texels*, SDL_Texture*> flatTextures_;

    // This frame.
    render::Letterbox box_;

    // The flat layer's pixels, as large as the view; with OpenGL copied into the window by
    // `groundCopy_` where it can.
    SDL_Texture* groundTarget_ = nullptr;
    GlFrameCopy groundCopy_;
    int groundWidth_ = 0, groundHeight_ = 0;
    bool groundLocked_ = false;
    // The texture is adopted by `groundCopy_` and given its pixels from `groundPixels_` in
    // bands of kGroundBandRows; `bandDone_` marks those painted this frame.
    bool groundBands_ = false;
    std::vector<uint32_t> groundPixels_;
    std::unique_ptr<std::atomic<bool>[]> bandDone_;
    std::atomic<int> nextBand_{0};
    int bandCount_ = 0, bandsHanded_ = 0;
    // Some band could not be copied by `groundCopy_`: the whole texture goes by SDL.
    bool bandCopyFailed_ = false;
    // The texture holds the whole of the last frame's layer, painted over `groundFill_`;
    // `bandKept_` marks the bands of this frame that are as they were, neither painted nor
    // uploaded again.
    bool groundHeld_ = false;
    uint32_t groundFill_ = 0;
    std::vector<uint8_t> bandKept_;

    // The screens' layout, with when each appeared for its fade.
    render::ScreenLayout screens_;
    bool drawScreens_ = true;
};

}  // namespace taxi::sdl
