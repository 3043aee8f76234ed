#pragma once

namespace taxi {

// The passenger zones the player's car halts at. The zones belong to the passengers above
// the route and implement these on their components; the car only knows that a body tagged
// "pick" or "drop" carries one, and tells it when the car has arrived.
class PickUpZone {
public:
    // The car has touched the zone and halted there.
    virtual void Pick() = 0;

protected:
    ~PickUpZone() = default;
};

class DropZone {
public:
    // The car has touched the zone; it halts once the zone has heard of the drop.
    virtual void Drop() = 0;

protected:
    ~DropZone() = default;
};

}  // namespace taxi
