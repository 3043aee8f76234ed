#include "platform/store/SdlStoreOpener.h"

#include <SDL.h>

#include "engine/Address.h"

namespace taxi::store {

bool SdlStoreOpener::Open(const std::string& address, std::string& error) {
    // Checked again here: this is the last step before another program sees the address.
    if (std::string problem = StoreAddressProblem(address); !problem.empty()) {
        error = problem;
        return false;
    }
    if (SDL_OpenURL(address.c_str()) != 0) {
        error = SDL_GetError();
        if (error.empty()) error = "the desktop cannot open " + address;
        return false;
    }
    return true;
}

}  // namespace taxi::store
