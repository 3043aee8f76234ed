// The parts of the town that are shapes rather than flat pictures: shadows on the ground,
// standing pictures (cars, people), the standing scenery (buildings, trees, lamps, props)
// and particles.

#include <algorithm>
#include <cmath>
#include <string>

#include "art/Pictures.h"
#include "engine/Object.h"
#include "render/ScreenShapes.h"
#include "render/TownFrame.h"

namespace taxi::render {

namespace {

// Where shadows fall, per unit of height: away from a sun behind the camera's left shoulder.
constexpr Vec3 kShadowDir{0.38f, 0, 0.28f};
// Towards the light, on the ground plane: walls facing it are lit, the others shaded.
const Vec3 kLightDir = Vec3{-0.6f, 0, -0.8f}.Normalized();

const Color kGlass{0.56f, 0.73f, 0.87f, 1};
const Color kTrunk{0.47f, 0.33f, 0.22f, 1};
const Color kPole{0.36f, 0.38f, 0.43f, 1};

float WallShade(const Vec3& normal) {
    // Ranges from 0.68 for walls turned away from the light or edge-on to it, up to 0.98 for one
    // facing it squarely. The normal must have unit length.
    return 0.68f + 0.3f * std::max(0.0f, Dot(normal, kLightDir));
}

// Counter-clockwise convex hull of points on the ground plane (x, z); at most 8 points in.
int GroundHull(Vec3* points, int count, Vec3* hull) {
    // Sorting by x, then z, lets the outline be built in two passes: left to right along one side,
    // then back along the other. The caller's array is reordered.
    std::sort(points, points + count,
              [](const Vec3& a, const Vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    // Positive when o, a, b turn counter-clockwise in (x, z), zero when they lie on one line or
    // two neighbours coincide.
    auto cross = [](const Vec3& o, const Vec3& a, const Vec3& b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    int k = 0;
    // A point that makes no strict left turn is dropped, which also removes duplicates and points
    // along a straight edge: of (0,0), (1,0), (2,0) the middle one goes.
    for (int i = 0; i < count; ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The way back starts from the last point kept; `t` stops it from popping anything of the
    // first pass.
    for (int i = count - 2, t = k + 1; i >= 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The second pass ends on the starting point again, so that repeat is not counted. `hull`
    // therefore needs room for one point more than `count`.
    return k - 1;
}

}  // namespace

void TownFrame::AddShadows() {
    auto soft = [this](const Vec3& at, const Vec3& ax, const Vec3& az, Vec2 size, float radius,
                       float softness, float strength) {
        FlatPicture p;
        p.kind = FlatPicture::Kind::Shadow;
        p.center = at;
        p.axisX = ax;
        p.axisZ = az;
        p.size = size;
        p.radius = radius;
        p.softness = softness;
        // Black, with the strength only in the alpha byte.
        p.colour = static_cast<uint32_t>(ToByte(strength)) << 24;
        flatPictures_.push_back(p);
    };
    for (const SpriteRenderer* sprite : shadowed_) {
        const Object& o = sprite->GetObject();
        const art::PictureInfo& info = art::DescribePicture(sprite->Sprite);
        Vec3 scale = o.LocalScale();
        Vec2 size{sprite->Size.x * std::fabs(scale.x), sprite->Size.y * std::fabs(scale.z)};
        // The higher a picture floats, the farther its shadow slides: a lift of 0.2 gives a factor
        // of 0.4 and a shift of (0.152, 0, 0.112).
        Vec3 at = o.Position() + kShadowDir * (info.lift * 1.5f + 0.1f);
        // A person's shadow is round and smaller than the picture (arms and bag stick out);
        // a car's follows its body.
        float k = info.walks ? 0.7f : 1.0f;
        // Rounding and blur follow the shorter side: a car picture 2 by 4 gets a shadow 2.2 by
        // 4.08 with radius 0.8 and softness 0.9. The strength goes with the tint's alpha, so a
        // fading sprite takes its shadow along.
        soft(at, FlatAxis(o.Right(), kVecRight), FlatAxis(o.Forward(), kVecForward),
             {size.x * 1.1f * k, size.y * 1.02f * k}, std::min(size.x, size.y) * 0.4f * k,
             std::min(size.x, size.y) * 0.45f * k, (info.walks ? 0.3f : 0.42f) * sprite->Tint.a);
    }
    for (const taxi::Block* block : blocks_) {
        const Object& o = block->GetObject();
        const Vec3 scale = o.LocalScale();
        const float height = block->Height * std::fabs(scale.y);
        const Vec3 right = FlatAxis(o.Right(), kVecRight),
                   forward = FlatAxis(o.Forward(), kVecForward);
        const Vec2 size{block->Size.x * std::fabs(scale.x), block->Size.y * std::fabs(scale.z)};
        const Vec3 base = o.Position();
        switch (block->Kind) {
            case BlockKind::Building:
            case BlockKind::Bench:
            case BlockKind::Hedge: {
                // The footprint and the roof cast along the light, as one convex outline.
                const Vec3 ax = right * (size.x * 0.5f), az = forward * (size.y * 0.5f);
                Vec3 points[8];
                Vec3 corners[4] = {-ax - az, ax - az, ax + az, -ax + az};
                for (int i = 0; i < 4; ++i) {
                    points[i] = corners[i];
                    // The roof's corners slide with the height: at height 10 by (3.8, 0, 2.8). At
                    // height 0 they fall on the footprint's own, and the hull comes back as its
                    // four corners.
                    points[i + 4] = corners[i] + kShadowDir * height;
                }
                Vec3 hull[9];
                int n = GroundHull(points, 8, hull);
                FlatPicture p;
                p.kind = FlatPicture::Kind::Polygon;
                p.center = base;
                for (int i = 0; i < n && i < 8; ++i)
                    p.corners[static_cast<size_t>(i)] = {hull[i].x, hull[i].z};
                p.cornerCount = std::min(n, 8);
                // Alpha 0x33 is 51 of 255, a fifth of full black.
                p.colour = 0x33000000u;
                flatPictures_.push_back(p);
                break;
            }
            case BlockKind::Tree: {
                float d = size.x;
                // The shadow falls from a little above half the height, roughly where the crown
                // is: a tree 6 high shifts it by 3.3 times the shadow direction. Being nearly
                // round, it ignores the object's turn.
                soft(base + kShadowDir * (height * 0.55f), kVecRight, kVecForward,
                     {d * 1.05f, d * 0.95f}, d * 0.5f, d * 0.35f, 0.38f);
                break;
            }
            case BlockKind::Lamp:
                // A fixed small spot at the foot, whatever the lamp's size.
                soft(base + kShadowDir * 0.4f, kVecRight, kVecForward, {0.5f, 0.5f}, 0.25f, 0.3f,
                     0.3f);
                break;
            case BlockKind::Car:
                soft(base + kShadowDir * 0.5f, right, forward, {size.x * 1.1f, size.y * 1.02f},
                     std::min(size.x, size.y) * 0.4f, std::min(size.x, size.y) * 0.45f, 0.42f);
                break;
        }
    }
}

void TownFrame::PaintSprite(const SpriteRenderer& sprite, ShapePainter& painter) {
    const Object& o = sprite.GetObject();
    const art::PictureInfo& info = art::DescribePicture(sprite.Sprite);
    Vec3 scale = o.LocalScale();
    float halfX = sprite.Size.x * std::fabs(scale.x) * 0.5f;
    float halfZ = sprite.Size.y * std::fabs(scale.z) * 0.5f;
    int frame = 0;
    if (info.walks) {
        // A person steps while walking: every so much ground covered, the other foot.
        Walker& w = walkers_[&sprite];
        Vec3 now = o.Position();
        // Walkers are keyed by the sprite's address, which a later sprite may reuse. When the
        // object differs, or on first sight, the record starts afresh at the present place, so the
        // jump from the old one is not counted as walking.
        if (w.object.Get() != &o) w = Walker{Ref<Object>(const_cast<Object*>(&o)), now, 0, false};
        // Movement is measured since the last painting, along the ground only. Painting the same
        // frame a second time would find none.
        float moved = Vec3{now.x - w.last.x, 0, now.z - w.last.z}.Magnitude();
        w.moving = moved > 1e-4f;
        w.walked += moved;
        w.last = now;
        const Animator* animator = o.GetComponent<Animator>();
        // With an Animator its Playing flag decides; without one, the movement itself does.
        bool walking = animator ? animator->Playing : w.moving;
        if (walking) {
            // Steps come from the ground covered, one every 0.45 units, so that feet keep pace
            // with speed. Someone animated on the spot steps by the clock instead, 2.2 per unit of
            // time.
            float step =
                animator && !w.moving ? static_cast<float>(time_) * 2.2f : w.walked / 0.45f;
            // After 1 unit walked the step is 2.22, which with two frames shows frame 0. The lower
            // limit of 1 avoids a remainder by zero.
            frame = static_cast<int>(std::floor(step)) % std::max(info.frames, 1);
            // Zero at whole steps and largest halfway, so the picture swells by up to 6% in
            // mid-stride.
            float bob = 1 + 0.06f * std::fabs(std::sin(step * 3.14159f));
            halfX *= bob;
            halfZ *= bob;
        }
    }
    Vec3 center = o.Position() + Vec3{0, info.lift, 0};
    painter.Plane(sprite.Sprite, frame, center, o.Right(), o.Forward(), halfX, halfZ, sprite.Tiling,
                  sprite.TextureOffset, ToRgba8(sprite.Tint));
}

void TownFrame::PaintBlock(const taxi::Block& block, ShapePainter& painter) {
    switch (block.Kind) {
        case BlockKind::Building:
            PaintBuilding(block, block.BlockColor, block.RoofColor, true, painter);
            break;
        // Benches and hedges are the same box as a building without windows, which also leaves out
        // the roof's rim. Their top is derived from the block's own colour; RoofColor is not used.
        case BlockKind::Bench: {
            Color top{block.BlockColor.r * 1.12f, block.BlockColor.g * 1.12f,
                      block.BlockColor.b * 1.12f, block.BlockColor.a};
            PaintBuilding(block, block.BlockColor, top, false, painter);
            break;
        }
        case BlockKind::Hedge: {
            Color top{block.BlockColor.r * 1.25f, block.BlockColor.g * 1.25f,
                      block.BlockColor.b * 1.2f, block.BlockColor.a};
            PaintBuilding(block, block.BlockColor, top, false, painter);
            break;
        }
        case BlockKind::Tree:
            PaintTree(block, painter);
            break;
        case BlockKind::Lamp:
            PaintLamp(block, painter);
            break;
        case BlockKind::Car:
            PaintParkedCar(block, painter);
            break;
    }
}

// Hands over the walls in view, each followed by its windows and upright edges, and the roof last.
// Later shapes may cover earlier ones, so this order has to stay.
void TownFrame::PaintBuilding(const taxi::Block& block, const Color& walls, const Color& roof,
                              bool windows, ShapePainter& painter) {
    const Object& o = block.GetObject();
    Vec3 scale = o.LocalScale();
    const float height = block.Height * std::fabs(scale.y);
    const Vec3 right = FlatAxis(o.Right(), kVecRight), forward = FlatAxis(o.Forward(), kVecForward);
    const Vec3 ax = right * (block.Size.x * std::fabs(scale.x) * 0.5f);
    const Vec3 az = forward * (block.Size.y * std::fabs(scale.z) * 0.5f);
    const Vec3 base = o.Position();
    const Vec3 up{0, height, 0};
    // Wall f runs from corner f to corner f + 1 and faces along normals[f]; both arrays must keep
    // the same order round the box.
    const Vec3 corners[4] = {base - ax - az, base + ax - az, base + ax + az, base - ax + az};
    const Vec3 normals[4] = {-forward, right, forward, -right};
    const float edge = std::max(1.0f, box_.scale * 1.4f);
    Rgba8 edgeColour = ShadeRgba8(walls, 0.55f);

    for (int f = 0; f < 4; ++f) {
        const Vec3& a = corners[f];
        const Vec3& b = corners[(f + 1) % 4];
        // Opposite walls can't both face the camera, so at most two are drawn; one seen exactly
        // edge-on is skipped.
        Vec3 middle = (a + b) * 0.5f + up * 0.5f;
        // Only the walls that face the camera.
        if (Dot(normals[f], view_.position - middle) <= 0) continue;
        float shade = WallShade(normals[f]);
        painter.Quad(a, b, b + up, a + up, ShadeRgba8(walls, shade));
        if (windows && height >= 2.6f) {
            // Rows of windows, one a floor, spread along the wall.
            Vec3 along = b - a;
            float wallLength = along.Magnitude();
            Vec3 dir = along / std::max(wallLength, 1e-4f);
            // Holds the glass slightly in front of the wall.
            Vec3 out = normals[f] * 0.03f;
            // At height 9 this gives 2 floors of 4.2 each, with windows from 0.7 and 4.9 up. The
            // lowest height let in, 2.6, would come to 0 and is raised to 1.
            int floors = std::max(1, static_cast<int>((height - 1.0f) / 2.8f));
            // A wall 10 long gets 4 columns with a gap of 2.5, the first window running from 0.8
            // to 1.7. Walls shorter than 2.8 get none, and the gap's divisor is held at 1 for
            // them.
            int columns = std::max(0, static_cast<int>((wallLength - 0.8f) / 2.0f));
            float floorHeight = (height - 0.6f) / floors;
            float gap = wallLength / std::max(columns, 1);
            Rgba8 glass = ShadeRgba8(kGlass, shade);
            for (int fl = 0; fl < floors; ++fl) {
                float y0 = 0.7f + fl * floorHeight, y1 = y0 + std::min(1.3f, floorHeight * 0.55f);
                // A floor's windows lie within the strip of wall they are set in: a strip
                // wholly off the screen has none to draw.
                const Vec3 strip[4] = {a + out + Vec3{0, y0, 0}, b + out + Vec3{0, y0, 0},
                                       b + out + Vec3{0, y1, 0}, a + out + Vec3{0, y1, 0}};
                if (columns > 0 && OffScreen(view_, box_, strip, 4)) continue;
                for (int c = 0; c < columns; ++c) {
                    float x0 = gap * (c + 0.5f) - 0.45f, x1 = x0 + 0.9f;
                    Vec3 p0 = a + dir * x0 + out, p1 = a + dir * x1 + out;
                    painter.Quad(p0 + Vec3{0, y0, 0}, p1 + Vec3{0, y0, 0}, p1 + Vec3{0, y1, 0},
                                 p0 + Vec3{0, y1, 0}, glass);
                }
            }
        }
        painter.Line(a, a + up, edge, edgeColour);
        painter.Line(b, b + up, edge, edgeColour);
    }
    // From below the roof line the top can't be seen.
    if (view_.position.y > base.y + height) {
        Vec3 top[4] = {corners[0] + up, corners[1] + up, corners[2] + up, corners[3] + up};
        if (windows) {
            // A parapet round a roof that sits a little lower and darker: the middle, then
            // the rim in four strips.
            float inset = std::min(0.4f, std::min(ax.Magnitude(), az.Magnitude()) * 0.2f);
            // A fifth of the shorter half-side, at most 0.4: half-sides of 5 and 1.5 give 0.3. The
            // inner corners thus never cross over, however narrow the building.
            Vec3 ix = right * inset, iz = forward * inset;
            // Same order as `top`, so that each rim strip can use one pair of indices for both
            // outlines.
            Vec3 inner[4] = {top[0] + ix + iz, top[1] - ix + iz, top[2] - ix - iz,
                             top[3] + ix - iz};
            painter.Quad(inner[0], inner[1], inner[2], inner[3], ShadeRgba8(roof, 0.88f));
            Rgba8 rim = ToRgba8(roof);
            for (int f = 0; f < 4; ++f) {
                int g = (f + 1) % 4;
                painter.Quad(top[f], top[g], inner[g], inner[f], rim);
            }
        } else {
            painter.Quad(top[0], top[1], top[2], top[3], ToRgba8(roof));
        }
        for (int f = 0; f < 4; ++f) {
            painter.Line(corners[f] + up, corners[(f + 1) % 4] + up, edge, edgeColour);
        }
    }
}

void TownFrame::PaintTree(const taxi::Block& block, ShapePainter& painter) {
    const Object& o = block.GetObject();
    Vec3 scale = o.LocalScale();
    float diameter = block.Size.x * std::fabs(scale.x);
    // A short, wide tree is raised so that its crown stays off the ground: height 1 with diameter
    // 4 becomes 2.4, putting the crown's centre at 0.6.
    float height = std::max(block.Height * std::fabs(scale.y), diameter * 0.6f);
    Vec3 base = o.Position();
    Vec3 crown = base + Vec3{0, height - diameter * 0.45f, 0};
    Vec3 c = view_.ToCamera(base);
    // The trunk's width depends on the depth of its foot, so it is left out when that is not
    // beyond the near plane. The crown is still handed over.
    if (c.z > view_.nearPlane) {
        // The trunk is 0.28 units thick: 14 pixels at 50 pixels a unit, and never under 1.5 when
        // far off.
        painter.Line(base, crown, std::max(1.5f, 0.28f * view_.PixelsPerUnit(c.z)),
                     ToRgba8(kTrunk));
    }
    painter.Billboard("tree-crown", crown, diameter, ToRgba8(block.BlockColor), 0, true);
}

void TownFrame::PaintLamp(const taxi::Block& block, ShapePainter& painter) {
    const Object& o = block.GetObject();
    float height = block.Height * std::fabs(o.LocalScale().y);
    Vec3 base = o.Position(), top = base + Vec3{0, height, 0};
    Vec3 c = view_.ToCamera(base);
    // Unlike a tree, a lamp whose foot is not beyond the near plane is left out whole.
    if (c.z <= view_.nearPlane) return;
    painter.Line(base, top, std::max(1.2f, 0.12f * view_.PixelsPerUnit(c.z)), ToRgba8(kPole));
    painter.Billboard("lamp", top, 0.9f, ToRgba8(block.BlockColor), 0, true);
}

void TownFrame::PaintParkedCar(const taxi::Block& block, ShapePainter& painter) {
    const Object& o = block.GetObject();
    // A view of the block's own string or of the literal, so nothing is copied.
    std::string_view picture = block.Sprite.empty() ? std::string_view("sedan") : block.Sprite;
    Vec3 scale = o.LocalScale();
    Vec3 center = o.Position() + Vec3{0, 0.25f, 0};
    painter.Plane(picture, 0, center, o.Right(), o.Forward(),
                  block.Size.x * std::fabs(scale.x) * 0.5f,
                  block.Size.y * std::fabs(scale.z) * 0.5f, {1, 1}, {}, ToRgba8(block.BlockColor));
}

void TownFrame::PaintParticle(const Particle& p, ShapePainter& painter) {
    float fade = p.Fade();
    if (fade <= 0.01f || p.size <= 0) return;
    Rgba8 colour = ToRgba8(p.tint);
    // The fade scales the tint's own alpha: 200 at a fade of 0.5 becomes 100.
    colour.a = static_cast<uint8_t>(colour.a * Clamp01(fade));
    // Puffs keep upright; coins, notes and stars spin.
    bool turns = std::string_view(p.picture) != "puff";
    painter.Billboard(p.picture, p.position, p.size, colour, turns ? p.angle : 0, false);
}

}  // namespace taxi::render
