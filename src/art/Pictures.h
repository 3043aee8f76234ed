#pragma once

// The game's pictures, painted in code, and what the renderer needs to know of each. Scenes
// name them in SpriteRenderer.Sprite, Image.Sprite and Block.Sprite:
//
//   car0 .. car3       the player's taxis, one per garage choice (seen from above, front up)
//   sedan van bus sports   traffic cars
//   passenger, passenger1 .. passenger3   people seen from above; they step while moving
//   ground-grass ground-pavement   ground textures that repeat (Tiling) and scroll
//                      (TextureOffset); "ground" is the grass
//   road               a straight road: asphalt, a sidewalk along each side, a dashed white
//                      centre line; Tiling.y dashes along its length
//   road-cross         a crossing: asphalt with a zebra crossing on each of its four sides
//   zone-pickup        a blue ring with a person: where a passenger waits
//   zone-drop          a dashed green ring with a flag: where a passenger gets off
//   puff note coin star spark   particles (dust, cash, hits)
//   shadow             a soft shadow (drawn under cars and people by itself)
//   tree-crown lamp    parts of the standing scenery
//   glow               soft white light, added over a night scene in a tint
//   button panel rounded   shapes for the screens, stretched without bending their corners;
//                      white, so that Image.Tint colours them
//   marker-blue marker-green marker-grey marker-done   phase markers
//   title              the game's sign for the main menu
//   sound-on sound-off play arrow-left arrow-right lock check tap close   white icons
//
// A name not in the list is drawn as a neat rounded tile, never an error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "art/Paint.h"

namespace taxi::art {

struct PictureInfo {
    bool known = false;           // false: the generic tile stands in
    int width = 64, height = 64;  // pixels of the painted picture
    bool standing = false;        // cars and people: drawn far to near with the buildings
    bool castsShadow = false;     // a soft shadow on the ground under it
    float lift = 0;               // scene units above the ground at which the picture floats
    bool pulses = false;          // zones breathe
    bool walks = false;           // people step while they move
    int frames = 1;               // pictures of a walk cycle
    int slice = 0;                // border kept unstretched, in picture pixels (0: stretch all)
    bool keepAspect = false;      // on screens, fitted into its rectangle with its shape kept
    bool road = false;            // drawn as shapes in the scene, not from pixels
    bool repeats = false;         // a texture meant to repeat seamlessly (grounds)
};

const PictureInfo& DescribePicture(std::string_view name);
// Paints picture `name` (its walk step `frame`); unknown names give the generic tile.
Canvas PaintPicture(std::string_view name, int frame = 0);
// The same picture painted at `width` x `height` pixels; shapes with a kept border (slice)
// get corners of `radius` pixels (their usual share of the size when negative), and a
// shadow fades out over `margin` pixels at its edges.
Canvas PaintPictureSized(std::string_view name, int frame, int width, int height, float radius = -1,
                         float margin = -1);
// Whether picture `name` can be painted a band of rows at a time: a large picture then
// needs its painting's room only for a band.
bool PaintsInRows(std::string_view name);
// Rows `firstRow` to `firstRow + rows` of PaintPictureSized(name, ...), the same pixels, in
// a canvas that holds only them. For a picture that does not paint in rows, the band is
// what painting it in a canvas of those rows alone gives.
Canvas PaintPictureRows(std::string_view name, int frame, int width, int height, float radius,
                        float margin, int firstRow, int rows);
// The same rows holding only the `side` columns at each end and a strip of `strip` columns
// after the left one (Canvas's narrow form): whether the strip stands for the whole middle
// is the canvas's MiddleAlike().
Canvas PaintPictureNarrow(std::string_view name, int frame, int width, int height, float radius,
                          float margin, int firstRow, int rows, int side, int strip);
// Every name in the list above.
std::vector<std::string> PictureNames();

// The window's icon: the classic taxi in the middle of a transparent square as tall as it
// is, as straight-alpha 0xAARRGGBB pixels row by row.
struct IconPixels {
    int size = 0;
    std::vector<uint32_t> argb;
};
IconPixels PaintWindowIcon();

}  // namespace taxi::art
