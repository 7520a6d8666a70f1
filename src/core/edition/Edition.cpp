/*
 * Answers which product edition is running and supplies what depends on it: name, standard
 * translator, permitted features, account server address and access token. The edition test itself
 * is delegated to the edition namespace. Pure variants take the decision or setting as an
 * argument, and the process-facing methods feed them from that test or from the environment. The
 * token is the one mutable state here, shared between threads behind a mutex.
 */
#include "core/edition/Edition.hpp"

#include <cstdlib>
#include <mutex>

#include <boost/url/parse.hpp>

#include "core/http/URLRules.hpp"

namespace kelvane {

namespace {

std::optional<std::string_view> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

std::optional<boost::urls::url> usableAccountURL(std::string_view text)
{
    auto parsed = boost::urls::parse_absolute_uri(text);
    if (!parsed || !URLRules::isSafeForSecrets(*parsed)) return std::nullopt;
    // The parse result merely views the text; this copy owns its characters and may outlive the
    // caller's buffer.
    return boost::urls::url(*parsed);
}

struct PublishedAccess {
    std::mutex mutex;
    std::optional<std::string> access;
};

PublishedAccess& publishedAccess()
{
    static PublishedAccess published;
    return published;
}

} // namespace

std::optional<std::string> Edition::accountAccess()
{
    if (auto test = environment("KF_TEST_ZUGANG"); test && !test->empty()) return std::string(*test);
    auto& published = publishedAccess();
    // Held until the return value has been copied, so a concurrent setAccountAccess cannot change
    // the string mid-copy.
    std::lock_guard lock(published.mutex);
    return published.access;
}

void Edition::setAccountAccess(std::optional<std::string> access)
{
    auto& published = publishedAccess();
    std::lock_guard lock(published.mutex);
    published.access = std::move(access);
}

bool Edition::decideKanzelfunk(std::optional<std::string_view> kfEdition, std::optional<std::string_view> bundleID)
{
    return edition::decideKanzelfunk(kfEdition, bundleID);
}

bool Edition::isKanzelfunkEdition() { return edition::isKanzelfunk(); }

std::string Edition::nameFor(bool kanzelfunk) { return kanzelfunk ? "Kanzelfunk" : "Kelvane Live Translation"; }

std::string Edition::name() { return nameFor(isKanzelfunkEdition()); }

std::string Edition::standardTranslatorFor(bool kanzelfunk) { return kanzelfunk ? "konto" : "claude"; }

std::string Edition::standardTranslator() { return standardTranslatorFor(isKanzelfunkEdition()); }

bool Edition::allowedStimmklonCreate() { return !isKanzelfunkEdition(); }

bool Edition::allowedAppleTranslation() { return !isKanzelfunkEdition(); }

boost::urls::url Edition::accountBasisOff(std::optional<std::string_view> kfAccountURL)
{
    if (kfAccountURL)
        if (auto u = usableAccountURL(*kfAccountURL)) return *u;
    return boost::urls::url(standardAccountBasis);
}

boost::urls::url Edition::accountBasis() { return accountBasisOff(environment("KF_KONTO_URL")); }

} // namespace kelvane
