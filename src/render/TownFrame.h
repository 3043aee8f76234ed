#pragma once

// One frame of the town as the scene's camera sees it, worked out without drawing: the
// pictures of the flat layer (the ground, roads, zones and other flat pictures, skid marks,
// shadows) in the order they are painted, and the things that stand up from the ground (cars,
// people, buildings, trees, lamps, props, particles) from far to near, handed as shapes to a
// ShapePainter. The effects in flight and the people's steps are followed from frame to frame.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Descriptor.h"
#include "engine/Math.h"
#include "engine/Media.h"
#include "engine/Ref.h"
#include "engine/Scenery.h"
#include "render/Colours.h"
#include "render/Effects.h"
#include "render/FlatLayer.h"
#include "render/TexelCache.h"
#include "render/View.h"

namespace taxi {
class Object;
class World;
}  // namespace taxi

namespace taxi::render {

// What the standing things are drawn with; the window implements it with its renderer.
// Pictures are named as in art/Pictures.h.
class ShapePainter {
public:
    virtual ~ShapePainter() = default;
    // Picture `picture` (its walk step `frame`) on a plane: the rectangle `halfX` x `halfZ`
    // about `center` along the unit directions, its texture repeated `tiling` times from
    // `offset` (see ForEachPlaneCell).
    virtual void Plane(std::string_view picture, int frame, const Vec3& center, const Vec3& axisX,
                       const Vec3& axisZ, float halfX, float halfZ, Vec2 tiling, Vec2 offset,
                       Rgba8 colour) = 0;
    // A world quad of one colour.
    virtual void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Rgba8 colour) = 0;
    // A line between world points, `width` pixels wide.
    virtual void Line(const Vec3& a, const Vec3& b, float width, Rgba8 colour) = 0;
    // A picture facing the camera, centred on `at`, `size` scene units across, turned by
    // `angle` degrees; `sized`: it may be drawn from a copy painted at its size on screen.
    virtual void Billboard(std::string_view picture, const Vec3& at, float size, Rgba8 colour,
                           float angle, bool sized) = 0;
};

class TownFrame {
public:
    // Room for a busy town's frame is kept from the start, so that frames do not allocate as
    // more of the town comes into view.
    TownFrame();

    // Something standing on the ground, and how far from the camera it counts as.
    struct Standing {
        enum Kind { Sprite, Block, Particle } kind;
        const void* item;
        float depth;
        int order = 0;  // as gathered: equally far things keep it
    };

    // Moves the effects on by `dt` of game time and gathers what the world's camera sees in
    // `box` (output pixels); flat pictures take their texels from `texels`.
    void Gather(World& world, const Letterbox& box, float dt, TexelCache& texels);
    // Forgets effects in flight and people's steps (after a scene load).
    void Reset();

    // False without an active camera or with an empty view: then nothing of the town shows.
    bool HasCamera() const { return hasCamera_; }
    const CameraView& View() const { return view_; }
    // The camera's background colour, or a grass green without a camera.
    const Color& Background() const { return background_; }
    const std::vector<FlatPicture>& FlatPictures() const { return flatPictures_; }
    // Far to near.
    const std::vector<Standing>& StandingThings() const { return standing_; }

    // Hands the standing things of the last Gather() to `painter`, far to near. Particles
    // are the effects' own: nothing may Reset() in between.
    void PaintStanding(ShapePainter& painter);

private:
    struct Flat {
        const SpriteRenderer* sprite;
        float depth;
        int order = 0;  // as gathered: pictures of one order equally far keep it
    };

    void Collect(World& world, TexelCache& texels);
    void AddFlatSprite(const SpriteRenderer& sprite, bool ground, TexelCache& texels);
    void AddTrails();
    void AddShadows();
    void PaintSprite(const SpriteRenderer& sprite, ShapePainter& painter);
    void PaintBlock(const taxi::Block& block, ShapePainter& painter);
    void PaintBuilding(const taxi::Block& block, const Color& walls, const Color& roof,
                       bool windows, ShapePainter& painter);
    void PaintTree(const taxi::Block& block, ShapePainter& painter);
    void PaintLamp(const taxi::Block& block, ShapePainter& painter);
    void PaintParkedCar(const taxi::Block& block, ShapePainter& painter);
    void PaintParticle(const Particle& particle, ShapePainter& painter);

    Effects effects_;

    // This frame.
    Letterbox box_;
    bool hasCamera_ = false;
    CameraView view_;
    Color background_;
    double time_ = 0;
    const SpriteRenderer* ground_ = nullptr;
    std::vector<Flat> flats_;  // flat pictures other than the ground
    std::vector<Standing> standing_;
    std::vector<const taxi::Block*> blocks_;
    std::vector<const SpriteRenderer*> shadowed_;
    std::vector<FlatPicture> flatPictures_;

    // People step while they move; where each was last frame tells.
    struct Walker {
        Ref<Object> object;
        Vec3 last;
        float walked = 0;
        bool moving = false;
    };
    std::unordered_map<const void*, Walker> walkers_;
};

// The pictures the town's next frame takes by name, worked out from `world` as it stands, for
// a view that is not empty (none without an active camera), each once, in scene order. The
// window paints them ahead, on a thread of its own, while it opens.
struct TownPictures {
    // Those whose texels Gather() takes: the active, visible sprites lying in the flat
    // layer (roads, drawn as shapes, apart).
    std::vector<std::string> flat;
    // Those PaintStanding() hands to ShapePainter::Plane() at their first step (frame 0):
    // standing sprites that do not walk, and parked cars near enough to be drawn.
    std::vector<std::string> planes;
};
TownPictures PicturesOfTown(World& world);

}  // namespace taxi::render
