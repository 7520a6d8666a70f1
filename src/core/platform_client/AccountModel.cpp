#include "core/platform_client/AccountModel.hpp"

#include <algorithm>
#include <map>

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>

#include "core/edition/Edition.hpp"
#include "core/http/HTTPError.hpp"
#include "core/platform_client/AccountGlossary.hpp"
#include "core/platform_client/AccountTranslator.hpp"
#include "core/platform_client/AccountWebLink.hpp"
#include "core/platform_client/BrowserSignIn.hpp"
#include "core/platform_client/PlatformJSON.hpp"
#include "core/platform_client/SignInReceiver.hpp"
#include "core/secrets/KeychainOneShotReader.hpp"
#include "core/speakers/Pronunciation.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "core/util/OffThread.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

std::string accountTrim(std::string_view text)
{
    const auto anfang = text.find_first_not_of(" \t\r\n\v\f");
    if (anfang == std::string_view::npos) return {};
    const auto ende = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(anfang, ende - anfang + 1));
}

std::string accountWrongAccess()
{
    return "Das ist kein App-Zugang. Er beginnt mit „" + std::string(Edition::appAccessPrefix) +
           "“ – im Konto unter Profil › Zugänge › „Mac-App“ anlegen.";
}

std::string accountHost(const boost::urls::url& basis)
{
    if (basis.host().empty()) return "dem Server";
    return std::string(basis.host());
}

} // namespace

std::shared_ptr<AccountModel> AccountModel::create(asio::any_io_executor strand, AccountModelOptions optionen)
{
    return std::shared_ptr<AccountModel>(new AccountModel(std::move(strand), std::move(optionen)));
}

AccountModel::AccountModel(asio::any_io_executor strand, AccountModelOptions optionen)
    : strand_(std::move(strand)), options_(std::move(optionen)), tasks_(strand_)
{
    if (!options_.uhr) options_.uhr = std::make_shared<SystemWaitingClock>();
}

AccountModel::~AccountModel() { tasks_.cancelAll(); }

template <class T> AccountModel::Task<T> AccountModel::inStrand(Task<T> task)
{
    return enterStrand(strand_, std::move(task));
}

std::string AccountModel::zustandText(Phase zustand)
{
    switch (zustand) {
    case Phase::pruefe: return "pruefe";
    case Phase::signedOut: return "abgemeldet";
    case Phase::angemeldet: return "angemeldet";
    }
    return "pruefe";
}

std::optional<std::string> AccountModel::env(const std::string& name) const
{
    if (!options_.umgebung) return std::nullopt;
    return options_.umgebung(name);
}

void AccountModel::log(const std::string& zeile) const
{
    if (options_.log) options_.log(zeile);
}

void AccountModel::beenden()
{
    ended_ = true;
    senderObserver_.reset();
    if (receiver_) receiver_->stoppen();
    tasks_.cancelAll();
}

AccountModel::Task<void> AccountModel::starten() { return inStrand(shared_from_this()->startInStrand()); }

AccountModel::Task<void> AccountModel::startInStrand()
{
    if (!options_.kanzelfunk || started_ || ended_) co_return;
    started_ = true;
    if (env("KF_TEST_ANMELDEN") == std::optional<std::string>("1")) {
        auto start = imBrowserAnmelden();
        co_await std::move(start);
    }
    std::weak_ptr<AccountModel> weak = weak_from_this();
    auto strand = strand_;
    senderObserver_ = NotificationCenter::defaultCenter().observe(
        std::string(SenderNotice::notificationName), [weak, strand](const std::any& object) {
            const auto* meldung = std::any_cast<SenderNotice>(&object);
            if (!meldung) return;
            asio::post(strand, [weak, m = *meldung] {
                if (auto self = weak.lock()) self->state_.senderHint = m;
            });
        });
    tasks_.spawn(refreshLoop(weak), "Konto: Auffrischen");
}

AccountModel::Task<void> AccountModel::refreshLoop(std::weak_ptr<AccountModel> weak)
{
    for (;;) {
        WaitingClockPtr uhr;
        {
            auto self = weak.lock();
            if (!self) co_return;
            uhr = self->options_.uhr;
            auto run = self->checkInStrand();
            co_await std::move(run);
        }
        co_await uhr->wait(pacer);
    }
}

AccountModel::Task<void> AccountModel::pruefen() { return inStrand(shared_from_this()->checkInStrand()); }

AccountModel::Task<void> AccountModel::checkInStrand()
{
    if (!options_.kanzelfunk) co_return;
    auto zugang = co_await accessRead();
    if (!zugang) {
        state_.zustand = Phase::signedOut;
        co_return;
    }
    co_await signInFinish(*zugang);
}

AccountModel::Task<void> AccountModel::signInFinish(std::string zugang)
{
    Edition::setAccountAccess(zugang);
    if (state_.zustand != Phase::angemeldet) log("Konto: angemeldet");
    state_.zustand = Phase::angemeldet;
    co_await voicesLaden(zugang);
    co_await glossaryMatch(zugang);
}

AccountModel::Task<std::optional<std::string>> AccountModel::accessRead()
{
    if (auto test = env("KF_TEST_ZUGANG"); test && !test->empty()) co_return test;
    if (!options_.store) co_return std::nullopt;
    if (!reader_) reader_ = std::make_shared<KeychainOneShotReader>(options_.store, service, std::string(konto));
    auto reader = reader_;
    auto lesen = [reader] { return reader->lesen(); };
    co_return co_await offThread(std::move(lesen));
}

AccountModel::Task<bool> AccountModel::accessSave(std::string token)
{
    auto store = options_.store;
    if (!store) co_return false;
    auto schreiben = [store, token = std::move(token)] { return store->replace(service, konto, label, token); };
    const bool ok = co_await offThread(std::move(schreiben));
    // A new item may be readable where a refused one was not.
    if (ok && reader_) reader_->unlock();
    co_return ok;
}

AccountModel::Task<void> AccountModel::accessDelete()
{
    auto store = options_.store;
    if (!store) co_return;
    auto remove = [store] { return store->removeAll(service); };
    const bool ok = co_await offThread(std::move(remove));
    (void)ok;
}

AccountModel::Task<void> AccountModel::accessSet(std::string token)
{
    return inStrand(shared_from_this()->accessSetInStrand(std::move(token)));
}

AccountModel::Task<void> AccountModel::accessSetInStrand(std::string token)
{
    const std::string zugang = accountTrim(token);
    if (!zugang.starts_with(Edition::appAccessPrefix) || text::graphemeCount(zugang) <= 12) {
        state_.meldung = accountWrongAccess();
        co_return;
    }
    state_.arbeitet = true;
    const bool saved = co_await accessSave(zugang);
    if (!saved) {
        state_.meldung = "Der Zugang konnte nicht im Schlüsselbund gespeichert werden.";
        state_.arbeitet = browserRunning_;
        log("Konto: Zugang nicht gespeichert");
        co_return;
    }
    state_.meldung.reset();
    co_await signInFinish(zugang);
    state_.arbeitet = browserRunning_;
}

AccountModel::Task<void> AccountModel::abmelden() { return inStrand(shared_from_this()->signOutInStrand()); }

AccountModel::Task<void> AccountModel::signOutInStrand()
{
    auto zugang = co_await accessRead();
    if (zugang) {
        HTTPRequest request;
        request.method = "POST";
        request.url = std::string(BrowserSignIn::append(options_.basis, "api/v1/tokens/selbst/widerrufen").buffer());
        request.headers.add("Authorization", "Bearer " + *zugang);
        request.connectTimeout = std::chrono::seconds(8);
        request.idleTimeout = std::chrono::seconds(8);
        try {
            HTTPResponse antwort = co_await options_.http.fetch(request, 64 * 1024);
            (void)antwort;
        } catch (const client::HTTPError& e) {
            log(std::string("Konto: Widerruf nicht zugestellt (") + e.what() + ")");
        }
    }
    browserEnd();
    state_.browserURL.reset();
    co_await accessDelete();
    Edition::setAccountAccess(std::nullopt);
    state_.stimmen.clear();
    state_.glossarAnzahl.reset();
    state_.glossaryStandardCount.reset();
    glossaryState_.clear();
    state_.zustand = Phase::signedOut;
    log("Konto: abgemeldet");
}

AccountModel::Task<void> AccountModel::open(std::string pfad)
{
    return inStrand(shared_from_this()->openInStrand(std::move(pfad)));
}

AccountModel::Task<void> AccountModel::openInStrand(std::string pfad)
{
    const std::string plain(BrowserSignIn::append(options_.basis, pfad).buffer());
    const std::string ziel = "/" + pfad;
    const auto zugang = Edition::accountAccess();
    std::string adresse = plain;
    if (AccountWebLink::targetAllowed(ziel) && zugang) {
        auto link = co_await AccountWebLink::holen(options_.basis, *zugang, ziel, options_.http);
        if (link) adresse = std::string(link->buffer());
    }
    if (options_.browserOpen) options_.browserOpen(adresse);
}

AccountModel::Task<void> AccountModel::hintConfirm()
{
    auto self = shared_from_this();
    auto weg = [](std::shared_ptr<AccountModel> self) -> Task<void> {
        self->state_.senderHint.reset();
        // Also without a notice: the bar's OK is the technician's word that the other device
        // has stopped, so the account translation may be asked again.
        AccountTranslator::release();
        co_return;
    };
    return inStrand(weg(self));
}

AccountModel::Task<AccountModel::State> AccountModel::stand()
{
    auto self = shared_from_this();
    auto lesen = [](std::shared_ptr<AccountModel> self) -> Task<State> { co_return self->state_; };
    return inStrand(lesen(self));
}

AccountModel::Task<std::optional<std::string>> AccountModel::fetch(
    std::string pfad, std::string zugang, std::vector<std::pair<std::string, std::string>> query)
{
    boost::urls::url adresse = BrowserSignIn::append(options_.basis, pfad);
    for (const auto& [name, wert] : query) adresse.params().append({name, wert});
    HTTPRequest request;
    request.url = std::string(adresse.buffer());
    request.headers.add("Authorization", "Bearer " + zugang);
    request.headers.add("Accept", "application/json");
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    HTTPResponse antwort = co_await options_.http.fetch(request, 4 * 1024 * 1024);
    if (antwort.status != 200)
        throw client::HTTPError(client::HTTPError::Kind::protocol, "Antwort " + std::to_string(antwort.status));
    // A cut answer may still read as JSON (cut in trailing space): it is refused, not half used.
    if (antwort.truncated) throw client::HTTPError(client::HTTPError::Kind::protocol, "Antwort zu groß");
    const std::string body = accountTrim(antwort.body);
    if (body == "null") co_return std::nullopt;
    co_return antwort.body;
}

AccountModel::Task<void> AccountModel::voicesLaden(std::string zugang)
{
    std::optional<std::string> body;
    try {
        std::string pfad = "api/v1/stimmen/auswahl";
        auto pending = fetch(std::move(pfad), zugang, {});
        body = co_await std::move(pending);
    } catch (const std::exception& e) {
        if (!state_.unreachable) log(std::string("Konto: Stimmen nicht geladen (") + e.what() + ")");
        state_.unreachable = true;
        co_return;
    }
    state_.unreachable = false;
    if (!body) co_return;
    auto stimmen = AccountVoice::antwort(*body);
    if (!stimmen) co_return;
    state_.stimmen = std::move(*stimmen);
}

AccountModel::Task<void> AccountModel::voiceChoose(std::string sprache, std::string wahl)
{
    return inStrand(shared_from_this()->voiceChooseInStrand(std::move(sprache), std::move(wahl)));
}

AccountModel::Task<void> AccountModel::voiceChooseInStrand(std::string sprache, std::string wahl)
{
    const auto zugang = Edition::accountAccess();
    if (!zugang || wahl.empty()) co_return;
    state_.stimmeFehler.reset();
    HTTPRequest request;
    request.method = "PUT";
    boost::urls::url adresse = BrowserSignIn::append(options_.basis, "api/v1/stimmen/auswahl");
    adresse.segments().push_back(sprache);
    request.url = std::string(adresse.buffer());
    request.headers.add("Authorization", "Bearer " + *zugang);
    request.headers.add("Content-Type", "application/json");
    request.body = platform::schreiben(JSON{{"wahl", wahl}});
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    int status = 0;
    try {
        HTTPResponse antwort = co_await options_.http.fetch(request, 64 * 1024);
        status = antwort.status;
    } catch (const client::HTTPError&) {
        status = 0;
    }
    if (status == 409)
        state_.stimmeFehler = "Diese Stimme ist noch nicht freigegeben.";
    else if (status == 403)
        state_.stimmeFehler = "Dieser Computer darf die Stimme nicht ändern – bitte im Kundenbereich wählen.";
    else if (status != 200)
        state_.stimmeFehler = "Stimme konnte nicht gespeichert werden (" + std::to_string(status) + ").";
    co_await voicesLaden(*zugang);
}

AccountModel::Task<void> AccountModel::glossaryMatch(std::string zugang)
{
    LiveSessionPortPtr sitzung = options_.sitzung ? options_.sitzung() : nullptr;
    if (!sitzung) co_return;
    const LiveSessionPort::Languages sprachen = co_await sitzung->sprachen();
    AccountGlossary collection;
    int successes = 0;
    for (const auto& ziel : sprachen.ziele) {
        std::optional<std::string> body;
        try {
            std::string pfad = "api/v1/glossar/kontext";
            std::vector<std::pair<std::string, std::string>> query = {{"sprache", ziel}, {"quelle", sprachen.quelle}};
            // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
            auto pending = fetch(std::move(pfad), zugang, std::move(query));
            body = co_await std::move(pending);
        } catch (const std::exception& e) {
            log("Konto: Glossar für " + ziel + " nicht geladen (" + e.what() + ")");
            continue;
        }
        if (!body) continue;
        if (!collection.contextAdd(ziel, *body)) {
            log("Konto: Glossar für " + ziel + " unlesbar");
            continue;
        }
        ++successes;
    }
    if (successes > 0) {
        std::map<std::string, Pronunciation::List> listen(collection.pronunciation().begin(),
                                                          collection.pronunciation().end());
        AccountPronunciation::setzen(listen);
    } else {
        std::optional<std::string> body;
        try {
            std::string pfad = "api/v1/glossar/begriffe";
            auto pending = fetch(std::move(pfad), zugang, {});
            body = co_await std::move(pending);
        } catch (const std::exception& e) {
            log(std::string("Konto: Begriffsliste nicht geladen (") + e.what() + ")");
            co_return;
        }
        if (!body || !collection.termsAdd(*body)) co_return;
    }
    std::vector<GlossaryEntry> neu = collection.eintraege();
    state_.glossarAnzahl = static_cast<std::int64_t>(neu.size());
    state_.glossaryStandardCount = static_cast<std::int64_t>(collection.standardCount());
    if (neu == glossaryState_) co_return;
    glossaryState_ = neu;
    const std::vector<GlossaryEntry> local = co_await sitzung->glossary();
    auto together = AccountGlossary::merge(local, neu);
    co_await sitzung->setGlossary(std::move(together));
    log("Konto: " + std::to_string(neu.size()) + " Begriffe im Glossar");
}

AccountModel::Task<void> AccountModel::imBrowserAnmelden()
{
    auto self = shared_from_this();
    auto start = [](std::shared_ptr<AccountModel> self) -> Task<void> {
        self->browserEnd();
        self->state_.browserURL.reset();
        self->state_.meldung.reset();
        const std::uint64_t run = ++self->browserRun_;
        self->browserRunning_ = true;
        self->state_.arbeitet = true;
        self->tasks_.spawn(self->browserSignInRun(run), "Konto: Anmeldung im Browser");
        co_return;
    };
    return inStrand(start(self));
}

AccountModel::Task<void> AccountModel::browserCancel()
{
    auto self = shared_from_this();
    auto ab = [](std::shared_ptr<AccountModel> self) -> Task<void> {
        self->browserEnd();
        co_return;
    };
    return inStrand(ab(self));
}

AccountModel::Task<void> AccountModel::browserAgainOpen()
{
    auto self = shared_from_this();
    auto auf = [](std::shared_ptr<AccountModel> self) -> Task<void> {
        if (self->state_.browserURL && self->options_.browserOpen) self->options_.browserOpen(*self->state_.browserURL);
        co_return;
    };
    return inStrand(auf(self));
}

void AccountModel::browserEnd()
{
    if (!browserRunning_) return;
    // A new number marks the running run as replaced; its receiver's wait returns nothing.
    ++browserRun_;
    browserRunning_ = false;
    state_.arbeitet = false;
    state_.browserURL.reset();
    if (receiver_) receiver_->stoppen();
    receiver_.reset();
}

AccountModel::Task<void> AccountModel::browserDone()
{
    auto self = shared_from_this();
    auto warte = [](std::shared_ptr<AccountModel> self) -> Task<void> {
        while (self->browserRunning_) {
            auto pause = self->options_.uhr->wait(0.01);
            co_await std::move(pause);
        }
    };
    return inStrand(warte(self));
}

AccountModel::Task<void> AccountModel::browserSignInRun(std::uint64_t run)
{
    auto self = shared_from_this();
    const auto aktuell = [self, run] { return self->browserRun_ == run && !self->ended_; };
    // The closing steps, for this run only: a newer run keeps its indicators.
    const auto schliessen = [self, run] {
        if (self->browserRun_ != run) return;
        self->browserRunning_ = false;
        if (self->receiver_) self->receiver_->stoppen();
        self->receiver_.reset();
        self->state_.arbeitet = false;
        self->state_.browserURL.reset();
    };

    const boost::urls::url basis = options_.basis;
    std::string verifier, state;
    try {
        verifier = BrowserSignIn::randomness();
        state = BrowserSignIn::randomness();
    } catch (const std::exception& e) {
        state_.meldung = std::string("Die Anmeldung konnte nicht starten (") + e.what() + ").";
        schliessen();
        co_return;
    }
    const std::string challenge = BrowserSignIn::challenge(verifier);
    std::shared_ptr<SignInReceiver> receiver;
    try {
        receiver = SignInReceiver::starten(strand_, state);
    } catch (const std::exception& e) {
        state_.meldung = std::string("Die Anmeldung konnte nicht starten (") + e.what() + ").";
        schliessen();
        co_return;
    }
    if (!aktuell()) {
        receiver->stoppen();
        co_return;
    }
    receiver_ = receiver;
    const std::string redirect = BrowserSignIn::redirect(receiver->port());
    std::string device = options_.geraetename.empty() ? "Mac" : options_.geraetename;
    const std::string seite(BrowserSignIn::signInURL(basis, redirect, state, challenge,
                                                     device.substr(0, text::byteOffsetOfGrapheme(device, 100)))
                                .buffer());
    state_.browserURL = seite;
    if (env("KF_TEST_ANMELDEN") == std::optional<std::string>("1") && options_.stderrRow)
        options_.stderrRow("KF-Anmeldeadresse: " + seite + "\n");
    if (!env("KF_KEIN_BROWSER") && options_.browserOpen) options_.browserOpen(seite);
    log("Konto: Anmeldung im Browser wartet");

    auto callback = co_await receiver->wait(options_.browserTime);
    if (!aktuell()) co_return;
    if (!callback) {
        state_.meldung = "Keine Rückmeldung aus dem Browser. Bitte noch einmal „Im Browser anmelden“ klicken.";
        schliessen();
        co_return;
    }
    bool ok = false;
    const auto answers = [&]() -> Task<void> {
        const std::string fertig(BrowserSignIn::doneURL(basis, ok).buffer());
        co_await receiver->finish(fertig);
    };
    if (callback->art == BrowserSignIn::Callback::Kind::fehler) {
        state_.meldung = "Die Anmeldung im Browser wurde nicht abgeschlossen. Bitte noch einmal versuchen.";
        auto antwort = answers();
        co_await std::move(antwort);
        schliessen();
        co_return;
    }

    HTTPRequest request;
    request.method = "POST";
    request.url = std::string(BrowserSignIn::append(basis, "api/v1/auth/app/token").buffer());
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Accept", "application/json");
    request.body = platform::schreiben(
        JSON{{"code", callback->text}, {"code_verifier", verifier}, {"state", state}, {"redirect", redirect}});
    request.connectTimeout = std::chrono::seconds(15);
    request.idleTimeout = std::chrono::seconds(15);
    for (int attempt = 0;; ++attempt) {
        std::optional<HTTPResponse> antwort;
        std::string fehler;
        try {
            antwort = co_await options_.http.fetch(request, 64 * 1024);
        } catch (const client::HTTPError& e) {
            fehler = e.what();
        } catch (const boost::system::system_error& e) {
            fehler = e.what();
        }
        if (!aktuell()) co_return;
        if (!antwort) {
            if (attempt < 2) {
                co_await options_.uhr->wait(2);
                continue;
            }
            state_.meldung = "Keine Verbindung zu " + accountHost(basis) + ": " + fehler;
            break;
        }
        std::optional<std::string> token;
        if (antwort->status == 200) {
            auto parsed = platform::parse(antwort->body);
            if (parsed && parsed->is_object()) token = platform::text(*parsed, "token");
        }
        if (token) {
            state_.browserURL.reset();
            co_await accessSetInStrand(*token);
            if (!aktuell()) co_return;
            ok = state_.zustand == Phase::angemeldet;
            break;
        }
        if (antwort->status >= 500 && attempt < 2) {
            co_await options_.uhr->wait(2);
            if (!aktuell()) co_return;
            continue;
        }
        std::optional<std::string> code, message;
        if (auto parsed = platform::parse(antwort->body); parsed && parsed->is_object()) {
            if (const JSON* f = platform::objekt(*parsed, "fehler")) {
                code = platform::text(*f, "code");
                if (code) message = platform::text(*f, "nachricht");
            }
        }
        state_.meldung = BrowserSignIn::failureText(code, message, antwort->status);
        break;
    }
    auto antwort = answers();
    co_await std::move(antwort);
    schliessen();
}

} // namespace kelvane
