/*
 * Classifies, converts and checks addresses. AddressScheme does the sorting the others build on:
 * an address without a scheme is relative and is resolved against the content folder, then turned
 * into a file address by FileAddress. FileAddressPath goes the other way, undoing the percent
 * escapes. StoreAddressProblem returns the first objection it meets as text, empty meaning none.
 */
#include "engine/Address.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace taxi {

namespace {

bool IsUnreserved(unsigned char c) {
    // The slash is kept so that the separators of a path stay readable as such.
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True when `inner` is `folder` or lies below it; both are canonical.
bool IsInside(const std::filesystem::path& inner, const std::filesystem::path& folder) {
    // Compares whole path elements, not characters, so /data/content2 is not inside /data/content.
    auto f = folder.begin();
    auto i = inner.begin();
    for (; f != folder.end(); ++f, ++i) {
        // A trailing separator leaves an empty last element.
        if (f->empty()) continue;
        if (i == inner.end() || *i != *f) return false;
    }
    return true;
}

}  // namespace

std::string AddressScheme(std::string_view address) {
    if (address.empty() || !std::isalpha(static_cast<unsigned char>(address[0]))) return "";
    for (size_t i = 1; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (c == ':') {
            std::string scheme(address.substr(0, i));
            std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
            return scheme;
        }
        // Any other character before the first colon means there is no scheme: "lists/a:b" stops
        // at the slash and counts as relative.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
    }
    return "";
}

std::string FileAddress(const std::filesystem::path& absolutePath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (char ch : absolutePath.generic_string()) {
        // Made unsigned so that the shift below gives an index from 0 to 15 for bytes above 0x7f
        // too. A space, 0x20, becomes %20.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<std::filesystem::path> FileAddressPath(std::string_view address) {
    // The scheme test comes first: it guarantees at least the five characters of "file:", so
    // substr(4, 3) cannot throw.
    if (AddressScheme(address) != "file" || address.substr(4, 3) != "://") return std::nullopt;
    std::string_view rest = address.substr(7);
    // Only this machine: no host, or "localhost".
    if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
    // Also turns away other hosts, including names that merely begin with "localhost", as
    // something other than a slash is left in front.
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // A bare "?" or "#" ends the path, while an escaped one (%3F, %23) is decoded below and
        // belongs to it.
        if (rest[i] == '?' || rest[i] == '#') break;
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
        const int lo = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
        // Refuses a cut-off or malformed escape, and %00, which would put a null character in the
        // path. For %20 the digits give 2 * 16 + 0 = 32, a space.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return std::filesystem::path(path);
}

std::optional<std::string> ResolveContentAddress(std::string_view address,
                                                 const std::filesystem::path& contentFolder,
                                                 std::string& error) {
    if (!AddressScheme(address).empty()) return std::string(address);
    if (address.empty()) {
        error = "an empty address";
        return std::nullopt;
    }
    if (address.find('\0') != std::string_view::npos || address[0] == '/' || address[0] == '\\' ||
        std::filesystem::path(address).is_absolute()) {
        error = "a relative address must name a file inside the content folder";
        return std::nullopt;
    }
    std::error_code ec;
    const auto folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(contentFolder, ec), ec);
    if (ec) {
        error = "the content folder cannot be found: " + ec.message();
        return std::nullopt;
    }
    // Resolves ".." and links before the containment test, which compares plain elements and needs
    // canonical paths. The target itself need not exist.
    const auto target =
        std::filesystem::weakly_canonical(folder / std::filesystem::path(address), ec);
    // The folder itself, as "." would give, is refused as well, since it is not a file inside it.
    if (ec || !IsInside(target, folder) || target == folder) {
        error = "a relative address must name a file inside the content folder";
        return std::nullopt;
    }
    return FileAddress(target);
}

std::string StoreAddressProblem(std::string_view address, const std::vector<std::string>& schemes) {
    if (address.empty()) return "the address is empty";
    if (address.size() > kMaxStoreAddressBytes) {
        return "the address is longer than " + std::to_string(kMaxStoreAddressBytes) + " bytes";
    }
    for (char ch : address) {
        // Unsigned, so that bytes above 0x7f do not turn negative and pass for control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return "the address holds a control character";
        if (c == ' ') return "the address holds a space";
    }
    if (address[0] == '-') return "the address begins with \"-\"";
    const std::string scheme = AddressScheme(address);
    if (scheme.empty() || std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) {
        return "the address is not of a scheme a store page may have";
    }
    const std::string_view rest = address.substr(scheme.size() + 1);
    if ((scheme == "http" || scheme == "https") &&
        (rest.substr(0, 2) != "//" || rest.size() == 2 || rest[2] == '/')) {
        return "the address names no host";
    }
    return "";
}

}  // namespace taxi
