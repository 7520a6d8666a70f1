#pragma once

// The account client of the Kanzelfunk edition: the sign-in state, the app access token kept in
// the secrets layer (service "Kanzelfunk-Konto", account "zugang") and published to the rest of
// the process (Edition::setAccountAccess), the refresh every 15 minutes, the sign-in through the
// browser with the loopback receiver and the code exchange, the sign-out that revokes the token,
// signed-in links into the customer area, the sender-conflict notice, the voice choice per
// language and the account's glossary terms in the running session's group "Konto".
//
// Thread safety: all state lives on the strand given at creation; every operation may be awaited
// from any executor and enters that strand first. The token is never logged.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/url/url.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/pipeline/WaitingClock.hpp"
#include "core/platform_client/AccountState.hpp"
#include "core/platform_client/AccountVoice.hpp"
#include "core/platform_client/LiveSessionPort.hpp"
#include "core/platform_client/SenderNotice.hpp"
#include "core/secrets/SecretStore.hpp"
#include "core/util/NotificationCenter.hpp"
#include "core/util/TaskGroup.hpp"

namespace kelvane {

class SignInReceiver;
class KeychainOneShotReader;

struct AccountModelOptions {
    boost::urls::url basis;
    HTTPClient http{};
    // Where the token lives; none keeps it nowhere (every store fails).
    std::shared_ptr<SecretStore> store{};
    WaitingClockPtr clock{};
    // Opens an address in the user's browser.
    std::function<void(const std::string& url)> browserOpen{};
    // The environment (KF_TEST_ZUGANG, KF_TEST_ANMELDEN, KF_KEIN_BROWSER).
    std::function<std::optional<std::string>(const std::string& name)> environment{};
    // The running session; none in a demonstration.
    std::function<LiveSessionPortPtr()> session{};
    // Log lines for the technician (German).
    std::function<void(const std::string& line)> log{};
    // Where "KF-Anmeldeadresse: …" goes with KF_TEST_ANMELDEN=1.
    std::function<void(const std::string& line)> stderrRow{};
    std::string geraetename = "Linux";
    bool kanzelfunk = true;
    // The wait for the browser's callback.
    std::chrono::milliseconds browserTime{900'000};
};

class AccountModel : public std::enable_shared_from_this<AccountModel> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    using Phase = AccountPhase;
    // What the pages and the API show.
    using State = AccountState;

    static constexpr const char* service = "Kanzelfunk-Konto";
    static constexpr const char* account = "zugang";
    static constexpr const char* label = "Kanzelfunk (App-Zugang)";
    static constexpr double pacer = 900;

    static std::shared_ptr<AccountModel> create(boost::asio::any_io_executor strand, AccountModelOptions options);
    ~AccountModel();

    // Once: the sender-notice observer and the refresh loop (the first refresh at once).
    Task<void> launch();
    Task<void> check();
    // Starts the browser sign-in; a running one is ended first.
    Task<void> signInInBrowser();
    // Ends a running browser sign-in (the login view's "Abbrechen").
    Task<void> browserCancel();
    Task<void> browserAgainOpen();
    Task<void> accessSet(std::string token);
    Task<void> signOut();
    Task<void> open(std::string urlPath);
    Task<void> voiceChoose(std::string language, std::string choiceID);
    // The "OK" of the sender-conflict bar.
    Task<void> hintConfirm();
    Task<State> currentState();
    // Ends every task; the model does nothing afterwards.
    void shutDown();

    // Waits until the browser sign-in of this moment has ended (tests and the headless run).
    Task<void> browserDone();

    static std::string phaseText(Phase phase);

    // The parts below run on the strand only.
    Task<void> voicesLaden(std::string access);
    Task<void> glossaryMatch(std::string access);
    Task<void> browserSignInRun(std::uint64_t run);

private:
    AccountModel(boost::asio::any_io_executor strand, AccountModelOptions options);

    template <class T> Task<T> inStrand(Task<T> task);
    Task<void> startInStrand();
    Task<void> checkInStrand();
    Task<void> accessSetInStrand(std::string token);
    Task<void> signOutInStrand();
    Task<void> openInStrand(std::string urlPath);
    Task<void> voiceChooseInStrand(std::string language, std::string choiceID);
    Task<void> signInFinish(std::string access);
    void browserEnd();
    static Task<void> refreshLoop(std::weak_ptr<AccountModel> weak);

    Task<std::optional<std::string>> accessRead();
    Task<bool> accessSave(std::string token);
    Task<void> accessDelete();
    // GET with the token: the body of a 200 reply; nothing for JSON null; throws otherwise.
    Task<std::optional<std::string>> fetch(std::string urlPath, std::string access,
                                           std::vector<std::pair<std::string, std::string>> query);
    std::optional<std::string> env(const std::string& name) const;
    void log(const std::string& line) const;

    boost::asio::any_io_executor strand_;
    AccountModelOptions options_;
    TaskGroup tasks_;
    std::shared_ptr<KeychainOneShotReader> reader_;
    NotificationCenter::Registration senderObserver_;
    bool started_ = false;
    bool ended_ = false;

    State state_;
    std::vector<GlossaryEntry> glossaryState_;

    // The browser sign-in: a number per run, so the closing steps of a replaced run leave the
    // newer run's indicators alone.
    std::uint64_t browserRun_ = 0;
    bool browserRunning_ = false;
    std::shared_ptr<SignInReceiver> receiver_;
};

using AccountModelPtr = std::shared_ptr<AccountModel>;

} // namespace kelvane
