/*
 * Turns server events into the JSON texts of one stream and remembers just enough to leave out
 * repeats. messages() picks the path by the event's type: pipeline events and status events have a
 * function each, a line passes through unchanged, and other events give nothing. A slide can
 * arrive by both paths, which compare against the same lastSlideKey; markSent() sets that key and
 * the status key from the hello. Sentences leave their timings behind for the translations that
 * follow, until a change of the live state clears them.
 */
#include "server/api/APIStreamState.hpp"

#include <cmath>

#include "core/util/JSON.hpp"
#include "server/api/APIRender.hpp"
#include "server/format/APIFormat.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

std::string APIStreamState::statusKey(const JSON& status)
{
    if (!status.is_object()) return "{}";
    JSON copy = status;
    // With these fields in the key, each poll would look like a change: an uptime of 10 and then
    // 12 must give the same text. The slide is compared on its own by slideKey(), and a new title
    // alone sends no status.
    for (const char* key : {"uptime", "now", "sessionStart", "propresenter", "title"}) copy.erase(key);
    // Only the latencies are removed; the rows stay, so an added or dropped language still changes
    // the key.
    if (auto it = copy.find("languages"); it != copy.end() && it->is_array())
        for (auto& row : *it)
            if (row.is_object()) {
                row.erase("textLatency");
                row.erase("audioLatency");
            }
    return jsonText(copy);
}

std::string APIStreamState::slideKey(const JSON& propresenter)
{
    // The empty key means no slide. It cannot be mistaken for an object, whose text is at least
    // "{}".
    if (!propresenter.is_object()) return {};
    JSON copy = propresenter;
    copy.erase("connected");
    return jsonText(copy);
}

void APIStreamState::markSent(const JSON& status)
{
    lastStatusKey = statusKey(status);
    // A status that is no object or has no "propresenter" leaves the empty slide key, so the first
    // real slide is sent.
    const auto it = status.is_object() ? status.find("propresenter") : status.end();
    lastSlideKey = it != status.end() ? slideKey(*it) : std::string();
}

std::vector<std::string> APIStreamState::messages(const ServerEvent& event, double now)
{
    return std::visit(
        [&](const auto& value) -> std::vector<std::string> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, PipelineEvent>)
                return pipelineMessages(value, now);
            else if constexpr (std::is_same_v<T, ServerEvent::Status>)
                return statusMessages(value.value, now);
            else if constexpr (std::is_same_v<T, ServerEvent::Line>)
                return {value.text};
            else
                return {};
        },
        event.value);
}

std::vector<std::string> APIStreamState::pipelineMessages(const PipelineEvent& event, double now)
{
    const double now3 = APIFormat::rounded(now, 3);
    using E = PipelineEvent;
    std::vector<std::string> out;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, E::Partial>) {
                if (partials)
                    out.push_back(APIFormat::message(
                        "partial", JSON{{"text", v.text}, {"source", v.source.rawValue}, {"t", now3}}));
            } else if constexpr (std::is_same_v<T, E::Sentence>) {
                const auto& s = v.value;
                times[s.seq] = APIFormat::times(s, sessionStart);
                // With consecutive numbers, sentence 401 makes 401 entries: keepAbove is 101,
                // entries 1 to 101 go and 300 remain. Pruning in blocks means it runs about once
                // per 100 sentences.
                if (times.size() > timesLimit) {
                    const std::int64_t keepAbove = s.seq - timesKept;
                    times.erase(times.begin(), times.upper_bound(keepAbove));
                }
                // An event queued before the hello may be older than the number open() read, so
                // the value must not go down.
                latestSeq = std::max(latestSeq, s.seq);
                JSON object = APIFormat::sentence(s, LangFilter::none(), sessionStart);
                object["lang"] = s.source.rawValue;
                out.push_back(APIFormat::message("sentence", std::move(object)));
            } else if constexpr (std::is_same_v<T, E::Translation>) {
                if (langs.admits(v.language)) {
                    // Timings are missing when the sentence was pruned or came before this stream;
                    // the translation is then sent without them. The stored object is copied, so
                    // the fields added here do not alter it.
                    auto it = times.find(v.seq);
                    JSON object = it != times.end() ? it->second : JSON::object();
                    object["seq"] = v.seq;
                    object["lang"] = v.language;
                    object["text"] = v.text;
                    object["t"] = now3;
                    out.push_back(APIFormat::message("translation", std::move(object)));
                }
            } else if constexpr (std::is_same_v<T, E::TranslationFailed>) {
                // The message names no language, so it goes to each stream that takes translations
                // at all.
                if (langs.kind != LangFilter::Kind::none)
                    out.push_back(APIFormat::message("translation_failed", JSON{{"seq", v.seq}}));
            } else if constexpr (std::is_same_v<T, E::Live>) {
                // Numbering starts again with a session, so old timings would attach to new
                // sentences with the same seq. Nothing is sent here; the status path reports the
                // change.
                times.clear();
                if (v.value) {
                    latestSeq = 0;
                    sessionStart = now3;
                } else {
                    sessionStart.reset();
                }
            } else if constexpr (std::is_same_v<T, E::Propresenter>) {
                const auto object = APIFormat::propresenter(v.value);
                // A vanished slide sends nothing but still resets the key, so the same slide is
                // sent again when it returns.
                const std::string key = object ? slideKey(*object) : std::string();
                if (key != lastSlideKey) {
                    lastSlideKey = key;
                    if (object) out.push_back(APIFormat::message("slide", *object));
                }
            } else if constexpr (std::is_same_v<T, E::Cue>) {
                out.push_back(APIFormat::message("cue", APIFormat::cue(v.value)));
            } else if constexpr (std::is_same_v<T, E::Lookahead>) {
                out.push_back(APIFormat::message("vorausschau", APIFormat::lookahead(v.value)));
            } else if constexpr (std::is_same_v<T, E::Screen>) {
                out.push_back(APIFormat::message("leinwand", APIFormat::screen(v.value)));
            } else if constexpr (std::is_same_v<T, E::Countdown>) {
                out.push_back(APIFormat::message("countdown", APIFormat::countdown(v.value, now)));
            }
        },
        event.value);
    return out;
}

std::vector<std::string> APIStreamState::statusMessages(const SessionInfo& info, double now)
{
    if (info.live && info.uptime) {
        const double candidate = APIFormat::rounded(now - *info.uptime, 3);
        // The start worked back from the uptime wavers a little between calls. With 1000.0 stored,
        // 1001.4 is ignored and 1003.0 replaces it, so sentence times keep one reference.
        if (!sessionStart || std::fabs(*sessionStart - candidate) > 2.0) sessionStart = candidate;
    }
    const JSON status = APIFormat::status(info, latestSeq, now);
    std::vector<std::string> out;
    const std::string key = statusKey(status);
    if (key != lastStatusKey) {
        lastStatusKey = key;
        out.push_back(APIFormat::message("status", status));
    }
    // On a const object operator[] does not create a missing key, so the status must contain
    // "propresenter", as null if there is none.
    const auto& pp = status["propresenter"];
    const std::string slide = slideKey(pp);
    if (slide != lastSlideKey) {
        lastSlideKey = slide;
        if (pp.is_object()) out.push_back(APIFormat::message("slide", pp));
    }
    return out;
}

} // namespace kelvane
