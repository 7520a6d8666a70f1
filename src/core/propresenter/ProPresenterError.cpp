#include "core/propresenter/ProPresenterError.hpp"

namespace kelvane {

std::string ProPresenterError::description(Kind kind, std::int64_t status)
{
    switch (kind) {
    case Kind::http: return "HTTP " + std::to_string(status);
    case Kind::invalidEndpoint: return "Adresse fehlt oder ist ungültig";
    case Kind::badResponse: break;
    case Kind::tooLarge: return "Antwort zu groß";
    }
    return "unerwartete Antwort";
}

} // namespace kelvane
