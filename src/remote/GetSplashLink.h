#pragma once

#include <string>

namespace taxi {

// The downloader of the remote settings list; AdsIds hands it the list's address.
struct GetSplashLink {
    inline static std::string mainServerUrl;
};

}  // namespace taxi
