#pragma once

// Standing scenery of the town: buildings, trees, lamps and other props, as data. Nothing
// here draws; a backend reads these components and shows them.

#include <array>
#include <string>

#include "engine/Component.h"
#include "engine/Descriptor.h"
#include "engine/Math.h"

namespace taxi {

enum class BlockKind { Building, Tree, Lamp, Bench, Hedge, Car };
constexpr std::array<const char*, 6> EnumNames(BlockKind) {
    return {"building", "tree", "lamp", "bench", "hedge", "car"};
}

// Something standing on the ground at its object's position, turned with the object about
// the vertical axis. Size is the footprint across (x) and along (z) the object's axes, in
// scene units, and Height how tall it stands. In scene files the wall colour is "Color".
//   building  an extruded block: walls in Color, roof in RoofColor, windows in rows;
//   tree      a round crown of diameter Size.x in Color over a trunk, crown top at Height;
//   lamp      a street lamp, its head at Height;
//   bench, hedge  low boxes in Color (hedges get a lighter top);
//   car       a parked car: the picture named by Sprite, in Color, Size wide and long.
class Block : public Component {
    TAXI_COMPONENT(Block)
public:
    BlockKind Kind = BlockKind::Building;
    Vec2 Size{10, 10};
    float Height = 8;
    Color BlockColor{0.92f, 0.82f, 0.68f, 1};
    Color RoofColor{0.72f, 0.45f, 0.38f, 1};
    std::string Sprite;
};

}  // namespace taxi
