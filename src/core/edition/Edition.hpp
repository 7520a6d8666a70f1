#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/url/url.hpp>

#include "core/util/Edition.hpp"

namespace kelvane {

// The product edition, decided once per process. The Kanzelfunk edition works with the
// vendor's online account; the church edition uses its own service keys and pairs with the
// sibling applications. Every part that differs by edition asks here.
class Edition {
public:
    Edition() = delete;

    // True when KF_PRODUKT is exactly "1" at the first call; fixed for the rest of the process
    // (decided in core/util/Edition, which the user's folders need too).
    static bool isKanzelfunkEdition();

    static constexpr std::string_view kanzelfunkBundleID = edition::kanzelfunkBundleID;
    static constexpr std::string_view standardAccountBasis = "https://konto.kanzelfunk.invalid";

    // The platform begins every app access token with this text; the account translator and
    // the account client check tokens against it.
    static constexpr std::string_view appAccessPrefix = "kfa_";

    static std::string name();
    // Base address of the account and platform server, from KF_KONTO_URL at each call,
    // else the built-in default.
    static boost::urls::url accountBasis();
    // The signed-in account's access token: KF_TEST_ZUGANG when set and not empty, else the
    // token last published, else nothing. Any thread.
    static std::optional<std::string> accountAccess();
    // Publishes the account's token (nothing: signed out). Any thread.
    static void setAccountAccess(std::optional<std::string> access);
    // "konto" in the Kanzelfunk edition, "claude" otherwise.
    static std::string standardTranslator();
    static bool allowedStimmklonCreate();
    static bool allowedAppleTranslation();

    // The decisions above as pure functions, for the process values and for tests.
    static bool decideKanzelfunk(std::optional<std::string_view> kfEdition, std::optional<std::string_view> bundleID);
    static std::string nameFor(bool kanzelfunk);
    static std::string standardTranslatorFor(bool kanzelfunk);
    // A usable KF_KONTO_URL: an absolute https URL with a host, or http to a loopback host
    // (a local test server); anything else yields the built-in default.
    static boost::urls::url accountBasisOff(std::optional<std::string_view> kfAccountURL);
};

} // namespace kelvane
