#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace taxi {

// Replaces the contents of `file` with `text` so that a crash or a full disk never leaves half
// a file: the text goes to a temporary file beside the real one, is flushed to the disk and
// renamed over it. A symbolic link is followed and the file it names is replaced (the link
// stays a link); an existing file keeps its permission bits; a file the user may not write,
// or a folder, is refused. False, with `error` set to one line naming the file, when the file
// was left as it was.
bool WriteFileReplacing(const std::filesystem::path& file, std::string_view text,
                        std::string& error);

}  // namespace taxi
