#pragma once

namespace taxi {

class TypeRegistry;

// Adds the passenger zones (PickUpPoint, DropPoint).
void RegisterPassengerTypes(TypeRegistry& registry);

}  // namespace taxi
