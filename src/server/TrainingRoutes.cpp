/*
 * Handles the requests under /api/training, each handler wrapped by trainingRoute, which registers
 * it for the admin role and turns its APIErrors into HTTP errors. A handler reads its body
 * leniently, checks the fields itself and then works through the controllers. Changes to the
 * training data, and to the glossary by way of trainingWriteGlossary, share one pattern: take the
 * shared edits lock, read the current list, alter the copy, write the whole list back through the
 * history. The read has to come after the lock, or the write would drop what another request
 * stored in between. Mining transcripts is the heavy step and runs through offThread on values
 * handed over to it.
 */
#include "server/TrainingRoutes.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <unordered_map>

#include "core/control/ControllerError.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/SessionLogController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "core/control/TrainingController.hpp"
#include "core/text/Text.hpp"
#include "core/translation/ExampleIndex.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"
#include "core/util/OffThread.hpp"
#include "core/util/RandomToken.hpp"
#include "server/ConsistencyFinder.hpp"
#include "server/RecordingArchive.hpp"
#include "server/TrainingSuggester.hpp"
#include "server/api/APIOperations.hpp"
#include "server/api/APIRoutes.hpp"
#include "server/format/APIFormat.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/history/History.hpp"
#include "server/history/HistoryRecords.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Limits handed to collectBody, one for each route that reads a body.
constexpr std::size_t trainingAcceptLimit = 16384;
constexpr std::size_t trainingIgnoreLimit = 4096;
constexpr std::size_t trainingExampleLimit = 32768;
constexpr std::size_t trainingTranslateLimit = 8192;
// What an export holds at most: the glossary and the training, each as long as its store reads.
constexpr std::size_t trainingImportLimit = 2 * largeStoreFileLimit;
// This and trainingMaxKey are compared with grapheme counts, not bytes, so an umlaut counts as
// one.
constexpr std::size_t trainingMaxHeard = 80;
constexpr std::size_t trainingMaxKey = 200;
constexpr std::int64_t trainingLiveSentences = 5000;

using TrainingHandler = RouteContext::RouteHandler;

// A body that is not a JSON object reads as an empty one: the route's own checks then name
// what is missing.
JSON trainingBody(const std::string& bytes)
{
    // The last argument switches exceptions off: malformed text gives a discarded value, which has
    // to be tested before the result is used.
    JSON parsed = JSON::parse(bytes, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return JSON::object();
    return parsed;
}

// A missing member and one of another type both give an empty string, so {"term": 5} is answered
// like a request without a term.
std::string trainingRaw(const JSON& body, std::string_view key)
{
    const JSON* m = json::member(body, key);
    return m && m->is_string() ? m->get<std::string>() : std::string();
}

// The copy is made within the same expression, while the string from trainingRaw still exists; a
// view kept beyond it would dangle.
std::string trainingTrimmed(const JSON& body, std::string_view key)
{
    return std::string(text::trim(trainingRaw(body, key)));
}

// Falls back to an empty object for null, arrays and other types, so callers can iterate over the
// result or add keys without testing it.
JSON trainingObject(const JSON& body, std::string_view key)
{
    const JSON* m = json::member(body, key);
    return m && m->is_object() ? *m : JSON::object();
}

// The form in which terms are compared: lower-cased, then NFC, so an é typed as one code point and
// one typed as e plus a combining accent get the same key. Lookup, the misheard check and the
// import all have to use it, or they would disagree on what a duplicate is.
std::string trainingTermKey(std::string_view term) { return text::nfc(text::lower(term)); }

// The entry a suggestion means: the exact term first, else the same term in other case.
std::optional<std::size_t> trainingGlossaryIndex(const std::string& term, const std::vector<GlossaryEntry>& entries)
{
    // The exact pass covers the whole list before case is ignored. With "gnade" at 0 and "Gnade"
    // at 1, the term "Gnade" gives 1, while "GNADE" matches neither exactly and gives 0, the first
    // in the second pass.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].term == term) return i;
    const std::string key = trainingTermKey(term);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (trainingTermKey(entries[i].term) == key) return i;
    return std::nullopt;
}

// Seconds since the epoch with fractions, from the shared clock function if one is set, else from
// the system clock. Saving an example and exporting both take their time from here.
double trainingNow(const RouteContext& self)
{
    if (const auto& now = self.apiShared().now) return now();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The route's failures as answers: APIError 400/404 with its text; the rest passes on.
Handler trainingRoute(const RouteContext& routes, TrainingHandler body)
{
    // The lambda is a coroutine that reads body from its closure, not from its own frame, so the
    // stored handler has to outlive every request running through it.
    TrainingHandler wrapped = [body = std::move(body)](const RouteContext& self, Request& request,
                                                       LiveRequestContext& context) -> asio::awaitable<Response> {
        std::optional<HTTPError> failure;
        try {
            co_return co_await body(self, request, context);
        } catch (const APIError& e) {
            // An APIError of any other kind than the two below is answered with 500.
            int status = 500;
            if (e.kind() == APIError::Kind::badRequest) status = 400;
            if (e.kind() == APIError::Kind::notFound) status = 404;
            failure.emplace(status, e.message());
        }
        // Reached only from the catch block, since the try block either returns or throws, so
        // failure holds a value here.
        throw *failure;
    };
    return routes.guarded(Role::admin, std::move(wrapped));
}

// Replaces the whole training data as one recorded step of the history. The callers load the data,
// alter it and hold the edits lock from that read until this returns. The setter runs inside the
// closure given to recorded, so the history surrounds the change itself.
asio::awaitable<void> trainingWrite(const RouteContext& self, LiveRequestContext& context,
                                    TrainingControllerPtr training, TrainingData data)
{
    std::function<asio::awaitable<void>()> change = [training, data = std::move(data)]() -> asio::awaitable<void> {
        co_await training->setTraining(data);
    };
    co_await self.history().recorded<void>("training", std::nullopt, HistoryContext::source(context),
                                           std::move(change));
}

// The counterpart of trainingWrite for the glossary: entries must be the complete list, because
// setGlossary gets nothing else to merge with. The area name "glossar" is the key under which the
// history files the step.
asio::awaitable<void> trainingWriteGlossary(const RouteContext& self, LiveRequestContext& context,
                                            GlossaryControllerPtr userGlossary, std::vector<GlossaryEntry> entries)
{
    std::function<asio::awaitable<void>()> change = [userGlossary,
                                                     entries = std::move(entries)]() -> asio::awaitable<void> {
        co_await userGlossary->setGlossary(entries);
    };
    co_await self.history().recorded<void>("glossar", std::nullopt, HistoryContext::source(context), std::move(change));
}

asio::awaitable<void> trainingNote(SessionLogControllerPtr sessionLog, std::string line)
{
    co_await sessionLog->noteLine(LogLevel::info, std::move(line));
}

// GET /api/training
asio::awaitable<Response> trainingOverview(const RouteContext& self, Request&, LiveRequestContext&)
{
    const auto training = self.controller<TrainingController>();
    const TrainingData data = co_await training->training();
    JSON examples = JSON::array();
    // Saving and importing append at the end, so walking the stored order backwards shows later
    // additions first.
    for (auto it = data.examples.rbegin(); it != data.examples.rend(); ++it) examples.push_back(encodedObject(*it));
    co_return jsonResponse(
        JSON{{"examples", std::move(examples)},
             {"ignored", data.ignored.size()},
             {"limits", {{"perSentence", ExampleIndex::defaultLimit}, {"maxExamples", TranslationExample::maxCount}}}});
}

// GET /api/training/suggestions
asio::awaitable<Response> trainingSuggestions(const RouteContext& self, Request& request, LiveRequestContext&)
{
    const auto sessionStatus = self.controller<SessionStatusController>();
    const auto sessionLog = self.controller<SessionLogController>();
    const auto userGlossary = self.controller<GlossaryController>();
    const auto training = self.controller<TrainingController>();
    // Values out of range are pulled to the nearest bound instead of refused: sessions=0 reads 1
    // recording, sessions=500 reads 50, and min=1 becomes 2.
    const std::int64_t archived = std::clamp<std::int64_t>(queryInt(request, "sessions", 10), 1, 50);
    const std::int64_t fewest = std::clamp<std::int64_t>(queryInt(request, "min", 3), 2, 50);
    std::vector<GlossarySuggester::Transcript> transcripts;
    std::vector<std::string> ids;
    const SessionInfo info = co_await sessionStatus->status();
    // The running service's own recording holds the sentences mined as "aktuell" already;
    // reading both would count every word of the service twice.
    std::optional<std::string> running;
    // Without a live service nothing is added here and running stays empty, so no recording is
    // named for exclusion. A live transcript goes in first, ahead of the archived ones.
    if (info.live) {
        auto live = co_await sessionStatus->sentences(0, trainingLiveSentences);
        transcripts.emplace_back("aktuell", std::move(live));
        running = co_await sessionLog->runningRecording();
    }
    const auto folder = co_await sessionLog->recordingsFolder();
    const TrainingData data = co_await training->training();
    auto glossary = co_await userGlossary->glossary();
    std::set<std::string> ignored(data.ignored.begin(), data.ignored.end());
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto step = [transcripts = std::move(transcripts), folder, running, glossary = std::move(glossary),
                 ignored = std::move(ignored), archived, fewest]() mutable {
        // Without a recordings folder only the live transcript is mined; with neither, the
        // suggester works on an empty list and the answer keeps its shape.
        if (folder) {
            const RecordingArchive archive{*folder};
            for (const auto& entry : archive.entries(archived, running))
                transcripts.emplace_back(entry.id, archive.transcript(entry.id));
        }
        // The consistency finder has its own fixed thresholds; the query's min reaches the
        // glossary suggester only.
        ConsistencyFinder consistency;
        consistency.minCount = 4;
        consistency.limit = 20;
        JSON answer = TrainingSuggester::suggestions(transcripts, glossary, ignored,
                                                     GlossarySuggester::standard(fewest, 25), consistency);
        // Tells the page which transcripts were mined, by id, in the order they were read.
        JSON mined = JSON::array();
        for (const auto& [id, _] : transcripts) mined.push_back(id);
        answer["sessions"] = std::move(mined);
        return answer;
    };
    // The step owns all it needs, moved or copied into its captures, so the work in offThread
    // touches neither this coroutine's locals nor a controller.
    JSON answer = co_await offThread(std::move(step));
    // Asked again after the mining, which may take a while, so the flag tells whether a folder is
    // there when the answer is sent.
    const auto folderAgain = co_await sessionLog->recordingsFolder();
    answer["recordings"] = folderAgain.has_value();
    co_return jsonResponse(answer);
}

// POST /api/training/accept
asio::awaitable<Response> trainingAccept(const RouteContext& self, Request& request, LiveRequestContext& context)
{
    const std::string bytes = co_await request.collectBody(trainingAcceptLimit);
    const JSON body = trainingBody(bytes);
    const auto sessionLog = self.controller<SessionLogController>();
    const auto userGlossary = self.controller<GlossaryController>();
    const std::string kind = trainingRaw(body, "kind");
    auto entries = co_await userGlossary->glossary();
    // These three kinds end in the same upsert of one glossary entry; the fourth, below, adds a
    // misheard form to an entry that must exist.
    if (kind == "uneinheitlich" || kind == "name" || kind == "begriff") {
        std::string term = trainingTrimmed(body, "term");
        // The term wins if both are given; word is the fallback for items that carry only that.
        if (term.empty()) term = trainingTrimmed(body, "word");
        if (term.empty()) throw APIError::badRequest("Begriff fehlt");
        JSON upsert{{"term", term}};
        JSON translations = trainingObject(body, "translations");
        const std::string language = trainingTrimmed(body, "language");
        const std::string translation = trainingTrimmed(body, "translation");
        // The single language and translation pair overrides the same language in the translations
        // object: with {"en": "mercy"} there, language "en" and translation "grace" send "grace".
        if (!language.empty() && !translation.empty()) translations[language] = translation;
        // Settling an inconsistent rendering means choosing one, so a translation is required
        // here, while a name or term may be accepted without.
        if (kind == "uneinheitlich" && translations.empty()) throw APIError::badRequest("Übersetzung fehlt");
        if (!translations.empty()) upsert["translations"] = translations;
        // Core, group and note go along only for a term the glossary lacks. For an existing entry,
        // in whatever case it is written, the request leaves these fields out.
        if (!trainingGlossaryIndex(term, entries)) {
            upsert["core"] = false;
            if (kind == "name") upsert["group"] = "Namen";
            if (const std::string note = trainingTrimmed(body, "note"); !note.empty()) upsert["note"] = note;
        }
        APIOperations ops(self.roles(), self.apiShared(), HistoryContext::source(context));
        const JSON answer = co_await ops.setGlossaryEntry(std::move(upsert));
        co_return jsonResponse(answer);
    }
    if (kind == "hoerfehler") {
        const std::string word = trainingTrimmed(body, "word");
        const std::string term = trainingTrimmed(body, "term");
        if (word.empty() || term.empty() || text::graphemeCount(word) > trainingMaxHeard)
            throw APIError::badRequest("Hörfehler oder Begriff fehlt");
        // Held until the handler returns, so the lookup, the change and the write see one state of
        // the glossary.
        auto guard = co_await self.apiShared().edits.lock();
        // Read again under the lock: the list fetched at the top may be outdated by now, and
        // writing it back would undo another edit.
        entries = co_await userGlossary->glossary();
        const auto index = trainingGlossaryIndex(term, entries);
        if (!index) throw APIError::notFound("„" + term + "“ steht nicht im Glossar");
        auto& entry = entries[*index];
        const std::string key = trainingTermKey(word);
        // Compared by key, so a form that differs only in case counts as known. Accepting it twice
        // leaves one form and records no second change.
        const bool known = std::any_of(entry.misheard.begin(), entry.misheard.end(),
                                       [&](const MisheardForm& f) { return trainingTermKey(f.heard) == key; });
        if (!known) {
            entry.misheard.push_back(MisheardForm{word, std::nullopt, {}});
            // The list is passed as a copy, not moved, because entry refers into it and the answer
            // below still reads both.
            co_await trainingWriteGlossary(self, context, userGlossary, entries);
        }
        std::string line = "Training: Hörfehler ins Glossar übernommen";
        co_await trainingNote(sessionLog, std::move(line));
        co_return jsonResponse(JSON{{"created", false}, {"entry", encodedObject(entry)}, {"count", entries.size()}});
    }
    throw APIError::badRequest("kind: uneinheitlich, name, begriff oder hoerfehler");
}

// POST /api/training/ignore
asio::awaitable<Response> trainingIgnore(const RouteContext& self, Request& request, LiveRequestContext& context)
{
    const std::string bytes = co_await request.collectBody(trainingIgnoreLimit);
    const JSON body = trainingBody(bytes);
    const auto training = self.controller<TrainingController>();
    const JSON* clear = json::member(body, "clear");
    // Only a literal true clears the list. With "clear": "true" or 1 the request is treated as one
    // for a key and needs a valid one.
    const bool clearing = clear && clear->is_boolean() && clear->get<bool>();
    // Taken untrimmed, because the suggester compares ignored keys character by character with
    // those it builds.
    const std::string key = trainingRaw(body, "key");
    if (!clearing && (key.empty() || text::graphemeCount(key) > trainingMaxKey))
        throw APIError::badRequest("key fehlt");
    auto guard = co_await self.apiShared().edits.lock();
    TrainingData data = co_await training->training();
    // Clearing takes precedence over a key sent along. Otherwise the key is appended only if it is
    // not in the list yet.
    if (clearing)
        data.ignored.clear();
    else if (std::find(data.ignored.begin(), data.ignored.end(), key) == data.ignored.end())
        data.ignored.push_back(key);
    co_await trainingWrite(self, context, training, std::move(data));
    // Read back after the write, still under the lock, so the count is what the controller holds
    // and not what was sent.
    const TrainingData after = co_await training->training();
    co_return jsonResponse(JSON{{"ignored", after.ignored.size()}});
}

// POST /api/training/examples
asio::awaitable<Response> trainingSaveExample(const RouteContext& self, Request& request, LiveRequestContext& context)
{
    const std::string bytes = co_await request.collectBody(trainingExampleLimit);
    const JSON body = trainingBody(bytes);
    const auto sessionStatus = self.controller<SessionStatusController>();
    const auto sessionLog = self.controller<SessionLogController>();
    const auto training = self.controller<TrainingController>();
    // Trimmed before the length check, so blanks around the sentence do not count towards the
    // maximum.
    const std::string sentence = trainingTrimmed(body, "text");
    if (sentence.empty()) throw APIError::badRequest("Originalsatz fehlt");
    if (text::graphemeCount(sentence) > TranslationExample::maxTextLength)
        throw APIError::badRequest("Satz zu lang (max. " + std::to_string(TranslationExample::maxTextLength) +
                                   " Zeichen)");
    SourceLanguage source;
    // A source that is given but unknown falls back to German; only a missing one, or one that is
    // not a string, takes the language of the current session.
    if (const JSON* s = json::member(body, "source"); s && s->is_string()) {
        source = SourceLanguage::fromRawValue(s->get<std::string>()).value_or(SourceLanguage::de());
    } else {
        const SessionInfo info = co_await sessionStatus->status();
        source = info.source;
    }
    std::map<std::string, std::string> translations;
    // Kept in a named object, since items() only refers to the JSON it walks; a temporary in the
    // loop header could be gone before the first pass.
    const JSON given = trainingObject(body, "translations");
    for (const auto& [code, value] : given.items()) {
        // One bad entry refuses the whole request. The code is a free key chosen by the sender, so
        // its form is checked before it becomes a key of the example.
        if (!isSafePathComponent(code) || !value.is_string())
            throw APIError::badRequest("Übersetzung für " + code + " ungültig");
        translations[code] = value.get<std::string>();
    }
    TranslationExample example{randomUUID(), source, sentence, std::move(translations), trainingNow(self)};
    // The text was found to be present and short enough above, so an empty result here is put down
    // to the translations.
    const auto cleaned = example.sanitized();
    if (!cleaned) throw APIError::badRequest("Bessere Übersetzung fehlt");
    {
        // The block limits the lock to read, append and write; the log line and the reading back
        // below run without it.
        auto guard = co_await self.apiShared().edits.lock();
        TrainingData data = co_await training->training();
        data.examples.push_back(*cleaned);
        co_await trainingWrite(self, context, training, std::move(data));
    }
    std::string line = "Training: Beispiel gespeichert";
    co_await trainingNote(sessionLog, std::move(line));
    const TrainingData after = co_await training->training();
    // The answer shows the example as it is held after the write. It is looked up by source
    // language and normalized text, not by id, so one stored for the same sentence under another
    // id is found too. If nothing matches, the cleaned example itself is returned.
    const std::string phrase = ExampleIndex::normalized(cleaned->text);
    JSON stored = encodedObject(*cleaned);
    for (const auto& e : after.examples)
        if (e.source == cleaned->source && ExampleIndex::normalized(e.text) == phrase) {
            stored = encodedObject(e);
            break;
        }
    co_return jsonResponse(JSON{{"example", std::move(stored)}, {"count", after.examples.size()}});
}

// DELETE /api/training/examples/{id}
asio::awaitable<Response> trainingDeleteExample(const RouteContext& self, Request&, LiveRequestContext& context)
{
    const std::string id(context.parameter("id").value_or(""));
    const auto training = self.controller<TrainingController>();
    auto guard = co_await self.apiShared().edits.lock();
    TrainingData data = co_await training->training();
    const auto it = std::find_if(data.examples.begin(), data.examples.end(),
                                 [&](const TranslationExample& e) { return e.id == id; });
    // An unknown id ends here, before any write, so it leaves no step in the history.
    if (it == data.examples.end()) throw APIError::notFound("Beispiel nicht gefunden");
    data.examples.erase(it);
    // Taken before data is moved into the write on the next line.
    const std::size_t left = data.examples.size();
    co_await trainingWrite(self, context, training, std::move(data));
    co_return jsonResponse(JSON{{"deleted", id}, {"count", left}});
}

// POST /api/training/translate
asio::awaitable<Response> trainingTranslate(const RouteContext& self, Request& request, LiveRequestContext&)
{
    const std::string bytes = co_await request.collectBody(trainingTranslateLimit);
    const JSON body = trainingBody(bytes);
    const auto training = self.controller<TrainingController>();
    // trainingRoute catches APIError only, so this handler maps ControllerError itself: a bad
    // request becomes 400, every other kind 503. Text and language go to the controller as sent,
    // and an empty one is for it to judge.
    std::optional<HTTPError> failure;
    try {
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        std::string sentence = trainingRaw(body, "text");
        std::string language = trainingRaw(body, "language");
        const TrainingTranslation result =
            co_await training->trainingTranslate(std::move(sentence), std::move(language));
        co_return Response::json(jsonText(encodedObject(result)));
    } catch (const ControllerError& e) {
        failure.emplace(e.kind() == ControllerError::Kind::badRequest ? 400 : 503, e.text());
    }
    throw *failure;
}

// GET /api/training/export
asio::awaitable<Response> trainingExport(const RouteContext& self, Request&, LiveRequestContext&)
{
    const auto userGlossary = self.controller<GlossaryController>();
    const auto training = self.controller<TrainingController>();
    const TrainingData data = co_await training->training();
    const auto glossary = co_await userGlossary->glossary();
    JSON entries = JSON::array();
    for (const auto& entry : glossary) entries.push_back(encodedObject(entry));
    // Examples are written in stored order, not reversed as in the overview, so importing them
    // appends them in the same order.
    JSON examples = JSON::array();
    for (const auto& example : data.examples) examples.push_back(encodedObject(example));
    // The import looks at "glossary" and "examples" only; format, version and time are there for
    // whoever reads the file. The ignore list is not exported.
    co_return jsonResponse(JSON{{"format", "kelvane-training"},
                                {"version", 1},
                                {"exported", isotime::format(trainingNow(self))},
                                {"glossary", std::move(entries)},
                                {"examples", std::move(examples)}});
}

// POST /api/training/import
asio::awaitable<Response> trainingImport(const RouteContext& self, Request& request, LiveRequestContext& context)
{
    const std::string bytes = co_await request.collectBody(trainingImportLimit);
    const auto sessionLog = self.controller<SessionLogController>();
    const auto userGlossary = self.controller<GlossaryController>();
    const auto training = self.controller<TrainingController>();
    // Parsed here and not with trainingBody, which would turn a bare array or a broken file into
    // an empty object and hide the difference.
    const JSON document = JSON::parse(bytes, nullptr, false);
    if (document.is_discarded() || !(document.is_array() || document.is_object()))
        throw APIError::badRequest("Datei ist kein JSON");
    std::optional<JSON> glossaryPart, examplesPart;
    // A bare array is taken as a list of glossary entries.
    if (document.is_array()) {
        glossaryPart = document;
    } else {
        // A key that is present counts even if its value is null: {"glossary": null} is refused
        // below as invalid, while a missing key just skips that part.
        if (const auto it = document.find("glossary"); it != document.end()) glossaryPart = *it;
        if (const auto it = document.find("examples"); it != document.end()) examplesPart = *it;
    }
    if (!glossaryPart && !examplesPart) throw APIError::badRequest("Weder Glossar noch Beispiele in der Datei");

    // Both parts are read before either is stored: a file that fails changes nothing.
    std::optional<std::vector<GlossaryEntry>> importedGlossary;
    if (glossaryPart) {
        if (glossaryPart->is_array()) {
            try {
                // Decoding is all or nothing: one entry that does not decode leaves
                // importedGlossary empty and refuses the file.
                importedGlossary = json::decode<std::vector<GlossaryEntry>>(*glossaryPart);
            } catch (const std::exception&) {
                // Answered below with the file's fault.
            }
        }
        if (!importedGlossary) throw APIError::badRequest("Glossar in der Datei ungültig");
    }
    std::optional<std::vector<TranslationExample>> importedExamples;
    if (examplesPart) {
        if (examplesPart->is_array()) {
            try {
                importedExamples = json::decode<std::vector<TranslationExample>>(*examplesPart);
            } catch (const std::exception&) {
                // Answered below with the file's fault.
            }
        }
        if (!importedExamples) throw APIError::badRequest("Beispiele in der Datei ungültig");
    }

    // Held to the end of the handler, so no other edit made under this lock can slip in between
    // the two writes or before the glossary is put back.
    auto guard = co_await self.apiShared().edits.lock();
    std::int64_t added = 0, updated = 0, n = 0;
    // Set only once the glossary has been written, so a value here means there is something to put
    // back.
    std::optional<std::vector<GlossaryEntry>> glossaryBefore;
    if (importedGlossary) {
        auto entries = co_await userGlossary->glossary();
        // The first entry of each lower-cased term; comparing every imported term with the
        // whole list took seconds for a file of 5000 entries.
        std::unordered_map<std::string, std::size_t> first;
        // emplace keeps an existing key, so among stored duplicates the lowest index is the one an
        // import replaces.
        for (std::size_t i = 0; i < entries.size(); ++i) first.emplace(trainingTermKey(entries[i].term), i);
        auto before = entries;
        for (auto& entry : *importedGlossary) {
            // Entries with a blank term are passed over and counted neither as added nor as
            // updated.
            if (text::trimBlanks(entry.term).empty()) continue;
            const std::string key = trainingTermKey(entry.term);
            // Example: the glossary holds "Gnade" and the file has "GNADE", "Heil" and "heil".
            // "GNADE" replaces index 0, "Heil" is appended as index 1, and "heil" then finds index
            // 1 and replaces it: 1 added, 2 updated, 2 entries.
            if (const auto it = first.find(key); it != first.end()) {
                // The entry is replaced as a whole, not merged: translations or misheard forms
                // missing from the file are gone afterwards.
                entries[it->second] = std::move(entry);
                ++updated;
            } else {
                // The size before push_back is the index the new entry will get, so the order of
                // these two lines matters.
                first.emplace(key, entries.size());
                entries.push_back(std::move(entry));
                ++added;
            }
        }
        // If only blank terms came, nothing is written and the history gets no empty step.
        if (added + updated > 0) {
            co_await trainingWriteGlossary(self, context, userGlossary, std::move(entries));
            glossaryBefore = std::move(before);
        }
    }
    if (importedExamples) {
        // Counts the examples in the file; the total in the answer is read back after the write
        // and need not grow by this number.
        n = static_cast<std::int64_t>(importedExamples->size());
        TrainingData data = co_await training->training();
        data.examples.insert(data.examples.end(), std::make_move_iterator(importedExamples->begin()),
                             std::make_move_iterator(importedExamples->end()));
        // co_await is not allowed inside a catch block, so the exception is kept and the glossary
        // is put back after it.
        std::exception_ptr failure;
        try {
            co_await trainingWrite(self, context, training, std::move(data));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The import is one step: its glossary goes back as well.
            if (glossaryBefore) {
                try {
                    co_await trainingWriteGlossary(self, context, userGlossary, std::move(*glossaryBefore));
                } catch (const std::exception&) {
                    // The answer below says the import failed; the log has this one too.
                }
            }
            // The first failure is what the caller gets, even if putting the glossary back failed
            // as well. The log line and the answer below are then never reached.
            std::rethrow_exception(failure);
        }
    }
    std::string line = "Training: Import (" + std::to_string(added) + " neu, " + std::to_string(updated) +
                       " ersetzt, " + std::to_string(n) + " Beispiele)";
    co_await trainingNote(sessionLog, std::move(line));
    const TrainingData after = co_await training->training();
    const auto glossaryAfter = co_await userGlossary->glossary();
    co_return jsonResponse(JSON{{"glossaryAdded", added},
                                {"glossaryUpdated", updated},
                                {"examples", n},
                                {"examplesTotal", after.examples.size()},
                                {"glossaryTotal", glossaryAfter.size()}});
}

} // namespace

void addTrainingRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/training", trainingRoute(routes, &trainingOverview));
    router.get("/api/training/suggestions", trainingRoute(routes, &trainingSuggestions));
    router.post("/api/training/accept", trainingRoute(routes, &trainingAccept));
    router.post("/api/training/ignore", trainingRoute(routes, &trainingIgnore));
    router.post("/api/training/examples", trainingRoute(routes, &trainingSaveExample));
    // The name in braces has to match the one trainingDeleteExample asks the context for.
    router.del("/api/training/examples/{id}", trainingRoute(routes, &trainingDeleteExample));
    router.post("/api/training/translate", trainingRoute(routes, &trainingTranslate));
    router.get("/api/training/export", trainingRoute(routes, &trainingExport));
    router.post("/api/training/import", trainingRoute(routes, &trainingImport));
}

} // namespace kelvane
