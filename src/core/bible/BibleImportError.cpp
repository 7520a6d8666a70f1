/*
 * Composes the German what() text from kind and detail at construction, keeping the bare detail
 * beside it.
 */
#include "core/bible/BibleImportError.hpp"

namespace kelvane {

namespace {

std::string describe(BibleImportError::Kind kind, const std::string& detail)
{
    switch (kind) {
    case BibleImportError::Kind::badLanguage:
        return "Sprachcode \u201e" + detail + "\u201c ungültig (zwei oder drei Buchstaben, z. B. uk)";
    case BibleImportError::Kind::notABible: return "keine vollständige Bibel im erwarteten Format: " + detail;
    }
    return detail;
}

} // namespace

// The base is initialized first, so describe() reads detail before it is moved away.
BibleImportError::BibleImportError(Kind kind, std::string detail)
    : std::runtime_error(describe(kind, detail)), kind_(kind), detail_(std::move(detail))
{
}

} // namespace kelvane
