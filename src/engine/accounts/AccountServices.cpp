#include "engine/accounts/AccountServices.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include <spawn.h>
#include <spdlog/spdlog.h>

#include "core/edition/Edition.hpp"
#include "core/platform_client/PlatformJSON.hpp"
#include "core/secrets/FileSecretStore.hpp"
#include "core/secrets/KeychainRule.hpp"
#include "core/secrets/MemorySecretStore.hpp"
#include "core/util/JSON.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionPortAdapter.hpp"

extern char** environ;

namespace kelvane {

namespace {

// xdg-open in a process of its own; a missing opener only costs the log line.
void accountBrowserOpen(const std::string& url)
{
    pid_t pid = 0;
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        spdlog::warn("Konto: Browser ließ sich nicht öffnen");
        return;
    }
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

std::string accountGeraetename()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "Linux";
    return name;
}

} // namespace

AccountServicesOptions AccountServices::programOptions(const std::filesystem::path& folder,
                                                       std::shared_ptr<SecretStore> keychain)
{
    AccountServicesOptions o;
    o.folder = folder;
    if (!KeychainRule::withoutKeychain()) {
        o.store = std::move(keychain);
    } else {
        const char* art = std::getenv("KELVANELIVE_NO_KEYCHAIN");
        if (art && std::string_view(art) == "datei")
            o.store = std::make_shared<FileSecretStore>(folder / "konto-zugang.json");
        else
            o.store = std::make_shared<MemorySecretStore>();
    }
    o.browserOpen = accountBrowserOpen;
    o.geraetename = accountGeraetename();
    return o;
}

std::shared_ptr<AccountServices> AccountServices::create(const std::shared_ptr<LiveSession>& session,
                                                         AccountServicesOptions options)
{
    auto services = std::shared_ptr<AccountServices>(new AccountServices());
    auto clock = options.clock ? options.clock : std::make_shared<SystemWaitingClock>();
    services->clock_ = clock;
    std::weak_ptr<LiveSession> weak = session;
    const auto sessionPort = std::make_shared<LiveSessionPortAdapter>(weak);
    const auto sessionFetch = [sessionPort, weak]() -> LiveSessionPortPtr {
        if (weak.expired()) return nullptr;
        return sessionPort;
    };
    HTTPClient http(HTTPClientOptions{.trustedCaPem = options.trustedCaPem});
    const auto logRow = [weak](const std::string& row) {
        // The session's log, which the technician reads; the models run on its strand.
        if (auto s = weak.lock()) s->note(LogLevel::info, row);
    };

    AccountModelOptions k;
    k.basis = Edition::accountBasis();
    k.http = http;
    k.store = options.store;
    k.clock = clock;
    k.browserOpen = options.browserOpen;
    k.environment = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
    k.session = sessionFetch;
    k.log = logRow;
    k.stderrRow = [](const std::string& row) { std::cerr << row << std::flush; };
    k.geraetename = options.geraetename;
    k.kanzelfunk = Edition::isKanzelfunkEdition();
    services->account_ = AccountModel::create(session->strand(), std::move(k));

    PlatformModelOptions p;
    p.http = http;
    p.trustedCaPem = options.trustedCaPem;
    p.clock = clock;
    p.settings = std::make_shared<PlatformSettings>(options.folder / PlatformSettings::fileName);
    p.session = sessionFetch;
    p.log = logRow;
    services->platform_ = PlatformModel::create(session->strand(), std::move(p));
    return services;
}

AccountServices::Task<void> AccountServices::start()
{
    AccountControl::install(shared_from_this());
    co_await account_->launch();
    co_await platform_->bridgeConnect();
    co_await platform_->accessPacerStart();
    co_await platform_->schedulePacerStart();
}

void AccountServices::shutdown()
{
    if (AccountControl::current().get() == this) AccountControl::install(nullptr);
    account_->shutDown();
    platform_->shutDown();
}

AccountServices::Task<void> AccountServices::sessionStart() { co_await platform_->sessionStart(); }

std::string AccountServices::stateJSON(const AccountModel::State& s)
{
    JSON j = {{"zustand", AccountModel::phaseText(s.phase)}, {"arbeitet", s.busy}};
    JSON voices = JSON::array();
    for (const auto& st : s.voices) voices.push_back(accountVoiceJSON(st));
    j["stimmen"] = std::move(voices);
    if (s.voiceError) j["stimmeFehler"] = *s.voiceError;
    if (s.glossaryCount) j["glossarAnzahl"] = *s.glossaryCount;
    if (s.glossaryStandardCount) j["glossarStandardAnzahl"] = *s.glossaryStandardCount;
    if (s.browserURL) j["browserURL"] = *s.browserURL;
    if (s.notice) j["meldung"] = *s.notice;
    if (s.unreachable) j["unerreichbar"] = true;
    if (s.senderHint) j["senderHinweis"] = s.senderHint->text;
    j["kanzelfunk"] = Edition::isKanzelfunkEdition();
    return j.dump();
}

AccountServices::Task<std::string> AccountServices::accountJSON()
{
    const AccountModel::State state = co_await account_->currentState();
    co_return stateJSON(state);
}

AccountServices::Task<std::string> AccountServices::signIn()
{
    co_await account_->signInInBrowser();
    // The address is known once the receiver listens: a few milliseconds.
    for (int i = 0; i < 200; ++i) {
        const AccountModel::State state = co_await account_->currentState();
        if (state.browserURL || !state.busy) co_return stateJSON(state);
        auto pause = clock_->wait(0.01);
        co_await std::move(pause);
    }
    co_return co_await accountJSON();
}

AccountServices::Task<std::string> AccountServices::signInCancel()
{
    co_await account_->browserCancel();
    co_return co_await accountJSON();
}

AccountServices::Task<std::string> AccountServices::signOut()
{
    co_await account_->signOut();
    co_return co_await accountJSON();
}

AccountServices::Task<std::string> AccountServices::check()
{
    co_await account_->check();
    co_return co_await accountJSON();
}

AccountServices::Task<std::string> AccountServices::voiceChoose(std::string language, std::string choice)
{
    co_await account_->voiceChoose(std::move(language), std::move(choice));
    co_return co_await accountJSON();
}

AccountServices::Task<std::string> AccountServices::onlineJSON()
{
    const JSON state = co_await platform_->stateJSON();
    co_return state.dump();
}

AccountServices::Task<std::string> AccountServices::onlineStart()
{
    co_await platform_->launch();
    co_return co_await onlineJSON();
}

AccountServices::Task<std::string> AccountServices::onlineStop()
{
    co_await platform_->stopSending();
    co_return co_await onlineJSON();
}

AccountServices::Task<std::optional<std::string>> AccountServices::pathSet(std::string path)
{
    if (path != "lokal" && path != "online") co_return std::nullopt;
    co_await platform_->setPath(path == "online" ? PlatformModel::Path::online : PlatformModel::Path::local);
    co_return co_await onlineJSON();
}

AccountServices::Task<std::string> AccountServices::autostartSet(bool an)
{
    co_await platform_->setScheduleAutostart(an);
    co_return co_await onlineJSON();
}

} // namespace kelvane
