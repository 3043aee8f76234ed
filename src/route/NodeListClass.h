#pragma once

#include <tuple>

#include "engine/Descriptor.h"
#include "engine/Ref.h"

namespace taxi {

class Object;

// One entry of a route's speed list: a node and its speed in units per second. A value
// record, copied whole; two records are equal when they name the same node object (or are
// both empty) and hold the same speed.
struct NodeListClass {
    Ref<Object> Node;
    float Speed = 0;

    static constexpr auto kFields =
        std::tuple{RecordField<NodeListClass, Ref<Object>>{"Node", &NodeListClass::Node},
                   RecordField<NodeListClass, float>{"Speed", &NodeListClass::Speed}};

    friend bool operator==(const NodeListClass&, const NodeListClass&) = default;
};

}  // namespace taxi
