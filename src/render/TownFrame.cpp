/*
 * Turns the world's active sprites, blocks and effects into two lists for one frame: flat pictures
 * in painting order and standing things sorted far to near. Gather() advances the effects, then
 * Collect() files each component by its type and its picture's description and builds the flat
 * layer; PaintStanding() later walks the standing list. The standing list holds bare pointers into
 * the world and the effects, so both must stay as they were until it is painted. PicturesOfTown()
 * applies similar tests to name pictures in advance, without building a frame.
 */
#include "render/TownFrame.h"

#include <algorithm>
#include <cmath>

#include "art/Pictures.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace taxi::render {

namespace {

// Whether any of the block can be in view: blocks wholly behind the camera or beyond its
// reach are left out; footprints reaching behind the camera still count from their nearest
// part.
bool WithinReach(const CameraView& view, const taxi::Block& block) {
    // Depth is taken at the block's middle and widened by its longer side: a 4 by 10 block reaches
    // 10, so it still counts with its middle 8 behind the near plane. Blocks off to the side pass
    // as well.
    const Vec3 middle = block.GetObject().Position() + Vec3{0, block.Height * 0.5f, 0};
    const float depth = view.ToCamera(middle).z;
    const float reach = std::max(block.Size.x, block.Size.y);
    return !(depth + reach < view.nearPlane || depth - reach > view.farPlane);
}

}  // namespace

TownFrame::TownFrame() {
    flats_.reserve(512);
    standing_.reserve(1024);
    blocks_.reserve(512);
    shadowed_.reserve(256);
    flatPictures_.reserve(1024);
}

void TownFrame::Reset() {
    effects_.Clear();
    walkers_.clear();
}

void TownFrame::Gather(World& world, const Letterbox& box, float dt, TexelCache& texels) {
    box_ = box;
    time_ = world.Time();
    // The effects move first, because Collect() stores the addresses of their particles and those
    // must hold until painting.
    effects_.Update(world, dt);
    Collect(world, texels);

    background_ = Color{0.45f, 0.7f, 0.4f, 1};
    if (const Camera* camera = world.FindComponent<Camera>(true)) background_ = camera->Background;
    if (hasCamera_) {
        // A sort that keeps the gathered order among equals, without the buffer (an
        // allocation a frame) that std::stable_sort takes.
        for (size_t i = 0; i < standing_.size(); ++i) standing_[i].order = static_cast<int>(i);
        // The index makes the order total: two things at depth 12, gathered as 3 and 7, stay in
        // that order from frame to frame and do not flicker.
        std::sort(standing_.begin(), standing_.end(), [](const Standing& a, const Standing& b) {
            if (a.depth != b.depth) return a.depth > b.depth;
            return a.order < b.order;
        });
    }
}

void TownFrame::PaintStanding(ShapePainter& painter) {
    for (const Standing& s : standing_) {
        // The item is an untyped pointer, so the kind set on gathering must match its real type.
        switch (s.kind) {
            case Standing::Sprite:
                PaintSprite(*static_cast<const SpriteRenderer*>(s.item), painter);
                break;
            case Standing::Block:
                PaintBlock(*static_cast<const taxi::Block*>(s.item), painter);
                break;
            case Standing::Particle:
                PaintParticle(*static_cast<const Particle*>(s.item), painter);
                break;
        }
    }
}

void TownFrame::Collect(World& world, TexelCache& texels) {
    // Emptied before the camera is looked for, so that a frame without one keeps no pointers from
    // the last. Clearing keeps the vectors' capacity.
    ground_ = nullptr;
    flats_.clear();
    standing_.clear();
    flatPictures_.clear();
    blocks_.clear();
    shadowed_.clear();
    hasCamera_ = false;

    const Camera* camera = world.FindComponent<Camera>(true);
    if (camera) {
        const Object& o = camera->GetObject();
        view_ = MakeCameraView(o.Position(), o.Rotation(), camera->FieldOfView, camera->Near,
                               camera->Far, {box_.x, box_.y}, {box_.width, box_.height});
        hasCamera_ = box_.width > 0 && box_.height > 0;
    }
    if (!hasCamera_) return;

    for (Component* c : world.ComponentsInOrder()) {
        if (c->IsDestroyed() || !c->IsActive()) continue;
        const TypeDescriptor* type = &c->Type();
        if (type == &SpriteRenderer::Descriptor()) {
            auto* sprite = static_cast<const SpriteRenderer*>(c);
            if (!sprite->Visible || sprite->Tint.a <= 0) continue;
            const art::PictureInfo& info = art::DescribePicture(sprite->Sprite);
            float depth = view_.ToCamera(sprite->GetObject().Position()).z;
            // The repeating picture of lowest order becomes the ground. With orders 0, -5 and -2
            // in turn, 0 is taken first, -5 replaces it and sends it to the flat pictures, and -2
            // falls through to the tests below. Equal orders keep the first found.
            if (info.repeats && (!ground_ || sprite->Order < ground_->Order)) {
                if (ground_)
                    flats_.push_back({ground_, view_.ToCamera(ground_->GetObject().Position()).z});
                ground_ = sprite;
            } else if (info.standing) {
                standing_.push_back({Standing::Sprite, sprite, depth});
                if (info.castsShadow) shadowed_.push_back(sprite);
            } else {
                flats_.push_back({sprite, depth});
            }
        } else if (type == &taxi::Block::Descriptor()) {
            auto* block = static_cast<const taxi::Block*>(c);
            // A block left out here casts no shadow either, since AddShadows() works from blocks_.
            if (!WithinReach(view_, *block)) continue;
            const Object& o = block->GetObject();
            standing_.push_back({Standing::Block, block, view_.ToCamera(o.Position()).z});
            blocks_.push_back(block);
        }
    }
    effects_.ForEachParticle([this](const Particle& p) {
        float depth = view_.ToCamera(p.position).z;
        if (depth > view_.nearPlane && depth < view_.farPlane) {
            standing_.push_back({Standing::Particle, &p, depth});
        }
    });

    // The flat layer's order: the ground, flat pictures by their order and then far to near,
    // skid marks, shadows.
    flatPictures_.clear();
    if (ground_) AddFlatSprite(*ground_, true, texels);
    for (size_t i = 0; i < flats_.size(); ++i) flats_[i].order = static_cast<int>(i);
    // Order outranks depth: a picture of order 1 covers one of order 0 even when it lies farther
    // away.
    std::sort(flats_.begin(), flats_.end(), [](const Flat& a, const Flat& b) {
        if (a.sprite->Order != b.sprite->Order) return a.sprite->Order < b.sprite->Order;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
    for (const Flat& f : flats_) AddFlatSprite(*f.sprite, false, texels);
    AddTrails();
    AddShadows();
}

TownPictures PicturesOfTown(World& world) {
    TownPictures pictures;
    const Camera* camera = world.FindComponent<Camera>(true);
    if (!camera) return pictures;
    const Object& eye = camera->GetObject();
    // Depth needs only the camera's place and turn, not the view's size.
    const CameraView view = MakeCameraView(eye.Position(), eye.Rotation(), camera->FieldOfView,
                                           camera->Near, camera->Far, {0, 0}, {1, 1});
    // A linear search drops repeats and keeps the scene order.
    auto add = [](std::vector<std::string>& names, const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (Component* c : world.ComponentsInOrder()) {
        if (c->IsDestroyed() || !c->IsActive()) continue;
        const TypeDescriptor* type = &c->Type();
        if (type == &SpriteRenderer::Descriptor()) {
            auto* sprite = static_cast<const SpriteRenderer*>(c);
            if (!sprite->Visible || sprite->Tint.a <= 0) continue;
            const art::PictureInfo& info = art::DescribePicture(sprite->Sprite);
            if (info.standing) {
                if (!info.walks) add(pictures.planes, sprite->Sprite);
            } else if (!info.road) {
                add(pictures.flat, sprite->Sprite);
            }
        } else if (type == &taxi::Block::Descriptor()) {
            auto* block = static_cast<const taxi::Block*>(c);
            // Of the blocks, only cars are drawn through Plane(); the other kinds are made of
            // quads, lines and billboards.
            if (block->Kind != BlockKind::Car || !WithinReach(view, *block)) continue;
            // The fallback name must match the one in PaintParkedCar(), or the wrong picture is
            // prepared.
            add(pictures.planes, block->Sprite.empty() ? std::string("sedan") : block->Sprite);
        }
    }
    return pictures;
}

void TownFrame::AddFlatSprite(const SpriteRenderer& sprite, bool ground, TexelCache& texels) {
    const Object& o = sprite.GetObject();
    const art::PictureInfo& info = art::DescribePicture(sprite.Sprite);
    const Vec3 scale = o.LocalScale();
    FlatPicture p;
    p.center = o.Position();
    p.axisX = FlatAxis(o.Right(), kVecRight);
    p.axisZ = FlatAxis(o.Forward(), kVecForward);
    // Size.y runs along the object's forward direction, hence the z scale; a mirrored (negative)
    // scale still gives a positive size.
    p.size = {sprite.Size.x * std::fabs(scale.x), sprite.Size.y * std::fabs(scale.z)};
    p.colour = ToArgb(sprite.Tint);
    if (info.road) {
        p.kind =
            sprite.Sprite == "road-cross" ? FlatPicture::Kind::Crossing : FlatPicture::Kind::Road;
        // A dash a repeat of the texture along the road; an unset tiling on a long road
        // gets one every three units.
        float repeats = sprite.Tiling.y;
        // A tiling of exactly 1 counts as unset: a road 12 long gets 4 dashes, one 7 long gets 2,
        // and one 6 long keeps its single dash.
        if (repeats == 1 && p.size.y > 6) repeats = std::round(p.size.y / 3);
        p.dashRepeats = std::max(repeats, 1.0f);
        p.dashOffset = sprite.TextureOffset.y;
    } else {
        p.kind = FlatPicture::Kind::Texture;
        // Only a pointer is kept, so the cache must outlive this frame's flat pictures.
        p.texels = &texels.Get(sprite.Sprite);
        p.tiling = sprite.Tiling;
        p.offset = sprite.TextureOffset;
        p.opaque = ground && sprite.Tint.a >= 1;
        if (info.pulses) {
            // Zones breathe, so that the eye finds them.
            float phase = static_cast<float>(time_) * 4.5f;
            // The size swings by 7% either way, and the opacity between 80% and 100% of the tint's
            // own, so a pulse never makes a zone more solid than it was set.
            float k = 1 + 0.07f * std::sin(phase);
            p.size = {p.size.x * k, p.size.y * k};
            float a = sprite.Tint.a * (0.9f + 0.1f * std::sin(phase + 1));
            p.colour = (p.colour & 0x00ffffffu) | (static_cast<uint32_t>(ToByte(a)) << 24);
        }
    }
    flatPictures_.push_back(p);
}

void TownFrame::AddTrails() {
    effects_.ForEachTrail([this](const Color& tint, float width, float life,
                                 const TrailPath& path) {
        const auto& points = path.Points();
        // Sides from the neighbours, so that bends join without gaps.
        auto side = [&](size_t k) {
            // At either end of a segment the point stands in for its missing neighbour, so the
            // direction comes from one side only. Heading along +z with width 0.4, the side is
            // (-0.2, 0, 0).
            Vec3 prev = points[k > 0 && !points[k].startsSegment ? k - 1 : k].position;
            Vec3 next =
                points[k + 1 < points.size() && !points[k + 1].startsSegment ? k + 1 : k].position;
            Vec3 d = Vec3{next.x - prev.x, 0, next.z - prev.z}.Normalized();
            return Vec3{-d.z, 0, d.x} * (width * 0.5f);
        };
        // Adding to the index, rather than taking 1 from the unsigned size, keeps an empty trail
        // from wrapping round.
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const TrailPath::Point& a = points[i];
            const TrailPath::Point& b = points[i + 1];
            if (b.startsSegment) continue;
            Vec3 sa = side(i), sb = side(i + 1);
            // Fades with the mean age of both ends: tint alpha 0.5, life 4 and ages 1 and 3 give
            // 0.25. Past its life the value turns negative and the piece is skipped.
            float fade = tint.a * (1 - (a.age + b.age) * 0.5f / life);
            if (fade <= 0.01f) continue;
            FlatPicture p;
            p.kind = FlatPicture::Kind::Polygon;
            p.center = a.position;
            // Offsets from `a`, in order round the outline; another order would make the quad
            // cross itself.
            Vec3 corners[4] = {sa, b.position - a.position + sb, b.position - a.position - sb, -sa};
            for (int k = 0; k < 4; ++k)
                p.corners[static_cast<size_t>(k)] = {corners[k].x, corners[k].z};
            p.cornerCount = 4;
            p.colour = ToArgb({tint.r, tint.g, tint.b, fade});
            flatPictures_.push_back(p);
        }
    });
}

}  // namespace taxi::render
