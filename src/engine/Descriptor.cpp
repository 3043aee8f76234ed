/*
 * Turns JSON into typed field values for the descriptor system and answers lookups over
 * components, fields and operations. The Read functions lean on shared number readers, which check
 * the range before any narrowing cast and throw FieldError with an empty path; an enclosing list
 * then prepends its own step as the error unwinds. The RefReader passed along resolves references
 * and decides whether numbers are held to an author's limits. Lookups that find nothing return
 * null instead of throwing.
 */
#include "engine/Descriptor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/Component.h"
#include "engine/Object.h"

namespace taxi {

std::string DescribeJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::null:
            return "null";
        case Json::value_t::string:
            return QuoteInput(value.get_ref<const std::string&>());
        case Json::value_t::binary:
            return "binary data";
        case Json::value_t::discarded:
            return "nothing";
        // Numbers and booleans end up here and appear as their JSON text; containers are only
        // named above, so a large one cannot flood the message.
        default:
            return value.dump();
    }
}

std::string DescribeNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", value);
    return text;
}

void ThrowExpected(const char* expected, const Json& got) {
    throw FieldError{"", std::string("expected ") + expected + ", got " + DescribeJson(got)};
}

// Descriptors are compared by address, so a type must hand out the same descriptor object every
// time. The first component not yet destroyed wins, and the caller gets a borrowed pointer.
Component* FindComponentOfType(const Object& object, const TypeDescriptor& type) {
    for (const auto& c : object.Components()) {
        if (!c->IsDestroyed() && &c->Type() == &type) return c.get();
    }
    return nullptr;
}

namespace {

[[noreturn]] void ThrowOutOfRange(const std::string& lowest, const std::string& highest,
                                  const Json& got) {
    throw FieldError{
        "", "expected an integer from " + lowest + " to " + highest + ", got " + DescribeJson(got)};
}

// A float that holds an integer; its range is for the caller to check.
bool IsIntegral(const Json& j) {
    if (!j.is_number_float()) return false;
    double d = j.get<double>();
    // The finite test is needed because floor leaves an infinity equal to itself.
    return std::isfinite(d) && std::floor(d) == d;
}

}  // namespace

std::int64_t ReadSignedInteger(const Json& j, int bits) {
    // Bounds of [-2^bits, 2^bits - 1]; 2^63 itself does not fit an int64_t, so the top is kept
    // as an unsigned number.
    const std::int64_t lowest =
        bits >= 63 ? std::numeric_limits<std::int64_t>::min() : -(std::int64_t{1} << bits);
    // With 7 bits the range is -128 to 127. `bits` must stay below 64, where the shift would be
    // undefined.
    const std::uint64_t highest = (std::uint64_t{1} << bits) - 1;
    auto refuse = [&] { ThrowOutOfRange(std::to_string(lowest), std::to_string(highest), j); };
    // Must come before the is_number_integer test, which also holds for unsigned values: reading
    // one above 2^63 - 1 as signed would change it.
    if (j.is_number_unsigned()) {
        auto n = j.get<std::uint64_t>();
        if (n > highest) refuse();
        return static_cast<std::int64_t>(n);
    }
    if (j.is_number_integer()) {
        auto n = j.get<std::int64_t>();
        // The cast is guarded by n > 0 because a negative n would turn into a huge unsigned number
        // and be refused.
        if (n < lowest || (n > 0 && static_cast<std::uint64_t>(n) > highest)) refuse();
        return n;
    }
    if (IsIntegral(j)) {
        double d = j.get<double>();
        const double span = std::ldexp(1.0, bits);  // exact: a power of two
        // Compares with 2^bits, not `highest`, since 2^63 - 1 has no exact double. With 7 bits,
        // -128.0 and 127.0 pass and 128.0 is refused.
        if (d < -span || d >= span) refuse();
        return static_cast<std::int64_t>(d);
    }
    ThrowExpected("an integer", j);
}

std::uint64_t ReadUnsignedInteger(const Json& j, int bits) {
    // A 64-bit shift would be undefined, so the full width takes its maximum directly.
    const std::uint64_t highest =
        bits >= 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    auto refuse = [&] { ThrowOutOfRange("0", std::to_string(highest), j); };
    if (j.is_number_unsigned()) {
        auto n = j.get<std::uint64_t>();
        if (n > highest) refuse();
        return n;
    }
    if (j.is_number_integer()) {
        auto n = j.get<std::int64_t>();
        if (n < 0 || static_cast<std::uint64_t>(n) > highest) refuse();
        return static_cast<std::uint64_t>(n);
    }
    if (IsIntegral(j)) {
        double d = j.get<double>();
        if (d < 0 || d >= std::ldexp(1.0, bits)) refuse();
        return static_cast<std::uint64_t>(d);
    }
    ThrowExpected("an integer", j);
}

double ReadNumber(const Json& j, double largest, bool authored) {
    if (!j.is_number()) ThrowExpected("a number", j);
    double d = j.get<double>();
    // NaN fails this comparison too, so it goes on to the cases below.
    if (std::fabs(d) <= largest) return d;
    if (authored) {
        throw FieldError{"", "expected a number from " + DescribeNumber(-largest) + " to " +
                                 DescribeNumber(largest) + ", got " + DescribeJson(j)};
    }
    // Past the range of a float the conversion would be undefined; a live component's
    // infinity stays one.
    return std::isnan(d) ? d : std::copysign(std::numeric_limits<double>::infinity(), d);
}

void FieldTraits<Ref<Object>>::Read(Ref<Object>& v, const Json& j, RefReader& r) {
    v = Ref<Object>(r.Read(j));
}

void FieldTraits<Ref<Object>>::Copy(Ref<Object>& to, const Ref<Object>& from, const CopyMap& map) {
    // An empty reference stays empty; a target outside the copied tree maps to itself.
    const Object* target = from.Get();
    to = Ref<Object>(target ? map.Map(target) : nullptr);
}

namespace {

// N floats from a list of N numbers; with `unit`, each from 0 to 1 where an author wrote it.
template <size_t N>
std::array<float, N> ReadFloats(const Json& j, const char* expected, RefReader& r,
                                bool unit = false) {
    if (!j.is_array() || j.size() != N) ThrowExpected(expected, j);
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) {
        try {
            out[i] = static_cast<float>(
                ReadNumber(j[i], std::numeric_limits<float>::max(), r.ChecksAuthoredValues()));
            // Tested after narrowing to float, so 1.00000001 rounds to 1 and passes.
            if (unit && r.ChecksAuthoredValues() && !(out[i] >= 0 && out[i] <= 1)) {
                ThrowExpected("a number from 0 to 1", j[i]);
            }
        } catch (FieldError& e) {
            // The exception is caught by reference and rethrown, so the longer path travels on: a
            // bad third number gives "/2", and inside item 4 of a list "/4/2".
            e.path = "/" + std::to_string(i) + e.path;
            throw;
        }
    }
    return out;
}

}  // namespace

void FieldTraits<Vec2>::Read(Vec2& v, const Json& j, RefReader& r) {
    // Reading into a local first leaves `v` untouched when an element is refused.
    auto f = ReadFloats<2>(j, "a list of 2 numbers", r);
    v = {f[0], f[1]};
}

void FieldTraits<Vec3>::Read(Vec3& v, const Json& j, RefReader& r) {
    auto f = ReadFloats<3>(j, "a list of 3 numbers", r);
    v = {f[0], f[1], f[2]};
}

void FieldTraits<Quat>::Read(Quat& v, const Json& j, RefReader& r) {
    auto f = ReadFloats<4>(j, "a list of 4 numbers", r);
    v = {f[0], f[1], f[2], f[3]};
}

void FieldTraits<Color>::Read(Color& v, const Json& j, RefReader& r) {
    const char* expected = "a colour [r, g, b] or [r, g, b, a]";
    // Three numbers mean an opaque colour. Every other shape falls to the four-number read, which
    // refuses it with the same wording unless it has four elements.
    if (j.is_array() && j.size() == 3) {
        auto f = ReadFloats<3>(j, expected, r, true);
        v = {f[0], f[1], f[2], 1};
        return;
    }
    auto f = ReadFloats<4>(j, expected, r, true);
    v = {f[0], f[1], f[2], f[3]};
}

// The pointer refers into `fields`, so it lasts only while that vector is unchanged.
const FieldInfo* TypeDescriptor::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields) {
        if (f.name == fieldName) return &f;
    }
    return nullptr;
}

const OpInfo* TypeDescriptor::FindOp(std::string_view opName) const {
    for (const OpInfo& o : ops) {
        if (o.name == opName) return &o;
    }
    return nullptr;
}

std::vector<const TypeDescriptor*> TypeRegistry::All() const {
    std::vector<const TypeDescriptor*> out;
    for (const auto& [name, type] : types_) out.push_back(type);
    // The map's iteration order is unspecified; sorting by name gives callers a stable list.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

}  // namespace taxi
