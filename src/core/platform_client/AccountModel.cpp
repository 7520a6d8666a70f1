/*
 * Takes an app access token from the secret store, a test variable or a browser sign-in, publishes
 * it through Edition and loads the account's voices and glossary with it. Public operations go
 * through inStrand, so state_ and the browser run fields are touched in one place. Stored and
 * newly obtained tokens meet in signInFinish: the refresh loop reaches it through checkInStrand,
 * the browser run through accessSetInStrand. A browser sign-in runs as a task of its own under a
 * run number, which it compares after waits because browserEnd may have replaced it meanwhile.
 * Sign-out needs the token for its request, so it deletes the stored copy afterwards.
 */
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

// Text of nothing but whitespace gives an empty string. For "  ab\n" first is 2 and last is 3, so
// two characters from position 2 are kept.
std::string accountTrim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(first, last - first + 1));
}

std::string accountWrongAccess()
{
    return "Das ist kein App-Zugang. Er beginnt mit „" + std::string(Edition::appAccessPrefix) +
           "“ – im Konto unter Profil › Zugänge › „Mac-App“ anlegen.";
}

// The fallback has to fit into the German sentence "Keine Verbindung zu …", hence the dative.
std::string accountHost(const boost::urls::url& basis)
{
    if (basis.host().empty()) return "dem Server";
    return std::string(basis.host());
}

} // namespace

// The constructor is private, which rules out std::make_shared. Shared ownership is required,
// since the operations call shared_from_this and the background tasks hold weak pointers.
std::shared_ptr<AccountModel> AccountModel::create(asio::any_io_executor strand, AccountModelOptions options)
{
    return std::shared_ptr<AccountModel>(new AccountModel(std::move(strand), std::move(options)));
}

// tasks_ is built from the member strand_, because the parameter has been moved from by then. This
// relies on strand_ being declared before tasks_.
AccountModel::AccountModel(asio::any_io_executor strand, AccountModelOptions options)
    : strand_(std::move(strand)), options_(std::move(options)), tasks_(strand_)
{
    // With a default here, the refresh loop, browserDone and the retry pauses can use the clock
    // without a null check.
    if (!options_.clock) options_.clock = std::make_shared<SystemWaitingClock>();
}

AccountModel::~AccountModel() { tasks_.cancelAll(); }

// A coroutine passed in here has not begun to run yet; its body starts after the move to the
// strand, so it may read and write state_ freely.
template <class T> AccountModel::Task<T> AccountModel::inStrand(Task<T> task)
{
    return enterStrand(strand_, std::move(task));
}

std::string AccountModel::phaseText(Phase phase)
{
    switch (phase) {
    case Phase::checking: return "pruefe";
    case Phase::signedOut: return "abgemeldet";
    case Phase::signedIn: return "angemeldet";
    }
    // Reached for a value outside the enumeration, which then reads as still checking.
    return "pruefe";
}

std::optional<std::string> AccountModel::env(const std::string& name) const
{
    if (!options_.environment) return std::nullopt;
    return options_.environment(name);
}

void AccountModel::log(const std::string& line) const
{
    if (options_.log) options_.log(line);
}

// A plain call that does not enter the strand by itself, although it changes the same members as
// the strand operations. With ended_ set, a browser run fails its next current() check and a later
// launch does nothing.
void AccountModel::shutDown()
{
    ended_ = true;
    senderObserver_.reset();
    if (receiver_) receiver_->stopListening();
    tasks_.cancelAll();
}

AccountModel::Task<void> AccountModel::launch() { return inStrand(shared_from_this()->startInStrand()); }

AccountModel::Task<void> AccountModel::startInStrand()
{
    // A second launch, or one after shutDown, must not add another observer and another refresh
    // loop.
    if (!options_.kanzelfunk || started_ || ended_) co_return;
    started_ = true;
    // Returns as soon as the sign-in has been spawned, so the observer and the refresh loop below
    // do not wait for the browser.
    if (env("KF_TEST_ANMELDEN") == std::optional<std::string>("1")) {
        auto start = signInInBrowser();
        co_await std::move(start);
    }
    std::weak_ptr<AccountModel> weak = weak_from_this();
    auto strand = strand_;
    // The handler does not touch state_ where it is called: it copies the notice, since the
    // pointer refers to the sender's object, and posts the copy to the strand. The weak pointer
    // keeps the registration from holding the model alive. Objects of another type are ignored.
    senderObserver_ = NotificationCenter::defaultCenter().observe(
        std::string(SenderNotice::notificationName), [weak, strand](const std::any& object) {
            const auto* notice = std::any_cast<SenderNotice>(&object);
            if (!notice) return;
            asio::post(strand, [weak, m = *notice] {
                if (auto self = weak.lock()) self->state_.senderHint = m;
            });
        });
    tasks_.spawn(refreshLoop(weak), "Konto: Auffrischen");
}

// Holds the model by weak pointer between passes, so waiting does not prolong its life; the loop
// ends at the first pass that finds it gone. The pause begins after the check has finished: a
// check of 20 seconds puts 920 seconds between two starts.
AccountModel::Task<void> AccountModel::refreshLoop(std::weak_ptr<AccountModel> weak)
{
    for (;;) {
        WaitingClockPtr clock;
        {
            // The inner block drops this strong reference before the long wait. The clock is
            // copied out because it is needed after that.
            auto self = weak.lock();
            if (!self) co_return;
            clock = self->options_.clock;
            auto run = self->checkInStrand();
            co_await std::move(run);
        }
        co_await clock->wait(pacer);
    }
}

AccountModel::Task<void> AccountModel::check() { return inStrand(shared_from_this()->checkInStrand()); }

// The phase depends on whether a token is found, not on the server accepting it. A failed voice
// request shows in state_.unreachable, while the phase stays signed in.
AccountModel::Task<void> AccountModel::checkInStrand()
{
    if (!options_.kanzelfunk) co_return;
    auto access = co_await accessRead();
    if (!access) {
        state_.phase = Phase::signedOut;
        co_return;
    }
    co_await signInFinish(*access);
}

AccountModel::Task<void> AccountModel::signInFinish(std::string access)
{
    // Published before the loading steps, because openInStrand and voiceChooseInStrand take the
    // token from Edition, not from the store.
    Edition::setAccountAccess(access);
    // Logged on the change of phase alone; otherwise each periodic refresh would repeat the line.
    if (state_.phase != Phase::signedIn) log("Konto: angemeldet");
    state_.phase = Phase::signedIn;
    co_await voicesLaden(access);
    co_await glossaryMatch(access);
}

AccountModel::Task<std::optional<std::string>> AccountModel::accessRead()
{
    // The test variable takes precedence over the store, and an empty value counts as unset.
    if (auto test = env("KF_TEST_ZUGANG"); test && !test->empty()) co_return test;
    if (!options_.store) co_return std::nullopt;
    // Created once and kept across refreshes, because the reader remembers a refused read until
    // accessSave unlocks it.
    if (!reader_) reader_ = std::make_shared<KeychainOneShotReader>(options_.store, service, std::string(account));
    // The lambda runs off the strand, so it gets its own reference to the reader instead of going
    // through the model.
    auto reader = reader_;
    auto read = [reader] { return reader->read(); };
    co_return co_await offThread(std::move(read));
}

// Gives false both when there is no store and when writing fails; the caller shows the same notice
// for either.
AccountModel::Task<bool> AccountModel::accessSave(std::string token)
{
    auto store = options_.store;
    if (!store) co_return false;
    auto write = [store, token = std::move(token)] { return store->replace(service, account, label, token); };
    const bool ok = co_await offThread(std::move(write));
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

// Shared by manual entry and the browser run, so both get the same checks. A rejected text changes
// the notice alone: phase, stored token and busy flag stay as they were.
AccountModel::Task<void> AccountModel::accessSetInStrand(std::string token)
{
    const std::string access = accountTrim(token);
    // The prefix counts towards the length: 12 characters in total are refused, 13 are accepted.
    // Trimming comes first, so a pasted line break neither hides the prefix nor adds to the count.
    if (!access.starts_with(Edition::appAccessPrefix) || text::graphemeCount(access) <= 12) {
        state_.notice = accountWrongAccess();
        co_return;
    }
    state_.busy = true;
    const bool saved = co_await accessSave(access);
    if (!saved) {
        state_.notice = "Der Zugang konnte nicht im Schlüsselbund gespeichert werden.";
        // When called from a browser run the indicator has to stay on until that run closes
        // itself; after manual entry browserRunning_ is normally false and the indicator goes off.
        state_.busy = browserRunning_;
        log("Konto: Zugang nicht gespeichert");
        co_return;
    }
    state_.notice.reset();
    co_await signInFinish(access);
    state_.busy = browserRunning_;
}

AccountModel::Task<void> AccountModel::signOut() { return inStrand(shared_from_this()->signOutInStrand()); }

AccountModel::Task<void> AccountModel::signOutInStrand()
{
    // Read before anything is deleted, as the revocation request has to carry this token. Without
    // one the local cleanup still runs.
    auto access = co_await accessRead();
    if (access) {
        HTTPRequest request;
        request.method = "POST";
        request.url = std::string(BrowserSignIn::append(options_.basis, "api/v1/tokens/selbst/widerrufen").buffer());
        request.headers.add("Authorization", "Bearer " + *access);
        request.connectTimeout = std::chrono::seconds(8);
        request.idleTimeout = std::chrono::seconds(8);
        // An HTTPError is logged and the local sign-out goes on, so a server out of reach does not
        // keep the user signed in here. The reply's status is not examined.
        try {
            HTTPResponse response = co_await options_.http.fetch(request, 64 * 1024);
            (void)response;
        } catch (const client::HTTPError& e) {
            log(std::string("Konto: Widerruf nicht zugestellt (") + e.what() + ")");
        }
    }
    // Comes before the deletion, so a run still waiting for the browser or for the token reply
    // drops out at its next current() check.
    browserEnd();
    state_.browserURL.reset();
    co_await accessDelete();
    Edition::setAccountAccess(std::nullopt);
    state_.voices.clear();
    state_.glossaryCount.reset();
    state_.glossaryStandardCount.reset();
    // Forgetting the last merged terms makes the next sign-in write the glossary again, even if
    // the account's terms are unchanged.
    glossaryState_.clear();
    state_.phase = Phase::signedOut;
    log("Konto: abgemeldet");
}

AccountModel::Task<void> AccountModel::open(std::string urlPath)
{
    return inStrand(shared_from_this()->openInStrand(std::move(urlPath)));
}

// Expects the path without a leading slash: "abc" is checked and requested as "/abc". The plain
// address is the fallback when the target is not allowed, no token is published or no link comes
// back.
AccountModel::Task<void> AccountModel::openInStrand(std::string urlPath)
{
    const std::string plain(BrowserSignIn::append(options_.basis, urlPath).buffer());
    const std::string target = "/" + urlPath;
    const auto access = Edition::accountAccess();
    std::string address = plain;
    if (AccountWebLink::targetAllowed(target) && access) {
        auto link = co_await AccountWebLink::fetchLink(options_.basis, *access, target, options_.http);
        if (link) address = std::string(link->buffer());
    }
    if (options_.browserOpen) options_.browserOpen(address);
}

AccountModel::Task<void> AccountModel::hintConfirm()
{
    auto self = shared_from_this();
    // The model is passed as a parameter, not captured: the coroutine frame keeps its own copy of
    // a parameter, whereas captures live in the lambda object, which is gone once this function
    // returns and before the body runs. The other small lambdas handed to inStrand follow the same
    // pattern.
    auto path = [](std::shared_ptr<AccountModel> self) -> Task<void> {
        self->state_.senderHint.reset();
        // Also without a notice: the bar's OK is the technician's word that the other device
        // has stopped, so the account translation may be asked again.
        AccountTranslator::release();
        co_return;
    };
    return inStrand(path(self));
}

// The copy is made on the strand, so the caller gets a consistent snapshot that later changes do
// not reach.
AccountModel::Task<AccountModel::State> AccountModel::currentState()
{
    auto self = shared_from_this();
    auto read = [](std::shared_ptr<AccountModel> self) -> Task<State> { co_return self->state_; };
    return inStrand(read(self));
}

AccountModel::Task<std::optional<std::string>> AccountModel::fetch(
    std::string urlPath, std::string access, std::vector<std::pair<std::string, std::string>> query)
{
    boost::urls::url address = BrowserSignIn::append(options_.basis, urlPath);
    for (const auto& [name, value] : query) address.params().append({name, value});
    HTTPRequest request;
    request.url = std::string(address.buffer());
    request.headers.add("Authorization", "Bearer " + access);
    request.headers.add("Accept", "application/json");
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    HTTPResponse response = co_await options_.http.fetch(request, 4 * 1024 * 1024);
    // Other success codes such as 204 count as errors too, since the callers expect a JSON body or
    // null.
    if (response.status != 200)
        throw client::HTTPError(client::HTTPError::Kind::protocol, "Antwort " + std::to_string(response.status));
    // A cut answer may still read as JSON (cut in trailing space): it is refused, not half used.
    if (response.truncated) throw client::HTTPError(client::HTTPError::Kind::protocol, "Antwort zu groß");
    // The trimmed copy serves the comparison alone, so "null\n" is recognised too; the body is
    // returned untouched.
    const std::string body = accountTrim(response.body);
    if (body == "null") co_return std::nullopt;
    co_return response.body;
}

// Keeps the voices loaded earlier when the request fails, the account answers null or the reply
// does not read.
AccountModel::Task<void> AccountModel::voicesLaden(std::string access)
{
    std::optional<std::string> body;
    try {
        std::string urlPath = "api/v1/stimmen/auswahl";
        auto pending = fetch(std::move(urlPath), access, {});
        body = co_await std::move(pending);
    } catch (const std::exception& e) {
        // Logs the first failure of a series. At one refresh per 900 seconds, an hour without the
        // server gives one line instead of four. The flag covers any failed load, a 401 as well as
        // a missing connection.
        if (!state_.unreachable) log(std::string("Konto: Stimmen nicht geladen (") + e.what() + ")");
        state_.unreachable = true;
        co_return;
    }
    state_.unreachable = false;
    if (!body) co_return;
    auto voices = AccountVoice::response(*body);
    if (!voices) co_return;
    state_.voices = std::move(*voices);
}

AccountModel::Task<void> AccountModel::voiceChoose(std::string language, std::string choiceID)
{
    return inStrand(shared_from_this()->voiceChooseInStrand(std::move(language), std::move(choiceID)));
}

AccountModel::Task<void> AccountModel::voiceChooseInStrand(std::string language, std::string choiceID)
{
    const auto access = Edition::accountAccess();
    // Leaves before voiceError is reset, so an earlier error stays visible when nothing is
    // attempted.
    if (!access || choiceID.empty()) co_return;
    state_.voiceError.reset();
    HTTPRequest request;
    request.method = "PUT";
    boost::urls::url address = BrowserSignIn::append(options_.basis, "api/v1/stimmen/auswahl");
    // Added as a single segment: a slash inside the language would be percent-encoded instead of
    // opening another path level.
    address.segments().push_back(language);
    request.url = std::string(address.buffer());
    request.headers.add("Authorization", "Bearer " + *access);
    request.headers.add("Content-Type", "application/json");
    request.body = platform::write(JSON{{"wahl", choiceID}});
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    int status = 0;
    try {
        HTTPResponse response = co_await options_.http.fetch(request, 64 * 1024);
        status = response.status;
    } catch (const client::HTTPError&) {
        // Zero stands for no HTTP reply and falls through to the general message, which then ends
        // in "(0)".
        status = 0;
    }
    if (status == 409)
        state_.voiceError = "Diese Stimme ist noch nicht freigegeben.";
    else if (status == 403)
        state_.voiceError = "Dieser Computer darf die Stimme nicht ändern – bitte im Kundenbereich wählen.";
    else if (status != 200)
        state_.voiceError = "Stimme konnte nicht gespeichert werden (" + std::to_string(status) + ").";
    // Runs after a refusal as well, so the page shows the choice the server holds, not the one
    // just attempted. voiceError is left standing beside it.
    co_await voicesLaden(*access);
}

// Without a session there are no target languages to ask for and nowhere to put the terms, so the
// counts stay as they are.
AccountModel::Task<void> AccountModel::glossaryMatch(std::string access)
{
    LiveSessionPortPtr session = options_.session ? options_.session() : nullptr;
    if (!session) co_return;
    const LiveSessionPort::Languages languages = co_await session->languages();
    AccountGlossary collection;
    // Counts languages whose reply arrived and could be read. With three targets and one failure
    // it ends at 2, and the terms of those two are used without the term list.
    int successes = 0;
    for (const auto& target : languages.targets) {
        std::optional<std::string> body;
        try {
            std::string urlPath = "api/v1/glossar/kontext";
            std::vector<std::pair<std::string, std::string>> query = {{"sprache", target},
                                                                      {"quelle", languages.source}};
            // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
            auto pending = fetch(std::move(urlPath), access, std::move(query));
            body = co_await std::move(pending);
        } catch (const std::exception& e) {
            log("Konto: Glossar für " + target + " nicht geladen (" + e.what() + ")");
            continue;
        }
        if (!body) continue;
        if (!collection.contextAdd(target, *body)) {
            log("Konto: Glossar für " + target + " unlesbar");
            continue;
        }
        ++successes;
    }
    if (successes > 0) {
        // Done for context replies alone; the term list path leaves the pronunciations assigned
        // earlier in place.
        std::map<std::string, Pronunciation::List> listen(collection.pronunciation().begin(),
                                                          collection.pronunciation().end());
        AccountPronunciation::assign(listen);
    } else {
        // Also reached when the session has no target languages. If this request fails too, the
        // session's glossary and the counts remain unchanged.
        std::optional<std::string> body;
        try {
            std::string urlPath = "api/v1/glossar/begriffe";
            auto pending = fetch(std::move(urlPath), access, {});
            body = co_await std::move(pending);
        } catch (const std::exception& e) {
            log(std::string("Konto: Begriffsliste nicht geladen (") + e.what() + ")");
            co_return;
        }
        if (!body || !collection.termsAdd(*body)) co_return;
    }
    std::vector<GlossaryEntry> fresh = collection.entries();
    state_.glossaryCount = static_cast<std::int64_t>(fresh.size());
    state_.glossaryStandardCount = static_cast<std::int64_t>(collection.standardCount());
    // Compared with the account entries of the last merge, not with the session's glossary. An
    // unchanged account therefore causes no write at each refresh.
    if (fresh == glossaryState_) co_return;
    glossaryState_ = fresh;
    // Fetched just before merging, so the church's latest own entries go in. Merging drops the old
    // "Konto" entries from this list, which is how a term deleted in the account disappears here.
    const std::vector<GlossaryEntry> local = co_await session->glossary();
    auto together = AccountGlossary::merge(local, fresh);
    co_await session->setGlossary(std::move(together));
    log("Konto: " + std::to_string(fresh.size()) + " Begriffe im Glossar");
}

AccountModel::Task<void> AccountModel::signInInBrowser()
{
    auto self = shared_from_this();
    auto start = [](std::shared_ptr<AccountModel> self) -> Task<void> {
        self->browserEnd();
        self->state_.browserURL.reset();
        self->state_.notice.reset();
        // If run 1 is active, browserEnd raises the number to 2 and this line to 3, so run 1 no
        // longer matches. Both flags are set before the spawn, so browserDone called right
        // afterwards already waits.
        const std::uint64_t run = ++self->browserRun_;
        self->browserRunning_ = true;
        self->state_.busy = true;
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

// Opens the same page with the same state and challenge, so the waiting receiver still fits it.
// Does nothing once the address has been cleared.
AccountModel::Task<void> AccountModel::browserAgainOpen()
{
    auto self = shared_from_this();
    auto openBrowser = [](std::shared_ptr<AccountModel> self) -> Task<void> {
        if (self->state_.browserURL && self->options_.browserOpen) self->options_.browserOpen(*self->state_.browserURL);
        co_return;
    };
    return inStrand(openBrowser(self));
}

void AccountModel::browserEnd()
{
    // With no run active, the number and the busy flag stay untouched; busy may then belong to a
    // manual token entry.
    if (!browserRunning_) return;
    // A new number marks the running run as replaced; its receiver's wait returns nothing.
    ++browserRun_;
    browserRunning_ = false;
    state_.busy = false;
    state_.browserURL.reset();
    if (receiver_) receiver_->stopListening();
    // Releases the model's reference alone. The run holds its own, so the receiver outlives its
    // pending wait.
    receiver_.reset();
}

// Polls the flag every 10 milliseconds on the strand. If a new run replaces the old one between
// two polls the flag is still set, so the wait covers the new run as well.
AccountModel::Task<void> AccountModel::browserDone()
{
    auto self = shared_from_this();
    auto waitDone = [](std::shared_ptr<AccountModel> self) -> Task<void> {
        while (self->browserRunning_) {
            auto pause = self->options_.clock->wait(0.01);
            co_await std::move(pause);
        }
    };
    return inStrand(waitDone(self));
}

// Goes from random values and a local receiver to the browser page, the callback and the exchange
// of its code for a token. After a suspension other strand work may have replaced this run, so it
// must check current() before touching shared state; a replaced run leaves silently.
AccountModel::Task<void> AccountModel::browserSignInRun(std::uint64_t run)
{
    auto self = shared_from_this();
    const auto current = [self, run] { return self->browserRun_ == run && !self->ended_; };
    // The closing steps, for this run only: a newer run keeps its indicators.
    const auto closeReceiver = [self, run] {
        if (self->browserRun_ != run) return;
        self->browserRunning_ = false;
        if (self->receiver_) self->receiver_->stopListening();
        self->receiver_.reset();
        self->state_.busy = false;
        self->state_.browserURL.reset();
    };

    const boost::urls::url basis = options_.basis;
    std::string verifier, state;
    try {
        verifier = BrowserSignIn::randomness();
        state = BrowserSignIn::randomness();
    } catch (const std::exception& e) {
        state_.notice = std::string("Die Anmeldung konnte nicht starten (") + e.what() + ").";
        closeReceiver();
        co_return;
    }
    // The page address carries the challenge; the verifier stays here until the token request.
    // This is PKCE: the code from the callback cannot be redeemed without the verifier.
    const std::string challenge = BrowserSignIn::challenge(verifier);
    std::shared_ptr<SignInReceiver> receiver;
    try {
        receiver = SignInReceiver::launch(strand_, state);
    } catch (const std::exception& e) {
        state_.notice = std::string("Die Anmeldung konnte nicht starten (") + e.what() + ").";
        closeReceiver();
        co_return;
    }
    // The run is spawned, so it can be replaced before its first step. This receiver is not in
    // receiver_ yet, where browserEnd would find it, so it has to be stopped here.
    if (!current()) {
        receiver->stopListening();
        co_return;
    }
    receiver_ = receiver;
    // Kept in a variable because the token request must repeat exactly the redirect address given
    // to the page.
    const std::string redirect = BrowserSignIn::redirect(receiver->port());
    std::string device = options_.geraetename.empty() ? "Mac" : options_.geraetename;
    // The name is cut after 100 visible characters through a byte offset; cutting at byte 100
    // could split an umlaut, which takes two bytes in UTF-8.
    const std::string page(BrowserSignIn::signInURL(basis, redirect, state, challenge,
                                                    device.substr(0, text::byteOffsetOfGrapheme(device, 100)))
                               .buffer());
    state_.browserURL = page;
    if (env("KF_TEST_ANMELDEN") == std::optional<std::string>("1") && options_.stderrRow)
        options_.stderrRow("KF-Anmeldeadresse: " + page + "\n");
    // Any value of this variable suppresses the browser, even an empty one, whereas the test
    // variable above must be "1".
    if (!env("KF_KEIN_BROWSER") && options_.browserOpen) options_.browserOpen(page);
    log("Konto: Anmeldung im Browser wartet");

    auto callback = co_await receiver->wait(options_.browserTime);
    // Checked before the empty callback, because a stopped receiver returns nothing as well. Past
    // this line, nothing means that the browser did not answer within browserTime, 15 minutes by
    // default.
    if (!current()) co_return;
    if (!callback) {
        state_.notice = "Keine Rückmeldung aus dem Browser. Bitte noch einmal „Im Browser anmelden“ klicken.";
        closeReceiver();
        co_return;
    }
    bool ok = false;
    // ok is captured by reference and read when the coroutine runs, so the done page gets the
    // outcome known at that moment. The coroutine must be awaited inside this function, whose
    // locals it uses.
    const auto answers = [&]() -> Task<void> {
        const std::string done(BrowserSignIn::doneURL(basis, ok).buffer());
        co_await receiver->finish(done);
    };
    if (callback->art == BrowserSignIn::Callback::Kind::failure) {
        state_.notice = "Die Anmeldung im Browser wurde nicht abgeschlossen. Bitte noch einmal versuchen.";
        auto response = answers();
        co_await std::move(response);
        closeReceiver();
        co_return;
    }

    HTTPRequest request;
    request.method = "POST";
    request.url = std::string(BrowserSignIn::append(basis, "api/v1/auth/app/token").buffer());
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Accept", "application/json");
    request.body = platform::write(
        JSON{{"code", callback->text}, {"code_verifier", verifier}, {"state", state}, {"redirect", redirect}});
    request.connectTimeout = std::chrono::seconds(15);
    request.idleTimeout = std::chrono::seconds(15);
    // At most three requests, attempts 0 to 2, with two pauses of 2 seconds. A missing reply or a
    // status from 500 up is repeated; other replies without a token end the loop at once.
    for (int attempt = 0;; ++attempt) {
        std::optional<HTTPResponse> response;
        std::string error;
        try {
            response = co_await options_.http.fetch(request, 64 * 1024);
        } catch (const client::HTTPError& e) {
            error = e.what();
        } catch (const boost::system::system_error& e) {
            error = e.what();
        }
        if (!current()) co_return;
        if (!response) {
            if (attempt < 2) {
                co_await options_.clock->wait(2);
                continue;
            }
            state_.notice = "Keine Verbindung zu " + accountHost(basis) + ": " + error;
            break;
        }
        std::optional<std::string> token;
        if (response->status == 200) {
            auto parsed = platform::parse(response->body);
            if (parsed && parsed->is_object()) token = platform::text(*parsed, "token");
        }
        if (token) {
            // The code has been redeemed, so browserAgainOpen must not offer this page any more.
            state_.browserURL.reset();
            // Called directly since this run is already on the strand. It leaves busy set because
            // browserRunning_ is still true.
            co_await accessSetInStrand(*token);
            if (!current()) co_return;
            ok = state_.phase == Phase::signedIn;
            break;
        }
        if (response->status >= 500 && attempt < 2) {
            co_await options_.clock->wait(2);
            if (!current()) co_return;
            continue;
        }
        std::optional<std::string> code, message;
        // Also reached by a 200 reply without a token. Body and error object may be missing;
        // failureText then has the status alone to go by.
        if (auto parsed = platform::parse(response->body); parsed && parsed->is_object()) {
            if (const JSON* f = platform::objectField(*parsed, "fehler")) {
                code = platform::text(*f, "code");
                if (code) message = platform::text(*f, "nachricht");
            }
        }
        state_.notice = BrowserSignIn::failureText(code, message, response->status);
        break;
    }
    // Success, lost connection and refusal all arrive here. The browser must get its answer before
    // closeReceiver, which stops the receiver that delivers it.
    auto response = answers();
    co_await std::move(response);
    closeReceiver();
}

} // namespace kelvane
