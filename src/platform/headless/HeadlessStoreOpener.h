#pragma once

#include "engine/StoreOpener.h"

namespace taxi {

// Opens nothing: the runner has no desktop. What would have been opened is in the trace
// ("open"), once the address has been checked like any other.
class HeadlessStoreOpener : public StoreOpener {
public:
    bool Open(const std::string&, std::string&) override { return true; }
};

}  // namespace taxi
