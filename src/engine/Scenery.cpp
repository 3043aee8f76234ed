/*
 * Ties the field names used in scene data to the members of Block, so "Color" fills BlockColor;
 * the table is built on the first call and shared by later ones.
 */
#include "engine/Scenery.h"

namespace taxi {

const TypeDescriptor& Block::Descriptor() {
    static const TypeDescriptor d =
        DescriptorBuilder<Block>("Block")
            .Field("Kind", &Block::Kind)
            .Field("Size", &Block::Size, {.help = "footprint across and along, scene units"})
            .Field("Height", &Block::Height, {.help = "scene units"})
            .Field("Color", &Block::BlockColor)
            .Field("RoofColor", &Block::RoofColor, {.help = "buildings only"})
            .Field("Sprite", &Block::Sprite, {.help = "picture of a parked car"})
            .Build();
    return d;
}

}  // namespace taxi
