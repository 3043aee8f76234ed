#pragma once

// Everything that lies flat on the ground (the ground itself, roads, zones, skid marks and
// shadows), drawn row by row into a pixel buffer. Seen by a camera without roll, each
// screen row crosses the ground along a straight line, so a picture's coordinates step
// evenly along the row: every picture is a span of a row found by solving a few linear
// inequalities, filled at a few additions a pixel. Texture coordinates are exact (no
// swimming), textures repeat for free, and a row can be split between threads; a camera
// that rolls is handled in short spans worked out exactly at their ends. The pixels of a
// picture that a later one paints over opaquely (most of the ground, under the roads) are
// left out, which changes no pixel of the result.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "render/View.h"

namespace taxi::render {

// A picture in memory with halved copies for distant rows. Sizes are powers of two, so
// that repeating is a mask. Pixels are straight-alpha 0xAARRGGBB.
struct Texels {
    struct Level {
        int width = 0, height = 0, shift = 0;  // width == 1 << shift
        std::vector<uint32_t> pixels;
    };
    std::vector<Level> levels;
    bool opaque = false;  // every texel has full alpha
};

// Builds the levels; a size that is not a power of two is resampled to the power of two at
// or below it (at most 1024).
Texels MakeTexels(const std::vector<uint32_t>& argb, int width, int height);

// One thing on the ground. Its own coordinates (x along axisX, z along axisZ, scene units
// from `center`) are what each kind is described in.
struct FlatPicture {
    enum class Kind {
        Texture,   // `texels` over size.x x size.y, repeated `tiling` times from `offset`
        Road,      // a straight road along z: asphalt, sidewalks, dashed centre line
        Crossing,  // a crossing: asphalt, sidewalk corners, zebra crossings on all sides
        Shadow,    // a soft dark rounded rectangle, `radius` round, `softness` wide edge
        Polygon,   // a convex polygon of `corners` in `colour`
    };
    Kind kind = Kind::Texture;
    Vec3 center;
    Vec3 axisX{1, 0, 0}, axisZ{0, 0, 1};  // unit length, on the ground
    Vec2 size{1, 1};
    uint32_t colour = 0xffffffff;  // tint (texture, road) or fill (shadow, polygon); alpha: opacity

    const Texels* texels = nullptr;
    Vec2 tiling{1, 1}, offset;
    bool opaque = false;  // textures: drawn without blending (the ground)

    float dashRepeats = 1, dashOffset = 0;  // roads

    float radius = 0, softness = 0.3f;  // shadows

    std::array<Vec2, 8> corners{};  // polygons, either winding
    int cornerCount = 0;

    bool operator==(const FlatPicture&) const = default;
};

namespace detail {
struct PreparedPicture;
}

// The pictures of one frame, ready to be painted: where each can show is worked out once,
// then rows are painted, by several threads at once if wanted.
class FlatLayer {
public:
    FlatLayer();
    ~FlatLayer();
    // `pictures` must outlive the painting; the layer is `width` x `height` pixels whose top
    // left pixel is the screen point view.origin.
    void Prepare(const CameraView& view, const std::vector<FlatPicture>& pictures, int width,
                 int height);
    // Paints rows [rowBegin, rowEnd) into `out` (0xAARRGGBB, `pitch` pixels a row; row 0 is
    // the layer's top row), over what they hold.
    void DrawRows(uint32_t* out, int pitch, int rowBegin, int rowEnd) const;
    // The same over `background`: the pixels of the rows are the background's, then painted
    // over as above (what the pictures paint over opaquely is not filled first).
    void DrawRows(uint32_t* out, int pitch, int rowBegin, int rowEnd, uint32_t background) const;
    // Whether rows [rowBegin, rowEnd) paint now what they painted as prepared the time
    // before: the same view and size, and each band of them listing the same pictures, alike
    // in every field (texels are never changed once made), in the same order. A still camera
    // over a town where only a few shadows move repaints only their rows.
    // Only once asked to keep what it needs for that, from the next Prepare() on.
    bool RowsAsBefore(int rowBegin, int rowEnd) const;
    void KeepForComparing(bool keep) { keeping_ = keep; }

private:
    void Draw(uint32_t* out, int pitch, int rowBegin, int rowEnd, const uint32_t* background) const;

    CameraView view_;
    int width_ = 0, height_ = 0;
    std::vector<detail::PreparedPicture> prepared_;
    // The pictures each band of kBandRows rows may touch, in painting order: band b's are
    // bandPictures_[bandStart_[b] .. bandStart_[b + 1]), indices into prepared_. A row visits
    // only its band's pictures, not every picture of the frame. Kept from frame to frame.
    std::vector<uint32_t> bandStart_;
    std::vector<uint32_t> bandPictures_;
    // The prepared pictures' own fields, as they were when prepared (the caller's pictures
    // are made anew each frame).
    bool keeping_ = false;
    std::vector<FlatPicture> kept_;
    // The same of the Prepare() before, and whether each band lists the same now.
    struct Before {
        bool prepared = false;
        CameraView view;
        int width = 0, height = 0;
        std::vector<uint32_t> bandStart, bandPictures;
        std::vector<FlatPicture> kept;
    } before_;
    std::vector<uint8_t> bandAsBefore_;
};

// Prepares and paints the whole layer at once.
void DrawFlatLayer(const CameraView& view, const std::vector<FlatPicture>& pictures, uint32_t* out,
                   int pitch, int width, int height);

// The colours of roads, for those who draw them otherwise.
inline constexpr uint32_t kAsphalt = 0xff4a4d54;
inline constexpr uint32_t kSidewalk = 0xffcccac2;
inline constexpr uint32_t kCurb = 0xffeeebe3;
inline constexpr uint32_t kMarking = 0xfff7f7f2;

// Where a road's parts lie across it and along it, in scene units, for a road `width` wide.
struct RoadShape {
    float sidewalk, curb, dashHalfWidth;
    float stripe, band, inset;  // zebra crossings
};
RoadShape ShapeOfRoad(float width, float length);

// A road's colour at its own point (x, z), as the layer paints it pixel by pixel.
uint32_t RoadColour(const FlatPicture& road, float x, double z);
// Pixels [from, to] of `line` as the layer paints a road along a span whose pixel i is at
// (x0 + dx * i, z0 + dz * i) and whose run begins at pixel `first` <= from: each pixel
// RoadColour()'s, its x summed in floats pixel by pixel from float(x0 + dx * first) by
// float(dx), its z as it is.
void PaintRoad(const FlatPicture& road, uint32_t* line, double x0, double z0, double dx, double dz,
               int first, int from, int to);
// A crossing's colour at its own point (x, z), as the layer paints it pixel by pixel.
uint32_t CrossingColour(const FlatPicture& crossing, double x, double z);
// Pixels [from, to] of `line` as the layer paints a crossing along a span whose pixel i is at
// (x0 + dx * i, z0 + dz * i): in stretches of one colour, each pixel CrossingColour()'s.
void PaintCrossing(const FlatPicture& crossing, uint32_t* line, double x0, double z0, double dx,
                   double dz, int from, int to);

// How much a shadow darkens at its own point (x, z), 0..256, as the layer works it out pixel by
// pixel.
uint32_t ShadowOpacity(const FlatPicture& shadow, float x, float z);
// Pixels [from, to] of `line` darkened as the layer paints a shadow along a span whose pixel i is
// at (x0 + dx * i, z0 + dz * i): each by Darken() at ShadowOpacity() of float(x0 + dx * i),
// float(z0 + dz * i), where it is above 0.
void PaintShadow(const FlatPicture& shadow, uint32_t* line, double x0, double z0, double dx,
                 double dz, int from, int to);

}  // namespace taxi::render
