/*
 * Lays out scene JSON as text and merges edits of the live world into the document. MergeEdit
 * walks three trees side by side: the document, and the world before and after the edit. SameValue
 * decides at each level whether anything differs; where nothing does, the document's own part is
 * returned untouched. Otherwise objects are paired by name, components by position, and changed
 * keys pass through TidyNumbers and InLookOf. SceneText then writes the result, with WriteObject
 * recursing over children.
 */
#include "editor/SceneText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace taxi::editor {

namespace {

constexpr std::string_view kComponents = "components";
constexpr std::string_view kChildren = "children";

bool IsStructural(std::string_view key) {
    return key == kComponents || key == kChildren;
}

// Recurses by hand because dump() without indentation puts no space after commas and colons. Keys
// and plain values still go through dump(), whose last argument escapes text outside ASCII.
void WriteOneLine(const Json& value, std::string& out) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& item : value.items()) {
            if (!first) out += ", ";
            first = false;
            out += Json(item.key()).dump(-1, ' ', true);
            out += ": ";
            WriteOneLine(item.value(), out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            if (i > 0) out += ", ";
            WriteOneLine(value[i], out);
        }
        out += ']';
    } else {
        out += value.dump(-1, ' ', true);
    }
}

// Appends one object at `depth`, two spaces a level; `last` drops the comma after it. At depth 1,
// an object named "Car" with one component gives `  {"name": "Car",`, then `   "components": [`,
// the component five spaces in, `   ]` and `  }`.
void WriteObject(const Json& o, int depth, bool last, std::vector<std::string>& lines) {
    const std::string pad(static_cast<size_t>(2 * depth), ' ');
    Json head = Json::object();
    for (const auto& item : o.items()) {
        if (!IsStructural(item.key())) head[item.key()] = item.value();
    }
    std::string text = OneLine(head);
    text.pop_back();  // the closing brace: components and children may follow
    const Json empty = Json::array();
    const Json& components = o.contains(kComponents) ? o[kComponents] : empty;
    const Json& children = o.contains(kChildren) ? o[kChildren] : empty;
    // An empty list counts as absent and is not written, so an object with neither list closes on
    // its first line.
    const bool hasComponents = o.contains(kComponents) && !components.empty();
    const bool hasChildren = o.contains(kChildren) && !children.empty();
    if (!hasComponents && !hasChildren) {
        lines.push_back(pad + text + "}" + (last ? "" : ","));
        return;
    }
    lines.push_back(pad + text + ",");
    if (hasComponents) {
        lines.push_back(pad + " \"components\": [");
        for (size_t k = 0; k < components.size(); ++k) {
            lines.push_back(pad + "   " + OneLine(components[k]) +
                            (k + 1 == components.size() ? "" : ","));
        }
        lines.push_back(pad + " ]" + (hasChildren ? "," : ""));
    }
    if (hasChildren) {
        lines.push_back(pad + " \"children\": [");
        for (size_t k = 0; k < children.size(); ++k) {
            // Two levels deeper, because the "children" bracket takes up the indentation between
            // parent and child.
            WriteObject(children[k], depth + 2, k + 1 == children.size(), lines);
        }
        lines.push_back(pad + " ]");
    }
    lines.push_back(pad + "}" + (last ? "" : ","));
}

// The shortest decimal that reads back as the same single precision value, as a double.
double ShortestFloat(float f) {
    char buffer[64];
    // std::to_chars writes no terminator, and strtod needs one.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

// Shortens only a double that is exactly a float. 0.28999999165534973 is the float nearest 0.29,
// so it becomes 0.29; a double such as 0.29 itself is no exact float and comes back as it is.
Json TidyNumber(double d) {
    const float f = static_cast<float>(d);
    if (!std::isfinite(d) || static_cast<double>(f) != d) return d;
    const double brief = ShortestFloat(f);
    // Whole values turn into integers, 50.0 into 50. The bound keeps the cast well within the
    // range of int64.
    if (std::floor(brief) == brief && std::fabs(brief) < 1e15) {
        return static_cast<std::int64_t>(brief);
    }
    return brief;
}

// `fresh` (already tidy) in the look of `old` where both are numbers: a whole value stays a
// decimal where the old one was.
Json InLookOf(const Json& fresh, const Json* old) {
    if (!old) return fresh;
    // With an old value of 1.0, a fresh 2 becomes 2.0; with an old value of 1 it stays 2. Arrays
    // of equal length are matched item by item, so each coordinate keeps its own look.
    if (fresh.is_number_integer() && old->is_number_float()) {
        return static_cast<double>(fresh.get<std::int64_t>());
    }
    if (fresh.is_array() && old->is_array() && fresh.size() == old->size()) {
        Json out = Json::array();
        for (size_t i = 0; i < fresh.size(); ++i) out.push_back(InLookOf(fresh[i], &(*old)[i]));
        return out;
    }
    return fresh;
}

// Angles come back from a rotation a few units in the last place off (50 reads 49.99999):
// a ten-thousandth of a degree is far below anything an author sets.
Json RoundAngles(const Json& angles) {
    if (!angles.is_array()) return angles;
    Json out = Json::array();
    for (const Json& a : angles) {
        // 49.99999 times 1e4 is 499999.9, which rounds to 500000 and gives 50. The result goes
        // back to a float so that TidyNumber accepts it for shortening.
        out.push_back(a.is_number_float()
                          ? Json(static_cast<float>(std::round(a.get<double>() * 1e4) / 1e4))
                          : a);
    }
    return out;
}

Json Changed(const std::string& key, const Json& after, const Json* old) {
    return InLookOf(TidyNumbers(key == "rotation" ? RoundAngles(after) : after), old);
}

// A key missing on both sides counts as unchanged. That is how a key only the document knows
// survives a merge.
bool KeyChanged(const Json& before, const Json& after, const std::string& key) {
    const bool inBefore = before.contains(key);
    const bool inAfter = after.contains(key);
    if (inBefore != inAfter) return true;
    return inBefore && !SameValue(before[key], after[key]);
}

// The keys of `document` (all but `skip`), with what changed from `before` to `after`
// written in: changed keys take the new value in place, keys gone from `after` go, and keys
// new in `after` come in after the key that precedes them there.
Json MergeKeys(const Json& document, const Json& before, const Json& after,
               bool (*skip)(std::string_view)) {
    // Collected as a list of pairs rather than an object, because new keys have to be inserted at
    // a position.
    std::vector<std::pair<std::string, Json>> items;
    for (const auto& item : document.items()) {
        const std::string& key = item.key();
        if (skip(key)) continue;
        if (!KeyChanged(before, after, key)) {
            items.emplace_back(key, item.value());
        } else if (after.contains(key)) {
            items.emplace_back(key, Changed(key, after[key], &item.value()));
        }
    }
    // The latest key of `after` that is also in `items`; a new key goes right behind it. If
    // `after` has name, active, rotation and the document lacks an unchanged active, a new
    // rotation lands behind name. With no such key yet, it goes to the front.
    std::string previous;
    for (const auto& item : after.items()) {
        const std::string& key = item.key();
        if (skip(key)) continue;
        const bool present = std::any_of(items.begin(), items.end(),
                                         [&](const auto& kv) { return kv.first == key; });
        // A key that `after` has and the document lacks is added only if the edit changed it.
        // Values the world writes out on both sides therefore stay out of the document.
        if (!present && KeyChanged(before, after, key)) {
            auto at = items.begin();
            if (!previous.empty()) {
                auto p = std::find_if(items.begin(), items.end(),
                                      [&](const auto& kv) { return kv.first == previous; });
                at = p == items.end() ? items.end() : std::next(p);
            }
            items.insert(at, {key, Changed(key, item.value(), nullptr)});
        }
        if (std::any_of(items.begin(), items.end(),
                        [&](const auto& kv) { return kv.first == key; })) {
            previous = key;
        }
    }
    Json out = Json::object();
    for (auto& [key, value] : items) out[key] = std::move(value);
    return out;
}

bool SkipNone(std::string_view) {
    return false;
}

const Json& ListOf(const Json& o, std::string_view key) {
    static const Json empty = Json::array();
    auto it = o.find(key);
    return it != o.end() && it->is_array() ? *it : empty;
}

Json MergeObject(const Json& document, const Json& before, const Json& after);

// Pairs each object of `after` with the unused object of `from` that has its name.
std::vector<const Json*> MatchByName(const Json& after, const Json& from) {
    std::vector<bool> used(from.size(), false);
    std::vector<const Json*> match;
    for (const Json& a : after) {
        const Json* found = nullptr;
        for (size_t i = 0; i < from.size() && a.is_object(); ++i) {
            // Each entry of `from` is used once, so siblings sharing a name pair up in order:
            // first with first, second with second. The result has one entry for each item of
            // `after`, null where nothing matched, and points into `from`, which must outlive it.
            if (!used[i] && from[i].is_object() &&
                from[i].value("name", "") == a.value("name", "")) {
                used[i] = true;
                found = &from[i];
                break;
            }
        }
        match.push_back(found);
    }
    return match;
}

// The result follows the order and membership of `after`: reordered objects move, and removed ones
// drop out. Both matches are indexed by position in `after`, so entry i of each speaks of the same
// object.
Json MergeObjectList(const Json& document, const Json& before, const Json& after) {
    if (SameValue(before, after)) return document;
    std::vector<const Json*> inBefore = MatchByName(after, before);
    std::vector<const Json*> inDocument = MatchByName(after, document);
    Json out = Json::array();
    for (size_t i = 0; i < after.size(); ++i) {
        // Merging needs the object on both sides. One that is new, or renamed by the edit, has no
        // partner in `before` and is taken whole from the world.
        if (inBefore[i] && inDocument[i]) {
            out.push_back(MergeObject(*inDocument[i], *inBefore[i], after[i]));
        } else {
            out.push_back(TidyNumbers(after[i]));
        }
    }
    return out;
}

Json MergeComponents(const Json& document, const Json& before, const Json& after) {
    if (SameValue(before, after)) return document;
    bool aligned = document.size() == before.size() && before.size() == after.size();
    // Components carry no name to match by, so position and type must agree in all three lists.
    // After an addition, removal or reordering they do not, and the whole list is taken from
    // `after`.
    for (size_t i = 0; aligned && i < after.size(); ++i) {
        aligned = document[i].value("type", "") == after[i].value("type", "") &&
                  before[i].value("type", "") == after[i].value("type", "");
    }
    if (!aligned) return TidyNumbers(after);
    Json out = Json::array();
    for (size_t i = 0; i < after.size(); ++i) {
        out.push_back(MergeKeys(document[i], before[i], after[i], SkipNone));
    }
    return out;
}

Json MergeObject(const Json& document, const Json& before, const Json& after) {
    if (SameValue(before, after)) return document;
    Json out = MergeKeys(document, before, after, IsStructural);
    Json components = MergeComponents(ListOf(document, kComponents), ListOf(before, kComponents),
                                      ListOf(after, kComponents));
    // An empty list is written only where the document already had the key, so merging adds no
    // empty "components" or "children". Both keys come after the object's own, which MergeKeys
    // returned without them.
    if (!components.empty() || document.contains(kComponents)) {
        out[std::string(kComponents)] = std::move(components);
    }
    Json children = MergeObjectList(ListOf(document, kChildren), ListOf(before, kChildren),
                                    ListOf(after, kChildren));
    if (!children.empty() || document.contains(kChildren)) {
        out[std::string(kChildren)] = std::move(children);
    }
    return out;
}

}  // namespace

std::string OneLine(const Json& value) {
    std::string out;
    WriteOneLine(value, out);
    return out;
}

std::string SceneText(const Json& scene) {
    std::vector<std::string> lines{"{ \"objects\": ["};
    const Json& objects = ListOf(scene, "objects");
    for (size_t k = 0; k < objects.size(); ++k) {
        WriteObject(objects[k], 1, k + 1 == objects.size(), lines);
    }
    lines.emplace_back("] }");
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

bool SameValue(const Json& a, const Json& b) {
    // Numbers are compared before the types, since the JSON library gives integers and decimals
    // different types and 1 must match 1.0.
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        if (x == y) return true;
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        if (fx == fy) return true;
        // Angles come back from rotations a few units in the last place off.
        const float scale = std::max({1.0f, std::fabs(fx), std::fabs(fy)});
        // The tolerance grows with the size of the values but does not shrink below 2e-6. Near 50
        // it is 1e-4, so 49.99999 matches 50.
        return std::fabs(fx - fy) <= 2e-6f * scale;
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!SameValue(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object()) {
        // With equal sizes, finding each key of `a` in `b` proves the key sets equal. Key order
        // does not matter.
        if (a.size() != b.size()) return false;
        for (const auto& item : a.items()) {
            auto it = b.find(item.key());
            if (it == b.end() || !SameValue(item.value(), *it)) return false;
        }
        return true;
    }
    return a == b;
}

Json TidyNumbers(const Json& value) {
    if (value.is_number_float()) return TidyNumber(value.get<double>());
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value) out.push_back(TidyNumbers(item));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& item : value.items()) out[item.key()] = TidyNumbers(item.value());
        return out;
    }
    return value;
}

Json MergeEdit(const Json& document, const Json& before, const Json& after) {
    Json out = document;
    // Only "objects" is merged; other top-level keys stay as copied from the document.
    out["objects"] = MergeObjectList(ListOf(document, "objects"), ListOf(before, "objects"),
                                     ListOf(after, "objects"));
    return out;
}

}  // namespace taxi::editor
