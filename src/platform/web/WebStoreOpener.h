#pragma once

#include "engine/StoreOpener.h"

namespace taxi::web {

// Opens a checked address in a new tab of the browser, the game's page left as it is.
class WebStoreOpener : public StoreOpener {
public:
    bool Open(const std::string& address, std::string& error) override;
};

}  // namespace taxi::web
