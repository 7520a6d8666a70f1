/*
 * Turns the session's records into JSON objects, taking everything it needs as arguments and
 * keeping no state between calls. The status answer is the largest: it nests the language rows,
 * the speaker and the ProPresenter object, while a sentence starts from the object with its times
 * and adds the text fields to it. Missing values follow two conventions that clients can tell
 * apart: some keys stay with null, others are left out. Functions returning an optional leave that
 * choice to their caller. Cue histories are reduced to their current states as records, which are
 * then rendered separately.
 */
#include "server/api/APIRender.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/records/Scene.hpp"
#include "core/util/JSON.hpp"

namespace kelvane::APIFormat {

namespace {

// Keeps the key in the object with null when there is no value; an empty string stays an empty
// string. Where a key is to be left out instead, the functions below use a plain if.
JSON orNull(const std::optional<std::string>& value) { return value ? JSON(*value) : JSON(nullptr); }

// Zuordnungen name a person as "sprecher" in the API, as cues do.
std::string_view matchKind(RunningOrderKind art)
{
    switch (art) {
    case RunningOrderKind::verse: return "vers";
    case RunningOrderKind::name: return "sprecher";
    case RunningOrderKind::announcement: return "ansage";
    }
    // Reached only by a value outside the three cases above, so that every path returns a word.
    // All results are string literals, so the view needs no owner.
    return "vers";
}

} // namespace

// Scales up, rounds to a whole number and scales back: rounded(0.0625, 3) goes through 62.5 and 63
// to 0.063, and -0.0625 gives -0.063. NaN and infinity come out as they went in.
double rounded(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(x * scale) / scale;
}

// Wall-clock times come from the recorded speech end if there is one, else from the session start
// plus the sentence's offsets; with neither, they are left out. With start 10, end 12.5 and
// speechEnd 1000, wallEnd is 1000 and wallStart 997.5, whatever sessionStart says.
JSON times(const Sentence& s, std::optional<double> sessionStart)
{
    JSON out = JSON::object();
    // Dereferences both offsets, so it may be called only after start and end were checked. A NaN
    // or negative length counts as 0, which puts wallStart on wallEnd instead of after it.
    auto span = [&] {
        const double d = *s.end - *s.start;
        return std::isnan(d) || d < 0 ? 0.0 : d;
    };
    if (s.start) out["start"] = rounded(*s.start, 3);
    if (s.end) out["end"] = rounded(*s.end, 3);
    if (s.timestamps.speechEnd) {
        const double wallEnd = *s.timestamps.speechEnd;
        out["wallEnd"] = rounded(wallEnd, 3);
        // Counted back from the unrounded end, so each value is rounded only once. Without both
        // offsets there is no length to subtract, and wallEnd stands alone.
        if (s.start && s.end) out["wallStart"] = rounded(wallEnd - span(), 3);
    } else if (sessionStart) {
        if (s.end) {
            // A sessionStart of 1000 with start 10 and end 12.5 gives wallEnd 1012.5 and wallStart
            // 1010.
            const double wallEnd = *sessionStart + *s.end;
            out["wallEnd"] = rounded(wallEnd, 3);
            if (s.start) out["wallStart"] = rounded(wallEnd - span(), 3);
        } else if (s.start) {
            out["wallStart"] = rounded(*sessionStart + *s.start, 3);
        }
    }
    if (s.timestamps.recognized) out["recognized"] = rounded(*s.timestamps.recognized, 3);
    return out;
}

JSON sentence(const Sentence& s, const LangFilter& langs, std::optional<double> sessionStart)
{
    JSON out = times(s, sessionStart);
    out["seq"] = s.seq;
    out["source"] = s.source.rawValue;
    out["text"] = s.text;
    // The presence of the key marks a quotation. One without a reference gets an empty string, so
    // clients have to test for the key and not for its content.
    if (s.isQuote) out["quote"] = s.quoteReference.value_or("");
    // Parsed from the text on each call, not taken from the record, so the list fits the text that
    // is sent with it.
    const auto references = BibleReferenceParser::references(s.text);
    if (!references.empty()) {
        JSON list = JSON::array();
        for (const auto& r : references) list.push_back(r.description());
        out["references"] = std::move(list);
    }
    if (s.failed) out["failed"] = true;
    // Kind none leaves the key out; any other kind sends the object even if no entry passes, so
    // "not asked for" differs from "nothing there". An entry under the source language is skipped,
    // as "text" already covers that language.
    if (langs.kind != LangFilter::Kind::none) {
        JSON translations = JSON::object();
        for (const auto& [code, text] : s.translations)
            if (code != s.source.rawValue && langs.admits(code)) translations[code] = text;
        out["translations"] = std::move(translations);
    }
    return out;
}

JSON language(const LanguageStatus& row)
{
    JSON out{{"code", row.code},           {"name", row.name},   {"rtl", row.rtl},
             {"active", row.active},       {"audio", row.audio}, {"readers", row.readers},
             {"listeners", row.listeners}, {"voice", row.voice}};
    // From here on a field without a value is left out: a missing "onDevice" says that the row
    // holds no value, which is not the same as false.
    if (row.always) out["always"] = *row.always;
    if (row.voiceRunning) out["voiceRunning"] = *row.voiceRunning;
    if (row.textLatency) out["textLatency"] = rounded(*row.textLatency, 2);
    if (row.audioLatency) out["audioLatency"] = rounded(*row.audioLatency, 2);
    if (row.translated) out["translated"] = *row.translated;
    if (row.translator) out["translator"] = *row.translator;
    if (row.onDevice) out["onDevice"] = *row.onDevice;
    return out;
}

// The voice status wins when both are present. Both branches send the same six keys, so clients
// need not know which one answered; the second fills "gender" with null and "detected" with an
// empty string.
std::optional<JSON> speaker(const SessionInfo& status)
{
    if (status.voice) {
        const auto& v = *status.voice;
        return JSON{{"mode", v.mode},
                    {"state", v.state},
                    {"id", orNull(v.speakerID)},
                    {"name", orNull(v.speakerName)},
                    {"gender", orNull(v.gender)},
                    {"detected", v.detected}};
    }
    if (status.speaker) {
        const auto& s = *status.speaker;
        return JSON{{"mode", s.mode},
                    {"state", s.currentID ? "speaker" : ""},
                    {"id", orNull(s.currentID)},
                    {"name", orNull(s.currentName)},
                    {"gender", nullptr},
                    {"detected", ""}};
    }
    return std::nullopt;
}

std::optional<JSON> propresenter(const std::optional<ProPresenterStatus>& status)
{
    if (!status) return std::nullopt;
    return JSON{{"connected", status->connected},
                {"playlist", orNull(status->playlistName)},
                {"presentation", orNull(status->presentationName)},
                {"index", status->slideIndex ? JSON(*status->slideIndex) : JSON(nullptr)},
                {"text", orNull(status->slideText)},
                {"references", status->slideReferences}};
}

JSON status(const SessionInfo& s, std::int64_t seq, double now)
{
    JSON languages = JSON::array();
    for (const auto& row : s.languages) languages.push_back(language(row));
    // "sessionStart" is counted back from now: 1000 with an uptime of 90.5 gives 909.5. It needs a
    // live session as well as an uptime, so it can be null while "uptime" holds a number.
    JSON out{{"api", 1},
             {"live", s.live},
             {"paused", s.paused},
             {"scene", std::string(toString(s.scene))},
             {"source", s.source.rawValue},
             {"sourceAuto", s.sourceAuto},
             {"title", s.title},
             {"seq", seq},
             {"listeners", s.listeners},
             {"recording", s.recording},
             {"now", rounded(now, 3)},
             {"uptime", s.uptime ? JSON(rounded(*s.uptime, 1)) : JSON(nullptr)},
             {"sessionStart", s.live && s.uptime ? JSON(rounded(now - *s.uptime, 3)) : JSON(nullptr)},
             {"languages", std::move(languages)}};
    auto sp = speaker(s);
    out["speaker"] = sp ? std::move(*sp) : JSON(nullptr);
    // These two come from the voice status alone, so they are null even when "speaker" was filled
    // from the speaker detection.
    out["sound"] = s.voice ? JSON(s.voice->sound) : JSON(nullptr);
    out["gate"] = s.voice ? JSON{{"dropped", s.voice->dropped}, {"passed", s.voice->passed}} : JSON(nullptr);
    out["testTranslations"] = s.testTranslations.value_or(0);
    auto pp = propresenter(s.propresenter);
    out["propresenter"] = pp ? std::move(*pp) : JSON(nullptr);
    // Unlike the keys above, which are present in every answer, these appear only when set.
    if (s.voiceWarning) out["voiceWarning"] = *s.voiceWarning;
    if (s.recognizer) out["recognizer"] = json::encode(*s.recognizer);
    if (s.onDeviceTranslation) out["onDeviceTranslation"] = json::encode(*s.onDeviceTranslation);
    if (s.modelDownload) out["modelDownload"] = json::encode(*s.modelDownload);
    if (s.speechModel) out["speechModel"] = *s.speechModel;
    if (s.interfaceOutput) {
        const auto& io = *s.interfaceOutput;
        out["interfaceOutput"] =
            JSON{{"enabled", io.enabled},     {"language", io.language}, {"state", std::string(toString(io.state))},
                 {"stateText", io.stateText}, {"device", io.deviceName}, {"deviceUID", io.deviceUID},
                 {"channels", io.channels},   {"gainDb", io.gainDb}};
    }
    return out;
}

JSON cue(const Cue& c)
{
    JSON candidates = JSON::array();
    for (const auto& k : c.candidates) {
        JSON item{{"sicherheit", k.confidence}};
        if (k.id) item["id"] = *k.id;
        if (k.partID) item["teil"] = *k.partID;
        if (k.passage) item["stelle"] = *k.passage;
        if (k.name) item["name"] = *k.name;
        candidates.push_back(std::move(item));
    }
    JSON out{{"id", c.id},
             {"art", std::string(toString(c.art))},
             {"stufe", std::string(toString(c.level))},
             {"grund", c.reason},
             {"seq", c.seq},
             {"quelle", std::string(toString(c.source))},
             {"t", rounded(c.t, 3)},
             {"kandidaten", std::move(candidates)}};
    if (c.wasRead) out["gelesen"] = rounded(*c.wasRead, 2);
    if (c.when) out["wann"] = *c.when;
    if (c.inS) out["inS"] = rounded(*c.inS, 1);
    if (c.hide) out["ausblenden"] = *c.hide;
    if (c.hideIn) out["ausblendenIn"] = rounded(*c.hideIn, 1);
    return out;
}

// Relies on the input running from oldest to newest, because a later entry replaces an earlier one
// with the same id. Given id 3, id 1 and then id 3 at level over, only id 1 comes back.
std::vector<Cue> currentCues(const std::vector<Cue>& cues)
{
    // Points into the caller's vector, so the entries are copied out before returning. The map's
    // key order makes the result ascend by id.
    std::map<std::int64_t, const Cue*> newest;
    for (const auto& c : cues) newest[c.id] = &c;
    std::vector<Cue> out;
    // The level is tested after the grouping on purpose of order: skipping finished entries in the
    // first loop would bring back an older state of the same cue.
    for (const auto& [id, c] : newest)
        if (c->level != Cue::Level::over) out.push_back(*c);
    return out;
}

JSON screen(const std::optional<ScreenState>& state)
{
    if (!state) return nullptr;
    // Stays null when no entry matched, so "eintrag" is sent either way.
    JSON entry = nullptr;
    if (state->matched) {
        const auto& z = *state->matched;
        entry = JSON{{"id", z.id},
                     {"art", std::string(matchKind(z.art))},
                     {"label", z.label},
                     {"sicherheit", z.confidence},
                     {"grund", z.reason}};
        if (z.partID) entry["teil"] = *z.partID;
    }
    return JSON{{"presentation", state->presentation},
                {"index", state->index},
                {"gruppe", state->group},
                {"kurztext", state->kurztext},
                {"quelle", std::string(toString(state->source))},
                {"confidence", state->confidence},
                {"stellen", state->passages},
                {"lied", state->song},
                {"t", rounded(state->t, 3)},
                {"eintrag", std::move(entry)}};
}

JSON lookahead(const LookaheadPause& pause)
{
    return JSON{{"pausiert", pause.paused},
                {"seit", pause.since ? JSON(rounded(*pause.since, 3)) : JSON(nullptr)},
                {"von", orNull(pause.by)}};
}

// Both branches send the same five keys. Without a state "t" is the time of the answer; with one
// it is the time stored in the state.
JSON countdown(const std::optional<CountdownState>& state, double now)
{
    if (!state)
        return JSON{
            {"name", nullptr}, {"rest", nullptr}, {"laeuft", false}, {"quelle", nullptr}, {"t", rounded(now, 3)}};
    return JSON{{"name", state->name},
                {"rest", state->rest},
                {"laeuft", state->running},
                {"quelle", state->source},
                {"t", rounded(state->t, 3)}};
}

} // namespace kelvane::APIFormat
