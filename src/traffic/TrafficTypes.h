#pragma once

namespace taxi {

class TypeRegistry;

// Adds the street traffic components (Traffic, TrafficPooler).
void RegisterTrafficTypes(TypeRegistry& registry);

}  // namespace taxi
