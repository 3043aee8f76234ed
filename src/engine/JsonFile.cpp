#include "engine/JsonFile.h"

#include <fstream>
#include <utility>
#include <vector>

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
        Json& object = *open_.back();
        size_t before = object.size();
        Json& slot = object[name];
        if (object.size() == before) {
            error_ = Path() + ": duplicate key " + QuoteInput(name);
            return false;
        }
        slot_ = &slot;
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

}  // namespace

bool ParseJsonText(std::string_view text, Json& out, std::string& error) {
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
