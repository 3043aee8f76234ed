/*
 * Looks texels up by name and paints the picture on a miss; each set sits in its own allocation,
 * so returned references survive rehashing.
 */
#include "render/TexelCache.h"

#include "art/Pictures.h"

namespace taxi::render {

const Texels& TexelCache::Get(std::string_view name) {
    std::string key(name);
    auto it = texels_.find(key);
    if (it != texels_.end()) return *it->second;
    art::Canvas canvas = art::PaintPicture(name);
    auto texels =
        std::make_unique<Texels>(MakeTexels(canvas.Argb(), canvas.Width(), canvas.Height()));
    return *texels_.emplace(std::move(key), std::move(texels)).first->second;
}

void TexelCache::Put(std::string_view name, Texels texels) {
    std::string key(name);
    // Replacing an entry would free texels a caller may still refer to.
    if (texels_.contains(key)) return;
    texels_.emplace(std::move(key), std::make_unique<Texels>(std::move(texels)));
}

}  // namespace taxi::render
