#include "engine/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace taxi {

namespace {

// Writes all of `text` to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Makes a rename inside `folder` durable. Some file systems cannot sync a folder; the rename
// has happened either way.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileReplacing(const std::filesystem::path& file, std::string_view text,
                        std::string& error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& why) {
        error = file.string() + ": " + why;
        return false;
    };

    // The real file behind any links; a link that points nowhere names the file to make.
    std::error_code ec;
    fs::path target = fs::weakly_canonical(file, ec);
    if (ec) return fail("cannot be written: " + ec.message());

    struct stat existing {};
    bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        return fail(std::string("cannot be written: ") + std::strerror(errno));
    }
    if (exists && S_ISDIR(existing.st_mode)) return fail("is a folder, not a file");
    if (exists && !S_ISREG(existing.st_mode)) return fail("is not a regular file");
    // A file without a write bit is read-only for everyone, the superuser included: its
    // owner marked it so.
    if (exists && ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        return fail("is read-only");
    }

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string pattern = (folder / hidden).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return fail(std::string("cannot be written: ") + std::strerror(errno));
    const std::string temporary(name.data());
    auto abandon = [&](const std::string& why) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(why);
    };

    // The permissions the file has (or, for a new one, what the user's umask allows).
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, text) || ::fsync(fd) != 0) {
        return abandon(std::string("writing failed: ") + std::strerror(errno));
    }
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        return fail(std::string("writing failed: ") + std::strerror(errno));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int why = errno;
        ::unlink(temporary.c_str());
        return fail(std::string("cannot be replaced: ") + std::strerror(why));
    }
    SyncFolder(folder);
    return true;
}

}  // namespace taxi
