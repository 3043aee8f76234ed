#pragma once

#include "engine/StoreOpener.h"

namespace taxi::store {

// Hands an address to the desktop's opener through SDL_OpenURL: no shell, the address one
// argument. Only addresses that OpenStorePage has checked reach it.
class SdlStoreOpener : public StoreOpener {
public:
    bool Open(const std::string& address, std::string& error) override;
};

}  // namespace taxi::store
