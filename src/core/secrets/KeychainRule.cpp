/*
 * Decides from the edition and one environment variable which keychain items may be used. The
 * variants with parameters hold the edition rules, and the others feed them the current state.
 */
#include "core/secrets/KeychainRule.hpp"

#include <cstdlib>

#include "core/edition/Edition.hpp"

namespace kelvane {

bool KeychainRule::withoutKeychain() { return std::getenv("KELVANELIVE_NO_KEYCHAIN") != nullptr; }

bool KeychainRule::kelvaneEntriesAllowed(bool kanzelfunk, bool withoutKeychain)
{
    return !kanzelfunk && !withoutKeychain;
}

bool KeychainRule::kelvaneAllowed() { return kelvaneEntriesAllowed(Edition::isKanzelfunkEdition(), withoutKeychain()); }

std::string KeychainRule::couplingServiceFor(bool kanzelfunk)
{
    return kanzelfunk ? "Kanzelfunk-Kopplung" : "Kelvane Kopplung";
}

std::string KeychainRule::couplingService() { return couplingServiceFor(Edition::isKanzelfunkEdition()); }

// Unlike kelvaneAllowed(), this ignores the edition.
bool KeychainRule::couplingAllowed() { return !withoutKeychain(); }

} // namespace kelvane
