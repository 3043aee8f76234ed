#pragma once

// Reflection-lite: every component type describes its fields and its operations once, and
// scene files, template copies, the editor's field panel, controls, named timed callbacks
// and the trace's dumps all go through that description.

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/ErrorText.h"
#include "engine/Json.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace taxi {

class Component;
class Object;
struct TypeDescriptor;

// A field value that does not fit its field. `path` is the JSON path below the field
// ("" for the field itself, "/2/Node" inside a list of records).
struct FieldError {
    std::string path;
    std::string message;
};

// Writes references: as scene paths for files and dumps, as object identities for copies.
class RefWriter {
public:
    virtual ~RefWriter() = default;
    // `componentType` is null for a reference to an object.
    virtual Json Write(const Object* target, const TypeDescriptor* componentType) = 0;
};

// Reads references back. Throws FieldError when the value names nothing usable.
class RefReader {
public:
    virtual ~RefReader() = default;
    // Returns null for an empty reference.
    virtual Object* Read(const Json& value) = 0;
    // A reference to a component of `type`: the object holding it, or null. A reader that
    // sees the component type written beside the reference checks it here.
    virtual Object* ReadComponentHolder(const Json& value, const TypeDescriptor& type) {
        (void)type;
        return Read(value);
    }
    // True where the values come from an author (a scene file): numbers must then be finite
    // and fit their fields, colours lie within 0 to 1, and fields keep to their declared
    // minimum. A copy of a live component takes whatever the component holds.
    virtual bool ChecksAuthoredValues() const { return false; }
};

// Describes a JSON value in an error message: `"fast"` (quoted as QuoteInput does), `7`,
// `a list`, `null`.
std::string DescribeJson(const Json& value);
[[noreturn]] void ThrowExpected(const char* expected, const Json& got);
// A number as error lines write it: 0, 1.5, 3.4e+38.
std::string DescribeNumber(double value);

// The integer in `j` when it lies within [-2^bits, 2^bits - 1]; throws FieldError otherwise.
// 3.0 is as good as 3; 3.5 is not an integer.
std::int64_t ReadSignedInteger(const Json& j, int bits);
// The integer in `j` when it lies within [0, 2^bits - 1]; throws FieldError otherwise.
std::uint64_t ReadUnsignedInteger(const Json& j, int bits);
// The number in `j`. Beyond +-`largest` (or not finite) it is refused when `authored`, and
// otherwise read as an infinity of its sign.
double ReadNumber(const Json& j, double largest, bool authored);

Component* FindComponentOfType(const Object& object, const TypeDescriptor& type);

// Where the references of a copied tree go: each object of the tree to its copy, any other
// object to itself.
class CopyMap {
public:
    void Reserve(size_t count) { copies_.reserve(count); }
    size_t Size() const { return copies_.size(); }
    void Add(const Object* original, Object* copy) { copies_[original] = copy; }
    Object* Map(const Object* original) const {
        auto it = copies_.find(original);
        return it != copies_.end() ? it->second : const_cast<Object*>(original);
    }

private:
    std::unordered_map<const Object*, Object*> copies_;
};

// Field types without references are copied as they are.
struct CopiedAsIs {
    template <class T>
    static void Copy(T& to, const T& from, const CopyMap&) {
        to = from;
    }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// How a value of type T is named, written and read. Specialised for every field type.
template <class T, class Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> : CopiedAsIs {
    static std::string TypeName() { return "bool"; }
    static Json Write(const bool& v, RefWriter&) { return v; }
    static void Read(bool& v, const Json& j, RefReader&) {
        if (!j.is_boolean()) ThrowExpected("true or false", j);
        v = j.get<bool>();
    }
};

// Integers of any width, each read within the range of its own type: "int" for int, else
// "int16", "uint32", "int64" and so on.
template <class T>
concept IntegerField = std::integral<T> && !std::same_as<T, bool>;

template <IntegerField T>
struct FieldTraits<T> : CopiedAsIs {
    static std::string TypeName() {
        std::string name = std::is_signed_v<T> ? "int" : "uint";
        if (!std::same_as<T, int>) name += std::to_string(8 * sizeof(T));
        return name;
    }
    static Json Write(const T& v, RefWriter&) { return v; }
    static void Read(T& v, const Json& j, RefReader&) {
        if constexpr (std::is_signed_v<T>) {
            v = static_cast<T>(ReadSignedInteger(j, std::numeric_limits<T>::digits));
        } else {
            v = static_cast<T>(ReadUnsignedInteger(j, std::numeric_limits<T>::digits));
        }
    }
};

template <class T>
concept FloatField = std::same_as<T, float> || std::same_as<T, double>;

template <FloatField T>
struct FieldTraits<T> : CopiedAsIs {
    static std::string TypeName() { return std::same_as<T, float> ? "float" : "double"; }
    static Json Write(const T& v, RefWriter&) { return v; }
    static void Read(T& v, const Json& j, RefReader& r) {
        v = static_cast<T>(ReadNumber(j, std::numeric_limits<T>::max(), r.ChecksAuthoredValues()));
    }
};

template <>
struct FieldTraits<std::string> : CopiedAsIs {
    static std::string TypeName() { return "text"; }
    static Json Write(const std::string& v, RefWriter&) { return v; }
    static void Read(std::string& v, const Json& j, RefReader&) {
        if (!j.is_string()) ThrowExpected("a text", j);
        v = j.get<std::string>();
    }
};

template <>
struct FieldTraits<Vec2> : CopiedAsIs {
    static std::string TypeName() { return "vec2"; }
    static Json Write(const Vec2& v, RefWriter&) { return Json::array({v.x, v.y}); }
    static void Read(Vec2& v, const Json& j, RefReader&);
};

template <>
struct FieldTraits<Vec3> : CopiedAsIs {
    static std::string TypeName() { return "vec3"; }
    static Json Write(const Vec3& v, RefWriter&) { return Json::array({v.x, v.y, v.z}); }
    static void Read(Vec3& v, const Json& j, RefReader&);
};

template <>
struct FieldTraits<Quat> : CopiedAsIs {
    static std::string TypeName() { return "quat"; }
    static Json Write(const Quat& v, RefWriter&) { return Json::array({v.x, v.y, v.z, v.w}); }
    static void Read(Quat& v, const Json& j, RefReader&);
};

// Colours are [r, g, b] or [r, g, b, a], each 0 to 1 (a scene file saying otherwise is refused).
template <>
struct FieldTraits<Color> : CopiedAsIs {
    static std::string TypeName() { return "color"; }
    static Json Write(const Color& v, RefWriter&) { return Json::array({v.r, v.g, v.b, v.a}); }
    static void Read(Color& v, const Json& j, RefReader&);
};

template <>
struct FieldTraits<Ref<Object>> {
    static std::string TypeName() { return "ref"; }
    static Json Write(const Ref<Object>& v, RefWriter& w) { return w.Write(v.Get(), nullptr); }
    static void Read(Ref<Object>& v, const Json& j, RefReader& r);
    static void Copy(Ref<Object>& to, const Ref<Object>& from, const CopyMap& map);
};

// A reference to a component: written with the component's type, read as the first
// component of that type on the named object.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string TypeName() { return "ref<" + T::Descriptor().name + ">"; }
    static Json Write(const Ref<T>& v, RefWriter& w);
    static void Read(Ref<T>& v, const Json& j, RefReader& r);
    // As a read of the reference written would: the first component of the type on the
    // copy of the object holding it.
    static void Copy(Ref<T>& to, const Ref<T>& from, const CopyMap& map);
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static std::string TypeName() { return "list<" + FieldTraits<T>::TypeName() + ">"; }
    static Json Write(const std::vector<T>& v, RefWriter& w) {
        Json out = Json::array();
        for (const T& item : v) out.push_back(FieldTraits<T>::Write(item, w));
        return out;
    }
    static void Read(std::vector<T>& v, const Json& j, RefReader& r) {
        if (!j.is_array()) ThrowExpected("a list", j);
        std::vector<T> items(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldTraits<T>::Read(items[i], j[i], r);
            } catch (FieldError& e) {
                e.path = "/" + std::to_string(i) + e.path;
                throw;
            }
        }
        v = std::move(items);
    }
    static void Copy(std::vector<T>& to, const std::vector<T>& from, const CopyMap& map) {
        std::vector<T> items(from.size());
        for (size_t i = 0; i < from.size(); ++i) FieldTraits<T>::Copy(items[i], from[i], map);
        to = std::move(items);
    }
};

// One named member of a record type.
template <class R, class T>
struct RecordField {
    const char* name;
    T R::*member;
};

// A value record (copied whole on assignment) written as a JSON object of its fields.
// The record type lists its fields with `static constexpr auto kFields = std::tuple{...}`.
template <class R>
concept Record = requires {
    R::kFields;
};

template <Record R>
struct FieldTraits<R> {
    static std::string TypeName() { return "record"; }
    static Json Write(const R& v, RefWriter& w) {
        Json out = Json::object();
        std::apply(
            [&](const auto&... f) {
                ((out[f.name] = FieldTraits<std::remove_cvref_t<decltype(v.*(f.member))>>::Write(
                      v.*(f.member), w)),
                 ...);
            },
            R::kFields);
        return out;
    }
    static void Read(R& v, const Json& j, RefReader& r) {
        if (!j.is_object()) ThrowExpected("an object", j);
        R result{};
        std::apply([&](const auto&... f) { (ReadOne(result, f, j, r), ...); }, R::kFields);
        for (const auto& item : j.items()) {
            // A plain name: a lambda may not capture a structured binding in every compiler.
            const std::string& key = item.key();
            bool known = false;
            std::apply([&](const auto&... f) { ((known = known || key == f.name), ...); },
                       R::kFields);
            if (!known) throw FieldError{"/" + PointerStep(key), "unknown field"};
        }
        v = result;
    }
    static void Copy(R& to, const R& from, const CopyMap& map) {
        R result{};
        std::apply(
            [&](const auto&... f) {
                (FieldTraits<std::remove_cvref_t<decltype(result.*(f.member))>>::Copy(
                     result.*(f.member), from.*(f.member), map),
                 ...);
            },
            R::kFields);
        to = result;
    }

private:
    template <class F>
    static void ReadOne(R& result, const F& f, const Json& j, RefReader& r) {
        auto it = j.find(f.name);
        if (it == j.end()) return;
        try {
            FieldTraits<std::remove_cvref_t<decltype(result.*(f.member))>>::Read(result.*(f.member),
                                                                                 *it, r);
        } catch (FieldError& e) {
            e.path = std::string("/") + f.name + e.path;
            throw;
        }
    }
};

// Enumerations are written as their names; the enum lists them with
// `constexpr std::array<const char*, N> EnumNames(E)` found by argument-dependent lookup.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    EnumNames(e);
};

template <NamedEnum E>
struct FieldTraits<E> : CopiedAsIs {
    static std::string TypeName() {
        std::string out = "enum(";
        bool first = true;
        for (const char* n : EnumNames(E{})) {
            out += first ? "" : "|";
            out += n;
            first = false;
        }
        return out + ")";
    }
    static Json Write(const E& v, RefWriter&) { return EnumNames(E{})[static_cast<size_t>(v)]; }
    static void Read(E& v, const Json& j, RefReader&) {
        if (j.is_string()) {
            auto names = EnumNames(E{});
            for (size_t i = 0; i < names.size(); ++i) {
                if (j.get<std::string>() == names[i]) {
                    v = static_cast<E>(i);
                    return;
                }
            }
        }
        ThrowExpected(TypeName().c_str(), j);
    }
};

struct FieldInfo {
    std::string name;
    std::string typeName;
    bool shown = true;
    bool hasRange = false;
    float rangeMin = 0, rangeMax = 0;
    // A number field a scene file may not set below `minimum`.
    bool hasMinimum = false;
    float minimum = 0;
    std::string help;
    Json defaultValue;
    std::function<Json(const Component&, RefWriter&)> write;
    // Throws FieldError when the value does not fit.
    std::function<void(Component&, const Json&, RefReader&)> read;
    // Gives the first component the second's value, as writing it and reading it back would
    // (references through `map`), without going through JSON.
    std::function<void(Component&, const Component&, const CopyMap&)> copy;
};

struct OpInfo {
    std::string name;
    bool takesInt = false;
    std::function<void(Component&, int)> call;
};

struct TypeDescriptor {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const OpInfo* FindOp(std::string_view opName) const;
};

// Options of a field as the scene author sees it. A range is the editor's (a file may go
// past it); a minimum holds for scene files too.
struct FieldOptions {
    bool hidden = false;
    bool hasRange = false;
    float rangeMin = 0, rangeMax = 0;
    const char* help = "";
    bool hasMinimum = false;
    float minimum = 0;
};
inline FieldOptions Hidden() {
    return {.hidden = true};
}
inline FieldOptions Range(float lo, float hi) {
    return {.hasRange = true, .rangeMin = lo, .rangeMax = hi};
}
inline FieldOptions AtLeast(float lowest) {
    return {.hasMinimum = true, .minimum = lowest};
}

// Writes references as null: used for field defaults, which never point anywhere.
class NullRefWriter : public RefWriter {
public:
    Json Write(const Object*, const TypeDescriptor*) override { return nullptr; }
};

template <class C>
class DescriptorBuilder {
public:
    explicit DescriptorBuilder(std::string name) {
        d_.name = std::move(name);
        d_.create = [] { return std::make_unique<C>(); };
    }

    template <class T>
    DescriptorBuilder& Field(std::string name, T C::*member, FieldOptions opts = {}) {
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = FieldTraits<T>::TypeName();
        f.shown = !opts.hidden;
        f.hasRange = opts.hasRange;
        f.rangeMin = opts.rangeMin;
        f.rangeMax = opts.rangeMax;
        f.help = opts.help;
        f.hasMinimum = opts.hasMinimum;
        f.minimum = opts.minimum;
        f.write = [member](const Component& c, RefWriter& w) {
            return FieldTraits<T>::Write(static_cast<const C&>(c).*member, w);
        };
        f.read = [member](Component& c, const Json& j, RefReader& r) {
            FieldTraits<T>::Read(static_cast<C&>(c).*member, j, r);
        };
        f.copy = [member](Component& to, const Component& from, const CopyMap& map) {
            FieldTraits<T>::Copy(static_cast<C&>(to).*member, static_cast<const C&>(from).*member,
                                 map);
        };
        if (opts.hasMinimum) {
            if constexpr (std::is_arithmetic_v<T>) {
                f.read = [member, minimum = opts.minimum](Component& c, const Json& j,
                                                          RefReader& r) {
                    T value{};
                    FieldTraits<T>::Read(value, j, r);
                    if (r.ChecksAuthoredValues() && value < minimum) {
                        throw FieldError{"", "expected a number of at least " +
                                                 DescribeNumber(minimum) + ", got " +
                                                 DescribeJson(j)};
                    }
                    static_cast<C&>(c).*member = value;
                };
            } else {
                throw std::logic_error(d_.name + "." + f.name + ": a minimum needs a number field");
            }
        }
        d_.fields.push_back(std::move(f));
        return *this;
    }

    DescriptorBuilder& Op(std::string name, void (C::*fn)()) {
        d_.ops.push_back(
            {std::move(name), false, [fn](Component& c, int) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }

    DescriptorBuilder& Op(std::string name, void (C::*fn)(int)) {
        d_.ops.push_back({std::move(name), true,
                          [fn](Component& c, int arg) { (static_cast<C&>(c).*fn)(arg); }});
        return *this;
    }

    TypeDescriptor Build() {
        C sample;
        NullRefWriter nullWriter;
        for (FieldInfo& f : d_.fields) f.defaultValue = f.write(sample, nullWriter);
        return std::move(d_);
    }

private:
    TypeDescriptor d_;
};

// The component types a world can build by name.
class TypeRegistry {
public:
    void Add(const TypeDescriptor& type) { types_[type.name] = &type; }
    const TypeDescriptor* Find(std::string_view name) const {
        auto it = types_.find(std::string(name));
        return it == types_.end() ? nullptr : it->second;
    }
    std::vector<const TypeDescriptor*> All() const;

private:
    std::unordered_map<std::string, const TypeDescriptor*> types_;
};

// Declares the descriptor of a component class; define Descriptor() in the .cpp.
#define TAXI_COMPONENT(Class)                             \
public:                                                   \
    static const ::taxi::TypeDescriptor& Descriptor();    \
    const ::taxi::TypeDescriptor& Type() const override { \
        return Descriptor();                              \
    }                                                     \
                                                          \
private:

template <class T>
Json FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::Write(const Ref<T>& v,
                                                                                   RefWriter& w) {
    T* c = v.Get();
    return w.Write(c ? &c->GetObject() : nullptr, &T::Descriptor());
}

template <class T>
void FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::Read(Ref<T>& v,
                                                                                  const Json& j,
                                                                                  RefReader& r) {
    Object* target = r.ReadComponentHolder(j, T::Descriptor());
    if (!target) {
        v = Ref<T>();
        return;
    }
    Component* c = FindComponentOfType(*target, T::Descriptor());
    if (!c) throw FieldError{"", "the object has no " + T::Descriptor().name};
    v = Ref<T>(static_cast<T*>(c));
}

template <class T>
void FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::Copy(
    Ref<T>& to, const Ref<T>& from, const CopyMap& map) {
    T* c = from.Get();
    Component* found =
        c ? FindComponentOfType(*map.Map(&c->GetObject()), T::Descriptor()) : nullptr;
    to = Ref<T>(static_cast<T*>(found));
}

}  // namespace taxi
