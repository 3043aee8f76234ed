#include "platform/sdl/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "engine/World.h"
#include "platform/sdl/SdlConvert.h"

namespace taxi::sdl {

using art::DescribePicture;
using art::PictureInfo;
using render::CameraView;
using render::ClipToNear;
using render::ClipVertex;
using render::FlatAxis;
using render::FlatPicture;
using render::Letterbox;
using render::MakeCameraView;
using render::Particle;
using render::ToArgb;
using render::ToByte;
using render::TrailPath;

// ---------------------------------------------------------------- batch

void GeometryBatch::Add(SDL_Texture* texture, const SDL_Vertex* corners, int count) {
    if (count < 3) return;
    // Shapes without a texture that are wholly opaque skip blending, which costs a renderer
    // without a graphics processor twice the time a pixel.
    bool blend = texture != nullptr;
    for (int i = 0; i < count && !blend; ++i) blend = corners[i].color.a != 255;
    if ((texture != texture_ || blend != blend_) && !vertices_.empty()) Flush();
    texture_ = texture;
    blend_ = blend;
    int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), corners, corners + count);
    for (int i = 1; i + 1 < count; ++i) {
        indices_.push_back(base);
        indices_.push_back(base + i);
        indices_.push_back(base + i + 1);
    }
    triangles_ += count - 2;
}

void GeometryBatch::Flush() {
    if (!vertices_.empty()) {
        SDL_SetRenderDrawBlendMode(renderer_, blend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(),
                           static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    vertices_.clear();
    indices_.clear();
    texture_ = nullptr;
}

// ---------------------------------------------------------------- renderer

Renderer::Renderer(SDL_Renderer* renderer, Art& art, TextCache& text)
    : renderer_(renderer), art_(art), text_(text), batch_(renderer) {}

Renderer::~Renderer() {
    if (groundTarget_) SDL_DestroyTexture(groundTarget_);
}

void Renderer::Reset() {
    effects_.Clear();
    walkers_.clear();
}

void Renderer::Draw(World& world, const Letterbox& box, float dt) {
    box_ = box;
    time_ = world.Time();
    batch_.ResetCount();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 18, 18, 24, 255);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    SDL_Rect clip = ToRect(box_);
    SDL_RenderSetClipRect(renderer_, &clip);

    art_.BeginFrame();
    effects_.Update(world, dt);
    Collect(world);

    Color background{0.45f, 0.7f, 0.4f, 1};
    if (const Camera* camera = world.FindComponent<Camera>(true)) background = camera->Background;
    if (hasCamera_) {
        DrawFlatLayer(background);
        std::stable_sort(standing_.begin(), standing_.end(),
                         [](const Standing& a, const Standing& b) { return a.depth > b.depth; });
        for (const Standing& s : standing_) {
            switch (s.kind) {
                case Standing::Sprite:
                    DrawStandingSprite(*static_cast<const SpriteRenderer*>(s.item));
                    break;
                case Standing::Block:
                    DrawBlock(*static_cast<const Block*>(s.item));
                    break;
                case Standing::Particle:
                    DrawParticle(*static_cast<const Particle*>(s.item));
                    break;
            }
        }
        batch_.Flush();
    } else {
        SDL_SetRenderDrawColor(renderer_, ToByte(background.r), ToByte(background.g),
                               ToByte(background.b), 255);
        SDL_RenderFillRect(renderer_, &clip);
    }
    DrawUi(world);
    batch_.Flush();
    SDL_RenderSetClipRect(renderer_, nullptr);
    text_.EndFrame();
}

void Renderer::Collect(World& world) {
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
            const PictureInfo& info = DescribePicture(sprite->Sprite);
            float depth = view_.ToCamera(sprite->GetObject().Position()).z;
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
        } else if (type == &Block::Descriptor()) {
            auto* block = static_cast<const Block*>(c);
            const Object& o = block->GetObject();
            Vec3 middle = o.Position() + Vec3{0, block->Height * 0.5f, 0};
            float depth = view_.ToCamera(middle).z;
            // Footprints reaching behind the camera still count from their nearest part.
            float reach = std::max(block->Size.x, block->Size.y);
            if (depth + reach < view_.nearPlane || depth - reach > view_.farPlane) continue;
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
    if (ground_) AddFlatSprite(*ground_, true);
    std::stable_sort(flats_.begin(), flats_.end(), [](const Flat& a, const Flat& b) {
        if (a.sprite->Order != b.sprite->Order) return a.sprite->Order < b.sprite->Order;
        return a.depth > b.depth;
    });
    for (const Flat& f : flats_) AddFlatSprite(*f.sprite, false);
    AddTrails();
    AddShadows();
}

void Renderer::AddFlatSprite(const SpriteRenderer& sprite, bool ground) {
    const Object& o = sprite.GetObject();
    const PictureInfo& info = DescribePicture(sprite.Sprite);
    const Vec3 scale = o.LocalScale();
    FlatPicture p;
    p.center = o.Position();
    p.axisX = FlatAxis(o.Right(), kVecRight);
    p.axisZ = FlatAxis(o.Forward(), kVecForward);
    p.size = {sprite.Size.x * std::fabs(scale.x), sprite.Size.y * std::fabs(scale.z)};
    p.colour = ToArgb(sprite.Tint);
    if (info.road) {
        p.kind =
            sprite.Sprite == "road-cross" ? FlatPicture::Kind::Crossing : FlatPicture::Kind::Road;
        // A dash a repeat of the texture along the road; an unset tiling on a long road
        // gets one every three units.
        float repeats = sprite.Tiling.y;
        if (repeats == 1 && p.size.y > 6) repeats = std::round(p.size.y / 3);
        p.dashRepeats = std::max(repeats, 1.0f);
        p.dashOffset = sprite.TextureOffset.y;
    } else {
        p.kind = FlatPicture::Kind::Texture;
        p.texels = &texels_.Get(sprite.Sprite);
        p.tiling = sprite.Tiling;
        p.offset = sprite.TextureOffset;
        p.opaque = ground && sprite.Tint.a >= 1;
        if (info.pulses) {
            // Zones breathe, so that the eye finds them.
            float phase = static_cast<float>(time_) * 4.5f;
            float k = 1 + 0.07f * std::sin(phase);
            p.size = {p.size.x * k, p.size.y * k};
            float a = sprite.Tint.a * (0.9f + 0.1f * std::sin(phase + 1));
            p.colour = (p.colour & 0x00ffffffu) | (static_cast<uint32_t>(ToByte(a)) << 24);
        }
    }
    flatPictures_.push_back(p);
}

void Renderer::AddTrails() {
    effects_.ForEachTrail([this](const Color& tint, float width, float life,
                                 const TrailPath& path) {
        const auto& points = path.Points();
        // Sides from the neighbours, so that bends join without gaps.
        auto side = [&](size_t k) {
            Vec3 prev = points[k > 0 && !points[k].startsSegment ? k - 1 : k].position;
            Vec3 next =
                points[k + 1 < points.size() && !points[k + 1].startsSegment ? k + 1 : k].position;
            Vec3 d = Vec3{next.x - prev.x, 0, next.z - prev.z}.Normalized();
            return Vec3{-d.z, 0, d.x} * (width * 0.5f);
        };
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const TrailPath::Point& a = points[i];
            const TrailPath::Point& b = points[i + 1];
            if (b.startsSegment) continue;
            Vec3 sa = side(i), sb = side(i + 1);
            float fade = tint.a * (1 - (a.age + b.age) * 0.5f / life);
            if (fade <= 0.01f) continue;
            FlatPicture p;
            p.kind = FlatPicture::Kind::Polygon;
            p.center = a.position;
            Vec3 corners[4] = {sa, b.position - a.position + sb, b.position - a.position - sb, -sa};
            for (int k = 0; k < 4; ++k)
                p.corners[static_cast<size_t>(k)] = {corners[k].x, corners[k].z};
            p.cornerCount = 4;
            p.colour = ToArgb({tint.r, tint.g, tint.b, fade});
            flatPictures_.push_back(p);
        }
    });
}

void Renderer::DrawFlatLayer(const Color& background) {
    int w = static_cast<int>(std::lround(box_.width));
    int h = static_cast<int>(std::lround(box_.height));
    if (w <= 0 || h <= 0) return;
    if (!groundTarget_ || groundWidth_ != w || groundHeight_ != h) {
        if (groundTarget_) SDL_DestroyTexture(groundTarget_);
        // In the output's own format where it is 32-bit RGB, so that copying it out is a
        // plain copy; the layer's pixels always carry a full alpha byte, which RGB888 ignores.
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
        groundWidth_ = w;
        groundHeight_ = h;
        if (!groundTarget_) return;
        SDL_SetTextureBlendMode(groundTarget_, SDL_BLENDMODE_NONE);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(groundTarget_, nullptr, &pixels, &pitch) != 0) return;
    auto* out = static_cast<uint32_t*>(pixels);
    const int stride = pitch / 4;
    const uint32_t fill = ToArgb({background.r, background.g, background.b, 1});
    flatLayer_.Prepare(view_, flatPictures_, w, h);
    workers_.Run(h, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            uint32_t* line = out + static_cast<size_t>(y) * stride;
            std::fill(line, line + w, fill);
        }
        flatLayer_.DrawRows(out, stride, begin, end);
    });
    SDL_UnlockTexture(groundTarget_);
    SDL_Rect dst = ToRect(box_);
    SDL_RenderCopy(renderer_, groundTarget_, nullptr, &dst);
}

void Renderer::DrawPolygon(const ClipVertex* corners, int count, SDL_Texture* texture) {
    ClipVertex clipped[16];
    if (count > 8) return;
    int n = ClipToNear(corners, count, view_.nearPlane, clipped);
    if (n < 3) return;
    SDL_Vertex v[16];
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int i = 0; i < n; ++i) {
        Vec2 s = view_.Project(clipped[i].p);
        v[i].position = {s.x, s.y};
        v[i].color = {ToByte(clipped[i].r), ToByte(clipped[i].g), ToByte(clipped[i].b),
                      ToByte(clipped[i].a)};
        v[i].tex_coord = {clipped[i].u, clipped[i].v};
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
    }
    if (maxX < box_.x || minX > box_.x + box_.width || maxY < box_.y ||
        minY > box_.y + box_.height) {
        return;
    }
    batch_.Add(texture, v, n);
}

void Renderer::DrawWorldQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                             SDL_Color colour) {
    ClipVertex q[4];
    const Vec3* p[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i) {
        q[i].p = view_.ToCamera(*p[i]);
        q[i].r = colour.r / 255.0f;
        q[i].g = colour.g / 255.0f;
        q[i].b = colour.b / 255.0f;
        q[i].a = colour.a / 255.0f;
    }
    DrawPolygon(q, 4);
}

void Renderer::DrawWorldLine(const Vec3& a, const Vec3& b, float width, SDL_Color colour) {
    Vec3 ca = view_.ToCamera(a), cb = view_.ToCamera(b);
    if (ca.z < view_.nearPlane || cb.z < view_.nearPlane) return;
    Vec2 pa = view_.Project(ca), pb = view_.Project(cb);
    float dx = pb.x - pa.x, dy = pb.y - pa.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len < 0.01f) return;
    float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
    SDL_Vertex v[4];
    v[0].position = {pa.x + nx, pa.y + ny};
    v[1].position = {pb.x + nx, pb.y + ny};
    v[2].position = {pb.x - nx, pb.y - ny};
    v[3].position = {pa.x - nx, pa.y - ny};
    for (SDL_Vertex& x : v) {
        x.color = colour;
        x.tex_coord = {0, 0};
    }
    batch_.Add(nullptr, v, 4);
}

void Renderer::DrawPlane(SDL_Texture* texture, const Vec3& center, const Vec3& axisX,
                         const Vec3& axisZ, float halfX, float halfZ, Vec2 tiling, Vec2 offset,
                         SDL_Color colour) {
    if (halfX <= 0 || halfZ <= 0) return;
    // Texture coordinates run s = u * tiling + offset over the picture (u from 0 to 1); each
    // whole step of s is one copy of the texture, drawn as its own cells because the
    // renderer does not repeat textures. Cells are at most kMaxCell units so that the
    // texture does not swim (it is not interpolated with perspective).
    constexpr float kMaxCell = 1.5f;
    constexpr int kMaxTiles = 4096;
    float tx = std::max(std::fabs(tiling.x), 1e-3f), tz = std::max(std::fabs(tiling.y), 1e-3f);
    float s0 = offset.x, s1 = offset.x + tx;
    float t0 = offset.y, t1 = offset.y + tz;
    int i0 = static_cast<int>(std::floor(s0)), i1 = static_cast<int>(std::ceil(s1));
    int j0 = static_cast<int>(std::floor(t0)), j1 = static_cast<int>(std::ceil(t1));
    if (static_cast<long>(i1 - i0) * (j1 - j0) > kMaxTiles) return;
    const float sizeX = halfX * 2, sizeZ = halfZ * 2;
    float rgba[4] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f};

    for (int j = j0; j < j1; ++j) {
        float ta = std::max(t0, static_cast<float>(j)),
              tb = std::min(t1, static_cast<float>(j + 1));
        if (tb <= ta) continue;
        int cellsZ =
            std::clamp(static_cast<int>(std::ceil((tb - ta) / tz * sizeZ / kMaxCell)), 1, 8);
        for (int i = i0; i < i1; ++i) {
            float sa = std::max(s0, static_cast<float>(i)),
                  sb = std::min(s1, static_cast<float>(i + 1));
            if (sb <= sa) continue;
            int cellsX =
                std::clamp(static_cast<int>(std::ceil((sb - sa) / tx * sizeX / kMaxCell)), 1, 8);
            for (int cz = 0; cz < cellsZ; ++cz) {
                for (int cx = 0; cx < cellsX; ++cx) {
                    ClipVertex q[4];
                    const int corner[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
                    for (int k = 0; k < 4; ++k) {
                        float s = sa + (sb - sa) * (cx + corner[k][0]) / cellsX;
                        float t = ta + (tb - ta) * (cz + corner[k][1]) / cellsZ;
                        float u = (s - offset.x) / tx - 0.5f;  // -0.5..0.5 across the picture
                        float v = (t - offset.y) / tz - 0.5f;
                        Vec3 world = center + axisX * (u * sizeX) + axisZ * (v * sizeZ);
                        q[k].p = view_.ToCamera(world);
                        q[k].u = std::clamp(s - static_cast<float>(i), 0.0f, 1.0f);
                        // Rows of the picture count from its far end (+z) down.
                        q[k].v = std::clamp(1.0f - (t - static_cast<float>(j)), 0.0f, 1.0f);
                        q[k].r = rgba[0];
                        q[k].g = rgba[1];
                        q[k].b = rgba[2];
                        q[k].a = rgba[3];
                    }
                    DrawPolygon(q, 4, texture);
                }
            }
        }
    }
}

void Renderer::DrawParticle(const Particle& p) {
    float fade = p.Fade();
    if (fade <= 0.01f || p.size <= 0) return;
    SDL_Color colour = ToColor(p.tint);
    colour.a = static_cast<Uint8>(colour.a * Clamp01(fade));
    bool turns = std::string_view(p.picture) != "puff";
    DrawBillboard(art_.Get(p.picture), p.position, p.size, colour, turns ? p.angle : 0);
}

void Renderer::DrawBillboard(const Art::Texture& texture, const Vec3& at, float size,
                             SDL_Color colour, float angle, const std::string* name) {
    if (!texture.texture) return;
    Vec3 c = view_.ToCamera(at);
    if (c.z < view_.nearPlane) return;
    Vec2 s = view_.Project(c);
    float ppu = view_.PixelsPerUnit(c.z);
    float w = size * ppu;
    float h = w * static_cast<float>(texture.height) / std::max(texture.width, 1);
    SDL_FRect dst{s.x - w * 0.5f, s.y - h * 0.5f, w, h};
    if (dst.x > box_.x + box_.width || dst.y > box_.y + box_.height || dst.x + w < box_.x ||
        dst.y + h < box_.y || w < 0.5f) {
        return;
    }
    batch_.Flush();
    const Art::Texture* use = &texture;
    if (name && angle == 0 && w >= 8) {
        // Painted at its size on screen (in steps, so that things moving nearer or farther
        // reuse a few sizes), it is drawn without scaling.
        int step = w < 64 ? 2 : 4;
        int pw = static_cast<int>(std::lround(w / step)) * step;
        int ph = static_cast<int>(
            std::lround(pw * static_cast<float>(texture.height) / std::max(texture.width, 1)));
        if (const Art::Texture* sized = art_.Sized(*name, 0, pw, ph)) {
            use = sized;
            dst = {std::round(s.x - pw * 0.5f), std::round(s.y - ph * 0.5f), static_cast<float>(pw),
                   static_cast<float>(ph)};
        }
    }
    SDL_SetTextureColorMod(use->texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(use->texture, colour.a);
    if (angle != 0) {
        SDL_RenderCopyExF(renderer_, use->texture, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
    } else {
        SDL_RenderCopyF(renderer_, use->texture, nullptr, &dst);
    }
}

}  // namespace taxi::sdl
