#pragma once

// What the fuzz targets share: one scratch folder for the process, and the game's types.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/GameTypes.h"
#include "engine/Descriptor.h"

namespace taxi::fuzz {

inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "taxi-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline const TypeRegistry& GameTypes() {
    static const TypeRegistry types = [] {
        TypeRegistry r;
        RegisterGameTypes(r);
        return r;
    }();
    return types;
}

}  // namespace taxi::fuzz
