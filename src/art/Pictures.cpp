/*
 * Maps picture names to what a renderer needs to know of them and to the functions that paint
 * them. One table, built at the first lookup and only read afterwards, holds both; a name it lacks
 * falls back to a plain rounded tile. A painting call looks up the picture's own size, makes a
 * canvas for the whole picture, a band of rows or a narrow form of it, and passes that to one
 * shared routine, which settles the corner radius and runs the painter. The window icon is built
 * on the same path.
 */
#include "art/Pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "art/PicturePainters.h"

namespace taxi::art {

namespace {

// The painter takes every argument a picture may use, so that PaintInto can call them all alike;
// the wrappers made in Catalogue drop the arguments their painter has no use for.
struct Entry {
    PictureInfo info;
    std::function<void(Canvas&, int frame, float radius, float margin)> paint;
    // Painted by shapes alone, each pixel worked out from where it lies: a band of rows
    // painted by itself has the pixels of the whole.
    bool inRows = false;
};

// Vehicles are painted front up, so `h` is the length of the car: the bus, at 96 by 288, is three
// times as long as it is wide.
PictureInfo Vehicle(int w, int h) {
    PictureInfo i;
    i.known = true;
    i.width = w;
    i.height = h;
    i.standing = true;
    i.castsShadow = true;
    i.lift = 0.25f;
    return i;
}

PictureInfo Plain(int w, int h) {
    PictureInfo i;
    i.known = true;
    i.width = w;
    i.height = h;
    return i;
}

PictureInfo Icon(int w, int h) {
    PictureInfo i = Plain(w, h);
    i.keepAspect = true;
    return i;
}

// A square picture with a fixed border of `slice` pixels on each side. The slice has to stay under
// half the size, or no middle is left to stretch: the button's 128 pixels less two borders of 48
// leave 32.
PictureInfo Sliced(int size, int slice) {
    PictureInfo i = Plain(size, size);
    i.slice = slice;
    return i;
}

// Built once, by the first caller, and kept on the heap without being freed, so references into it
// hold until the program ends. The keys are views, not copies, so names must be string literals or
// other storage that lasts as long. The loop near the end sets inRows through [], which would
// insert an empty entry for a name not added before it: a misspelt name there would count as found
// and have no painter to call.
const std::unordered_map<std::string_view, Entry>& Catalogue() {
    static const auto* catalogue = [] {
        auto* c = new std::unordered_map<std::string_view, Entry>();
        // Drops the radius and margin and leaves inRows false. Adding a name twice keeps the later
        // entry.
        auto add = [c](std::string_view name, PictureInfo info,
                       std::function<void(Canvas&, int)> paint) {
            (*c)[name] =
                Entry{info, [paint](Canvas& k, int frame, float, float) { paint(k, frame); }};
        };
        // Shapes whose corners keep their radius at any size.
        auto shape = [c](std::string_view name, PictureInfo info,
                         std::function<void(Canvas&, float)> paint) {
            (*c)[name] = Entry{
                info, [paint](Canvas& k, int, float radius, float) { paint(k, radius); }, true};
        };
        // The lambda copies `i`, because it runs long after the loop variable is gone; the same
        // holds for the people below.
        for (int i = 0; i < 4; ++i) {
            static constexpr std::string_view kTaxis[] = {"car0", "car1", "car2", "car3"};
            add(kTaxis[i], Vehicle(96, 192), [i](Canvas& k, int) { PaintTaxi(k, i); });
        }
        add("sedan", Vehicle(96, 192), [](Canvas& k, int) { PaintSedan(k); });
        add("sports", Vehicle(96, 192), [](Canvas& k, int) { PaintSports(k); });
        add("van", Vehicle(96, 208), [](Canvas& k, int) { PaintVan(k); });
        add("bus", Vehicle(96, 288), [](Canvas& k, int) { PaintBus(k); });

        // One description is shared by the four looks; each entry takes its own copy. With two
        // frames, a walk alternates between frame 0 and frame 1.
        PictureInfo person = Plain(64, 64);
        person.standing = true;
        person.castsShadow = true;
        person.walks = true;
        person.frames = 2;
        person.lift = 0.1f;
        static constexpr std::string_view kPeople[] = {"passenger", "passenger1", "passenger2",
                                                       "passenger3"};
        for (int i = 0; i < 4; ++i) {
            add(kPeople[i], person, [i](Canvas& k, int frame) { PaintPerson(k, i, frame); });
        }

        PictureInfo ground = Plain(256, 256);
        ground.repeats = true;
        add("ground-grass", ground, [](Canvas& k, int) { PaintGrass(k); });
        // The same painter and description as "ground-grass", under a second name.
        add("ground", ground, [](Canvas& k, int) { PaintGrass(k); });
        add("ground-pavement", ground, [](Canvas& k, int) { PaintPavement(k); });

        PictureInfo road = Plain(64, 64);
        road.road = true;
        add("road", road, [](Canvas& k, int) { PaintRoadSwatch(k, false); });
        add("road-cross", road, [](Canvas& k, int) { PaintRoadSwatch(k, true); });

        PictureInfo zone = Plain(256, 256);
        zone.pulses = true;
        add("zone-pickup", zone, [](Canvas& k, int) { PaintPickupZone(k); });
        add("zone-drop", zone, [](Canvas& k, int) { PaintDropZone(k); });

        add("puff", Plain(64, 64), [](Canvas& k, int) { PaintPuff(k); });
        add("note", Plain(64, 36), [](Canvas& k, int) { PaintNote(k); });
        add("coin", Icon(64, 64), [](Canvas& k, int) { PaintCoin(k); });
        // Left out of the row-painted names below because PaintStar blurs: a blurred pixel depends
        // on its neighbours, and a band lacks the rows beyond its edges.
        add("star", Icon(96, 96), [](Canvas& k, int) { PaintStar(k); });
        add("spark", Plain(64, 16), [](Canvas& k, int) { PaintSpark(k); });
        add("shadow", Sliced(64, 28), [](Canvas& k, int) { PaintShadow(k); });
        add("tree-crown", Plain(128, 128), [](Canvas& k, int) { PaintTreeCrown(k); });
        add("lamp", Plain(48, 48), [](Canvas& k, int) { PaintLampHead(k); });
        add("glow", Plain(128, 128), [](Canvas& k, int) { PaintGlow(k); });

        // From here the radius reaches the painter, and `shape` marks the entries as paintable in
        // rows by itself, so they need no place in the list below.
        shape("button", Sliced(128, 48), [](Canvas& k, float r) { PaintButton(k, r); });
        shape("panel", Sliced(128, 44), [](Canvas& k, float r) { PaintPanel(k, r); });
        shape("rounded", Sliced(160, 72), [](Canvas& k, float r) { PaintRounded(k, r); });
        (*c)["panel-shadow"] =
            Entry{Sliced(128, 56),
                  [](Canvas& k, int, float r, float margin) {
                      // This entry is written out by hand because it is the only one that uses the
                      // margin. A negative margin asks for the usual one, 16% of the shorter side:
                      // 20.48 pixels on a 128 pixel square. Zero is taken as given.
                      float shorter = static_cast<float>(std::min(k.Width(), k.Height()));
                      PaintPanelShadow(k, r, margin >= 0 ? margin : shorter * 0.16f);
                  },
                  true};
        add("marker-blue", Icon(72, 72), [](Canvas& k, int) { PaintMarker(k, 0); });
        add("marker-green", Icon(72, 72), [](Canvas& k, int) { PaintMarker(k, 1); });
        add("marker-grey", Icon(72, 72), [](Canvas& k, int) { PaintMarker(k, 2); });
        add("marker-done", Icon(72, 72), [](Canvas& k, int) { PaintMarker(k, 3); });
        add("title", Icon(512, 256), [](Canvas& k, int) { PaintTitle(k); });
        add("sound-on", Icon(96, 96), [](Canvas& k, int) { PaintSpeaker(k, true); });
        add("sound-off", Icon(96, 96), [](Canvas& k, int) { PaintSpeaker(k, false); });
        add("play", Icon(96, 96), [](Canvas& k, int) { PaintPlayIcon(k); });
        add("video", Icon(96, 96), [](Canvas& k, int) { PaintVideoIcon(k); });
        add("arrow-left", Icon(96, 96), [](Canvas& k, int) { PaintArrow(k, false); });
        add("arrow-right", Icon(96, 96), [](Canvas& k, int) { PaintArrow(k, true); });
        add("lock", Icon(96, 96), [](Canvas& k, int) { PaintLock(k); });
        add("check", Icon(96, 96), [](Canvas& k, int) { PaintCheck(k); });
        add("tap", Icon(96, 96), [](Canvas& k, int) { PaintTap(k); });
        add("close", Icon(96, 96), [](Canvas& k, int) { PaintClose(k); });
        // The cars, the people and the screens' icons are painted by shapes alone too (no
        // blur), so a large one can be painted a band of rows at a time.
        for (std::string_view name :
             {"car0",        "car1",        "car2",       "car3",        "sedan",
              "sports",      "van",         "bus",        "passenger",   "passenger1",
              "passenger2",  "passenger3",  "coin",       "marker-blue", "marker-green",
              "marker-grey", "marker-done", "title",      "sound-on",    "sound-off",
              "play",        "video",       "arrow-left", "arrow-right", "lock",
              "check",       "tap",         "close"}) {
            (*c)[name].inRows = true;
        }
        return c;
    }();
    return *catalogue;
}

}  // namespace

// The reference points at static storage in either case, so callers may keep it. For an unknown
// name it describes the generic tile: `known` is false, the size is the default 64 by 64 and the
// slice is 20.
const PictureInfo& DescribePicture(std::string_view name) {
    static const PictureInfo kGeneric = [] {
        PictureInfo i;
        i.slice = 20;
        return i;
    }();
    const auto& c = Catalogue();
    auto it = c.find(name);
    return it == c.end() ? kGeneric : it->second.info;
}

namespace {

// Paints picture `name` into `canvas` (the whole picture, or a band of its rows).
void PaintInto(Canvas& canvas, std::string_view name, int frame, float radius, float margin) {
    // For an unknown name this is the generic tile's description, whose slice and size still give
    // a usable corner below.
    const PictureInfo& info = DescribePicture(name);
    if (radius < 0) {
        // The usual corner: the same share of the picture as at its own size.
        float shorter = static_cast<float>(std::min(canvas.Width(), canvas.Height()));
        // A slice of 48 on a 128 pixel button gives 38.4 pixels at its own size and 19.2 when the
        // shorter side is 64. Taking 0.8 of the slice keeps the curve inside the border that is
        // not stretched. Pictures with no slice get 0, which their painters don't receive.
        radius =
            info.slice * 0.8f * shorter / static_cast<float>(std::min(info.width, info.height));
        // A corner can't reach past the middle of the shorter side. The limit only acts where a
        // slice is more than 0.625 of the picture's shorter side. A radius given by the caller
        // skips it.
        radius = std::min(radius, 0.5f * shorter);
    }
    const auto& c = Catalogue();
    auto it = c.find(name);
    if (it == c.end()) {
        // A negative radius has already become a quarter of the shorter side here, 16 pixels on a
        // 64 pixel tile, so the 22% share serves a caller that passed a radius of 0.
        PaintGeneric(canvas,
                     radius > 0 ? radius : std::min(canvas.Width(), canvas.Height()) * 0.22f);
    } else {
        it->second.paint(canvas, frame, radius, margin);
    }
}

}  // namespace

// A width or height of zero or less is replaced by the picture's own, each by itself: asking for 0
// by 100 keeps the usual width and does not scale it to the height.
Canvas PaintPictureSized(std::string_view name, int frame, int width, int height, float radius,
                         float margin) {
    const PictureInfo& info = DescribePicture(name);
    Canvas canvas(width > 0 ? width : info.width, height > 0 ? height : info.height);
    PaintInto(canvas, name, frame, radius, margin);
    return canvas;
}

// False for an unknown name, though the generic tile can still be painted through
// PaintPictureRows.
bool PaintsInRows(std::string_view name) {
    const auto& c = Catalogue();
    auto it = c.find(name);
    return it != c.end() && it->second.inRows;
}

// Takes the size of the whole picture, not of the band; the band is set by the last two arguments
// alone. The painter runs as it does for a full canvas.
Canvas PaintPictureRows(std::string_view name, int frame, int width, int height, float radius,
                        float margin, int firstRow, int rows) {
    const PictureInfo& info = DescribePicture(name);
    Canvas canvas(width > 0 ? width : info.width, height > 0 ? height : info.height, firstRow,
                  rows);
    PaintInto(canvas, name, frame, radius, margin);
    return canvas;
}

Canvas PaintPictureNarrow(std::string_view name, int frame, int width, int height, float radius,
                          float margin, int firstRow, int rows, int side, int strip) {
    const PictureInfo& info = DescribePicture(name);
    Canvas canvas(width > 0 ? width : info.width, height > 0 ? height : info.height, firstRow, rows,
                  side, strip);
    PaintInto(canvas, name, frame, radius, margin);
    return canvas;
}

// Passes the corner that PaintInto would work out at this size anyway, 0.8 of the slice. Without a
// slice the radius stays negative and PaintInto turns it into 0.
Canvas PaintPicture(std::string_view name, int frame) {
    const PictureInfo& info = DescribePicture(name);
    float radius = -1;
    if (info.slice > 0) radius = static_cast<float>(info.slice) * 0.8f;
    return PaintPictureSized(name, frame, info.width, info.height, radius);
}

// The order is that of the hash table, so sort the result where a stable order matters.
std::vector<std::string> PictureNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : Catalogue()) names.emplace_back(name);
    return names;
}

// Relies on the car being no wider than it is tall: otherwise `left` would be negative and the
// copy would run outside its rows.
IconPixels PaintWindowIcon() {
    Canvas car = PaintPicture("car0");
    IconPixels icon;
    icon.size = car.Height();
    std::vector<uint32_t> src = car.Argb();
    // Starts fully transparent; the copy below touches only the car's columns.
    icon.argb.assign(static_cast<size_t>(icon.size) * icon.size, 0);
    // The taxi is 96 by 192, so the icon is 192 square and the car fills columns 48 to 143.
    int left = (icon.size - car.Width()) / 2;
    for (int y = 0; y < car.Height(); ++y) {
        for (int x = 0; x < car.Width(); ++x) {
            icon.argb[static_cast<size_t>(y) * icon.size + x + left] =
                src[static_cast<size_t>(y) * car.Width() + x];
        }
    }
    return icon;
}

}  // namespace taxi::art
