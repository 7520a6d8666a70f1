#pragma once

// What the service costs so far: the cloud-voice account (cached, fed to the credit meter,
// with simulated credit use on a test account) and the costs summary of both paid services.
// It is the session's CostsController in the session's role table: each role operation
// enters the session's strand first. It sees the session only through its seam (Host), on
// the session's strand.

#include <functional>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/CostsController.hpp"
#include "core/util/JSON.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

namespace test {
class LiveSessionProbe;
}

class ElevenCreditMeter;
class TokenUsageStore;
class TranslationMinuteMeter;

class SessionCosts : public CostsController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    // What the costs ask of the session beyond the shared operations.
    struct Host : SessionHost {
        // The calibrated credit meter of the cloud voice.
        virtual ElevenCreditMeter& creditMeter() = 0;
        // The translation's token use and its cost per service minute.
        virtual TokenUsageStore& tokenStore() = 0;
        virtual TranslationMinuteMeter& minuteMeter() = 0;
        // A source of the account's bytes in place of the provider (tests point it at a fake);
        // empty when the provider is asked.
        virtual const std::function<Task<std::string>()>& testAccountFetch() const = 0;
        // The account as the provider answers it, asked with the session's key at its address.
        virtual Task<JSON> providerAccount() = 0;
    };

    // `executor`: the session's strand, where the role operations run.
    SessionCosts(Host& host, boost::asio::any_io_executor executor);
    SessionCosts(const SessionCosts&) = delete;
    SessionCosts& operator=(const SessionCosts&) = delete;

    // The role, from any executor.
    Task<Bytes> costsJSON() override;
    Task<Bytes> elevenLabsAccountJSON() override;

private:
    friend class test::LiveSessionProbe;

    struct AccountAnswer {
        JSON account;
        double at = 0;
    };

    // The cloud-voice account answer, cached: a failure counts for at least 60 s (with
    // standard ages exactly 60 s), any other answer for maxAge (standard: 300 s); while a
    // fetch runs the cached answer is given. Never fails.
    Task<AccountAnswer> elevenAccount(double maxAge, bool standardAges);
    // A test account with "fakeCreditsPerChar" or "fakeCreditsPerMinute": "used" grows with
    // the characters sent and the minutes since it was first seen.
    JSON applyFakeCredits(JSON account);

    Host& host_;
    const boost::asio::any_io_executor executor_;
    std::optional<AccountAnswer> cache_;
    bool fetching_ = false;
    std::optional<double> fakeStart_;
};

} // namespace kelvane
