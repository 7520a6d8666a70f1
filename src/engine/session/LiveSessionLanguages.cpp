// Target languages, readers, listeners and changes of the spoken language.
#include <algorithm>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/translation/TranslationCoordinator.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/seam/SessionHelpers.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t sourceChangeLimit = 32;

// A client seen exactly 10.0 s ago still counts, both in hasRecentHeartbeat() and in
// pruneHeartbeats(), which drops only older ones.
constexpr double heartbeatWindow = 10.0;

bool hasRecentHeartbeat(const LiveSessionState::LanguageState& languages, const std::string& code, double t)
{
    auto it = languages.audience.find(code);
    if (it == languages.audience.end()) return false;
    const auto& clients = it->second.heartbeats;
    return std::any_of(clients.begin(), clients.end(),
                       [&](const auto& entry) { return t - entry.second <= heartbeatWindow; });
}

} // namespace

LiveSession::Task<void> LiveSession::setLanguage(std::string code, bool active)
{
    KELVANE_ENTER_STRAND(strand_, setLanguage(std::move(code), active));
    auto language = Language::byCode(code, settings().languages);
    if (!language || !language->offered) co_return;
    if (code == Language::alwaysRunning(service_.source)) {
        if (!active) note(LogLevel::info, "Sprache " + code + " läuft immer, „aus“ ohne Wirkung");
        co_return;
    }
    auto& l = languages_;
    if (active) {
        // Switching on starts the same grace as losing the last reader: if nobody wants the
        // language, reconcileTextLanguages() stops it after textStopSeconds.
        l.audience[code].textIdleSince = now();
        l.textForListeningOnly.erase(code);
        if (service_.live && !l.textRunning.contains(code))
            note(LogLevel::info, "Sprache " + code + ": Text gestartet (Kontrolle/Steuerung)");
        // Put into the running set by hand, since reconcileTextLanguages() gives a grace only to
        // running languages. It is then no longer new to that method, so LanguageActive has to be
        // sent here.
        l.textRunning.insert(code);
        if (service_.live) emit(PipelineEvent::LanguageActive{code, true});
    } else if (auto it = l.audience.find(code); it != l.audience.end() && it->second.textIdleSince) {
        // Backdates the idle time so the grace is over at once: with 60 s and a clock at 500 it
        // becomes 440, and 500 - 440 reaches 60. A language still in use is kept by
        // isLanguageWanted() all the same.
        it->second.textIdleSince = now() - settings().textStopSeconds;
    }
    co_await updateActiveLanguages();
}

void LiveSession::pruneHeartbeats(const std::string& code)
{
    const double t = now();
    auto& audience = languages_.audience[code];
    auto& clients = audience.heartbeats;
    std::erase_if(clients, [&](const auto& entry) { return t - entry.second > heartbeatWindow; });
    audience.listeners = static_cast<int>(clients.size());
    std::erase_if(audience.adminHeartbeats, [&](const auto& entry) { return t - entry.second > heartbeatWindow; });
}

int LiveSession::readerCount(const std::string& code) const
{
    auto it = languages_.audience.find(code);
    return it == languages_.audience.end() ? 0 : it->second.readers.value_or(0);
}

int LiveSession::listenerCount(const std::string& code) const
{
    auto it = languages_.audience.find(code);
    return it == languages_.audience.end() ? 0 : it->second.listeners.value_or(0);
}

std::vector<std::string> LiveSession::activeTextLanguages() const
{
    std::vector<std::string> out;
    if (!service_.live) return out;
    for (const auto& language : settings().languages)
        if (language.offered && languages_.textRunning.contains(language.code)) out.push_back(language.code);
    return out;
}

// A voice needs the text it speaks, so a running or starting lane, or an interface line, holds the
// translation even with nobody reading. The text grace therefore begins only after the lane is
// gone.
bool LiveSession::isLanguageWanted(const std::string& code) const
{
    return readerCount(code) > 0 || listenerCount(code) > 0 || languages_.lanes.contains(code) ||
           languages_.startingLanes.contains(code) || areas_->interfaceOutputs_->carries(code);
}

// Works out the running set and returns what started and what stopped, but sends no
// LanguageActive: updateActiveLanguages() does that, while start() calls this directly and
// announces the languages after Live. Outside a service nothing is touched.
std::pair<std::vector<std::string>, std::vector<std::string>> LiveSession::reconcileTextLanguages()
{
    assertOnStrand();
    if (!service_.live) return {};
    auto& l = languages_;
    const double t = now();
    const double grace = settings().textStopSeconds;
    const std::string always = Language::alwaysRunning(service_.source);
    auto clearIdle = [&](const std::string& c) {
        if (auto it = l.audience.find(c); it != l.audience.end()) it->second.textIdleSince.reset();
    };
    std::set<std::string> wanted;
    for (const auto& language : settings().languages) {
        if (!language.offered) continue;
        const std::string& c = language.code;
        if (c == always || isLanguageWanted(c)) {
            clearIdle(c);
            wanted.insert(c);
            continue;
        }
        if (!l.textRunning.contains(c)) continue;
        if (l.textStopNow.contains(c)) {
            clearIdle(c);
            note(LogLevel::info, "Sprache " + c + ": Reinhören beendet, niemand liest, Übersetzung gestoppt");
            continue;
        }
        auto& idleSince = l.audience[c].textIdleSince;
        // With a grace of 60 s, a language first found unused at 100 keeps running at 159 and
        // stops at 160. Being wanted in between clears the mark, and the count starts afresh.
        if (!idleSince) idleSince = t;
        if (t - *idleSince >= grace) {
            idleSince.reset();
            note(LogLevel::info, "Sprache " + c + ": " + formatDuration(grace) + " ohne Leser, Übersetzung gestoppt");
            continue;
        }
        wanted.insert(c);
    }
    for (auto& [code, audience] : l.audience)
        if (!wanted.contains(code)) audience.textIdleSince.reset();
    l.textStopNow.clear();

    std::vector<std::string> started, stopped;
    // Both sets are sorted, as set_difference requires, and are compared before textRunning is
    // replaced. With {de, en} running and {en, fr} wanted, fr has started and de has stopped.
    std::set_difference(wanted.begin(), wanted.end(), l.textRunning.begin(), l.textRunning.end(),
                        std::back_inserter(started));
    std::set_difference(l.textRunning.begin(), l.textRunning.end(), wanted.begin(), wanted.end(),
                        std::back_inserter(stopped));
    auto noReaders = [&](const std::string& c) { return readerCount(c) == 0; };
    // Marks languages that began with neither readers nor a fresh heartbeat, such as for an
    // interface line. The step after it takes the mark away as soon as either appears, or when the
    // language stops.
    for (const auto& c : started)
        if (c != always && noReaders(c) && !hasRecentHeartbeat(languages_, c, now())) l.textForListeningOnly.insert(c);
    std::erase_if(l.textForListeningOnly, [&](const std::string& c) {
        return !wanted.contains(c) || !noReaders(c) || hasRecentHeartbeat(languages_, c, now()) || c == always;
    });
    l.textRunning = std::move(wanted);
    return {std::move(started), std::move(stopped)};
}

LiveSession::Task<void> LiveSession::updateActiveLanguages()
{
    assertOnStrand();
    auto [started, stopped] = reconcileTextLanguages();
    for (const auto& c : started) emit(PipelineEvent::LanguageActive{c, true});
    for (const auto& c : stopped) emit(PipelineEvent::LanguageActive{c, false});
    // Also without a change here: a caller may have put a language into the running set itself.
    if (translation_.coordinator) translation_.coordinator->setActiveLanguages(activeTextLanguages());
    co_return;
}

// Empty means no stop is pending. With 60 s of grace and idle since 100, the answer at 130 is 30;
// a language not yet marked idle gets the full 60, and an overdue one 0.
std::optional<double> LiveSession::textStopIn(const std::string& code) const
{
    if (!service_.live || !languages_.textRunning.contains(code)) return std::nullopt;
    if (code == Language::alwaysRunning(service_.source) || isLanguageWanted(code)) return std::nullopt;
    const double t = now();
    auto it = languages_.audience.find(code);
    const double since = it == languages_.audience.end() ? t : it->second.textIdleSince.value_or(t);
    return std::max(0.0, settings().textStopSeconds - (t - since));
}

// Empty means the lane is in use or does not exist. A lane started at 50 with its last heartbeat
// at 100 is in use until 110 and idle since 110 from then on; had nobody heard it, it would count
// as idle since 50.
std::optional<double> LiveSession::voiceIdleSince(const std::string& code) const
{
    auto lane = languages_.lanes.find(code);
    if (lane == languages_.lanes.end()) return std::nullopt;
    // The computer itself playing the language, or an interface line, keeps it heard.
    if ((listening_.on && listening_.source == code) || areas_->interfaceOutputs_->carries(code)) return std::nullopt;
    auto audience = languages_.audience.find(code);
    const bool heard = audience != languages_.audience.end();
    const auto held = areas_->interfaceOutputs_->lastHeldAt(code);
    const double lastUse =
        std::max({heard ? audience->second.lastHeartbeatAt.value_or(0.0) : 0.0,
                  heard ? audience->second.lastAdminHeartbeatAt.value_or(0.0) : 0.0, held.value_or(0.0)});
    if (now() < lastUse + heartbeatWindow) return std::nullopt;
    return std::max(lane->second.startedAt, lastUse + heartbeatWindow);
}

LiveSession::Task<void> LiveSession::listenerTick()
{
    assertOnStrand();
    // runListenerTimer() calls this about once a second, so the recount runs about every five
    // seconds, also outside a service.
    if (++languages_.runtimeTicks % 5 == 0) co_await recountListeners();
    co_await areas_->interfaceOutputs_->refresh();
    if (!service_.live) co_return;

    // Languages that admin listeners held at the last tick and no longer do.
    std::set<std::string> held;
    for (const auto& [code, lane] : languages_.lanes)
        if (adminListenerCount(code) > 0) held.insert(code);
    std::vector<std::string> released;
    std::set_difference(languages_.adminHeldLastTick.begin(), languages_.adminHeldLastTick.end(), held.begin(),
                        held.end(), std::back_inserter(released));
    for (const auto& code : released) co_await releaseLaneIfUnheard(code);
    // releaseLaneIfUnheard() was awaited, so lanes may have gone meanwhile; their codes are
    // dropped, or the next tick would see them as released.
    std::erase_if(held, [&](const std::string& code) { return !languages_.lanes.contains(code); });
    languages_.adminHeldLastTick = std::move(held);

    std::vector<std::string> codes;
    for (const auto& [code, lane] : languages_.lanes) codes.push_back(code);
    const double idleStop = settings().idleStreamStopSeconds;
    for (const auto& code : codes) {
        auto since = voiceIdleSince(code);
        // Asked anew for each lane, since stopping the one before it suspends. The 10 s heartbeat
        // window comes on top: with an idle stop of 60 s, a last heartbeat at 100 ends the voice
        // at 170 at the earliest.
        if (!since || now() - *since < idleStop) continue;
        note(LogLevel::info, "Audio " + code + ": " + formatDuration(idleStop) + " ohne Hörer, Stimme gestoppt");
        co_await stopLane(code);
        auto& audience = languages_.audience[code];
        audience.heartbeats.clear();
        audience.listeners = 0;
    }
    co_await updateActiveLanguages();
}

// Returns true only when service_.source really changes, though a change naming the current
// language is still recorded in the list.
bool LiveSession::noteSourceChange(const SourceLanguage& language, double at)
{
    assertOnStrand();
    auto& changes = pipeline_.sourceChanges;
    const bool known = std::any_of(changes.begin(), changes.end(),
                                   [&](const SourceChange& c) { return c.at == at && c.source == language; });
    if (!known) {
        changes.push_back(SourceChange{at, language});
        // Reports may arrive late, so the list is put back in time order; entries with equal times
        // keep their order of arrival. A 33rd entry then pushes out the earliest.
        std::stable_sort(changes.begin(), changes.end(),
                         [](const SourceChange& a, const SourceChange& b) { return a.at < b.at; });
        if (changes.size() > sourceChangeLimit)
            changes.erase(changes.begin(), changes.end() - static_cast<std::ptrdiff_t>(sourceChangeLimit));
    }
    if (language == service_.source) return false;
    service_.source = language;
    emit(PipelineEvent::Source{language});
    emit(PipelineEvent::Partial{"", language});
    std::weak_ptr<LiveSession> weak = weak_from_this();
    // Spawned because this function is not a coroutine. The weak pointer is a parameter, not a
    // capture: parameters are kept in the coroutine frame, while captures would die with the
    // lambda object at the end of this statement.
    tasks_.spawn(
        [](std::weak_ptr<LiveSession> weak) -> Task<void> {
            if (auto self = weak.lock()) co_await self->updateActiveLanguages();
        }(weak),
        "Sprachen nach Quellsprache");
    note(LogLevel::info, "Quellsprache erkannt: " + language.rawValue);
    return true;
}

LiveSession::Task<void> LiveSession::flushOpenSentence()
{
    assertOnStrand();
    if (translating())
        co_await commit(pipeline_.segmenter->flush());
    else
        pipeline_.segmenter->discard();
}

// The times in the changes count from timeBase: 4.0 with a base of 120.0 becomes 124.0. changed is
// only ever set, not reset, so a switch to another language and back within one batch still
// counts.
void LiveSession::applyDualChanges(std::vector<DualRecognizerControl::Change> changes, bool& changed)
{
    for (const auto& change : changes)
        if (noteSourceChange(change.language, change.at + pipeline_.timeBase)) changed = true;
}

void LiveSession::onDualSourceChange()
{
    assertOnStrand();
    if (!service_.live || !pipeline_.dualControl) return;
    bool changed = false;
    applyDualChanges(pipeline_.dualControl->takeChanges(), changed);
    if (!changed) return;
    std::weak_ptr<LiveSession> weak = weak_from_this();
    tasks_.spawn(
        [](std::weak_ptr<LiveSession> weak) -> Task<void> {
            if (auto self = weak.lock()) co_await self->flushOpenSentence();
        }(weak),
        "Offener Satz nach Sprachwechsel");
}

} // namespace kelvane
