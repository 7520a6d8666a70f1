/*
 * Turns server events and session state into the JSON texts of the event sockets. The
 * single-message builders start from typed, add their fields and finish in jsonText. eventMessages
 * renders an event for the admin page without any state, while visitorTexts filters it by the
 * visitor's language and updates that visitor's VisitorState, so it must see the events in order.
 * Texts that visitors share are made once, through the event's cache or as static flag messages.
 * helloMessage and backlogMessage describe the present state instead of one event.
 */
#include "server/SocketMessages.hpp"

#include <algorithm>
#include <type_traits>

#include "core/util/JSON.hpp"
#include "server/VisitorState.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

namespace {

JSON typed(std::string_view type)
{
    JSON j = JSON::object();
    j["type"] = type;
    return j;
}

// The test translator's marked source text serves the language: its readers get the German.
bool isUntranslated(const LanguageStatus& row) { return row.translated == false; }

} // namespace

double sentenceTime(const Sentence& sentence, double now)
{
    if (sentence.timestamps.speechEnd) return *sentence.timestamps.speechEnd;
    if (sentence.timestamps.recognized) return *sentence.timestamps.recognized;
    return now;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid; C++ makes the initialisation of a local static thread-safe.
const std::string& pingMessage()
{
    static const std::string text = jsonText(typed("ping"));
    return text;
}

std::string partialMessage(std::string_view text, std::string_view source)
{
    JSON j = typed("partial");
    j["source"] = source;
    j["text"] = text;
    return jsonText(j);
}

std::string sentenceMessage(const Sentence& sentence, double now)
{
    JSON j = typed("sentence");
    j["seq"] = sentence.seq;
    j["source"] = sentence.source.rawValue;
    j["t"] = sentenceTime(sentence, now);
    j["text"] = sentence.text;
    return jsonText(j);
}

std::string provisionalMessage(std::int64_t seq, std::string_view text)
{
    JSON j = typed("provisional");
    j["seq"] = seq;
    j["text"] = text;
    return jsonText(j);
}

std::string sceneMessage(Scene scene)
{
    JSON j = typed("scene");
    j["scene"] = scene::id(scene);
    return jsonText(j);
}

std::string pausedMessage(bool paused)
{
    JSON j = typed("status");
    j["live"] = true;
    j["paused"] = paused;
    return jsonText(j);
}

std::string spokenMessage(std::int64_t seq, double now, std::optional<double> at)
{
    JSON j = typed("spoken");
    if (at) j["at"] = roundTo3(*at);
    j["now"] = roundTo3(now);
    j["seq"] = seq;
    return jsonText(j);
}

std::string levelMessage(double peak)
{
    JSON j = typed("level");
    j["peak"] = roundTo4(peak);
    return jsonText(j);
}

std::string laneLevelsMessage(const std::vector<LaneLevel>& lanes)
{
    // Starting from an array makes the lanes [] when there are none, where a default JSON value
    // would be null.
    JSON list = JSON::array();
    for (const auto& lane : lanes) {
        JSON l = JSON::object();
        l["a"] = lane.adminListeners;
        l["b"] = lane.backlog;
        l["c"] = lane.code;
        l["i"] = lane.interfaceListeners;
        l["l"] = lane.listeners;
        l["p"] = roundTo4(lane.peak);
        l["q"] = lane.pending;
        list.push_back(std::move(l));
    }
    JSON j = typed("laneLevels");
    j["lanes"] = std::move(list);
    return jsonText(j);
}

std::string interfaceLevelMessage(std::string_view state, double peak, double rms)
{
    JSON j = typed("interfaceLevel");
    j["p"] = peak;
    j["r"] = rms;
    j["s"] = state;
    return jsonText(j);
}

std::string logMessage(LogLevel level, std::string_view message, double t)
{
    JSON j = typed("log");
    j["level"] = toString(level);
    j["message"] = message;
    j["t"] = t;
    return jsonText(j);
}

// Text in the language wins, even on a sentence marked failed. Without it a failed sentence gives
// an entry with an empty text, except for readers of the source language. With source de and
// sentence 7 failed, en without a text gets failed true and seq 7. A sentence that merely has no
// translation yet gives none.
std::optional<VisitorEntry> visitorEntry(const Sentence& sentence, std::string_view language, double now)
{
    JSON entry = JSON::object();
    if (auto text = sentence.textFor(language)) {
        const auto& audioAt = sentence.timestamps.audioAt;
        if (audioAt) {
            if (auto it = audioAt->find(std::string(language)); it != audioAt->end()) entry["a"] = it->second;
        }
        entry["seq"] = sentence.seq;
        entry["t"] = sentenceTime(sentence, now);
        entry["text"] = *text;
        return VisitorEntry{sentence.seq, std::move(entry)};
    }
    if (sentence.failed && sentence.source.rawValue != language) {
        entry["failed"] = true;
        entry["seq"] = sentence.seq;
        entry["t"] = sentenceTime(sentence, now);
        entry["text"] = "";
        return VisitorEntry{sentence.seq, std::move(entry)};
    }
    return std::nullopt;
}

std::string backlogMessage(const std::vector<Sentence>& sentences, std::string_view language, double now)
{
    JSON list = JSON::array();
    // Sentences without an entry for the language are skipped, so the list can be shorter than the
    // input; the order stays.
    for (const auto& s : sentences)
        if (auto e = visitorEntry(s, language, now)) list.push_back(std::move(e->entry));
    JSON j = typed("backlog");
    j["sentences"] = std::move(list);
    return jsonText(j);
}

// Describes the session to one reader. A language missing from status.languages is treated like a
// listed one without audio and not marked as untranslated.
std::string helloMessage(const SessionInfo& status, std::string_view language, std::int64_t latest,
                         std::string_view bootID)
{
    bool audio = false;
    bool untranslated = false;
    for (const auto& l : status.languages)
        if (l.code == language) {
            audio = l.audio;
            untranslated = isUntranslated(l);
            break;
        }
    JSON j = typed("hello");
    j["audio"] = audio;
    // Written only when true, so a reader must take a missing key as false; later changes come
    // through visitorUntranslatedText, which sends both values.
    if (untranslated) j["untranslated"] = true;
    j["boot"] = bootID;
    j["build"] = appVersion();
    j["listeners"] = status.listeners;
    j["live"] = status.live;
    j["scene"] = scene::id(status.visitorScene.value_or(status.scene));
    j["seq"] = latest;
    j["source"] = status.source.rawValue;
    return jsonText(j);
}

// Renders an event for the admin page. Status and Line give one text, Reload none, and a pipeline
// event at most one; kinds without a branch below leave the vector empty, so callers must expect
// no text at all.
std::vector<std::string> eventMessages(const ServerEvent& event, double now)
{
    std::vector<std::string> out;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ServerEvent::Status>) {
                out.push_back(jsonObjectString(e.value, JSON{{"type", "status"}}));
            } else if constexpr (std::is_same_v<E, ServerEvent::Line>) {
                out.push_back(e.text);
            } else if constexpr (std::is_same_v<E, ServerEvent::Reload>) {
            } else {
                // What is left must be a PipelineEvent: a new kind in the variant that does not
                // convert to one stops the build here until it gets its own branch.
                const PipelineEvent& p = e;
                if (auto x = p.get<PipelineEvent::Partial>()) {
                    out.push_back(partialMessage(x->text, x->source.rawValue));
                } else if (auto x = p.get<PipelineEvent::Sentence>()) {
                    out.push_back(sentenceMessage(x->value, now));
                } else if (auto x = p.get<PipelineEvent::Translation>()) {
                    JSON j = typed("translation");
                    j["at"] = roundTo3(now);
                    j["language"] = x->language;
                    j["seq"] = x->seq;
                    j["text"] = x->text;
                    if (x->testTranslator) j["test"] = true;
                    out.push_back(jsonText(j));
                } else if (auto x = p.get<PipelineEvent::TranslationFailed>()) {
                    JSON j = typed("translation_failed");
                    j["seq"] = x->seq;
                    out.push_back(jsonText(j));
                } else if (auto x = p.get<PipelineEvent::InputLevel>()) {
                    out.push_back(levelMessage(x->value));
                } else if (auto x = p.get<PipelineEvent::LaneLevels>()) {
                    out.push_back(laneLevelsMessage(x->value));
                } else if (auto x = p.get<PipelineEvent::InterfaceLevel>()) {
                    out.push_back(interfaceLevelMessage(toString(x->value.state), x->value.peak, x->value.rms));
                } else if (auto x = p.get<PipelineEvent::Propresenter>()) {
                    out.push_back(jsonObjectString(x->value, JSON{{"type", "propresenter"}}));
                } else if (auto x = p.get<PipelineEvent::Screen>()) {
                    out.push_back(jsonObjectString(x->value, JSON{{"type", "leinwand"}}));
                } else if (auto x = p.get<PipelineEvent::Countdown>()) {
                    // An event without a value still gives a message, with laeuft false, so a page
                    // showing a countdown learns that it is over.
                    if (x->value)
                        out.push_back(jsonObjectString(*x->value, JSON{{"type", "countdown"}}));
                    else
                        out.push_back(jsonText(JSON{{"laeuft", false}, {"type", "countdown"}}));
                } else if (auto x = p.get<PipelineEvent::Log>()) {
                    out.push_back(logMessage(x->level, x->message, now));
                }
            }
        },
        event.value);
    return out;
}

namespace {

// What a visitor text is keyed by in the event's cache, besides its number and name.
enum VisitorTextKind : int {
    sentenceText,
    translationText,
    failedText,
    partialText,
    provisionalText,
    sceneText,
    liveText,
    pausedText,
    sourceText,
    clearText,
    spokenText
};

// Sentences, translations and failures share these fields. The object is returned unwritten
// because a failure still adds its failed key.
JSON visitorSentence(std::int64_t seq, std::string_view text, double t)
{
    JSON j = typed("sentence");
    j["seq"] = seq;
    j["t"] = t;
    j["text"] = text;
    return j;
}

// A message of one flag: made once per value, the same text for every visitor.
SharedText flagMessage(std::string_view type, std::string_view key, bool value)
{
    JSON j = typed(type);
    j[key] = value;
    return std::make_shared<const std::string>(jsonText(j));
}

const SharedText& visitorUntranslatedText(bool untranslated)
{
    static const SharedText yes = flagMessage("untranslated", "value", true),
                            no = flagMessage("untranslated", "value", false);
    return untranslated ? yes : no;
}

const SharedText& visitorAudioText(bool available)
{
    static const SharedText yes = flagMessage("audio", "available", true),
                            no = flagMessage("audio", "available", false);
    return available ? yes : no;
}

const SharedText& visitorReloadText()
{
    static const SharedText text = std::make_shared<const std::string>(jsonText(typed("reload")));
    return text;
}

} // namespace

// Renders like visitorTexts, including the changes to state, but copies each text into a string of
// its own. Use one of the two per event and visitor: a second call finds state already updated and
// drops the change messages.
std::vector<std::string> visitorMessages(const ServerEvent& event, VisitorState& state, double now)
{
    std::vector<SharedText> texts;
    visitorTexts(event, state, now, texts);
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const auto& t : texts) out.push_back(*t);
    return out;
}

void visitorTexts(const ServerEvent& event, VisitorState& state, double callerNow, std::vector<SharedText>& out)
{
    visitorTexts(event, event.rendered, state, callerNow, out);
}

// Appends none, one or two texts, as the visitor's language and state allow. Texts are cached
// under kind, number and name, and visitors with the same key share one text, so whatever differs
// between visitors of an event must be part of the key. state belongs to one visitor, and its
// source, audio and times decide what later events send.
void visitorTexts(const ServerEvent& event, const RenderedTexts& cache, VisitorState& state, double callerNow,
                  std::vector<SharedText>& out)
{
    const std::string& lang = state.language;

    if (auto status = std::get_if<ServerEvent::Status>(&event.value)) {
        bool audio = false;
        bool untranslated = false;
        for (const auto& l : status->value.languages)
            if (l.code == lang) {
                audio = l.audio;
                untranslated = isUntranslated(l);
                break;
            }
        // Compared with state, so repeated status events stay silent. AudioAvailable below uses
        // the same field: once it has reported true, a status saying true adds nothing.
        if (audio != state.audio) {
            state.audio = audio;
            out.push_back(visitorAudioText(audio));
        }
        if (untranslated != state.untranslated) {
            state.untranslated = untranslated;
            out.push_back(visitorUntranslatedText(untranslated));
        }
        return;
    }
    if (std::holds_alternative<ServerEvent::Reload>(event.value)) {
        out.push_back(visitorReloadText());
        return;
    }
    const auto* p = std::get_if<PipelineEvent>(&event.value);
    // Line events end here; only eventMessages renders them.
    if (!p) return;
    // One moment for every visitor of this event, so they share its texts.
    const double now = cache.now(callerNow);
    // Gives a translation or failure the time of its sentence. If sentence 12 was stored with
    // 100.5 and its translation comes at 103, t is still 100.5; a visitor whose times lack
    // sentence 12 gets now.
    auto timeOf = [&](std::int64_t seq) {
        if (state.sharedTimes) return state.sharedTimes->timeFor(seq, state.joinedAt, now);
        auto it = state.times.find(seq);
        return it == state.times.end() ? now : it->second;
    };

    if (auto x = p->get<PipelineEvent::Partial>()) {
        if (x->source.rawValue == lang)
            out.push_back(cache.text(partialText, 0, "", [&] { return partialMessage(x->text, x->source.rawValue); }));
    } else if (auto x = p->get<PipelineEvent::Sentence>()) {
        const Sentence& s = x->value;
        const double t = sentenceTime(s, now);
        // Stored whatever the sentence's language, since timeOf needs it for the translation that
        // follows. With sharedTimes set, the visitor's own map is neither filled nor consulted for
        // times.
        if (!state.sharedTimes) state.times[s.seq] = t;
        // Keeps the map bounded. With sentences 1 to 301 stored, 301 exceeds 300 and keepAbove is
        // 101, so the 200 entries from 102 to 301 remain; the next cut comes at 402, not on each
        // sentence.
        if (state.times.size() > 300) {
            const auto keepAbove = s.seq - 200;
            std::erase_if(state.times, [&](const auto& kv) { return kv.first <= keepAbove; });
        }
        // Numbers in state.sent are skipped, here and for translations and failures. This function
        // only reads the set; filling it is the caller's part.
        if (s.source.rawValue == lang && !state.sent.contains(s.seq))
            out.push_back(cache.text(sentenceText, t, "", [&] { return jsonText(visitorSentence(s.seq, s.text, t)); }));
    } else if (auto x = p->get<PipelineEvent::Translation>()) {
        if (x->language == lang && !state.sent.contains(x->seq)) {
            // Visitors who saw the sentence share its time; the others share the event's.
            const double t = timeOf(x->seq);
            out.push_back(
                cache.text(translationText, t, "", [&] { return jsonText(visitorSentence(x->seq, x->text, t)); }));
        }
    } else if (auto x = p->get<PipelineEvent::TranslationFailed>()) {
        // Readers of the source language get the sentence itself, so a failed translation does not
        // concern them.
        if (lang != state.source.rawValue && !state.sent.contains(x->seq)) {
            const double t = timeOf(x->seq);
            out.push_back(cache.text(failedText, t, "", [&] {
                JSON j = visitorSentence(x->seq, "", t);
                j["failed"] = true;
                return jsonText(j);
            }));
        }
    } else if (auto x = p->get<PipelineEvent::Provisional>()) {
        if (x->language == lang && lang != state.source.rawValue)
            out.push_back(cache.text(provisionalText, 0, "", [&] { return provisionalMessage(x->seq, x->text); }));
    } else if (auto x = p->get<PipelineEvent::Scene>()) {
        out.push_back(cache.text(sceneText, 0, "", [&] { return sceneMessage(x->value); }));
    } else if (auto x = p->get<PipelineEvent::Live>()) {
        out.push_back(cache.text(liveText, 0, "", [&] {
            JSON j = typed("status");
            j["live"] = x->value;
            return jsonText(j);
        }));
    } else if (auto x = p->get<PipelineEvent::Paused>()) {
        out.push_back(cache.text(pausedText, 0, "", [&] { return pausedMessage(x->value); }));
    } else if (auto x = p->get<PipelineEvent::Source>()) {
        if (x->value != state.source) {
            // Kept because the clear text below needs the old source after state.source has
            // changed. It is also that text's name in the cache, as visitors of one event may come
            // from different sources. The new value matters to later failures and provisional
            // texts, which are filtered by it.
            const SourceLanguage old = state.source;
            state.source = x->value;
            out.push_back(cache.text(sourceText, 0, "", [&] {
                JSON j = typed("status");
                j["source"] = x->value.rawValue;
                return jsonText(j);
            }));
            // Clears the live line of the old sermon language's readers.
            if (old.rawValue == lang)
                out.push_back(cache.text(clearText, 0, old.rawValue, [&] { return partialMessage("", old.rawValue); }));
        }
    } else if (auto x = p->get<PipelineEvent::AudioAvailable>()) {
        if (x->code == lang && x->available != state.audio) {
            state.audio = x->available;
            out.push_back(visitorAudioText(x->available));
        }
    } else if (auto x = p->get<PipelineEvent::Spoken>()) {
        // The text contains now although the number in the key is 0: cache.now has already made it
        // the same for the visitors of this event.
        if (x->language == lang)
            out.push_back(cache.text(spokenText, 0, "", [&] { return spokenMessage(x->seq, now, x->at); }));
    }
}

// Has three outcomes: true, false or none. Switching the meter off gives a set optional holding
// false, so callers must test for a value first. {"type":"meter","on":1} gives none, as 1 is a
// number and not a boolean.
std::optional<bool> meterRequest(std::string_view text)
{
    JSON parsed = JSON::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    auto type = parsed.find("type");
    // is_string has to come before get, which throws on any other type.
    if (type == parsed.end() || !type->is_string() || type->get<std::string>() != "meter") return std::nullopt;
    auto on = parsed.find("on");
    if (on == parsed.end() || !on->is_boolean()) return std::nullopt;
    return on->get<bool>();
}

} // namespace kelvane
