#pragma once

// Reading the JSON files a game is made of (the scene list and the scene files). A damaged
// or hostile file is refused with one short line, never by running out of memory or stack:
// files are limited in size, values in nesting, and a key may appear once in an object.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/Json.h"

namespace taxi {

// A file larger than this is refused before it is read.
inline constexpr std::uintmax_t kMaxJsonFileBytes = std::uintmax_t{64} << 20;
// Lists and objects nest at most this deep (the outermost one is level 1).
inline constexpr size_t kMaxJsonDepth = 1024;

// Parses JSON text into `out`. On bad text returns false with `error` set to the JSON path
// and what was wrong: "/: not valid JSON (...)", "/objects/0: duplicate key \"name\"".
bool ParseJsonText(std::string_view text, Json& out, std::string& error);

// Reads and parses a file. On failure returns false with `error` set to one line that begins
// with the file's name: "game.json: is a folder, not a file".
bool ReadJsonFile(const std::filesystem::path& file, Json& out, std::string& error);

}  // namespace taxi
