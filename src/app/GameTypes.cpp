#include "app/GameTypes.h"

#include "engine/Descriptor.h"
#include "engine/Media.h"

namespace taxi {

void RegisterGameTypes(TypeRegistry& registry) { RegisterEngineTypes(registry); }

}  // namespace taxi
