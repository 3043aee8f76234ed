#pragma once

// Addresses as the scenes write them: checks and conversions, pure functions.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taxi {

// The scheme of an absolute address ("https" of "https://..."), in lower case; empty when
// the address has none and is therefore relative.
std::string AddressScheme(std::string_view address);

// A file address (file:///...) for an absolute path, with the bytes that need it escaped.
std::string FileAddress(const std::filesystem::path& absolutePath);
// The path of a file address on this machine; nothing when it is not a local file address.
std::optional<std::filesystem::path> FileAddressPath(std::string_view address);

// An address of a scene, made absolute: one with a scheme is kept as written; a relative one
// ("settings.plist", "lists/rating.plist") names a file inside `contentFolder` and becomes
// its file address. A relative address that is absolute as a path, or that leaves the
// content folder (through "..", or through a link pointing out of it), gives nothing and
// `error` says why.
std::optional<std::string> ResolveContentAddress(std::string_view address,
                                                 const std::filesystem::path& contentFolder,
                                                 std::string& error);

// The longest address a store page may have, in bytes.
inline constexpr size_t kMaxStoreAddressBytes = 2048;
// Schemes a store page may be opened with.
inline const std::vector<std::string>& StoreSchemes() {
    static const std::vector<std::string> schemes = {"https", "http"};
    return schemes;
}

// Why `address` must not be handed to the desktop's opener, or empty when it may: it is
// empty, longer than kMaxStoreAddressBytes, holds a control character or a space, begins
// with "-", or its scheme is not one of `schemes` (or it has no host after "//").
std::string StoreAddressProblem(std::string_view address,
                                const std::vector<std::string>& schemes = StoreSchemes());

}  // namespace taxi
