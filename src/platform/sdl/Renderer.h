#pragma once

// Draws a world into the letterboxed view of the window: the town through the scene's camera
// (the flat layer first: ground, roads, zones and other flat pictures, skid marks and
// shadows, painted row by row on the processor; then cars, people, buildings, trees and
// particles from far to near with SDL), then the screens over it.

#include <SDL.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Media.h"
#include "engine/Ref.h"
#include "engine/Scenery.h"
#include "platform/sdl/Art.h"
#include "platform/sdl/Text.h"
#include "render/Effects.h"
#include "render/FlatLayer.h"
#include "render/RowWorkers.h"
#include "render/TexelCache.h"
#include "render/View.h"

namespace taxi {
class Object;
class World;
}  // namespace taxi

namespace taxi::sdl {

// Polygons gathered into one SDL_RenderGeometry call while they share a texture; anything
// drawn another way flushes first, so the order of drawing is kept.
class GeometryBatch {
public:
    explicit GeometryBatch(SDL_Renderer* renderer) : renderer_(renderer) {}
    // A convex polygon (a fan from its first corner), in screen pixels.
    void Add(SDL_Texture* texture, const SDL_Vertex* corners, int count);
    void Flush();
    long TriangleCount() const { return triangles_; }
    void ResetCount() { triangles_ = 0; }

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    bool blend_ = true;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    long triangles_ = 0;
};

class Renderer {
public:
    Renderer(SDL_Renderer* renderer, Art& art, TextCache& text);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One frame: `dt` is the frame's game time, for the motion of effects.
    void Draw(World& world, const render::Letterbox& box, float dt);
    // Forgets effects in flight (after a scene load).
    void Reset();
    long TriangleCount() const { return batch_.TriangleCount(); }

private:
    struct Flat {
        const SpriteRenderer* sprite;
        float depth;
    };
    struct Standing {
        enum Kind { Sprite, Block, Particle } kind;
        const void* item;
        float depth;
    };

    void Collect(World& world);
    // The flat layer: what lies on the ground, in drawing order, then painted.
    void AddFlatSprite(const SpriteRenderer& sprite, bool ground);
    void AddTrails();
    void AddShadows();
    void DrawFlatLayer(const Color& background);
    void DrawStandingSprite(const SpriteRenderer& sprite);
    void DrawBlock(const Block& block);
    void DrawBuilding(const Block& block, const Color& walls, const Color& roof, bool windows);
    void DrawTree(const Block& block);
    void DrawLamp(const Block& block);
    void DrawParkedCar(const Block& block);
    void DrawParticle(const render::Particle& particle);
    void DrawUi(World& world);

    // A picture on a plane (cars, people): the rectangle `halfX` x `halfZ` about `center`
    // along the unit directions, with its texture repeated `tiling` times from `offset`.
    void DrawPlane(SDL_Texture* texture, const Vec3& center, const Vec3& axisX, const Vec3& axisZ,
                   float halfX, float halfZ, Vec2 tiling, Vec2 offset, SDL_Color colour);
    // A world polygon of one colour (or per-corner colours).
    void DrawPolygon(const render::ClipVertex* corners, int count, SDL_Texture* texture = nullptr);
    void DrawWorldQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                       SDL_Color colour);
    // A line between world points, `width` pixels wide.
    void DrawWorldLine(const Vec3& a, const Vec3& b, float width, SDL_Color colour);
    // A picture facing the camera, centred on a world point, `size` scene units across;
    // with its `name`, it may be drawn from a copy painted at its size on screen.
    void DrawBillboard(const Art::Texture& texture, const Vec3& at, float size, SDL_Color colour,
                       float angle = 0, const std::string* name = nullptr);

    SDL_Renderer* renderer_;
    Art& art_;
    TextCache& text_;
    GeometryBatch batch_;
    render::Effects effects_;
    render::TexelCache texels_;

    // This frame.
    render::Letterbox box_;
    bool hasCamera_ = false;
    render::CameraView view_;
    double time_ = 0;
    const SpriteRenderer* ground_ = nullptr;
    std::vector<Flat> flats_;  // flat pictures other than the ground
    std::vector<Standing> standing_;
    std::vector<const Block*> blocks_;
    std::vector<const SpriteRenderer*> shadowed_;
    std::vector<render::FlatPicture> flatPictures_;
    render::FlatLayer flatLayer_;
    render::RowWorkers workers_;

    // The flat layer's pixels, as large as the view.
    SDL_Texture* groundTarget_ = nullptr;
    int groundWidth_ = 0, groundHeight_ = 0;

    // People step while they move; where each was last frame tells.
    struct Walker {
        Ref<Object> object;
        Vec3 last;
        float walked = 0;
        bool moving = false;
    };
    std::unordered_map<const void*, Walker> walkers_;

    // When each screen on show appeared, for its fade.
    struct ScreenFade {
        Ref<Object> screen;
        double shownAt = 0;
        long lastFrame = -1;
    };
    std::unordered_map<const Object*, ScreenFade> screens_;
    long uiFrame_ = 0;
};

}  // namespace taxi::sdl
