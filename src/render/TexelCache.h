#pragma once

// The game's flat pictures as texels for the ground layer, painted on first use and kept.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "render/FlatLayer.h"

namespace taxi::render {

class TexelCache {
public:
    // The texels of picture `name` (art/Pictures.h); an unknown name gets the generic tile.
    const Texels& Get(std::string_view name);
    // Keeps `texels`, made elsewhere from the same picture (painted ahead on another thread),
    // as those of picture `name`, unless it has them already.
    void Put(std::string_view name, Texels texels);
    size_t Count() const { return texels_.size(); }

private:
    std::unordered_map<std::string, std::unique_ptr<Texels>> texels_;
};

}  // namespace taxi::render
