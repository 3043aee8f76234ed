#include "engine/Descriptor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Component.h"
#include "engine/Object.h"

namespace taxi {

std::string DescribeJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "a list";
        case Json::value_t::null: return "null";
        default: return value.dump();
    }
}

void ThrowExpected(const char* expected, const Json& got) {
    throw FieldError{"", std::string("expected ") + expected + ", got " + DescribeJson(got)};
}

Component* FindComponentOfType(const Object& object, const TypeDescriptor& type) {
    for (const auto& c : object.Components()) {
        if (!c->IsDestroyed() && &c->Type() == &type) return c.get();
    }
    return nullptr;
}

void FieldTraits<int>::Read(int& v, const Json& j, RefReader&) {
    if (j.is_number_integer()) {
        auto n = j.get<long long>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
            ThrowExpected("a 32-bit integer", j);
        }
        v = static_cast<int>(n);
        return;
    }
    // 3.0 is as good as 3; 3.5 is not an integer.
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::floor(d) == d && std::fabs(d) <= 2147483647.0) {
            v = static_cast<int>(d);
            return;
        }
    }
    ThrowExpected("an integer", j);
}

void FieldTraits<Ref<Object>>::Read(Ref<Object>& v, const Json& j, RefReader& r) {
    v = Ref<Object>(r.Read(j));
}

namespace {
template <size_t N>
std::array<float, N> ReadFloats(const Json& j, const char* expected) {
    if (!j.is_array() || j.size() != N) ThrowExpected(expected, j);
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) {
        if (!j[i].is_number()) {
            throw FieldError{"/" + std::to_string(i), "expected a number, got " + DescribeJson(j[i])};
        }
        out[i] = j[i].get<float>();
    }
    return out;
}
}  // namespace

void FieldTraits<Vec2>::Read(Vec2& v, const Json& j, RefReader&) {
    auto f = ReadFloats<2>(j, "a list of 2 numbers");
    v = {f[0], f[1]};
}

void FieldTraits<Vec3>::Read(Vec3& v, const Json& j, RefReader&) {
    auto f = ReadFloats<3>(j, "a list of 3 numbers");
    v = {f[0], f[1], f[2]};
}

void FieldTraits<Quat>::Read(Quat& v, const Json& j, RefReader&) {
    auto f = ReadFloats<4>(j, "a list of 4 numbers");
    v = {f[0], f[1], f[2], f[3]};
}

void FieldTraits<Color>::Read(Color& v, const Json& j, RefReader&) {
    if (j.is_array() && j.size() == 3) {
        auto f = ReadFloats<3>(j, "a colour [r, g, b] or [r, g, b, a]");
        v = {f[0], f[1], f[2], 1};
        return;
    }
    auto f = ReadFloats<4>(j, "a colour [r, g, b] or [r, g, b, a]");
    v = {f[0], f[1], f[2], f[3]};
}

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
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

}  // namespace taxi
