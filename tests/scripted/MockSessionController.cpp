/*
 * Plays a predictable session in memory: calls that touch the session state move onto the strand,
 * change or copy the fields there, and announce changes through emit, directly or by way of log.
 * start() spawns a generator that calls step() twice per interval; step() previews or appends a
 * numbered sentence and adds a marked translation for the active target languages, and stop()
 * cancels the generator. Status is not stored but worked out by snapshot() from the same fields
 * when asked. Subscribers from events() are added and removed by work posted to the strand, so
 * emit() can walk them without a lock. A few calls that need only fixed values, or the separately
 * locked meter set, skip the strand.
 */
#include "scripted/MockSessionController.hpp"

#include <algorithm>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "core/control/Credentials.hpp"
#include "core/propresenter/PlaylistMapping.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr const char* mockSetText = "gesetzt";

// Gate for step(): in other scenes the generator keeps ticking but produces nothing, and the
// numbering later goes on where it stopped.
bool mockSpeaks(Scene scene)
{
    return scene == Scene::sermon || scene == Scene::prayer || scene == Scene::announcement || scene == Scene::reading;
}

// The newest `limit` of `items` with a negative limit counting as 0, oldest first.
template <class T> std::vector<T> newestOf(const std::deque<T>& items, std::int64_t limit)
{
    // Clamped before the cast: -1 turned straight into size_t would be a huge number and return
    // the whole list.
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    // With 7 items and a limit of 3 this is 4, giving items 4 to 6; with a limit of 10 it is 0,
    // where the plain subtraction would wrap around.
    const std::size_t from = items.size() > n ? items.size() - n : 0;
    return std::vector<T>(items.begin() + static_cast<std::ptrdiff_t>(from), items.end());
}

} // namespace

// Shared ownership is required: events() and start() use weak_from_this(), which gives an empty
// pointer for an object that no shared_ptr owns.
std::shared_ptr<MockSessionController> MockSessionController::create(asio::any_io_executor executor, Config config,
                                                                     ClockPtr clock)
{
    return std::make_shared<MockSessionController>(Private{}, std::move(executor), std::move(config), std::move(clock));
}

MockSessionController::MockSessionController(Private, asio::any_io_executor executor, Config config, ClockPtr clock)
    : strand_(asio::make_strand(std::move(executor))), clock_(std::move(clock)), config_(std::move(config))
{
    // Settings the mock reports without acting on them. updateSettings() can replace them or add
    // more, and settingsDocument() starts from this object.
    extraSettings_ =
        JSON{{"address", "http://localhost:8080"},
             {"port", 8080},
             {"translator", "mock"},
             {"audioInput", "Standard"},
             {"thresholds",
              {{"yellowFreeMemoryMB", 3000}, {"redFreeMemoryMB", 1500}, {"yellowBacklogS", 6}, {"redBacklogS", 12}}}};
}

MockSessionController::~MockSessionController()
{
    if (generator_) {
        // The posted handler runs after this object is gone, so it captures its own reference to
        // the signal and not this. The signal is emitted on the strand because the generator runs
        // there and cancellation signals are not thread-safe.
        auto signal = generator_;
        asio::post(strand_, [signal] { signal->emit(asio::cancellation_type::terminal); });
    }
}

std::string MockSessionController::exampleText(std::int64_t n)
{
    return "Beispielsatz Nummer " + std::to_string(n) + " für die Übersetzung.";
}

std::set<std::string> MockSessionController::adminInputMeterClients() const
{
    std::lock_guard lock(meterMutex_);
    return adminInputMeterClients_;
}

// State rules.

bool MockSessionController::isActive(const std::string& code) const
{
    // Nothing is active in a stopped session, whatever was switched on or is being read. While
    // live, one of three reasons is enough: the always-running language, a switch by
    // setLanguage(), or at least one reader.
    if (!live_) return false;
    if (code == Language::alwaysRunning(source_)) return true;
    if (activeLanguages_.contains(code)) return true;
    auto it = readers_.find(code);
    // Finding the entry is not enough, since clientDisconnected() leaves it in the map with a
    // count of 0.
    return it != readers_.end() && it->second >= 1;
}

LanguageStatus MockSessionController::languageRow(const Language& language) const
{
    const bool active = isActive(language.code);
    // Looks up with find because these maps are const here and a language nobody has opened has no
    // entry; that counts as 0.
    auto count = [&](const std::map<std::string, std::int64_t>& counts) {
        auto it = counts.find(language.code);
        return it == counts.end() ? std::int64_t{0} : it->second;
    };
    const bool isSource = language.code == source_.rawValue;
    // A pause leaves a language active but turns the fourth argument off. For the source language
    // it is off at all times, and the row is labelled as text only.
    return LanguageStatus(language.code, language.nativeName, language.rtl, active && !paused_ && !isSource, active,
                          count(readers_), count(listeners_), active ? std::optional<double>(1.2) : std::nullopt,
                          active ? std::optional<double>(2.5) : std::nullopt, isSource ? "nur Text" : "Beispielstimme");
}

SessionInfo MockSessionController::snapshot() const
{
    SessionInfo info;
    info.live = live_;
    info.paused = paused_;
    info.scene = scene_;
    info.source = source_;
    info.hints = hints_;
    info.sourceAuto = sourceAuto_;
    // Languages not offered get no row, but the listener total below still includes their counts.
    for (const auto& language : languages_)
        if (language.offered) info.languages.push_back(languageRow(language));
    for (const auto& [code, n] : listeners_) info.listeners += n;
    if (sessionStart_) info.uptime = clock_->now() - *sessionStart_;
    info.title = "Beispielsitzung";
    info.translator = "mock";
    info.resourceLevel = ResourceLevel::green;
    info.inputLevel = live_ && !paused_ ? 0.4 : 0;
    if (!sentences_.empty()) info.lastSentence = sentences_.back().text;
    // recording_ is only the switch; it is reported as recording when the session is also live and
    // the scene is one that records.
    info.recording = recording_ && live_ && scene::records(scene_);
    info.cpu = 12.0;
    info.memoryMB = 800.0;
    info.freeMemoryMB = 9000.0;
    // Filled in only during a look-ahead pause; otherwise the field keeps its default.
    if (kiPause_.paused) {
        LookaheadStatus lookahead;
        lookahead.paused = true;
        lookahead.pausedSince = kiPause_.since;
        lookahead.pausedFrom = kiPause_.by;
        info.lookahead = lookahead;
    }
    info.propresenter = ppLive_;
    return info;
}

void MockSessionController::emit(PipelineEvent event)
{
    // Must run on the strand, where subscribers_ is also changed. A subscriber gets only events
    // emitted after its addSubscriber() has run.
    for (const auto& [id, continuation] : subscribers_) continuation.yield(event);
}

void MockSessionController::log(LogLevel level, std::string message)
{
    // The message is copied here because the event below takes the original.
    log_.push_back(LogLine{clock_->now(), level, message});
    while (log_.size() > logLimit) log_.pop_front();
    emit(PipelineEvent::Log{level, std::move(message)});
}

// The generator.

MockSessionController::Task<void> MockSessionController::runGenerator(std::weak_ptr<MockSessionController> weak,
                                                                      std::chrono::milliseconds interval)
{
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // Whole milliseconds: an interval of 3000 gives partials at 1500 and 4500 and sentences at
    // 3000 and 6000, while 1001 gives halves of 500.
    const auto half = interval / 2;
    auto deadline = std::chrono::steady_clock::now();
    for (;;) {
        for (bool partial : {true, false}) {
            // Deadlines, not delays: the rhythm does not drift with the steps' own time.
            deadline += half;
            timer.expires_at(deadline);
            // The only way out of the endless loop: cancelling makes this wait throw, which ends
            // the coroutine.
            co_await timer.async_wait(asio::use_awaitable);
            // The strong reference lasts for one step and is released before the next wait; held
            // across the wait, it would keep the mock alive and its destructor would never run.
            if (auto self = weak.lock()) co_await self->step(partial);
        }
    }
}

MockSessionController::Task<void> MockSessionController::step(bool partial)
{
    KELVANE_ENTER_STRAND(strand_, step(partial));
    // Checked on each tick, so pause() and setScene() need not touch the generator. From here on
    // nothing suspends, so the state cannot change partway through a step.
    if (!live_ || paused_ || !mockSpeaks(scene_)) co_return;
    // A partial stores nothing, so it and the sentence after it get the same number: after
    // sentence 7 both say 8. Counting from the last seq, not the size, stays right once old
    // sentences are trimmed.
    const std::int64_t n = sentences_.empty() ? 1 : sentences_.back().seq + 1;
    const std::string text = exampleText(n);
    if (partial) {
        // 18 characters end before the number, so the partial reads "Beispielsatz Numme" for every
        // n.
        emit(PipelineEvent::Partial{std::string(text::prefixGraphemes(text, 18)), source_});
        co_return;
    }
    const double now = clock_->now();
    std::optional<double> start, end;
    // Times relative to the session start, with the sentence taken to last one second: 12 s into
    // the session gives 11 to 12.
    if (sessionStart_) {
        start = now - *sessionStart_ - 1;
        end = now - *sessionStart_;
    }
    Sentence sentence(n, source_, text, start, end);
    sentence.timestamps = SentenceTimestamps(now - 0.3, now);
    sentences_.push_back(sentence);
    while (sentences_.size() > sentenceLimit) sentences_.pop_front();
    // Sent before the translations exist; subscribers receive those one by one as separate events,
    // while the stored sentence collects them.
    emit(PipelineEvent::Sentence{sentence});
    for (const auto& language : languages_) {
        if (language.code == source_.rawValue || !isActive(language.code)) continue;
        std::string translation = "[" + language.code + "] " + text;
        // Refers to the stored copy, not the local sentence, so that sentences() later returns the
        // translations too. Trimming works from the front and leaves this element in place.
        auto& newest = sentences_.back();
        newest.translations[language.code] = translation;
        newest.timestamps.translated[language.code] = clock_->now();
        // The translation is moved only here, after its copy has gone into the stored sentence.
        emit(PipelineEvent::Translation{n, language.code, std::move(translation)});
    }
}

// Status and events.

MockSessionController::Task<SessionInfo> MockSessionController::status()
{
    KELVANE_ENTER_STRAND(strand_, status());
    co_return snapshot();
}

MockSessionController::Task<StatusWithLog> MockSessionController::statusWithLog()
{
    KELVANE_ENTER_STRAND(strand_, statusWithLog());
    // Both parts are taken in the same run on the strand, so the status and the log lines belong
    // to the same moment.
    co_return StatusWithLog{snapshot(), newestOf(log_, statusLogLines)};
}

AsyncStream<PipelineEvent> MockSessionController::events()
{
    auto [stream, continuation] =
        AsyncStream<PipelineEvent>::makeStream(AsyncStream<PipelineEvent>::Buffering::newest(subscriberBuffer));
    // The counter is atomic because events() is no coroutine and takes the number on the caller's
    // thread, before anything reaches the strand.
    const std::uint64_t id = nextSubscriber_++;
    std::weak_ptr<MockSessionController> weak = weak_from_this();
    auto strand = strand_;
    // Captures the strand by value and the mock weakly, so a stream that outlives the session can
    // still end without reaching a destroyed object.
    continuation.onTermination([weak, strand, id](auto) {
        asio::post(strand, [weak, id] {
            if (auto self = weak.lock()) self->dropSubscriber(id);
        });
    });
    // A named copy: clang 14 (the fuzz build) cannot capture a structured binding.
    auto subscriber = continuation;
    // Posted before the stream leaves this function, so even a caller that drops it at once has
    // the removal queued behind this addition. The other order would leave a dead subscriber in
    // the map.
    asio::post(strand_, [weak, id, subscriber] {
        if (auto self = weak.lock()) self->addSubscriber(id, subscriber);
    });
    // A structured binding is not moved implicitly on return; without std::move this would ask for
    // a copy.
    return std::move(stream);
}

void MockSessionController::addSubscriber(std::uint64_t id, AsyncStream<PipelineEvent>::Continuation continuation)
{
    subscribers_.emplace(id, std::move(continuation));
}

void MockSessionController::dropSubscriber(std::uint64_t id) { subscribers_.erase(id); }

MockSessionController::Task<std::vector<Sentence>> MockSessionController::sentences(std::int64_t since,
                                                                                    std::int64_t limit)
{
    KELVANE_ENTER_STRAND(strand_, sentences(since, limit));
    std::deque<Sentence> newer;
    // since itself is excluded, and the limit keeps the newest end: with 1 to 10 stored, since 4
    // and limit 3 return 8, 9, 10 and not 5, 6, 7.
    for (const auto& s : sentences_)
        if (s.seq > since) newer.push_back(s);
    co_return newestOf(newer, limit);
}

// Lifecycle.

MockSessionController::Task<void> MockSessionController::start()
{
    KELVANE_ENTER_STRAND(strand_, start());
    // A second start changes nothing; going on would spawn another generator beside the first and
    // double the rhythm.
    if (live_) co_return;
    live_ = true;
    paused_ = false;
    sessionStart_ = clock_->now();
    // The pause scene produces no sentences, so a start from it moves to the sermon; another scene
    // chosen beforehand is kept.
    if (scene_ == Scene::pause) scene_ = Scene::sermon;
    emit(PipelineEvent::Live{true});
    emit(PipelineEvent::Scene{scene_});
    // Has to come after live_ is set, since isActive() answers false for a stopped session.
    for (const auto& language : languages_)
        if (isActive(language.code)) emit(PipelineEvent::LanguageActive{language.code, true});
    log(LogLevel::info, "Sitzung gestartet");
    generator_ = std::make_shared<asio::cancellation_signal>();
    // The completion handler holds the signal so that the slot stays valid until the coroutine has
    // ended, even after stop() has let go of generator_. The handler ignores the exception with
    // which a cancelled generator finishes.
    asio::co_spawn(strand_, runGenerator(weak_from_this(), config_.sentenceInterval),
                   asio::bind_cancellation_slot(generator_->slot(), [signal = generator_](std::exception_ptr) {}));
}

MockSessionController::Task<void> MockSessionController::pause()
{
    KELVANE_ENTER_STRAND(strand_, pause());
    // Does nothing when stopped or already paused, so repeated calls send no second event. The
    // generator ticks on, and after resume() the sentences keep the old beat.
    if (!live_ || paused_) co_return;
    paused_ = true;
    emit(PipelineEvent::Paused{true});
    log(LogLevel::info, "Pause");
}

MockSessionController::Task<void> MockSessionController::resume()
{
    KELVANE_ENTER_STRAND(strand_, resume());
    if (!live_ || !paused_) co_return;
    paused_ = false;
    emit(PipelineEvent::Paused{false});
    log(LogLevel::info, "Weiter");
}

MockSessionController::Task<void> MockSessionController::stop()
{
    KELVANE_ENTER_STRAND(strand_, stop());
    if (!live_) co_return;
    // Taking the signal out of the field means the destructor finds nothing left to cancel. The
    // type is terminal because a coroutine started by co_spawn reacts only to that type by
    // default.
    if (auto signal = std::exchange(generator_, nullptr)) signal->emit(asio::cancellation_type::terminal);
    live_ = false;
    paused_ = false;
    sessionStart_.reset();
    scene_ = Scene::pause;
    // Clears only the languages switched on by hand. The reader counts stay, as those clients are
    // still connected, and make their languages active again at the next start.
    activeLanguages_.clear();
    emit(PipelineEvent::Live{false});
    emit(PipelineEvent::Scene{Scene::pause});
    // sentences_ is not cleared by a stop, so this count and the numbering carry on across
    // sessions.
    log(LogLevel::info, "Sitzung beendet, " + std::to_string(sentences_.size()) + " Sätze");
}

MockSessionController::Task<void> MockSessionController::setScene(Scene scene)
{
    KELVANE_ENTER_STRAND(strand_, setScene(scene));
    scene_ = scene;
    emit(PipelineEvent::Scene{scene});
    log(LogLevel::info, "Szene " + std::string(scene::id(scene)));
}

MockSessionController::Task<void> MockSessionController::setSourceLanguage(SourceLanguage source)
{
    KELVANE_ENTER_STRAND(strand_, setSourceLanguage(std::move(source)));
    // Copied, because the event below takes the original. The always-running language follows from
    // this field at the next isActive() call.
    source_ = source;
    emit(PipelineEvent::Source{std::move(source)});
}

MockSessionController::Task<void> MockSessionController::setLanguage(std::string code, bool active)
{
    KELVANE_ENTER_STRAND(strand_, setLanguage(std::move(code), active));
    // Adds or removes only the explicit switch: a language turned off here stays active as long as
    // it has a reader.
    if (active)
        activeLanguages_.insert(code);
    else
        activeLanguages_.erase(code);
    emit(PipelineEvent::LanguageActive{code, active});
    log(LogLevel::info, "Sprache " + code + (active ? " an" : " aus"));
}

MockSessionController::Task<void> MockSessionController::setRecording(bool on)
{
    KELVANE_ENTER_STRAND(strand_, setRecording(on));
    recording_ = on;
    log(LogLevel::info, std::string("Aufzeichnung ") + (on ? "an" : "aus"));
}

MockSessionController::Task<void> MockSessionController::setHints(std::string text)
{
    KELVANE_ENTER_STRAND(strand_, setHints(std::move(text)));
    hints_ = std::move(text);
    // Counts hints_, since text has already been moved from.
    log(LogLevel::info, "Hinweise geändert (" + std::to_string(text::graphemeCount(hints_)) + " Zeichen)");
}

// Audience.

MockSessionController::Task<void> MockSessionController::clientConnected(std::string language, bool audio)
{
    KELVANE_ENTER_STRAND(strand_, clientConnected(std::move(language), audio));
    // The index operator creates a missing entry at 0, so the first client of a language gets 1.
    const std::int64_t readers = ++readers_[language];
    if (audio) ++listeners_[language];
    // Announced only when the first reader makes the difference: a second reader of "en" brings
    // the count to 2 and sends nothing, and the always-running language was active before.
    if (readers == 1 && live_ && language != Language::alwaysRunning(source_))
        emit(PipelineEvent::LanguageActive{language, true});
    emit(PipelineEvent::InputLevel{snapshot().inputLevel});
}

MockSessionController::Task<void> MockSessionController::clientDisconnected(std::string language, bool audio)
{
    KELVANE_ENTER_STRAND(strand_, clientDisconnected(std::move(language), audio));
    auto& readers = readers_[language];
    // Stops at 0: a disconnect without a matching connect would otherwise leave -1, and the next
    // reader would count as 0 and not activate the language.
    readers = std::max<std::int64_t>(0, readers - 1);
    if (audio) {
        auto& listeners = listeners_[language];
        listeners = std::max<std::int64_t>(0, listeners - 1);
    }
    emit(PipelineEvent::InputLevel{snapshot().inputLevel});
}

MockSessionController::Task<void> MockSessionController::setAdminInputMeter(std::string client, bool on)
{
    // Uses its own mutex in place of the strand so that adminInputMeterClients() can read the set
    // directly from other threads. Nothing may suspend while the lock is held.
    std::lock_guard lock(meterMutex_);
    if (on) {
        adminInputMeterClients_.insert(std::move(client));
    } else {
        adminInputMeterClients_.erase(client);
        // Counts the switch-off calls, including one for a client that was not in the set.
        ++adminInputMeterOffCount_;
    }
    co_return;
}

// Settings and glossary.

std::string MockSessionController::settingsDocument() const
{
    JSON document = extraSettings_;
    try {
        document["languages"] = json::encode(languages_);
    } catch (const std::exception&) {
        // Languages that cannot be encoded give an empty list, so the rest of the settings remains
        // readable.
        document["languages"] = JSON::array();
    }
    // Written over the copy of extraSettings_: if a client sends a whole document back,
    // applySetting() stores "passwordAdminSet" there like an unknown key, and the value worked out
    // here replaces it.
    document["passwordTechnikSet"] = !config_.passwordTechnician.empty();
    document["passwordAdminSet"] = !config_.passwordAdmin.empty();
    document["tokenTechnikSet"] = !config_.tokenTechnician.empty();
    document["tokenAdminSet"] = !config_.tokenAdmin.empty();
    // Whoever reads the settings learns whether a token is set, never the token itself.
    auto shown = [](const std::string& token) { return token.empty() ? std::string() : std::string(mockSetText); };
    document["tokens"] = JSON{{"control", shown(config_.tokenTechnician)},
                              {"admin", shown(config_.tokenAdmin)},
                              {"read", shown(config_.tokenRead)}};
    document["hints"] = hints_;
    try {
        return json::dump(document);
    } catch (const std::exception&) {
        return "{}";
    }
}

void MockSessionController::applySetting(const std::string& key, const JSON& value)
{
    if (key == "languages") {
        if (!value.is_array()) throw DecodeError("languages", "Liste erwartet");
        // Decoding finishes before the assignment, so a malformed entry throws and leaves the old
        // list in place.
        languages_ = json::decode<std::vector<Language>>(value);
    } else if (key == "passwordTechnik" || key == "passwordAdmin" || key == "hints") {
        // A value of the wrong type is ignored and the old text stays; to clear one of these
        // fields, send an empty string.
        if (!value.is_string()) return;
        auto& field = key == "passwordTechnik" ? config_.passwordTechnician
                      : key == "passwordAdmin" ? config_.passwordAdmin
                                               : hints_;
        field = value.get<std::string>();
    } else if (key == "tokenTechnik" || key == "tokenAdmin") {
        auto& field = key == "tokenTechnik" ? config_.tokenTechnician : config_.tokenAdmin;
        // Anything but a text switches the token off.
        field = value.is_string() ? value.get<std::string>() : std::string();
    } else if (key == "tokens") {
        if (!value.is_object()) return;
        // "control" and "admin" reach the same fields as tokenTechnik and tokenAdmin, but here a
        // missing or non-text value keeps the old token. The read token can be set only this way.
        for (const auto& [name, target] : {std::pair<const char*, std::string*>{"control", &config_.tokenTechnician},
                                           {"admin", &config_.tokenAdmin},
                                           {"read", &config_.tokenRead}})
            if (auto it = value.find(name); it != value.end() && it->is_string()) *target = it->get<std::string>();
    } else {
        // Unknown keys are kept as they come and appear again in settingsDocument().
        extraSettings_[key] = value;
    }
}

MockSessionController::Task<MockSessionController::Bytes> MockSessionController::settingsJSON()
{
    KELVANE_ENTER_STRAND(strand_, settingsJSON());
    co_return settingsDocument();
}

MockSessionController::Task<MockSessionController::Bytes> MockSessionController::updateSettings(Bytes text)
{
    KELVANE_ENTER_STRAND(strand_, updateSettings(std::move(text)));
    const JSON document = json::parse(text);
    // Valid JSON may also be a list or a number; that is refused here, before a field has been
    // changed.
    if (!document.is_object()) throw BadJSON();
    for (const auto& [key, value] : document.items()) applySetting(key, value);
    log(LogLevel::info, "Einstellungen geändert (" + std::to_string(document.size()) + " Felder)");
    co_return settingsDocument();
}

MockSessionController::Task<std::vector<GlossaryEntry>> MockSessionController::glossary()
{
    KELVANE_ENTER_STRAND(strand_, glossary());
    co_return glossary_;
}

MockSessionController::Task<void> MockSessionController::setGlossary(std::vector<GlossaryEntry> entries)
{
    KELVANE_ENTER_STRAND(strand_, setGlossary(std::move(entries)));
    glossary_ = std::move(entries);
    log(LogLevel::info, "Glossar: " + std::to_string(glossary_.size()) + " Einträge");
}

MockSessionController::Task<std::optional<Role>> MockSessionController::checkPassword(std::string password)
{
    KELVANE_ENTER_STRAND(strand_, checkPassword(std::move(password)));
    // Both comparisons always run, so the reply time says nothing about which one matched.
    const bool admin = !config_.passwordAdmin.empty() && credentials::equalSecrets(config_.passwordAdmin, password);
    const bool technician =
        !config_.passwordTechnician.empty() && credentials::equalSecrets(config_.passwordTechnician, password);
    // The higher role is tested first, so if both passwords are the same the answer is admin. An
    // empty configured password matches nothing, not even an empty entry.
    if (admin) co_return Role::admin;
    if (technician) co_return Role::technician;
    co_return std::nullopt;
}

MockSessionController::Task<std::optional<Role>> MockSessionController::checkToken(std::string token)
{
    KELVANE_ENTER_STRAND(strand_, checkToken(std::move(token)));
    const bool admin = !config_.tokenAdmin.empty() && credentials::equalSecrets(config_.tokenAdmin, token);
    const bool technician =
        !config_.tokenTechnician.empty() && credentials::equalSecrets(config_.tokenTechnician, token);
    const bool read = !config_.tokenRead.empty() && credentials::equalSecrets(config_.tokenRead, token);
    // Highest role first, so a token configured for several roles gives the strongest of them.
    if (admin) co_return Role::admin;
    if (technician) co_return Role::technician;
    if (read) co_return Role::read;
    co_return std::nullopt;
}

MockSessionController::Task<void> MockSessionController::setSourceAuto(bool on)
{
    KELVANE_ENTER_STRAND(strand_, setSourceAuto(on));
    sourceAuto_ = on;
    emit(PipelineEvent::SourceAuto{on});
    log(LogLevel::info, on ? std::string("Quellsprache automatisch") : "Quellsprache gesperrt auf " + source_.rawValue);
}

// ProPresenter, cues, look-ahead.

MockSessionController::Task<std::optional<ProPresenterStatus>> MockSessionController::propresenterStatus()
{
    // A fixed answer, independent of ppLive_: what injectScreen() sets shows up in snapshot(), not
    // here.
    ProPresenterStatus status;
    status.host = "127.0.0.1";
    status.playlistName = "Beispiel-Playlist";
    co_return status;
}

MockSessionController::Task<PlaylistMapping> MockSessionController::propresenterMapping()
{
    KELVANE_ENTER_STRAND(strand_, propresenterMapping());
    co_return mapping_;
}

MockSessionController::Task<PlaylistMapping> MockSessionController::setPropresenterMapping(Bytes json)
{
    KELVANE_ENTER_STRAND(strand_, setPropresenterMapping(std::move(json)));
    // Decoded in memory: the mock writes nothing to disk.
    mapping_ = PlaylistMappingStore::decode(json);
    co_return mapping_;
}

MockSessionController::Task<void> MockSessionController::injectCue(Cue cue)
{
    KELVANE_ENTER_STRAND(strand_, injectCue(std::move(cue)));
    cues_.push_back(cue);
    while (cues_.size() > cueLimit) cues_.pop_front();
    emit(PipelineEvent::Cue{std::move(cue)});
}

MockSessionController::Task<std::shared_ptr<ReasoningFeed>> MockSessionController::reasoningFeed()
{
    co_return reasoning_;
}

MockSessionController::Task<std::vector<Cue>> MockSessionController::recentCues(std::int64_t limit,
                                                                                std::optional<double> after)
{
    KELVANE_ENTER_STRAND(strand_, recentCues(limit, after));
    std::deque<Cue> later;
    // after is exclusive: with cues at 1, 2 and 3, after 2 leaves only 3. Without it all stored
    // cues qualify, and the limit then keeps the newest.
    for (const auto& cue : cues_)
        if (!after || cue.t > *after) later.push_back(cue);
    co_return newestOf(later, limit);
}

MockSessionController::Task<void> MockSessionController::injectScreen(std::optional<ScreenState> screen,
                                                                      std::optional<CountdownState> countdown)
{
    KELVANE_ENTER_STRAND(strand_, injectScreen(std::move(screen), std::move(countdown)));
    // Starts from the last injected state, so fields other than the connection, screen and
    // countdown keep their values.
    ProPresenterStatus status = ppLive_.value_or(ProPresenterStatus{});
    status.connected = true;
    // The old values are saved before being overwritten, as the events below depend on what
    // changed.
    const auto oldScreen = status.screen;
    const auto oldCountdown = status.countdown;
    status.screen = screen;
    status.countdown = countdown;
    ppLive_ = status;
    // Injecting the same state again sends nothing. A screen that disappears is stored without an
    // event, whereas a countdown that ends is sent as an empty value.
    if (screen && screen != oldScreen) emit(PipelineEvent::Screen{*screen});
    if (countdown != oldCountdown) emit(PipelineEvent::Countdown{countdown});
}

MockSessionController::Task<LookaheadPause> MockSessionController::lookaheadPause()
{
    KELVANE_ENTER_STRAND(strand_, lookaheadPause());
    co_return kiPause_;
}

MockSessionController::Task<LookaheadPause> MockSessionController::setLookaheadPause(bool paused,
                                                                                     std::optional<std::string> from)
{
    KELVANE_ENTER_STRAND(strand_, setLookaheadPause(paused, std::move(from)));
    // Repeating the current state keeps the first since and by and sends no event.
    if (paused == kiPause_.paused) co_return kiPause_;
    if (paused) {
        kiPause_.paused = true;
        kiPause_.since = clock_->now();
        kiPause_.by = LookaheadPause::clean(from);
    } else {
        // Replaced as a whole, so the time and name of the old pause do not linger.
        kiPause_ = LookaheadPause{};
    }
    emit(PipelineEvent::Lookahead{kiPause_});
    co_return kiPause_;
}

MockSessionController::Task<std::optional<TestFileMedia>> MockSessionController::testFileMedia(std::string id)
{
    // Read without the strand, which works because applySetting() changes only passwords and
    // tokens in config_. A setting that altered testMedia, or one of the folders below, would need
    // the hop here too.
    if (id != testMediaID || !config_.testMedia) co_return std::nullopt;
    co_return TestFileMedia{*config_.testMedia, "video/mp4"};
}

// Logs and folders.

MockSessionController::Task<std::optional<MockSessionController::Path>> MockSessionController::recordingsFolder()
{
    co_return config_.recordingsFolder;
}

MockSessionController::Task<std::optional<MockSessionController::Path>> MockSessionController::logFolder()
{
    co_return config_.logFolder;
}

MockSessionController::Task<std::vector<LogLine>> MockSessionController::recentLog(std::int64_t limit)
{
    KELVANE_ENTER_STRAND(strand_, recentLog(limit));
    co_return newestOf(log_, limit);
}

MockSessionController::Task<void> MockSessionController::noteLine(LogLevel level, std::string message)
{
    KELVANE_ENTER_STRAND(strand_, noteLine(level, std::move(message)));
    // Goes through log(), so an outside line gets the clock's time, counts towards the limit and
    // reaches the subscribers like the mock's own.
    log(level, std::move(message));
}

} // namespace kelvane
