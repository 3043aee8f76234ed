#pragma once

// The game's component types, registered once for the tests of a program.

#include "app/GameTypes.h"
#include "engine/Descriptor.h"

namespace taxi::testing {

inline const TypeRegistry& AllGameTypes() {
    static const TypeRegistry types = [] {
        TypeRegistry r;
        RegisterGameTypes(r);
        return r;
    }();
    return types;
}

}  // namespace taxi::testing
