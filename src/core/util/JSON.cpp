#include "core/util/JSON.hpp"

#include "core/util/UTF8.hpp"

namespace kelvane {

namespace {

std::string joinPath(std::string_view outer, const std::string& inner)
{
    if (inner.empty()) return std::string(outer);
    if (inner.front() == '[') return std::string(outer) + inner;
    return std::string(outer) + "." + inner;
}

std::string message(const std::string& path, const std::string& problem)
{
    return path.empty() ? problem : path + ": " + problem;
}

// The parser quotes the bytes it stopped at, which may be half a character or raw garbage;
// the text of the error goes into logs and JSON answers, so it must be UTF-8.
std::string wellFormed(std::string text) { return utf8::isValidUTF8(text) ? text : utf8::toValidUTF8(text); }

} // namespace

DecodeError::DecodeError(std::string path, std::string problem)
    : std::runtime_error(message(wellFormed(path), wellFormed(problem))), path_(wellFormed(std::move(path))),
      problem_(wellFormed(std::move(problem)))
{
}

DecodeError DecodeError::within(std::string_view key) const { return DecodeError(joinPath(key, path_), problem_); }

DecodeError DecodeError::withinIndex(std::size_t index) const
{
    std::string inner = path_.empty() || path_.front() == '[' ? path_ : "." + path_;
    return DecodeError("[" + std::to_string(index) + "]" + inner, problem_);
}

namespace json {

std::string_view typeName(const JSON& value)
{
    switch (value.type()) {
    case JSON::value_t::null: return "null";
    case JSON::value_t::boolean: return "boolean";
    case JSON::value_t::string: return "string";
    case JSON::value_t::array: return "array";
    case JSON::value_t::object: return "object";
    case JSON::value_t::number_integer:
    case JSON::value_t::number_unsigned: return "integer";
    case JSON::value_t::number_float: return "number";
    default: return "value";
    }
}

void typeMismatch(const JSON& value, std::string_view expected)
{
    throw DecodeError("", std::string(expected) + " erwartet, " + std::string(typeName(value)) + " gefunden");
}

std::string dump(const JSON& value) { return value.dump(-1, ' ', false, JSON::error_handler_t::strict); }

std::string dumpPretty(const JSON& value) { return value.dump(2, ' ', false, JSON::error_handler_t::strict); }

JSON parse(std::string_view text)
{
    try {
        return JSON::parse(text);
    } catch (const JSON::parse_error& e) {
        throw DecodeError("", std::string("kein gültiges JSON: ") + e.what());
    } catch (const JSON::out_of_range& e) {
        // A number beyond double ("1e400") is refused by the reader with this other type; to
        // the stores it is a broken file like any other, to be kept aside.
        throw DecodeError("", std::string("kein gültiges JSON: ") + e.what());
    }
}

} // namespace json
} // namespace kelvane
