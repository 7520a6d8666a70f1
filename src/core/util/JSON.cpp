#include "core/util/Json.hpp"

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

} // namespace

DecodeError::DecodeError(std::string path, std::string problem)
    : std::runtime_error(message(path, problem)), path_(std::move(path)), problem_(std::move(problem))
{
}

DecodeError DecodeError::within(std::string_view key) const { return DecodeError(joinPath(key, path_), problem_); }

DecodeError DecodeError::withinIndex(std::size_t index) const
{
    std::string inner = path_.empty() || path_.front() == '[' ? path_ : "." + path_;
    return DecodeError("[" + std::to_string(index) + "]" + inner, problem_);
}

namespace json {

std::string_view typeName(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "number";
    default: return "value";
    }
}

void typeMismatch(const Json& value, std::string_view expected)
{
    throw DecodeError("", std::string(expected) + " erwartet, " + std::string(typeName(value)) + " gefunden");
}

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::strict); }

std::string dumpPretty(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::strict); }

Json parse(std::string_view text)
{
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw DecodeError("", std::string("kein gültiges JSON: ") + e.what());
    }
}

} // namespace json
} // namespace kelvane
