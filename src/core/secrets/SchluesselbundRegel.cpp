#include "core/secrets/SchluesselbundRegel.hpp"

#include <cstdlib>

#include "core/edition/Produkt.hpp"

namespace kelvane {

bool SchluesselbundRegel::ohneSchluesselbund() { return std::getenv("KELVANELIVE_NO_KEYCHAIN") != nullptr; }

bool SchluesselbundRegel::kelvaneEintraegeErlaubt(bool kanzelfunk, bool ohneSchluesselbund)
{
    return !kanzelfunk && !ohneSchluesselbund;
}

bool SchluesselbundRegel::kelvaneErlaubt()
{
    return kelvaneEintraegeErlaubt(Produkt::istKanzelfunk(), ohneSchluesselbund());
}

std::string SchluesselbundRegel::kopplungsDienstFuer(bool kanzelfunk)
{
    return kanzelfunk ? "Kanzelfunk-Kopplung" : "Kelvane Kopplung";
}

std::string SchluesselbundRegel::kopplungsDienst() { return kopplungsDienstFuer(Produkt::istKanzelfunk()); }

bool SchluesselbundRegel::kopplungErlaubt() { return !ohneSchluesselbund(); }

} // namespace kelvane
