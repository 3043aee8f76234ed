#include "engine/JsonFile.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>
#include <version>

#include "engine/ErrorText.h"

namespace taxi {

namespace {

// Characters of the parser's own explanation an error line keeps at most.
constexpr size_t kParserReasonLimit = 400;

// Builds the document as the parser reads it (the parser calls these by their names), and
// stops it at the first value nested too deep or key written twice. The parser walks the
// text with a stack of its own, and the open lists and objects are kept here, so nothing on
// the way recurses.
class DocumentBuilder {
    static constexpr size_t kFirstMembers = 4;

public:
    explicit DocumentBuilder(Json& root) : root_(root) {}

    const std::string& Error() const { return error_; }

    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(Json::number_integer_t value) { return Put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return Put(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return Put(value); }
    bool string(Json::string_t& value) { return Put(std::move(value)); }
    bool binary(Json::binary_t& value) { return Put(Json::binary(value)); }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }

    bool key(Json::string_t& name) {
        // The object's members in the order read; a key is looked for among them as the
        // object itself would look, and the name is moved in rather than copied.
        Json::object_t& members = open_.back()->get_ref<Json::object_t&>();
        for (const auto& member : members) {
            if (member.first == name) {
                error_ = Path() + ": duplicate key " + QuoteInput(name);
                return false;
            }
        }
        // Most objects of a game file have a few members: room for four at once spares the
        // first regrowths, each of which copies the names already in.
        if (members.empty()) members.reserve(kFirstMembers);
        members.emplace_back(std::move(name), nullptr);
        slot_ = &members.back().second;
        return true;
    }

    bool parse_error(std::size_t, const std::string& lastToken, const Json::exception& e) {
        std::string_view reason = e.what();
        // "[json.exception.parse_error.101] " names the exception, not the problem.
        if (reason.starts_with("[json.exception.")) {
            size_t close = reason.find("] ");
            if (close != std::string_view::npos) reason.remove_prefix(close + 2);
        }
        // The parser quotes the token it stopped at whole, however long it is: keep its start.
        // (The reason is looked at in place; a long token is not copied again.)
        std::string shown;
        size_t at =
            lastToken.size() > kQuotedInputLimit ? reason.find(lastToken) : std::string_view::npos;
        if (at != std::string_view::npos) {
            shown = CutInput(reason.substr(0, at), kParserReasonLimit) + CutInput(lastToken) +
                    CutInput(reason.substr(at + lastToken.size()), kParserReasonLimit);
        } else {
            shown = CutInput(reason, kParserReasonLimit);
        }
        error_ = "/: not valid JSON (" + shown + ")";
        return false;
    }

private:
    // Puts a value where the text is: the root, the end of the open list, or the slot of the
    // key just read.
    Json* Place(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }

    bool Put(Json value) {
        Place(std::move(value));
        return true;
    }

    bool Open(Json container) {
        open_.push_back(Place(std::move(container)));
        if (open_.size() > kMaxJsonDepth) {
            error_ = Path() + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    // The JSON path of the innermost open list or object. Each open container is the last
    // entry of the one around it: values only ever go at the end.
    std::string Path() const {
        std::vector<std::string> steps;
        for (size_t i = 1; i < open_.size(); ++i) {
            const Json& outer = *open_[i - 1];
            if (outer.is_array()) {
                steps.push_back(std::to_string(outer.size() - 1));
            } else {
                auto last = outer.end();
                --last;
                steps.push_back(PointerStep(last.key()));
            }
        }
        return JoinPointer(steps);
    }

    Json& root_;
    std::vector<Json*> open_;
    Json* slot_ = nullptr;
    std::string error_;
};

// Reads the JSON that game files are made of, several times faster than the general
// parser: plain text strings (printable ASCII, no escapes), numbers, literals, lists and
// objects, handed to the builder as the general parser would hand them. Anything else (an
// escape, a byte outside printable ASCII, a number it cannot read exactly, a byte order mark,
// bad JSON, or the builder refusing a value) makes it give up, and the general parser reads
// the text again from the start: what it accepts and every error stay the general parser's.
class QuickParser {
public:
    QuickParser(std::string_view text, DocumentBuilder& builder)
        : at_(text.data()),
          end_(text.data() + text.size()),
          builder_(builder),
          pointIsDot_(*std::localeconv()->decimal_point == '.') {}

    // True when the whole text was read and built.
    bool Parse() {
        // Whether the innermost open container is an object, for each one open.
        std::vector<bool> inObject;
        SkipSpace();
        for (;;) {
            // A value is due here.
            if (at_ == end_) return false;
            const char c = *at_;
            if (c == '{' || c == '[') {
                ++at_;
                const bool object = c == '{';
                if (!(object ? builder_.start_object(kUnknownSize)
                             : builder_.start_array(kUnknownSize))) {
                    return false;
                }
                SkipSpace();
                if (at_ != end_ && *at_ == (object ? '}' : ']')) {
                    ++at_;
                    if (!(object ? builder_.end_object() : builder_.end_array())) return false;
                } else {
                    inObject.push_back(object);
                    if (object && !Key()) return false;
                    continue;
                }
            } else if (!Scalar()) {
                return false;
            }
            // After a value: a comma and the next one, or the end of containers.
            for (;;) {
                SkipSpace();
                if (inObject.empty()) return at_ == end_;
                if (at_ == end_) return false;
                const bool object = inObject.back();
                if (*at_ == ',') {
                    ++at_;
                    SkipSpace();
                    if (object && !Key()) return false;
                    break;
                }
                if (*at_ != (object ? '}' : ']')) return false;
                ++at_;
                inObject.pop_back();
                if (!(object ? builder_.end_object() : builder_.end_array())) return false;
            }
        }
    }

private:
    static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

    void SkipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    // A plain string: printable ASCII up to the closing quote.
    bool PlainString(std::string& out) {
        if (at_ == end_ || *at_ != '"') return false;
        const char* start = ++at_;
        while (at_ != end_ && *at_ != '"') {
            const unsigned char c = static_cast<unsigned char>(*at_);
            if (c < 0x20 || c > 0x7e || c == '\\') return false;
            ++at_;
        }
        if (at_ == end_) return false;
        out.assign(start, static_cast<size_t>(at_ - start));
        ++at_;
        return true;
    }

    // An object's key and its colon, before its value.
    bool Key() {
        if (!PlainString(text_) || !builder_.key(text_)) return false;
        SkipSpace();
        if (at_ == end_ || *at_ != ':') return false;
        ++at_;
        SkipSpace();
        return true;
    }

    bool Literal(std::string_view word) {
        if (static_cast<size_t>(end_ - at_) < word.size() ||
            std::string_view(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    bool Scalar() {
        switch (*at_) {
            case '"':
                return PlainString(text_) && builder_.string(text_);
            case 't':
                return Literal("true") && builder_.boolean(true);
            case 'f':
                return Literal("false") && builder_.boolean(false);
            case 'n':
                return Literal("null") && builder_.null();
            default:
                return Number();
        }
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, read as the general parser reads it:
    // an integer without a sign as unsigned, one with a minus as signed, anything with a
    // fraction or an exponent as a double (rounded the same way).
    bool Number() {
        const char* start = at_;
        const char* p = at_;
        if (p != end_ && *p == '-') ++p;
        if (p == end_ || !Digit(*p)) return false;
        if (*p == '0') {
            ++p;
        } else {
            while (p != end_ && Digit(*p)) ++p;
        }
        bool integer = true;
        if (p != end_ && *p == '.') {
            integer = false;
            ++p;
            if (p == end_ || !Digit(*p)) return false;
            while (p != end_ && Digit(*p)) ++p;
        }
        if (p != end_ && (*p == 'e' || *p == 'E')) {
            integer = false;
            ++p;
            if (p != end_ && (*p == '+' || *p == '-')) ++p;
            if (p == end_ || !Digit(*p)) return false;
            while (p != end_ && Digit(*p)) ++p;
        }
        at_ = p;
        // Integers too long to be sure of, and doubles out of range, are the general
        // parser's to read.
        if (integer) {
            if (p - start > 18) return false;
            if (*start == '-') {
                Json::number_integer_t value = 0;
                if (std::from_chars(start, p, value).ec != std::errc()) return false;
                return builder_.number_integer(value);
            }
            Json::number_unsigned_t value = 0;
            if (std::from_chars(start, p, value).ec != std::errc()) return false;
            return builder_.number_unsigned(value);
        }
        // The general parser reads a double with strtod where the decimal point is the
        // locale's; here only where it is '.'. from_chars rounds to nearest as strtod does,
        // so the value is the same, and reads the token in place; a library without it for
        // doubles (the browser build's) has strtod read a copy that ends where the token
        // does. One out of range is the general parser's to read.
        if (!pointIsDot_) return false;
        Json::number_float_t value = 0;
#if defined(__cpp_lib_to_chars)
        const std::from_chars_result read = std::from_chars(start, p, value);
        if (read.ec != std::errc() || read.ptr != p || !std::isfinite(value)) return false;
#else
        number_.assign(start, p);
        char* end = nullptr;
        value = std::strtod(number_.c_str(), &end);
        if (end != number_.c_str() + number_.size() || !std::isfinite(value)) return false;
#endif
        // The builder keeps the value, not the token it was written as.
        return builder_.number_float(value, Json::string_t());
    }

    const char* at_;
    const char* end_;
    DocumentBuilder& builder_;
    // Whether the locale's decimal point is '.', as the text is read.
    const bool pointIsDot_;
    std::string text_;
#if !defined(__cpp_lib_to_chars)
    std::string number_;
#endif
};

}  // namespace

bool ParseJsonText(std::string_view text, Json& out, std::string& error) {
    {
        Json document;
        DocumentBuilder builder(document);
        if (QuickParser(text, builder).Parse()) {
            out = std::move(document);
            return true;
        }
    }
    Json document;
    DocumentBuilder builder(document);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        error = "/: not valid JSON (" + CutInput(e.what(), kParserReasonLimit) + ")";
        return false;
    }
    if (!parsed) {
        error = builder.Error().empty() ? "/: not valid JSON" : builder.Error();
        return false;
    }
    out = std::move(document);
    return true;
}

bool ReadJsonFile(const std::filesystem::path& file, Json& out, std::string& error) {
    namespace fs = std::filesystem;
    const std::string name = EscapeControl(file.string());
    const std::string tooLarge =
        name + ": larger than " + std::to_string(kMaxJsonFileBytes >> 20) + " MB";
    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (ec || !fs::exists(status)) {
        error = name + ": cannot be read";
        return false;
    }
    if (fs::is_directory(status)) {
        error = name + ": is a folder, not a file";
        return false;
    }
    std::uintmax_t size = 0;
    if (fs::is_regular_file(status)) {
        size = fs::file_size(file, ec);
        if (ec) size = 0;
        if (size > kMaxJsonFileBytes) {
            error = tooLarge + " (" + std::to_string(size) + " bytes)";
            return false;
        }
    }
    // Whatever the file is (it may grow, or be a pipe), no more than the limit is read.
    std::string text;
    try {
        text.reserve(static_cast<size_t>(size));
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = name + ": cannot be read";
            return false;
        }
        std::vector<char> chunk(1 << 16);
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            text.append(chunk.data(), static_cast<size_t>(in.gcount()));
            if (text.size() > kMaxJsonFileBytes) {
                error = tooLarge;
                return false;
            }
        }
        if (in.bad()) {
            error = name + ": cannot be read";
            return false;
        }
    } catch (const std::exception& e) {
        error = name + ": cannot be read (" + CutInput(e.what()) + ")";
        return false;
    }
    if (!ParseJsonText(text, out, error)) {
        error = name + ": " + error;
        return false;
    }
    return true;
}

}  // namespace taxi
