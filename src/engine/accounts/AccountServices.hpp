#pragma once

// The account and online-sending parts of the Kanzelfunk edition as the engine runs them: one
// account model and one online-sending model on the session's strand, the running session as
// their seam, the token in the secrets layer, the settings in the data folder; installed for the
// web server's routes (AccountControl) and the local speaker API (AccountSpeakerBridge).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/platform_client/AccountControl.hpp"
#include "core/platform_client/AccountModel.hpp"
#include "core/platform_client/PlatformModel.hpp"
#include "core/secrets/SecretStore.hpp"

namespace kelvane {

class LiveSession;

struct AccountServicesOptions {
    // Where the online-sending settings live.
    std::filesystem::path folder;
    std::shared_ptr<SecretStore> store;
    std::function<void(const std::string& url)> browserOpen;
    // Trusted instead of the system's CA store (a test platform).
    std::optional<std::string> trustedCaPem;
    std::string geraetename = "Linux";
    WaitingClockPtr clock;
};

class AccountServices final : public AccountControl, public std::enable_shared_from_this<AccountServices> {
public:
    static std::shared_ptr<AccountServices> create(const std::shared_ptr<LiveSession>& session,
                                                   AccountServicesOptions options);
    // The program's options: the settings in `folder`, the token in the keychain, or with
    // KELVANELIVE_NO_KEYCHAIN in memory (with "datei": in a 0600 file in `folder`), the browser
    // through xdg-open, the computer's name.
    static AccountServicesOptions programOptions(const std::filesystem::path& folder,
                                                 std::shared_ptr<SecretStore> keychain);

    // At start, in the shell's order: the account's refresh, the bridge, the listener link and
    // the schedule; and installs itself for the routes.
    Task<void> start();
    // Ends every task and link and uninstalls.
    void shutdown();
    // The technician's start of the service: online when the send path says so.
    Task<void> sessionStart();

    const AccountModelPtr& account() const { return account_; }
    const PlatformModelPtr& platform() const { return platform_; }

    Task<std::string> accountJSON() override;
    Task<std::string> signIn() override;
    Task<std::string> signInCancel() override;
    Task<std::string> signOut() override;
    Task<std::string> check() override;
    Task<std::string> voiceChoose(std::string language, std::string choice) override;
    Task<std::string> onlineJSON() override;
    Task<std::string> onlineStart() override;
    Task<std::string> onlineStop() override;
    Task<std::optional<std::string>> pathSet(std::string path) override;
    Task<std::string> autostartSet(bool an) override;

    static std::string stateJSON(const AccountModel::State& state);

private:
    AccountServices() = default;

    AccountModelPtr account_;
    PlatformModelPtr platform_;
    WaitingClockPtr clock_;
};

} // namespace kelvane
