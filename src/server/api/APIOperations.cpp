#include "server/api/APIOperations.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>

#include "core/control/ControllerError.hpp"
#include "core/control/CostsController.hpp"
#include "core/control/CueController.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/ProPresenterController.hpp"
#include "core/control/RunningOrderController.hpp"
#include "core/control/SessionControlController.hpp"
#include "core/control/SessionLogController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "core/control/SettingsController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/text/Text.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"
#include "server/RecordingArchive.hpp"
#include "server/TranscriptSearch.hpp"
#include "server/api/APIRender.hpp"
#include "server/format/APIFormat.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

namespace {

// The running order's largest body, as the PUT route takes it.
constexpr std::size_t runningOrderBodyLimit = 262144;

std::int64_t clampTo(std::int64_t value, std::int64_t low, std::int64_t high) { return std::clamp(value, low, high); }

JSON objectOf(std::string_view bytes) { return APIFormat::parseObject(bytes); }

std::string lowered(std::string_view s) { return text::lower(s); }

std::size_t characters(std::string_view s) { return text::graphemeCount(s); }

std::string firstCharacters(std::string_view s, std::size_t n) { return std::string(text::prefixGraphemes(s, n)); }

std::string trimmedBlanks(std::string_view s)
{
    // White space but not line breaks.
    return std::string(text::trimBlanks(s));
}

const JSON* textMember(const JSON& object, std::string_view key)
{
    const JSON* m = json::member(object, key);
    return m && m->is_string() ? m : nullptr;
}

// A term as the glossary tells terms apart: the store keys its entries by the canonical form
// (an accent composed or decomposed is the same letter), and the API finds them without case.
std::string glossaryTermKey(std::string_view term) { return text::lower(text::nfc(term)); }

// The entry of that term: the first canonically equal to it, else the first equal without case.
std::optional<std::size_t> findEntry(const std::vector<GlossaryEntry>& entries, const std::string& term)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (text::canonicallyEqual(entries[i].term, term)) return i;
    const std::string key = glossaryTermKey(term);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (glossaryTermKey(entries[i].term) == key) return i;
    return std::nullopt;
}

// A translation's language key as the glossary takes it.
bool usableCode(std::string_view code) { return !code.empty() && characters(code) <= 12 && isSafePathComponent(code); }

bool isLogDate(std::string_view date)
{
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    for (std::size_t i = 0; i < date.size(); ++i)
        if (i != 4 && i != 7 && (date[i] < '0' || date[i] > '9')) return false;
    return true;
}

// The last `limit` bytes of a file, cut to whole lines; none when it cannot be read.
std::optional<std::string> tailOfFile(const std::filesystem::path& file, std::size_t limit)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    const auto from = static_cast<std::streamoff>(
        static_cast<std::size_t>(size) > limit ? static_cast<std::size_t>(size) - limit : 0);
    in.seekg(from);
    std::string data(static_cast<std::size_t>(size - from), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (!in && !in.eof()) return std::nullopt;
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (from > 0) {
        // The first line began before the part read.
        const auto lf = data.find('\n');
        data.erase(0, lf == std::string::npos ? data.size() : lf + 1);
    }
    return data;
}

std::string logLineText(const LogLine& line)
{
    return isotime::format(std::floor(line.t)) + " [" + std::string(toString(line.level)) + "] " + line.message;
}

std::vector<std::string> logFiles(const std::optional<std::filesystem::path>& folder)
{
    std::vector<std::string> names;
    if (!folder) return names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("app-") && name.ends_with(".log")) names.push_back(name);
    }
    std::sort(names.rbegin(), names.rend());
    return names;
}

JSON firstOf(const std::vector<std::string>& names, std::size_t n)
{
    JSON list = JSON::array();
    for (std::size_t i = 0; i < names.size() && i < n; ++i) list.push_back(names[i]);
    return list;
}

} // namespace

bool APIOperations::isLiveID(std::string_view id) { return id == "aktuell" || id == "current" || id == "live"; }

APIOperations::APIOperations(const ControllerRoles& roles, APIShared& shared, std::optional<HistorySource> source)
    : status_(*roles.get<SessionStatusController>()), control_(*roles.get<SessionControlController>()),
      settings_(*roles.get<SettingsController>()), log_(*roles.get<SessionLogController>()),
      costs_(*roles.get<CostsController>()), runningOrder_(*roles.get<RunningOrderController>()),
      glossary_(*roles.get<GlossaryController>()), speakers_(*roles.get<SpeakerController>()),
      cues_(*roles.get<CueController>()), propresenter_(*roles.get<ProPresenterController>()), shared_(shared),
      source_(source)
{
}

double APIOperations::now() const
{
    if (shared_.now) return shared_.now();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::optional<double> APIOperations::sessionStart(const SessionInfo& status, double at) const
{
    if (!status.live || !status.uptime) return std::nullopt;
    return APIFormat::rounded(at - *status.uptime, 3);
}

// Arguments are named before the co_await (g++ 12 co_await temporaries, CONTRIBUTING.md).
template <class T>
APIOperations::Task<T> APIOperations::recorded(const char* area, const char* was, std::function<Task<T>()>& change)
{
    if (!shared_.history) co_return co_await change();
    std::string name(area);
    std::optional<std::string> title;
    if (was) title = was;
    co_return co_await shared_.history->recorded<T>(std::move(name), std::move(title), source_, change);
}

template <> APIOperations::Task<void> APIOperations::recorded<void>(const char* area, const char* was,
                                                                    std::function<Task<void>()>& change)
{
    if (!shared_.history) {
        co_await change();
        co_return;
    }
    std::string name(area);
    std::optional<std::string> title;
    if (was) title = was;
    co_await shared_.history->recorded<void>(std::move(name), std::move(title), source_, change);
}

APIOperations::Task<void> APIOperations::note(std::string_view message)
{
    std::string line(message);
    co_await log_.noteLine(LogLevel::info, std::move(line));
}

std::optional<std::string> APIOperations::idText(const JSON& object, std::string_view key)
{
    const JSON* m = json::member(object, key);
    if (!m) return std::nullopt;
    if (m->is_string()) {
        const std::string_view t = text::trim(m->get_ref<const std::string&>());
        if (t.empty()) return std::nullopt;
        return firstCharacters(t, 80);
    }
    if (m->is_number_integer()) return m->dump();
    return std::nullopt;
}

// Reads.

APIOperations::Task<std::int64_t> APIOperations::newestSeq()
{
    const auto newest = co_await status_.sentences(0, 1);
    co_return newest.empty() ? 0 : newest.back().seq;
}

APIOperations::Task<JSON> APIOperations::status()
{
    const SessionInfo info = co_await status_.status();
    const std::int64_t seq = co_await newestSeq();
    JSON out = APIFormat::status(info, seq, now());
    out["schluessel"] = shared_.keySources ? shared_.keySources() : JSON::object();
    co_return out;
}

APIOperations::Task<JSON> APIOperations::languages()
{
    const SessionInfo info = co_await status_.status();
    const std::string bytes = co_await settings_.settingsJSON();
    const JSON settings = objectOf(bytes);
    std::map<std::string, const LanguageStatus*> rows;
    for (const auto& row : info.languages) rows.emplace(row.code, &row);
    JSON out = JSON::array();
    const JSON* list = json::member(settings, "languages");
    if (!list || !list->is_array()) co_return out;
    for (const auto& language : *list) {
        const JSON* code = textMember(language, "code");
        if (!code) continue;
        const std::string c = code->get<std::string>();
        const JSON* native = textMember(language, "nativeName");
        const JSON* english = textMember(language, "englishName");
        const JSON* rtl = json::member(language, "rtl");
        const JSON* offered = json::member(language, "offered");
        JSON item{{"code", c},
                  {"nativeName", native ? native->get<std::string>() : c},
                  {"englishName", english ? english->get<std::string>() : std::string()},
                  {"rtl", rtl && rtl->is_boolean() && rtl->get<bool>()},
                  {"offered", offered && offered->is_boolean() && offered->get<bool>()},
                  {"isSource", c == info.source.rawValue}};
        if (auto it = rows.find(c); it != rows.end()) {
            const JSON row = APIFormat::language(*it->second);
            for (const auto& [key, value] : row.items())
                if (key != "code" && key != "name" && key != "rtl") item[key] = value;
        }
        out.push_back(std::move(item));
    }
    co_return out;
}

APIOperations::Task<JSON> APIOperations::transcript(std::int64_t since, std::int64_t limit, LangFilter filter)
{
    const SessionInfo info = co_await status_.status();
    const double at = now();
    const auto start = sessionStart(info, at);
    const auto list = co_await status_.sentences(since, clampTo(limit, 1, 5000));
    const std::int64_t seq = co_await newestSeq();
    JSON sentences = JSON::array();
    for (const auto& s : list) sentences.push_back(APIFormat::sentence(s, filter, start));
    co_return JSON{{"session", info.live ? JSON("aktuell") : JSON(nullptr)},
                   {"live", info.live},
                   {"source", info.source.rawValue},
                   {"seq", seq},
                   {"sessionStart", start ? JSON(*start) : JSON(nullptr)},
                   {"sentences", std::move(sentences)}};
}

APIOperations::Task<JSON> APIOperations::sessions(std::int64_t limit)
{
    const SessionInfo info = co_await status_.status();
    JSON current = nullptr;
    if (info.live) {
        const auto start = sessionStart(info, now());
        const std::int64_t seq = co_await newestSeq();
        current = JSON{{"id", "aktuell"},
                       {"title", info.title},
                       {"sessionStart", start ? JSON(*start) : JSON(nullptr)},
                       {"seq", seq},
                       {"paused", info.paused}};
    }
    JSON recordings = JSON::array();
    const auto folder = co_await log_.recordingsFolder();
    if (folder) {
        const RecordingArchive archive{*folder};
        for (const auto& entry : archive.entries(clampTo(limit, 1, 500))) recordings.push_back(entry.json());
    }
    co_return JSON{{"current", std::move(current)}, {"recordings", std::move(recordings)}};
}

APIOperations::Task<APIOperations::Loaded> APIOperations::loadTranscript(const std::string& id)
{
    if (isLiveID(id)) {
        const SessionInfo info = co_await status_.status();
        auto list = co_await status_.sentences(0, 5000);
        co_return Loaded{std::move(list), sessionStart(info, now())};
    }
    const auto folder = co_await log_.recordingsFolder();
    if (!folder) throw APIError::notFound("Sitzung " + id + " nicht gefunden");
    const RecordingArchive archive{*folder};
    if (!archive.exists(id)) throw APIError::notFound("Sitzung " + id + " nicht gefunden");
    co_return Loaded{archive.transcript(id), archive.startedAt(id)};
}

APIOperations::Task<JSON> APIOperations::sessionTranscript(std::string id, std::int64_t since, std::int64_t limit,
                                                           LangFilter filter)
{
    const Loaded loaded = co_await loadTranscript(id);
    std::vector<const Sentence*> kept;
    for (const auto& s : loaded.sentences)
        if (s.seq > since) kept.push_back(&s);
    // Pages run forward: the first `limit` after `since`, so that the next page starts after
    // the last number of this one and a service is read from its start.
    const auto n = static_cast<std::size_t>(clampTo(limit, 1, 5000));
    if (kept.size() > n) kept.resize(n);
    JSON sentences = JSON::array();
    for (const auto* s : kept) sentences.push_back(APIFormat::sentence(*s, filter, loaded.start));
    JSON out{{"session", id},
             {"sessionStart", loaded.start ? JSON(*loaded.start) : JSON(nullptr)},
             {"count", loaded.sentences.size()},
             {"sentences", std::move(sentences)}};
    if (!isLiveID(id)) {
        const auto folder = co_await log_.recordingsFolder();
        if (folder) out["info"] = RecordingArchive{*folder}.entry(id).json();
    }
    co_return out;
}

APIOperations::Task<JSON> APIOperations::search(std::string query, LangFilter filter, std::int64_t sessions,
                                                std::int64_t limit)
{
    const std::string q(text::trim(query));
    if (characters(q) < 2) throw APIError::badRequest("Suchtext zu kurz (mind. 2 Zeichen)");
    const std::int64_t n = clampTo(limit, 1, 500);
    std::vector<TranscriptSearch::Hit> hits;
    JSON searched = JSON::array();
    const SessionInfo info = co_await status_.status();
    // The running service's own recording holds the sentences searched as "aktuell" already.
    std::optional<std::string> running;
    if (info.live) {
        const auto list = co_await status_.sentences(0, 5000);
        for (auto& h : TranscriptSearch::search(q, list, "aktuell", filter, n)) hits.push_back(std::move(h));
        searched.push_back("aktuell");
        running = co_await log_.runningRecording();
    }
    const auto folder = co_await log_.recordingsFolder();
    if (folder) {
        const RecordingArchive archive{*folder};
        for (const auto& entry : archive.entries(clampTo(sessions, 1, 200), running)) {
            if (static_cast<std::int64_t>(hits.size()) >= n) break;
            const auto list = archive.transcript(entry.id);
            for (auto& h :
                 TranscriptSearch::search(q, list, entry.id, filter, n - static_cast<std::int64_t>(hits.size())))
                hits.push_back(std::move(h));
            searched.push_back(entry.id);
        }
    }
    JSON list = JSON::array();
    for (const auto& h : hits) {
        JSON item{{"session", h.session}, {"seq", h.seq}, {"lang", h.lang}, {"text", h.text}};
        if (h.start) item["start"] = APIFormat::rounded(*h.start, 3);
        list.push_back(std::move(item));
    }
    co_return JSON{{"query", q}, {"searched", std::move(searched)}, {"count", hits.size()}, {"hits", std::move(list)}};
}

APIOperations::Task<JSON> APIOperations::propresenter()
{
    const SessionInfo info = co_await status_.status();
    const auto& p = info.propresenter;
    auto slide = APIFormat::propresenter(p);
    JSON out{{"slide", slide ? std::move(*slide) : JSON(nullptr)},
             {"leinwand", APIFormat::screen(p ? p->screen : std::nullopt)},
             {"countdown", p && p->countdown ? APIFormat::countdown(p->countdown, now()) : JSON(nullptr)},
             {"timers", p ? JSON(p->timerNames) : JSON::array()}};
    const auto context = co_await propresenter_.propresenterContext();
    if (context) {
        JSON playlists = JSON::array();
        std::vector<BibleReference> references;
        for (const auto& pl : context->playlists) {
            JSON presentations = JSON::array();
            for (const auto& pr : pl.presentations) {
                presentations.push_back(JSON{{"name", pr.name}, {"slides", pr.slides.size()}});
                for (const auto& slideItem : pr.slides)
                    for (const auto& r : slideItem.references)
                        if (std::find(references.begin(), references.end(), r) == references.end())
                            references.push_back(r);
            }
            playlists.push_back(JSON{{"name", pl.name}, {"presentations", std::move(presentations)}});
        }
        JSON refs = JSON::array();
        for (const auto& r : references) refs.push_back(r.description());
        out["playlists"] = std::move(playlists);
        out["references"] = std::move(refs);
        out["preparedVerses"] = context->preparedVerses.size();
        out["contextAt"] = context->createdAt;
    }
    co_return out;
}

APIOperations::Task<JSON> APIOperations::briefing()
{
    const SessionInfo info = co_await status_.status();
    const std::string bytes = co_await settings_.settingsJSON();
    const JSON settings = objectOf(bytes);
    const JSON* translator = json::member(settings, "translator");
    const JSON* topic = translator ? textMember(*translator, "topic") : nullptr;
    co_return JSON{{"hints", info.hints}, {"topic", topic ? topic->get<std::string>() : std::string()}};
}

APIOperations::Task<JSON> APIOperations::log(std::int64_t lines, std::optional<std::string> level,
                                             std::optional<std::string> date, std::optional<std::string> contains)
{
    const auto n = static_cast<std::size_t>(clampTo(lines, 1, 2000));
    std::optional<std::string> filter;
    if (contains) {
        std::string folded = TranscriptSearch::fold(*contains);
        if (!folded.empty()) filter = std::move(folded);
    }
    if (level && *level != "info" && *level != "warning" && *level != "error")
        throw APIError::badRequest("level muss info, warning oder error sein");
    const auto folder = co_await log_.logFolder();
    if (!folder && date) throw APIError::notFound("keine Log-Dateien");
    const std::vector<std::string> files = logFiles(folder);

    if (date && folder) {
        if (!isLogDate(*date)) throw APIError::badRequest("date im Format JJJJ-MM-TT");
        const auto data = tailOfFile(*folder / ("app-" + *date + ".log"), logReadLimit);
        if (!data || !text::isValidUTF8(*data)) throw APIError::notFound("kein Log für " + *date);
        std::vector<std::string_view> kept;
        std::string_view rest = *data;
        const std::string tag = level ? "[" + *level + "]" : std::string();
        while (!rest.empty()) {
            const auto lf = rest.find('\n');
            const std::string_view line = rest.substr(0, lf);
            rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
            if (line.empty()) continue;
            if (level && line.find(tag) == std::string_view::npos) continue;
            if (filter && TranscriptSearch::fold(line).find(*filter) == std::string::npos) continue;
            kept.push_back(line);
        }
        JSON list = JSON::array();
        for (std::size_t i = kept.size() > n ? kept.size() - n : 0; i < kept.size(); ++i)
            list.push_back(std::string(kept[i]));
        co_return JSON{{"date", *date}, {"files", firstOf(files, 30)}, {"lines", std::move(list)}};
    }

    const auto recent = co_await log_.recentLog(2000);
    std::vector<const LogLine*> kept;
    for (const auto& line : recent) {
        if (level && toString(line.level) != *level) continue;
        if (filter && TranscriptSearch::fold(line.message).find(*filter) == std::string::npos) continue;
        kept.push_back(&line);
    }
    JSON list = JSON::array();
    for (std::size_t i = kept.size() > n ? kept.size() - n : 0; i < kept.size(); ++i)
        list.push_back(logLineText(*kept[i]));
    co_return JSON{{"files", firstOf(files, 30)}, {"lines", std::move(list)}};
}

APIOperations::Task<JSON> APIOperations::costs()
{
    const SessionInfo info = co_await status_.status();
    const std::string balances = co_await costs_.costsJSON();
    JSON out{{"balances", objectOf(balances)}};
    if (info.tokenUsage) out["claude"] = encodedObject(*info.tokenUsage);
    if (info.voiceUsage) out["elevenLabsCharacters"] = encodedObject(*info.voiceUsage);
    if (info.elevenCredits) out["elevenCredits"] = encodedObject(*info.elevenCredits);
    if (info.voice)
        out["voiceSession"] = JSON{{"sessionUSD", info.voice->sessionUSD},
                                   {"costPerMinute", info.voice->costPerMinute},
                                   {"costLimitUSD", info.voice->costLimitUSD},
                                   {"blocked", info.voice->costBlocked}};
    co_return out;
}

APIOperations::Task<JSON> APIOperations::runningOrder()
{
    const RunningOrder order = co_await runningOrder_.runningOrder();
    JSON out = encodedObject(order);
    // Stored to the full precision of the clock; the API writes its times to the millisecond.
    if (order.changed && std::isfinite(*order.changed)) out["geaendert"] = APIFormat::rounded(*order.changed, 3);
    out["verse"] = order.verse().size();
    const auto shown = co_await runningOrder_.runningOrderShownList();
    const auto warnings = co_await runningOrder_.runningOrderWarnings();
    out["gezeigt"] = shown;
    out["warnungen"] = warnings;
    out["namen"] = order.names().size();
    JSON passages = JSON::array();
    for (const auto& s : order.passages()) {
        JSON item{{"id", s.entryID}, {"stelle", s.reference.description()}};
        if (s.partID) item["teil"] = *s.partID;
        passages.push_back(std::move(item));
    }
    out["stellen"] = std::move(passages);
    const SessionInfo info = co_await status_.status();
    if (info.lookahead)
        out["vorausschau"] =
            JSON{{"enabled", info.lookahead->enabled}, {"regieDenker", info.lookahead->cueDirector},
                 {"active", info.lookahead->active},   {"available", info.lookahead->available},
                 {"model", info.lookahead->model},     {"regieModel", info.lookahead->cueDirectorModel},
                 {"pausiert", info.lookahead->paused}};
    co_return out;
}

APIOperations::Task<JSON> APIOperations::glossarySuggestions(std::int64_t sessions, std::int64_t minCount)
{
    std::string answer;
    try {
        answer = co_await glossary_.glossarySuggestions(sessions, minCount);
    } catch (const ControllerError& e) {
        throw APIError::badRequest(e.text());
    }
    co_return objectOf(answer);
}

APIOperations::Task<JSON> APIOperations::lookahead()
{
    const LookaheadPause pause = co_await cues_.lookaheadPause();
    JSON out = APIFormat::lookahead(pause);
    const SessionInfo info = co_await status_.status();
    const auto& la = info.lookahead;
    out["enabled"] = la && la->enabled;
    out["regieDenker"] = la && la->cueDirector;
    out["active"] = la && la->active;
    out["available"] = la && la->available;
    out["model"] = la ? la->model : std::string();
    out["regieModel"] = la ? la->cueDirectorModel : std::string();
    co_return out;
}

APIOperations::Task<JSON> APIOperations::setLookahead(std::string body)
{
    const JSON object = objectOf(body);
    const JSON* paused = json::member(object, "pausiert");
    if (!paused || !paused->is_boolean()) throw APIError::badRequest("pausiert (true/false) fehlt");
    const JSON* from = textMember(object, "von");
    std::optional<std::string> name;
    if (from) name = from->get<std::string>();
    co_await cues_.setLookaheadPause(paused->get<bool>(), name);
    co_return co_await lookahead();
}

APIOperations::Task<JSON> APIOperations::glossary(std::optional<std::string> query, std::optional<std::string> group,
                                                  std::int64_t limit)
{
    const auto entries = co_await glossary_.glossary();
    std::vector<const GlossaryEntry*> kept;
    std::optional<std::string> folded;
    if (query) {
        std::string f = TranscriptSearch::fold(*query);
        if (!f.empty()) folded = std::move(f);
    }
    for (const auto& e : entries) {
        if (group && !group->empty() && e.group != *group) continue;
        if (folded) {
            const auto has = [&](std::string_view t) {
                return TranscriptSearch::fold(t).find(*folded) != std::string::npos;
            };
            bool found = has(e.term);
            for (auto it = e.translations.begin(); !found && it != e.translations.end(); ++it) found = has(it->second);
            for (auto it = e.misheard.begin(); !found && it != e.misheard.end(); ++it) found = has(it->heard);
            if (!found) found = has(e.note);
            if (!found) continue;
        }
        kept.push_back(&e);
    }
    const auto again = co_await glossary_.glossary();
    std::set<std::string> groups;
    for (const auto& e : again)
        if (!e.group.empty()) groups.insert(e.group);
    JSON list = JSON::array();
    const auto n = static_cast<std::size_t>(clampTo(limit, 1, 2000));
    for (std::size_t i = 0; i < kept.size() && i < n; ++i) list.push_back(encodedObject(*kept[i]));
    co_return JSON{{"total", entries.size()},
                   {"count", kept.size()},
                   {"groups", JSON(std::vector<std::string>(groups.begin(), groups.end()))},
                   {"entries", std::move(list)}};
}

APIOperations::Task<JSON> APIOperations::cues(std::int64_t limit, std::optional<double> after)
{
    const auto all = co_await cues_.recentCues(200, std::nullopt);
    std::vector<const Cue*> kept;
    for (const auto& c : all)
        if (!after || c.t > *after) kept.push_back(&c);
    const auto n = static_cast<std::size_t>(clampTo(limit, 1, 200));
    if (kept.size() > n) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(n));
    JSON list = JSON::array();
    for (const auto* c : kept) list.push_back(APIFormat::cue(*c));
    JSON active = JSON::array();
    for (const auto& c : APIFormat::currentCues(all)) active.push_back(APIFormat::cue(c));
    co_return JSON{{"cues", std::move(list)}, {"aktiv", std::move(active)}};
}

// Changes.

APIOperations::Task<JSON> APIOperations::setRunningOrder(std::string body)
{
    // The limit of the PUT route, for MCP's larger bodies too.
    if (body.size() > runningOrderBodyLimit) throw APIError::badRequest("Ablauf zu groß: höchstens 256 KiB");
    // The parser of the running order sees no body nested beyond the API's limit.
    const auto parsed = APIFormat::parse(body);
    if (!parsed) throw APIError::badRequest("kein gültiges JSON");
    // An object without its entries (only a title, or nothing) would replace the running order
    // with an empty one; emptying it takes an explicit empty list.
    if (parsed->is_object() && !parsed->contains("eintraege") && !parsed->contains("einträge"))
        throw APIError::badRequest("eintraege muss eine Liste sein");
    RunningOrderController::RunningOrderSet result;
    try {
        std::function<Task<RunningOrderController::RunningOrderSet>()> change =
            [this, body = std::move(body)]() -> Task<RunningOrderController::RunningOrderSet> {
            co_return co_await runningOrder_.setRunningOrder(body);
        };
        result = co_await recorded<RunningOrderController::RunningOrderSet>("ablauf", nullptr, change);
    } catch (const RunningOrder::Error& e) {
        throw APIError::badRequest(e.text());
    } catch (const ControllerError& e) {
        // Only a refused order is the caller's fault; a store that cannot write is ours.
        if (e.kind() == ControllerError::Kind::badRequest) throw APIError::badRequest(e.text());
        throw APIError::internal(e.text());
    }
    shared_.monitor.runningOrderReported(static_cast<std::int64_t>(result.runningOrder.entries.size()), result.warnings,
                                         now());
    JSON view = co_await runningOrder();
    view["warnungen"] = result.warnings;
    co_await note("API: Ablauf gesetzt");
    co_return view;
}

APIOperations::Task<JSON> APIOperations::runningOrderShown(std::string body)
{
    const JSON object = objectOf(body);
    const auto id = idText(object, "id");
    if (!id) throw APIError::badRequest("id fehlt");
    std::optional<double> t;
    if (const JSON* m = json::member(object, "t"); m && m->is_number()) t = m->get<double>();
    const auto part = idText(object, "teil");
    std::vector<std::string> shown;
    try {
        shown = co_await runningOrder_.runningOrderShown(*id, part, t);
    } catch (const ControllerError& e) {
        throw APIError::badRequest(e.text());
    }
    shared_.monitor.shownReported(*id, part, t, now());
    co_return JSON{{"ok", true}, {"gezeigt", shown}};
}

APIOperations::Task<JSON> APIOperations::setLanguage(std::string code, std::optional<bool> offered,
                                                     std::optional<std::string> nativeName,
                                                     std::optional<std::string> englishName, std::optional<bool> rtl)
{
    code = lowered(trimmedBlanks(code));
    if (characters(code) < 2 || characters(code) > 12 || !isSafePathComponent(code))
        throw APIError::badRequest("Sprachcode ungültig");
    bool created = false;
    {
        auto guard = co_await shared_.edits.lock();
        const std::string bytes = co_await settings_.settingsJSON();
        JSON settings = objectOf(bytes);
        JSON list = JSON::array();
        if (const JSON* l = json::member(settings, "languages"); l && l->is_array())
            for (const auto& item : *l)
                if (item.is_object()) list.push_back(item);
        JSON* entry = nullptr;
        for (auto& item : list)
            if (const JSON* c = textMember(item, "code"); c && c->get<std::string>() == code) {
                entry = &item;
                break;
            }
        const auto name = [](const std::optional<std::string>& given) -> std::optional<std::string> {
            if (!given) return std::nullopt;
            const std::string t = trimmedBlanks(*given);
            if (t.empty()) return std::nullopt;
            return firstCharacters(t, 60);
        };
        if (entry) {
            if (offered) (*entry)["offered"] = *offered;
            if (auto n = name(nativeName)) (*entry)["nativeName"] = *n;
            if (auto n = name(englishName)) (*entry)["englishName"] = *n;
            if (rtl) (*entry)["rtl"] = *rtl;
        } else {
            const auto native = name(nativeName);
            const auto english = name(englishName);
            if (!native || !english) throw APIError::badRequest("Neue Sprache braucht nativeName und englishName");
            list.push_back(JSON{{"code", code},
                                {"nativeName", *native},
                                {"englishName", *english},
                                {"rtl", rtl.value_or(false)},
                                {"offered", offered.value_or(true)}});
            created = true;
        }
        const std::string update = jsonText(JSON{{"languages", std::move(list)}});
        try {
            std::function<Task<void>()> change = [this, update]() -> Task<void> {
                co_await settings_.updateSettings(update);
            };
            co_await recorded<void>("einstellungen", nullptr, change);
        } catch (const std::exception&) {
            throw APIError::badRequest("Sprachen nicht gespeichert");
        }
    }
    const std::string line = "API: Sprache " + code + (created ? " hinzugefügt" : " geändert");
    co_await note(line);
    JSON row = JSON::object();
    const JSON rows = co_await languages();
    for (const auto& item : rows)
        if (item.value("code", "") == code) {
            row = item;
            break;
        }
    co_return JSON{{"created", created}, {"language", std::move(row)}};
}

APIOperations::Task<JSON> APIOperations::setBriefing(std::optional<std::string> hints, std::optional<std::string> topic,
                                                     bool append)
{
    if (hints) {
        if (characters(*hints) > 20000) throw APIError::badRequest("Hinweise zu lang (max. 20 000 Zeichen)");
        std::string value = *hints;
        if (append) {
            const SessionInfo info = co_await status_.status();
            if (!info.hints.empty()) value = info.hints + "\n" + *hints;
        }
        std::function<Task<void>()> change = [this, value]() -> Task<void> { co_await control_.setHints(value); };
        co_await recorded<void>("hinweise", nullptr, change);
    }
    if (topic) {
        // The settings merge refuses it as well; checked here first so that nothing is sent.
        try {
            AdminSettings::checkTopic(*topic);
        } catch (const AdminSettings::MergeError& e) {
            throw APIError::badRequest(e.what());
        }
        const std::string update = jsonText(JSON{{"translator", JSON{{"topic", *topic}}}});
        try {
            std::function<Task<void>()> change = [this, update]() -> Task<void> {
                co_await settings_.updateSettings(update);
            };
            co_await recorded<void>("einstellungen", "Thema des Tages", change);
        } catch (const std::exception&) {
            throw APIError::badRequest("Thema nicht gespeichert");
        }
    }
    if (hints || topic) co_await note("API: Briefing geändert");
    co_return co_await briefing();
}

APIOperations::Task<JSON> APIOperations::setGlossaryEntry(JSON body)
{
    if (!body.is_object()) body = JSON::object();
    const JSON* termValue = textMember(body, "term");
    const std::string term = termValue ? std::string(text::trim(termValue->get<std::string>())) : std::string();
    if (term.empty() || characters(term) > 120) throw APIError::badRequest("term fehlt oder ist zu lang");

    auto guard = co_await shared_.edits.lock();
    auto entries = co_await glossary_.glossary();
    const auto found = findEntry(entries, term);
    const bool created = !found;
    GlossaryEntry entry;
    if (found)
        entry = entries[*found];
    else
        entry.term = term;

    if (const JSON* m = textMember(body, "newTerm")) {
        const std::string newTerm(text::trim(m->get<std::string>()));
        if (!newTerm.empty()) {
            if (characters(newTerm) > 120) throw APIError::badRequest("newTerm zu lang");
            const std::string key = glossaryTermKey(newTerm);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (found && i == *found) continue;
                if (glossaryTermKey(entries[i].term) == key && key != glossaryTermKey(entry.term))
                    throw APIError::badRequest("„" + newTerm + "“ steht schon im Glossar");
            }
            entry.term = newTerm;
        }
    }
    if (const JSON* m = json::member(body, "translations")) {
        if (!m->is_object()) throw APIError::badRequest("translations muss ein Objekt {Sprache: Text} sein");
        for (const auto& [code, value] : m->items()) {
            if (!usableCode(code) || !value.is_string() || characters(value.get_ref<const std::string&>()) > 200)
                throw APIError::badRequest("Übersetzung für " + code + " ungültig");
        }
        for (const auto& [code, value] : m->items()) {
            const std::string t(text::trim(value.get_ref<const std::string&>()));
            if (t.empty())
                entry.translations.erase(code);
            else
                entry.translations[code] = t;
        }
    }
    if (const JSON* m = textMember(body, "note")) entry.note = firstCharacters(m->get<std::string>(), 500);
    if (const JSON* m = textMember(body, "group")) entry.group = firstCharacters(m->get<std::string>(), 80);
    if (const JSON* m = json::member(body, "core"))
        entry.core = m->is_boolean() ? std::optional<bool>(m->get<bool>()) : std::nullopt;
    if (const JSON* m = textMember(body, "rule")) {
        const std::string rule = text::nfc(m->get<std::string>());
        if (!rule.empty() && rule != "bleibt englisch" && rule != "wird übersetzt")
            throw APIError::badRequest("rule: \"bleibt englisch\", \"wird übersetzt\" oder leer");
        entry.rule = rule;
    }
    if (const JSON* m = json::member(body, "uncertain"); m && m->is_boolean()) entry.uncertain = m->get<bool>();
    if (const JSON* m = json::member(body, "misheard")) {
        std::vector<MisheardForm> forms;
        bool ok = m->is_array() && m->size() <= 50;
        if (ok) {
            try {
                forms = m->get<std::vector<MisheardForm>>();
            } catch (const std::exception&) {
                ok = false;
            }
        }
        if (!ok) throw APIError::badRequest("misheard muss eine Liste sein (Text oder {heard, replace, context})");
        std::erase_if(forms, [](const MisheardForm& f) { return text::trimBlanks(f.heard).empty(); });
        entry.misheard = std::move(forms);
    }

    if (found)
        entries[*found] = entry;
    else
        entries.push_back(entry);
    const std::size_t count = entries.size();
    std::function<Task<void>()> change = [this, entries]() -> Task<void> { co_await glossary_.setGlossary(entries); };
    co_await recorded<void>("glossar", nullptr, change);
    const std::string line = std::string("API: Glossar-Eintrag ") + (created ? "hinzugefügt" : "geändert");
    co_await note(line);
    co_return JSON{{"created", created}, {"entry", encodedObject(entry)}, {"count", count}};
}

APIOperations::Task<JSON> APIOperations::deleteGlossaryEntry(std::string term)
{
    const std::string t(text::trim(term));
    auto guard = co_await shared_.edits.lock();
    auto entries = co_await glossary_.glossary();
    const auto found = findEntry(entries, t);
    if (!found) throw APIError::notFound("„" + t + "“ steht nicht im Glossar");
    const std::string stored = entries[*found].term;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*found));
    const std::size_t count = entries.size();
    std::function<Task<void>()> change = [this, entries]() -> Task<void> { co_await glossary_.setGlossary(entries); };
    co_await recorded<void>("glossar", nullptr, change);
    co_await note("API: Glossar-Eintrag gelöscht");
    co_return JSON{{"deleted", stored}, {"count", count}};
}

APIOperations::Task<JSON> APIOperations::setSpeakerMode(std::string mode)
{
    if (mode.empty() || characters(mode) > 80) throw APIError::badRequest("mode fehlt");
    try {
        co_await speakers_.setSpeakerMode(mode);
    } catch (const ControllerError& e) {
        throw APIError::badRequest(e.text());
    }
    const std::string line = "API: Sprecher-Modus " + (isSafePathComponent(mode) ? mode : std::string("?"));
    co_await note(line);
    co_return co_await status();
}

APIOperations::Task<JSON> APIOperations::sessionAction(std::string action)
{
    if (action == "start")
        co_await control_.start();
    else if (action == "stop")
        co_await control_.stop();
    else if (action == "pause" || action == "resume") {
        // Without a service a pause or resume does nothing; a success would tell the caller
        // that the phones are paused or running again.
        if (!(co_await status_.status()).live)
            throw APIError::badRequest(action == "pause" ? "Keine Sitzung läuft: nichts zu pausieren"
                                                         : "Keine Sitzung läuft: nichts fortzusetzen");
        if (action == "pause")
            co_await control_.pause();
        else
            co_await control_.resume();
    } else
        throw APIError::badRequest("Aktion muss start, stop, pause oder resume sein");
    const std::string line = "API: Sitzung " + action;
    co_await note(line);
    co_return co_await status();
}

} // namespace kelvane
