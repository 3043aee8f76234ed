#pragma once

// Opening a store page or a web page in the desktop's browser or store: the platform's
// StoreOpener, reached by game code through OpenStorePage.

#include <string>
#include <string_view>

namespace taxi {

class World;

class StoreOpener {
public:
    virtual ~StoreOpener() = default;
    // Hands a checked address (see StoreAddressProblem) to the desktop. Returns false, with
    // `error` set, when the desktop refused it.
    virtual bool Open(const std::string& address, std::string& error) = 0;
};

// Opens `address` through the world's store opener. The address is checked first: one that
// could change what the opener does (see StoreAddressProblem) is refused with one error line,
// and so is a world without an opener. An address handed over goes to the trace as "open"
// (url). Returns whether the address was handed over.
bool OpenStorePage(World& world, std::string_view address);

}  // namespace taxi
