/*
 * Reads key and value texts out of a property list without building a tree. CutAtMarkers splits
 * the text at the opening tags, and manipulateXMLString sorts the pieces into keys and values by
 * the closing tag each contains, then pairs them by position. The pieces are views into the
 * caller's text; what reaches the map is copied.
 */
#include "remote/SettingsList.h"

#include <array>
#include <vector>

namespace taxi {

namespace {

constexpr std::array<std::string_view, 3> kOpeningMarkers = {"<key>", "<string>", "<integer>"};
constexpr std::string_view kKeyEnd = "</key>";
constexpr std::string_view kStringEnd = "</string>";
constexpr std::string_view kIntegerEnd = "</integer>";
constexpr std::string_view kDictEnd = "</dict>";
constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kWhiteSpace);
    // Text that is blank throughout becomes an empty view; substr with npos would throw.
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(kWhiteSpace);
    return s.substr(first, last - first + 1);
}

std::string RemoveAll(std::string_view s, std::string_view marker) {
    std::string out;
    out.reserve(s.size());
    size_t from = 0;
    for (size_t at = s.find(marker); at != std::string_view::npos; at = s.find(marker, from)) {
        out.append(s.substr(from, at - from));
        from = at + marker.size();
    }
    out.append(s.substr(from));
    return out;
}

bool Contains(std::string_view s, std::string_view marker) {
    return s.find(marker) != std::string_view::npos;
}

// The pieces between the opening markers, in document order, empty ones included.
std::vector<std::string_view> CutAtMarkers(std::string_view text) {
    // "<key>A</key><string>x</string>" gives three pieces: an empty one, "A</key>" and
    // "x</string>".
    std::vector<std::string_view> pieces;
    size_t pieceStart = 0;
    size_t at = text.find('<');
    while (at != std::string_view::npos) {
        size_t markerLength = 0;
        for (std::string_view marker : kOpeningMarkers) {
            if (text.substr(at, marker.size()) == marker) {
                markerLength = marker.size();
                break;
            }
        }
        // Some other tag, such as "</key>" or "<dict>": it stays inside the current piece, and the
        // search moves on past its "<".
        if (markerLength == 0) {
            at = text.find('<', at + 1);
            continue;
        }
        pieces.push_back(text.substr(pieceStart, at - pieceStart));
        pieceStart = at + markerLength;
        at = text.find('<', pieceStart);
    }
    // The tail is added even when no marker was found, so there is at least one piece.
    pieces.push_back(text.substr(pieceStart));
    return pieces;
}

}  // namespace

std::optional<SettingsMap> manipulateXMLString(std::string_view text) {
    std::vector<std::string> keys;
    std::vector<std::string> values;
    for (std::string_view piece : CutAtMarkers(text)) {
        if (Contains(piece, kKeyEnd)) keys.emplace_back(Trim(RemoveAll(piece, kKeyEnd)));

        const bool isString = Contains(piece, kStringEnd);
        if (!isString && !Contains(piece, kIntegerEnd)) continue;
        if (Contains(piece, kDictEnd)) {
            // The last value of the dictionary: what precedes the first closing tag.
            const size_t close = piece.find("</");
            // `close` is a real position here, since the piece contains "</dict>". Skipping an
            // empty last value leaves the values one short, which the count check below can then
            // refuse.
            if (close != 0) values.emplace_back(Trim(piece.substr(0, close)));
        } else {
            values.emplace_back(Trim(RemoveAll(piece, isString ? kStringEnd : kIntegerEnd)));
        }
    }

    // This also keeps values[i] in range in the loop below. Text with no keys passes and gives an
    // empty map, not a refusal.
    if (values.size() < keys.size()) return std::nullopt;
    SettingsMap map;
    for (size_t i = 0; i < keys.size(); ++i) {
        // emplace does not overwrite, so a repeated key shows up as a failed insertion.
        if (!map.emplace(std::move(keys[i]), std::move(values[i])).second) return std::nullopt;
    }
    return map;
}

}  // namespace taxi
