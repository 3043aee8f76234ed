// The parts of the town drawn as shapes: roads, shadows, standing pictures (cars, people)
// and the standing scenery (buildings, trees, lamps, props).

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "platform/sdl/RenderUtil.h"
#include "platform/sdl/Renderer.h"

namespace taxi::sdl {

namespace {

// Where shadows fall, per unit of height: away from a sun behind the camera's left shoulder.
constexpr Vec3 kShadowDir{0.38f, 0, 0.28f};
// Towards the light, on the ground plane: walls facing it are lit, the others shaded.
const Vec3 kLightDir = Vec3{-0.6f, 0, -0.8f}.Normalized();

const Color kAsphalt{0.29f, 0.30f, 0.33f, 1};
const Color kSidewalk{0.80f, 0.79f, 0.76f, 1};
const Color kCurb{0.93f, 0.92f, 0.89f, 1};
const Color kMarking{0.97f, 0.97f, 0.95f, 1};
const Color kGlass{0.56f, 0.73f, 0.87f, 1};
const Color kTrunk{0.47f, 0.33f, 0.22f, 1};
const Color kPole{0.36f, 0.38f, 0.43f, 1};

// Multiplies channel by channel, alpha included, so a tint of half alpha makes a road half
// transparent as well as colouring it.
Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Expects a unit normal. A wall square to the light or turned from it gets the floor of 0.68, and
// one facing it squarely gets 0.98, so shading never turns a wall black or brightens it.
float WallShade(const Vec3& normal) { return 0.68f + 0.3f * std::max(0.0f, Dot(normal, kLightDir)); }

// Counter-clockwise convex hull of points on the ground plane (x, z); at most 8 points in.
int GroundHull(Vec3* points, int count, Vec3* hull) {
    // The hull is built as two chains over the points in order of x, then z. The sort reorders the
    // caller's own array.
    std::sort(points, points + count, [](const Vec3& a, const Vec3& b) {
        return a.x < b.x || (a.x == b.x && a.z < b.z);
    });
    // Positive when the path o, a, b turns from x towards z, zero when the three lie on one line.
    auto cross = [](const Vec3& o, const Vec3& a, const Vec3& b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    int k = 0;
    // The first chain runs from the lowest x to the highest. A point that makes no strict turn is
    // dropped, which also removes duplicates and points in the middle of an edge.
    for (int i = 0; i < count; ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The second chain runs back to the start. The bound t keeps it from popping points of the
    // finished first chain.
    for (int i = count - 2, t = k + 1; i >= 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The last point written repeats the first and is not counted, so hull needs room for count +
    // 1 points: 9 for 8.
    return k - 1;
}

}  // namespace

// Lays the road out in its own flat axes around its centre, as rectangles painted one over
// another, so the order of the rect calls decides what shows. A road with no width or length draws
// nothing.
void Renderer::DrawRoad(const SpriteRenderer& sprite, const PictureInfo&, bool crossing) {
    const Object& o = sprite.GetObject();
    const Vec3 ax = FlatAxis(o.Right(), kVecRight), az = FlatAxis(o.Forward(), kVecForward);
    const Vec3 scale = o.LocalScale();
    const float width = sprite.Size.x * std::fabs(scale.x);
    const float length = sprite.Size.y * std::fabs(scale.z);
    if (width <= 0 || length <= 0) return;
    // Each order from 0 to 7 gets its own small height, so overlapping roads do not share a plane.
    // Order 3 lies 0.02 above the object, and order 11 comes round to the same height.
    const Vec3 center = o.Position() + Vec3{0, 0.005f * (1 + sprite.Order % 8), 0};
    const float hw = width * 0.5f, hl = length * 0.5f;
    // Sidewalk and curb shrink with narrow roads: 10 wide gives a sidewalk of 1 and a curb of
    // 0.12, 4 wide gives 0.6 and 0.08.
    const float side = std::min(1.0f, width * 0.15f);
    const float curb = std::min(0.12f, width * 0.02f);

    // A rectangle of the road in its own units (x across, z along); long ones are cut into
    // pieces, so that what lies behind the camera or beyond the far plane costs nothing.
    auto rect = [&](float x0, float z0, float x1, float z1, const Color& c) {
        SDL_Color colour = ToColor(Times(c, sprite.Tint));
        constexpr float kPiece = 16;
        // A stretch of 40 gives 3 pieces of about 13.3. The lower bound of 1 keeps short
        // rectangles, such as dashes, in one piece.
        int pieces = std::max(1, static_cast<int>(std::ceil((z1 - z0) / kPiece)));
        for (int i = 0; i < pieces; ++i) {
            // The end of one piece and the start of the next come from the same expression, so no
            // gap opens between them.
            float za = z0 + (z1 - z0) * i / pieces, zb = z0 + (z1 - z0) * (i + 1) / pieces;
            Vec3 a = center + ax * x0 + az * za, b = center + ax * x1 + az * za;
            Vec3 c2 = center + ax * x1 + az * zb, d = center + ax * x0 + az * zb;
            float nearest = std::min({view_.ToCamera(a).z, view_.ToCamera(b).z,
                                      view_.ToCamera(c2).z, view_.ToCamera(d).z});
            float farthest = std::max({view_.ToCamera(a).z, view_.ToCamera(b).z,
                                       view_.ToCamera(c2).z, view_.ToCamera(d).z});
            // A piece is skipped only when all four corners are before the near plane or all are
            // beyond the far one. A piece that straddles a plane is still drawn.
            if (farthest < view_.nearPlane || nearest > view_.farPlane) continue;
            DrawWorldQuad(a, b, c2, d, colour);
        }
    };

    if (!crossing) {
        // The curbs come last because they lie on the inner edge of the sidewalks, which would
        // otherwise cover them.
        rect(-hw + side, -hl, hw - side, hl, kAsphalt);
        rect(-hw, -hl, -hw + side, hl, kSidewalk);
        rect(hw - side, -hl, hw, hl, kSidewalk);
        rect(-hw + side - curb, -hl, -hw + side, hl, kCurb);
        rect(hw - side, -hl, hw - side + curb, hl, kCurb);
        // Dashes: one a repeat of the texture along the road; an unset tiling on a long road
        // gets a dash every three units.
        float repeats = sprite.Tiling.y;
        // A tiling of exactly 1 counts as unset: a road 30 long then gets 10 repeats.
        if (repeats == 1 && length > 6) repeats = std::round(length / 3);
        repeats = std::max(repeats, 1.0f);
        const float dash = std::min(0.15f, width * 0.03f) * 0.5f;
        // Dashes are worked out in texture repeats and then mapped to the road's length, each
        // filling the middle half of its repeat. With offset 0.5, 2 repeats and length 6, the
        // range is 0.5 to 2.5, and the dashes run from -3 to -2.25, -0.75 to 0.75 and 2.25 to 3.
        float s0 = sprite.TextureOffset.y, s1 = s0 + repeats;
        for (int k = static_cast<int>(std::floor(s0)); k < static_cast<int>(std::ceil(s1)); ++k) {
            float a = std::max(s0, k + 0.25f), b = std::min(s1, k + 0.75f);
            // The ends of the road can cut a dash away entirely: with an offset of 0.8 the first
            // would run from 0.8 back to 0.75.
            if (b <= a) continue;
            float za = ((a - s0) / repeats - 0.5f) * length, zb = ((b - s0) / repeats - 0.5f) * length;
            rect(-dash, za, dash, zb, kMarking);
        }
        return;
    }

    rect(-hw, -hl, hw, hl, kAsphalt);
    // The sidewalk's width comes from the road's width alone, so on a crossing that is short along
    // z the corner squares are held to half the length and cannot overlap.
    const float cornerX = std::min(side, hw), cornerZ = std::min(side, hl);
    for (float sx : {-1.0f, 1.0f}) {
        for (float sz : {-1.0f, 1.0f}) {
            float x0 = sx < 0 ? -hw : hw - cornerX, z0 = sz < 0 ? -hl : hl - cornerZ;
            rect(x0, z0, x0 + cornerX, z0 + cornerZ, kSidewalk);
        }
    }
    // A zebra crossing inside each edge: stripes along the road that meets it.
    const float stripe = 0.45f, band = std::min(1.4f, std::min(hw, hl) * 0.4f), inset = 0.2f;
    // Only whole stripes are drawn. At a width of 8 the sidewalks leave -3 to 3; the stripes start
    // at -2.775 and step by 0.9, and the sixth, at 1.725, is the last that fits.
    for (float x = -hw + side + stripe * 0.5f; x + stripe <= hw - side; x += stripe * 2) {
        rect(x, hl - inset - band, x + stripe, hl - inset, kMarking);
        rect(x, -hl + inset, x + stripe, -hl + inset + band, kMarking);
    }
    // The same for the two edges across x, with the stripes now spaced along z.
    for (float z = -hl + side + stripe * 0.5f; z + stripe <= hl - side; z += stripe * 2) {
        rect(hw - inset - band, z, hw - inset, z + stripe, kMarking);
        rect(-hw + inset, z, -hw + inset + band, z + stripe, kMarking);
    }
}

// Pictures get a soft texture moved along the shadow direction, and so do trees, lamps and parked
// cars. Box-shaped blocks get a flat polygon computed from their footprint and height.
void Renderer::DrawShadows() {
    const Art::Texture& soft = art_.Get("shadow");
    for (const SpriteRenderer* sprite : shadowed_) {
        const Object& o = sprite->GetObject();
        const PictureInfo& info = DescribePicture(sprite->Sprite);
        Vec3 scale = o.LocalScale();
        float halfX = sprite->Size.x * std::fabs(scale.x) * 0.5f;
        float halfZ = sprite->Size.y * std::fabs(scale.z) * 0.5f;
        // The higher a picture is lifted, the further its shadow slides from it; the fixed 0.15
        // leaves a little of the slide even at no lift.
        Vec3 at = o.Position() + kShadowDir * (info.lift * 1.5f + 0.15f) + Vec3{0, 0.02f, 0};
        // The shadow takes the picture's alpha, so a picture that fades out does not leave its
        // shadow behind.
        SDL_Color colour{255, 255, 255, ToByte(sprite->Tint.a)};
        DrawPlane(soft.texture, at, FlatAxis(o.Right(), kVecRight),
                  FlatAxis(o.Forward(), kVecForward), halfX * 1.45f, halfZ * 1.25f, {1, 1}, {},
                  colour);
    }
    for (const Block* block : blocks_) {
        const Object& o = block->GetObject();
        Vec3 scale = o.LocalScale();
        // Sizes use the scale without its sign, so a mirrored object keeps a positive size here
        // and in the draw methods below.
        const float height = block->Height * std::fabs(scale.y);
        const Vec3 ax = FlatAxis(o.Right(), kVecRight) * (block->Size.x * std::fabs(scale.x) * 0.5f);
        const Vec3 az = FlatAxis(o.Forward(), kVecForward) * (block->Size.y * std::fabs(scale.z) * 0.5f);
        const Vec3 base = o.Position() + Vec3{0, 0.02f, 0};
        switch (block->Kind) {
            case BlockKind::Building:
            case BlockKind::Bench:
            case BlockKind::Hedge: {
                // An upright box shades its footprint, the footprint moved by the roof's offset,
                // and all between, which is the hull of both sets of corners. A height of 10 moves
                // the second set by 3.8 in x and 2.8 in z.
                Vec3 points[8];
                Vec3 corners[4] = {base - ax - az, base + ax - az, base + ax + az, base - ax + az};
                for (int i = 0; i < 4; ++i) {
                    points[i] = corners[i];
                    points[i + 4] = corners[i] + kShadowDir * height;
                }
                Vec3 hull[9];
                int n = GroundHull(points, 8, hull);
                // Filled as a single polygon: separate translucent pieces would darken the ground
                // twice where they overlap.
                ClipVertex q[8];
                for (int i = 0; i < n && i < 8; ++i) {
                    q[i].p = view_.ToCamera(hull[i]);
                    q[i].r = q[i].g = q[i].b = 0;
                    q[i].a = 0.2f;
                }
                DrawPolygon(q, std::min(n, 8));
                break;
            }
            case BlockKind::Tree: {
                // Only Size.x counts for a tree, which is taken as round. The shadow is centred
                // where a point at 0.55 of the height falls, so it belongs to the crown and not to
                // the trunk.
                float r = block->Size.x * std::fabs(scale.x) * 0.5f;
                Vec3 at = base + kShadowDir * (height * 0.55f);
                DrawPlane(soft.texture, at, kVecRight, kVecForward, r * 1.25f, r * 1.1f, {1, 1}, {},
                          {255, 255, 255, 230});
                break;
            }
            case BlockKind::Lamp:
                // A lamp's shadow has a fixed size and offset, whatever the block's own height and
                // size.
                DrawPlane(soft.texture, base + kShadowDir * 0.3f, kVecRight, kVecForward, 0.35f,
                          0.35f, {1, 1}, {}, {255, 255, 255, 200});
                break;
            case BlockKind::Car:
                // Uses the same widening as the shadows of pictures above, so parked and moving
                // cars match.
                DrawPlane(soft.texture, base + kShadowDir * 0.5f, FlatAxis(o.Right(), kVecRight),
                          FlatAxis(o.Forward(), kVecForward), ax.Magnitude() * 1.45f,
                          az.Magnitude() * 1.25f, {1, 1}, {}, {255, 255, 255, 255});
                break;
        }
    }
}

// Also advances the walker's state, so it should run once a frame for each sprite: a second call
// would find no movement since the first and could show the person standing.
void Renderer::DrawStandingSprite(const SpriteRenderer& sprite) {
    const Object& o = sprite.GetObject();
    const PictureInfo& info = DescribePicture(sprite.Sprite);
    Vec3 scale = o.LocalScale();
    float halfX = sprite.Size.x * std::fabs(scale.x) * 0.5f;
    float halfZ = sprite.Size.y * std::fabs(scale.z) * 0.5f;
    int frame = 0;
    if (info.walks) {
        // A person steps while walking: every so much ground covered, the other foot.
        Walker& w = walkers_[&sprite];
        Vec3 now = o.Position();
        // The table is keyed by the sprite's address, which a later sprite may reuse. An entry for
        // another object starts afresh at the present position, so the first step is not a jump
        // from the old place.
        if (w.object.Get() != &o) w = Walker{Ref<Object>(const_cast<Object*>(&o)), now, 0, false};
        // Only ground covered counts; a change in height does not move the feet.
        float moved = Vec3{now.x - w.last.x, 0, now.z - w.last.z}.Magnitude();
        w.moving = moved > 1e-4f;
        w.walked += moved;
        w.last = now;
        const Animator* animator = o.GetComponent<Animator>();
        // An animator, where there is one, decides whether the person walks; otherwise movement
        // since the last draw does.
        bool walking = animator ? animator->Playing : w.moving;
        if (walking) {
            // Steps normally follow the distance, one for each 0.45 units, so the feet keep pace
            // with the speed. A person whose animator plays on the spot steps by the clock
            // instead.
            float step = animator && !w.moving ? static_cast<float>(time_) * 2.2f : w.walked / 0.45f;
            frame = static_cast<int>(std::floor(step)) % std::max(info.frames, 1);
            // The picture swells by up to 6% in mid-step and is back to its plain size at each
            // whole step, just when the frame changes.
            float bob = 1 + 0.06f * std::fabs(std::sin(step * 3.14159f));
            halfX *= bob;
            halfZ *= bob;
        }
    }
    const Art::Texture& t = art_.Get(sprite.Sprite, frame);
    Vec3 center = o.Position() + Vec3{0, info.lift, 0};
    DrawPlane(t.texture, center, o.Right(), o.Forward(), halfX, halfZ, sprite.Tiling,
              sprite.TextureOffset, ToColor(sprite.Tint));
}

void Renderer::DrawBlock(const Block& block) {
    switch (block.Kind) {
        case BlockKind::Building: DrawBuilding(block, block.BlockColor, block.RoofColor, true); break;
        case BlockKind::Bench: {
            // The top is the block's own colour made lighter, and RoofColor is not used; the hedge
            // below does the same.
            Color top{block.BlockColor.r * 1.12f, block.BlockColor.g * 1.12f,
                      block.BlockColor.b * 1.12f, block.BlockColor.a};
            DrawBuilding(block, block.BlockColor, top, false);
            break;
        }
        case BlockKind::Hedge: {
            Color top{block.BlockColor.r * 1.25f, block.BlockColor.g * 1.25f,
                      block.BlockColor.b * 1.2f, block.BlockColor.a};
            DrawBuilding(block, block.BlockColor, top, false);
            break;
        }
        case BlockKind::Tree: DrawTree(block); break;
        case BlockKind::Lamp: DrawLamp(block); break;
        case BlockKind::Car: DrawParkedCar(block); break;
    }
}

// Draws the walls that face the camera, each with its windows and outline, and then the roof,
// which is left out when the camera is not above it. Benches and hedges use it too, without
// windows or parapet.
void Renderer::DrawBuilding(const Block& block, const Color& walls, const Color& roof,
                            bool windows) {
    const Object& o = block.GetObject();
    Vec3 scale = o.LocalScale();
    const float height = block.Height * std::fabs(scale.y);
    const Vec3 right = FlatAxis(o.Right(), kVecRight), forward = FlatAxis(o.Forward(), kVecForward);
    const Vec3 ax = right * (block.Size.x * std::fabs(scale.x) * 0.5f);
    const Vec3 az = forward * (block.Size.y * std::fabs(scale.z) * 0.5f);
    const Vec3 base = o.Position();
    const Vec3 up{0, height, 0};
    // Wall f runs from corner f to the next, and normals[f] is its outward direction, so the two
    // arrays must keep the same order.
    const Vec3 corners[4] = {base - ax - az, base + ax - az, base + ax + az, base - ax + az};
    const Vec3 normals[4] = {-forward, right, forward, -right};
    const float edge = std::max(1.0f, box_.scale * 1.4f);
    SDL_Color edgeColour = ShadeColor(walls, 0.55f);

    for (int f = 0; f < 4; ++f) {
        const Vec3& a = corners[f];
        const Vec3& b = corners[(f + 1) % 4];
        Vec3 middle = (a + b) * 0.5f + up * 0.5f;
        // A wall seen from behind or exactly edge-on is skipped, which leaves at most two walls of
        // a box to draw.
        if (Dot(normals[f], view_.position - middle) <= 0) continue;
        float shade = WallShade(normals[f]);
        DrawWorldQuad(a, b, b + up, a + up, ShadeColor(walls, shade));
        if (windows && height >= 2.6f) {
            // Rows of windows, one a floor, spread along the wall.
            Vec3 along = b - a;
            float wallLength = along.Magnitude();
            Vec3 dir = along / std::max(wallLength, 1e-4f);
            // Windows stand a little in front of the wall so that they do not share its plane.
            Vec3 out = normals[f] * 0.03f;
            // A wall 10 high and 9 long gets 3 floors of about 3.13 and 4 columns 2.25 apart. The
            // lowest windows reach from 0.7 to 2.0, and the first column from 0.675 to 1.575.
            int floors = std::max(1, static_cast<int>((height - 1.0f) / 2.8f));
            int columns = std::max(0, static_cast<int>((wallLength - 0.8f) / 2.0f));
            float floorHeight = (height - 0.6f) / floors;
            // A wall shorter than 2.8 has no columns; the bound of 1 only avoids dividing by zero.
            float gap = wallLength / std::max(columns, 1);
            SDL_Color glass = ShadeColor(kGlass, shade);
            for (int fl = 0; fl < floors; ++fl) {
                float y0 = 0.7f + fl * floorHeight, y1 = y0 + std::min(1.3f, floorHeight * 0.55f);
                for (int c = 0; c < columns; ++c) {
                    float x0 = gap * (c + 0.5f) - 0.45f, x1 = x0 + 0.9f;
                    Vec3 p0 = a + dir * x0 + out, p1 = a + dir * x1 + out;
                    DrawWorldQuad(p0 + Vec3{0, y0, 0}, p1 + Vec3{0, y0, 0}, p1 + Vec3{0, y1, 0},
                                  p0 + Vec3{0, y1, 0}, glass);
                }
            }
        }
        DrawWorldLine(a, a + up, edge, edgeColour);
        DrawWorldLine(b, b + up, edge, edgeColour);
    }
    if (view_.position.y > base.y + height) {
        DrawWorldQuad(corners[0] + up, corners[1] + up, corners[2] + up, corners[3] + up,
                      ToColor(roof));
        if (windows) {
            // A parapet: the roof's middle sits a little lower and darker.
            float inset = std::min(0.4f, std::min(ax.Magnitude(), az.Magnitude()) * 0.2f);
            // The signs below move every corner towards the middle, following the order of the
            // corners array.
            Vec3 ix = right * inset, iz = forward * inset;
            Vec3 lift = up + Vec3{0, 0.01f, 0};
            DrawWorldQuad(corners[0] + lift + ix + iz, corners[1] + lift - ix + iz,
                          corners[2] + lift - ix - iz, corners[3] + lift + ix - iz,
                          ShadeColor(roof, 0.88f));
        }
        // The roof's outline comes after its fill, which would otherwise paint over the inner half
        // of the lines.
        for (int f = 0; f < 4; ++f) {
            DrawWorldLine(corners[f] + up, corners[(f + 1) % 4] + up, edge, edgeColour);
        }
    }
}

void Renderer::DrawTree(const Block& block) {
    const Object& o = block.GetObject();
    Vec3 scale = o.LocalScale();
    float diameter = block.Size.x * std::fabs(scale.x);
    // A low height is raised to 0.6 of the diameter, which keeps the crown's centre at least 0.15
    // of the diameter above the base. With height 5 and diameter 3 the centre is at 3.65.
    float height = std::max(block.Height * std::fabs(scale.y), diameter * 0.6f);
    Vec3 base = o.Position();
    Vec3 crown = base + Vec3{0, height - diameter * 0.45f, 0};
    Vec3 c = view_.ToCamera(base);
    // The trunk's thickness depends on the depth of its base, so it is left out when the base is
    // not beyond the near plane. The crown is still drawn, as it may be in view.
    if (c.z > view_.nearPlane) {
        DrawWorldLine(base, crown, std::max(1.5f, 0.28f * view_.PixelsPerUnit(c.z)),
                      ToColor(kTrunk));
    }
    DrawBillboard(art_.Get("tree-crown"), crown, diameter, ToColor(block.BlockColor));
}

void Renderer::DrawLamp(const Block& block) {
    const Object& o = block.GetObject();
    float height = block.Height * std::fabs(o.LocalScale().y);
    Vec3 base = o.Position(), top = base + Vec3{0, height, 0};
    Vec3 c = view_.ToCamera(base);
    // Unlike a tree, a lamp goes as a whole when its foot is not beyond the near plane.
    if (c.z <= view_.nearPlane) return;
    // The pole is 0.12 units thick, but never under 1.2 pixels, so it does not vanish in the
    // distance.
    DrawWorldLine(base, top, std::max(1.2f, 0.12f * view_.PixelsPerUnit(c.z)), ToColor(kPole));
    DrawBillboard(art_.Get("lamp"), top, 0.9f, ToColor(block.BlockColor));
}

void Renderer::DrawParkedCar(const Block& block) {
    const Object& o = block.GetObject();
    // Both arms yield a temporary string, which the reference keeps alive to the end of the
    // method.
    const std::string& name = block.Sprite.empty() ? std::string("sedan") : block.Sprite;
    const Art::Texture& t = art_.Get(name);
    Vec3 scale = o.LocalScale();
    Vec3 center = o.Position() + Vec3{0, 0.25f, 0};
    DrawPlane(t.texture, center, o.Right(), o.Forward(), block.Size.x * std::fabs(scale.x) * 0.5f,
              block.Size.y * std::fabs(scale.z) * 0.5f, {1, 1}, {}, ToColor(block.BlockColor));
}

}  // namespace taxi::sdl
