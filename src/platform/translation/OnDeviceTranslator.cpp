/*
 * Cleans the answers of on-device models and streams them as pieces, one per target language at
 * most. submit makes a job and a stream and starts a detached thread; there run picks an installed
 * model for each target, has session load it or reuse it, cleans each answer, and yields it unless
 * the trust check holds it back. Jobs, sessions, failed loads and counters live in a shared state
 * under one mutex, which the threads co-own and so may outlive the translator. Final requests go
 * before provisional ones: a final stops the provisional jobs still running, and a provisional one
 * that comes while a final runs gets an empty stream.
 */
#include "platform/translation/OnDeviceTranslator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <set>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include <spdlog/spdlog.h>

#include "core/translation/OnDeviceTrust.hpp"

namespace kelvane {

namespace asio = boost::asio;

using Pieces = AsyncStream<TranslationPiece>;

// Copies what the worker thread needs out of the request, since the thread runs on after submit
// has returned. The shared state lists jobs only through weak pointers, so a job ends with its
// thread and a lapsed entry does no harm.
struct OnDeviceTranslator::Job {
    Job(const TranslationRequest& request, Pieces::Continuation out_)
        : seq(request.seq), text(request.text), source(request.source), targets(request.targets),
          glossaryHits(OnDeviceTrust::entriesIn(request.text, request.glossary, request.glossaryHits)),
          out(std::move(out_))
    {
    }
    std::int64_t seq = 0;
    std::string text;
    SourceLanguage source;
    std::vector<std::string> targets;
    // The glossary's entries of the sentence, which a translation shown must keep.
    std::vector<GlossaryEntry> glossaryHits;
    Pieces::Continuation out;
    // Copies of a stop source share one stop state, so the destructor, a later final request and
    // the stream's termination handler all reach the token run reads.
    std::stop_source stop;
    // Set by submit before the job enters the shared list, and not changed after, so it can be
    // read without the lock.
    bool provisional = false;
};

namespace {

// Both languages must be in the model's one list, and direction plays no part: with de, en, fr and
// ro listed, de to ro is covered and de to es is not. A pair of one language with itself passes
// too, so run and installedTargets skip such targets themselves.
bool covers(const OnDeviceModelInfo& model, std::string_view from, std::string_view to)
{
    const auto& l = model.languages;
    return std::find(l.begin(), l.end(), from) != l.end() && std::find(l.begin(), l.end(), to) != l.end();
}

// The folder may be unreadable or half written; that is no model rather than a failure.
std::vector<OnDeviceModelInfo> installedModels(const OnDeviceModelCatalog& catalog)
{
    try {
        return catalog.installed();
    } catch (const std::exception& e) {
        spdlog::warn("{}: Modellordner nicht lesbar: {}", translatorShownName(OnDeviceTranslator::translatorName),
                     e.what());
        return {};
    }
}

std::optional<OnDeviceModelInfo> chosenModel(const OnDeviceModelCatalog& catalog)
{
    try {
        auto chosen = catalog.chosen();
        // An entry without a name means the catalogue offers nothing, which pairStatus then treats
        // like a failed lookup.
        if (chosen.name.empty()) return std::nullopt;
        return chosen;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Keys both the loaded models and the failed loads, so that language pairs served by one file find
// the same entry. A model without a file goes by its name.
std::filesystem::path modelKey(const OnDeviceModelInfo& model)
{
    return model.file.empty() ? std::filesystem::path(model.name) : model.file;
}

std::filesystem::file_time_type writtenAt(const std::filesystem::path& file)
{
    std::error_code ec;
    auto t = std::filesystem::last_write_time(file, ec);
    // A time that cannot be read becomes the default value instead of an exception, so two
    // unreadable times compare equal.
    return ec ? std::filesystem::file_time_type{} : t;
}

// --- cleaning a model's answer -----------------------------------------------------------------

constexpr std::array<std::string_view, 11> quoteMarks = {"\"",     "'",      "\u201C", "\u201D", "\u201E", "\u00AB",
                                                         "\u00BB", "\u2018", "\u2019", "\u201A", "\u2039"};

// Returns the byte length of one leading quote mark in UTF-8, or 0 for none: 1 for a plain double
// quote, 2 for «, 3 for “. Callers use it both as a test and as the number of bytes to cut.
std::size_t quoteAtStart(std::string_view s)
{
    for (auto q : quoteMarks)
        if (s.starts_with(q)) return q.size();
    if (s.starts_with("\u203A")) return 3;
    return 0;
}

std::size_t quoteAtEnd(std::string_view s)
{
    for (auto q : quoteMarks)
        if (s.ends_with(q)) return q.size();
    if (s.ends_with("\u203A")) return 3;
    return 0;
}

// Returns a view into the caller's text without copying, so the text must outlive the result. Only
// ASCII white space is cut; a no-break space stays.
std::string_view trimmed(std::string_view s)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Words a model puts before its answer ("Translation:", "French translation:", "en:").
bool isLabel(std::string_view label)
{
    // Lower-casing below works byte by byte and, in the C locale, leaves letters outside ASCII
    // alone. That is why words such as übersetzung and перевод are listed with a small and a
    // capital first letter.
    static const std::set<std::string, std::less<>> words = {
        "translation", "translated", "traduction", "traducción", "traduzione", "tłumaczenie", "übersetzung",
        "Übersetzung", "переклад",   "Переклад",   "перевод",    "Перевод",    "english",     "french",
        "ukrainian",   "german",     "spanish",    "italian",    "polish",     "russian",     "output",
        "answer",      "target",     "en",         "fr",         "uk",         "es",          "it",
        "pl",          "ru",         "de"};
    std::size_t count = 0;
    bool known = false;
    std::string lower = asciiLower(label);
    std::string_view rest = lower;
    while (!(rest = trimmed(rest)).empty()) {
        auto end = rest.find_first_of(" \t");
        auto word = rest.substr(0, end);
        // A label is at most three words, one of which must be known. "French translation" passes,
        // "He said" has no known word, and "In the English translation" is too long, so a sentence
        // that merely contains a colon is mostly left whole.
        if (++count > 3) return false;
        if (words.contains(word)) known = true;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    return known;
}

// Takes the word before a full stop, without the stop, and tells whether the stop is likely not a
// sentence end.
bool isAbbreviation(std::string_view word)
{
    static const std::set<std::string, std::less<>> short_ = {"mr",  "mrs", "ms", "dr",  "st", "jr", "sr",  "vs",
                                                              "etc", "cf",  "ca", "bzw", "nr", "hl", "chr", "vgl"};
    if (word.empty()) return false;
    // Ordinals and numbers count as abbreviations, so "am 3. Mai" stays one sentence. The price is
    // that a sentence ending in a year gives no break either; source and answer are measured by
    // the same rule.
    if (std::isdigit(static_cast<unsigned char>(word.back()))) return true;
    // Single letters are initials, as in "J. S. Bach".
    if (word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0]))) return true;
    return short_.contains(asciiLower(word));
}

// Byte positions just past each sentence end that is followed by more text.
std::vector<std::size_t> sentenceBreaks(std::string_view s)
{
    // For "Dr. Smith came. He left." the stop after "Dr" is dropped as an abbreviation, the one
    // after "came" gives 15, and the last gives nothing because no text follows. The result is
    // {15}: the number of breaks is one less than the number of sentences.
    std::vector<std::size_t> breaks;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t end = std::string_view::npos;
        char c = s[i];
        bool dot = c == '.';
        if (c == '.' || c == '!' || c == '?') {
            end = i + 1;
        } else if (s.substr(i).starts_with("\u2026")) {
            // The ellipsis character takes three bytes in UTF-8.
            end = i + 3;
        }
        if (end == std::string_view::npos) {
            ++i;
            continue;
        }
        // A run of marks ("?!", "...") and the closing quotes after it belong to the sentence.
        while (end < s.size() && (s[end] == '.' || s[end] == '!' || s[end] == '?')) ++end;
        while (std::size_t q = quoteAtStart(s.substr(end))) {
            // A plain apostrophe directly before a letter opens a word rather than closing a
            // quotation, so it is not drawn into the sentence that ends here.
            if (s.substr(end, 1) == "'" && end + 1 < s.size() && std::isalpha(static_cast<unsigned char>(s[end + 1])))
                break;
            end += q;
        }
        if (end < s.size() && s[end] == ')') ++end;
        const bool followed =
            end < s.size() && (s[end] == ' ' || s[end] == '\n' || s[end] == '\t') && !trimmed(s.substr(end)).empty();
        if (followed) {
            bool abbreviation = false;
            // Only a lone full stop can belong to an abbreviation. If more marks, a quote or a
            // bracket followed it, end has moved on and the break stands.
            if (dot && end == i + 1) {
                std::size_t start = i;
                // Walks back to the start of the word; an opening bracket bounds it as well, so
                // "(vgl. Mt 5)" is looked up as "vgl".
                while (start > 0 && !std::isspace(static_cast<unsigned char>(s[start - 1])) && s[start - 1] != '(')
                    --start;
                abbreviation = isAbbreviation(s.substr(start, i - start));
            }
            if (!abbreviation) breaks.push_back(end);
        }
        // Going on from end rather than from the next byte makes a run such as "?!" count once.
        i = end;
    }
    return breaks;
}

// The closing mark of quotes the source does not have, also before the final full stop
// (“Amen”.).
std::string withoutClosingQuote(std::string_view text)
{
    // Exactly one mark is cut. When it stands before the final punctuation, that punctuation is
    // put back: Amen”. becomes Amen.
    if (std::size_t e = quoteAtEnd(text)) return std::string(trimmed(text.substr(0, text.size() - e)));
    if (!text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?')) {
        auto inner = text.substr(0, text.size() - 1);
        if (std::size_t e = quoteAtEnd(inner))
            return std::string(trimmed(inner.substr(0, inner.size() - e))) + text.back();
    }
    return std::string(text);
}

} // namespace

// Peels the answer from the outside in: announcing line, label, opening quote, added bracket,
// surplus sentences, closing quote. For the source "Amen." the answer "Translation:", a line break
// and “Amen”. loses its first line, then the opening and the closing quote, and comes out as
// "Amen." An answer that was only a label comes out empty, and run then yields nothing for it.
std::string OnDeviceTranslator::cleaned(std::string_view output, std::string_view source)
{
    source = trimmed(source);
    std::string_view text = trimmed(output);

    // The first line carries the translation; a line ending in a colon only announces it.
    for (;;) {
        auto newline = text.find('\n');
        auto line = trimmed(text.substr(0, newline));
        // A colon at the end of the last line is kept here, as there is nothing after it to move
        // on to.
        if (newline != std::string_view::npos && line.ends_with(':')) {
            text = trimmed(text.substr(newline + 1));
            continue;
        }
        text = line;
        break;
    }

    if (auto colon = text.find(':'); colon != std::string_view::npos && colon > 0 && isLabel(text.substr(0, colon)))
        text = trimmed(text.substr(colon + 1));

    // Quotes round the answer that the source does not have.
    const bool quoted = !quoteAtStart(source) && quoteAtStart(text);
    // The closing quote waits until the surplus sentences are gone, because it may stand at the
    // end of the sentence that is kept.
    if (quoted) text = trimmed(text.substr(quoteAtStart(text)));
    std::string out(text);

    // An explanation in brackets that the source does not have, also before the final full stop.
    if (source.find('(') == std::string_view::npos) {
        // This view points into out. The assignment below first builds a new string from it and
        // only then replaces out, so the view must not be read afterwards.
        std::string_view body = out;
        std::string mark;
        if (body.size() > 1 && (body.back() == '.' || body.back() == '!' || body.back() == '?') &&
            body[body.size() - 2] == ')') {
            // With "Amen (so be it)." the stop is set aside, the text from " (" on is cut, and the
            // stop is added again, giving "Amen."
            mark = body.back();
            body.remove_suffix(1);
        }
        if (!body.empty() && body.back() == ')')
            if (auto open = body.rfind(" ("); open != std::string_view::npos && open > 0)
                out = std::string(trimmed(body.substr(0, open))) + mark;
    }

    // The answer may have as many sentence breaks as the source. A source of one sentence allows
    // 0, so an answer with a break is cut at breaks[0], the end of its first sentence; the size
    // check keeps the index in range.
    const std::size_t allowed = sentenceBreaks(source).size();
    const auto breaks = sentenceBreaks(out);
    if (breaks.size() > allowed) out = std::string(trimmed(std::string_view(out).substr(0, breaks[allowed])));
    if (quoted) out = withoutClosingQuote(out);

    return std::string(trimmed(out));
}

// --- the translator -------------------------------------------------------------------------------

std::string_view OnDeviceTranslator::rawValue(PairStatus status)
{
    switch (status) {
    case PairStatus::installed: return "installed";
    case PairStatus::downloadable: return "downloadable";
    case PairStatus::unsupported: return "unsupported";
    }
    // Reached only by a value outside the enumeration.
    return "unsupported";
}

std::optional<OnDeviceTranslator::PairStatus> OnDeviceTranslator::pairStatusFromRawValue(std::string_view text)
{
    // Goes through rawValue, so the spellings are kept in one place and both directions agree.
    for (auto s : {PairStatus::installed, PairStatus::downloadable, PairStatus::unsupported})
        if (rawValue(s) == text) return s;
    return std::nullopt;
}

OnDeviceTranslator::OnDeviceTranslator(std::shared_ptr<OnDeviceModelCatalog> catalog)
    : shared_(std::make_shared<Shared>())
{
    shared_->catalog = std::move(catalog);
}

OnDeviceTranslator::~OnDeviceTranslator()
{
    // Only asks the jobs to stop and does not wait for them. The detached threads hold the shared
    // state themselves and finish on their own.
    std::lock_guard lock(shared_->mutex);
    for (auto& weak : shared_->jobs)
        if (auto job = weak.lock()) job->stop.request_stop();
}

namespace {

OnDeviceTranslator::PairStatus pairStatus(const std::vector<OnDeviceModelInfo>& installed,
                                          const std::optional<OnDeviceModelInfo>& chosen, std::string_view from,
                                          std::string_view to)
{
    // Installed models are asked first, so a pair that one of them covers is never reported as
    // downloadable.
    for (const auto& model : installed)
        if (covers(model, from, to)) return OnDeviceTranslator::PairStatus::installed;
    if (chosen && covers(*chosen, from, to)) return OnDeviceTranslator::PairStatus::downloadable;
    return OnDeviceTranslator::PairStatus::unsupported;
}

} // namespace

OnDeviceTranslator::PairStatus OnDeviceTranslator::status(const OnDeviceModelCatalog& catalog,
                                                          const SourceLanguage& from, std::string_view to)
{
    return pairStatus(installedModels(catalog), chosenModel(catalog), from.rawValue, to);
}

std::map<std::string, OnDeviceTranslator::PairStatus> OnDeviceTranslator::status(
    const OnDeviceModelCatalog& catalog, const SourceLanguage& from, const std::vector<std::string>& targets)
{
    return status(installedModels(catalog), catalog, from, targets);
}

std::map<std::string, OnDeviceTranslator::PairStatus> OnDeviceTranslator::status(
    const std::vector<OnDeviceModelInfo>& installed, const OnDeviceModelCatalog& catalog, const SourceLanguage& from,
    const std::vector<std::string>& targets)
{
    // Looked up once for the whole list instead of once per target.
    const auto chosen = chosenModel(catalog);
    std::map<std::string, PairStatus> out;
    for (const auto& target : targets) out[target] = pairStatus(installed, chosen, from.rawValue, target);
    return out;
}

OnDeviceTranslator::PairStatus OnDeviceTranslator::status(const SourceLanguage& from, std::string_view to) const
{
    return status(*shared_->catalog, from, to);
}

std::vector<std::string> OnDeviceTranslator::installedTargets(const std::vector<std::string>& targets,
                                                              const SourceLanguage& source) const
{
    // Read before the lock is taken, so the scan of the model folder does not hold up those who
    // need the mutex.
    const auto models = installedModels(*shared_->catalog);
    std::vector<std::string> out;
    std::lock_guard lock(shared_->mutex);
    for (const auto& target : targets) {
        if (target == source.rawValue) continue;
        for (const auto& model : models) {
            if (!covers(model, source.rawValue, target)) continue;
            auto broken = shared_->broken.find(modelKey(model));
            // A failed load counts only while the file's write time is the one recorded with it; a
            // file replaced since is offered again.
            if (broken != shared_->broken.end() && broken->second.written == writtenAt(model.file)) continue;
            out.push_back(target);
            break;
        }
    }
    return out;
}

asio::awaitable<bool> OnDeviceTranslator::isAvailable(std::vector<std::string> targets, SourceLanguage source)
{
    co_return !installedTargets(targets, source).empty();
}

std::optional<std::string> OnDeviceTranslator::problem() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->problem;
}

std::size_t OnDeviceTranslator::sessionCount() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->sessions.size();
}

// Finds or loads the model for a language pair and returns null when it cannot be used. It blocks
// while loading, so it belongs on a worker thread. Locks are taken in the order loadMutex, then
// mutex; taking them the other way round elsewhere could deadlock.
std::shared_ptr<OnDeviceModel> OnDeviceTranslator::session(Shared& shared, const std::string& source,
                                                           const std::string& target, const OnDeviceModelInfo& model)
{
    const std::string key = source + ">" + target;
    const auto file = modelKey(model);
    {
        std::lock_guard lock(shared.mutex);
        if (auto it = shared.sessions.find(key); it != shared.sessions.end()) return it->second.model;
    }
    // One load at a time, so that two requests for one pair share one session and one model; a
    // load takes seconds, and the table's own lock, which the strand asks, is not held across it.
    std::lock_guard loading(shared.loadMutex);
    // Taken before the load, so if the file is replaced meanwhile, a failure is recorded with the
    // old time and the new file gets its own try.
    const auto written = writtenAt(model.file);
    {
        std::lock_guard lock(shared.mutex);
        // Asked again because another thread may have loaded this pair while this one waited for
        // loadMutex.
        if (auto it = shared.sessions.find(key); it != shared.sessions.end()) return it->second.model;
        // The same file may already serve another pair: after de>en, a request for de>fr gets the
        // same model under a second key and loads nothing.
        if (auto it = shared.loaded.find(file); it != shared.loaded.end())
            if (auto loaded = it->second.lock()) {
                shared.sessions.insert_or_assign(key, Session{loaded});
                return loaded;
            }
        if (auto it = shared.broken.find(file); it != shared.broken.end() && it->second.written == written)
            return nullptr;
    }
    std::shared_ptr<OnDeviceModel> loaded;
    std::string message;
    try {
        loaded = shared.catalog->load(model);
        if (!loaded) message = "kein Modell geladen";
    } catch (const std::exception& e) {
        message = e.what();
    }
    std::lock_guard lock(shared.mutex);
    if (!loaded) {
        message = "Übersetzungsmodell " + model.name + " unbrauchbar: " + message;
        spdlog::warn("{}: {}", translatorShownName(translatorName), message);
        shared.broken.insert_or_assign(file, Broken{written, message});
        shared.problem = message;
        return nullptr;
    }
    shared.broken.erase(file);
    shared.loaded.insert_or_assign(file, loaded);
    shared.sessions.insert_or_assign(key, Session{loaded});
    return loaded;
}

// Runs on the job's thread and returns only when all groups are done, because submit finishes the
// stream right after it.
void OnDeviceTranslator::run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Job>& job)
{
    const auto stop = job->stop.get_token();
    const auto models = installedModels(*shared->catalog);
    // The targets by the model that serves them, in the request's order.
    struct Group {
        std::shared_ptr<OnDeviceModel> model;
        std::vector<std::string> targets;
    };
    std::vector<Group> groups;
    for (const auto& target : job->targets) {
        if (stop.stop_requested()) break;
        if (target == job->source.rawValue) continue;
        // The first covering model in the catalogue's order takes the target.
        auto model = std::find_if(models.begin(), models.end(),
                                  [&](const auto& m) { return covers(m, job->source.rawValue, target); });
        if (model == models.end()) continue;
        auto loaded = session(*shared, job->source.rawValue, target, *model);
        if (!loaded) continue;
        // Groups are told apart by the loaded object, so one model gets its targets in a single
        // call. A target named twice is entered once.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.model == loaded; });
        if (group == groups.end()) group = groups.insert(groups.end(), Group{loaded, {}});
        if (std::find(group->targets.begin(), group->targets.end(), target) == group->targets.end())
            group->targets.push_back(target);
    }

    auto translateGroup = [&](const Group& group) {
        std::vector<bool> reported(group.targets.size(), false);
        try {
            group.model->translate(
                job->text, job->source.rawValue, group.targets,
                [&](std::size_t index, OnDeviceOutput translation) {
                    if (index >= group.targets.size() || reported[index] || stop.stop_requested()) return;
                    // Marked before the answer is cleaned or judged, so a second answer for the
                    // same target is ignored even when the first gave no piece.
                    reported[index] = true;
                    // Cleaned before the trust check, which thus judges the very text that would
                    // be shown.
                    translation.text = cleaned(translation.text, job->text);
                    if (translation.text.empty()) return;
                    const auto& target = group.targets[index];
                    // Held back, the language gets no piece here and the chain's next translator
                    // (the marked source text) serves it.
                    if (auto why = OnDeviceTrust::heldBack(
                            {job->text, job->source.rawValue, target, translation, job->glossaryHits})) {
                        // Only final requests leave a reason and raise the count.
                        if (!job->provisional) noteHeldBack(*shared, job->seq, target, std::move(*why));
                        return;
                    }
                    job->out.yield(TranslationPiece{target, std::move(translation.text)});
                },
                stop);
            std::lock_guard lock(shared->mutex);
            shared->problem.reset();
        } catch (const std::exception& e) {
            // After a stop, an exception is put down to the stopping and not kept as a problem of
            // the model.
            if (stop.stop_requested()) return;
            const std::string message = group.model->name() + ": " + e.what();
            spdlog::warn("{}: {}", translatorShownName(translatorName), message);
            std::lock_guard lock(shared->mutex);
            shared->problem = message;
        }
    };
    // Models of their own translate side by side; nearly always one model serves every target.
    std::vector<std::jthread> others;
    // The index is captured by value since the loop goes on changing it; the groups and the job
    // are used by reference, which holds because the threads are joined before run returns.
    for (std::size_t i = 1; i < groups.size(); ++i) others.emplace_back([&, i] { translateGroup(groups[i]); });
    if (!groups.empty()) translateGroup(groups.front());
    // Destroying the threads joins them. The stop that comes with it has no effect on the work,
    // which follows the job's own token.
    others.clear();
}

void OnDeviceTranslator::noteHeldBack(Shared& shared, std::int64_t seq, const std::string& language, std::string why)
{
    std::lock_guard lock(shared.mutex);
    // The count goes on rising while the list keeps only the newest heldBackKept entries, so an
    // old reason can be gone although it was counted.
    ++shared.heldBackCount;
    shared.heldBack.push_back({seq, language, std::move(why)});
    while (shared.heldBack.size() > heldBackKept) shared.heldBack.pop_front();
}

std::optional<std::string> OnDeviceTranslator::heldBackReason(std::int64_t seq, const std::string& language) const
{
    std::lock_guard lock(shared_->mutex);
    for (const auto& held : shared_->heldBack)
        if (held.seq == seq && held.language == language) return held.reason;
    return std::nullopt;
}

std::size_t OnDeviceTranslator::heldBackCount() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->heldBackCount;
}

Pieces OnDeviceTranslator::translate(const TranslationRequest& request) { return submit(request, false); }

Pieces OnDeviceTranslator::translateProvisional(const TranslationRequest& request) { return submit(request, true); }

std::size_t OnDeviceTranslator::provisionalYielded() const
{
    std::lock_guard lock(shared_->mutex);
    // Counts provisional requests turned away at once as well as those stopped by a final one.
    return shared_->provisionalYielded;
}

namespace {

// The provisional text's view of the on-device translator.
class ProvisionalOnDeviceTranslator final : public Translator {
public:
    explicit ProvisionalOnDeviceTranslator(std::shared_ptr<OnDeviceTranslator> apple) : apple_(std::move(apple)) {}
    std::string name() const override { return apple_->name(); }
    asio::awaitable<bool> isAvailable(std::vector<std::string> targets, SourceLanguage source) override
    {
        co_return co_await apple_->isAvailable(std::move(targets), std::move(source));
    }
    Pieces translate(const TranslationRequest& request) override { return apple_->translateProvisional(request); }

private:
    std::shared_ptr<OnDeviceTranslator> apple_;
};

} // namespace

TranslatorPtr OnDeviceTranslator::forProvisionalText()
{
    // The translator must be owned by a shared_ptr, otherwise shared_from_this throws. The
    // returned view keeps it alive.
    return std::make_shared<ProvisionalOnDeviceTranslator>(shared_from_this());
}

Pieces OnDeviceTranslator::submit(const TranslationRequest& request, bool provisional)
{
    auto [stream, out] = Pieces::makeStream();
    auto job = std::make_shared<Job>(request, out);
    job->provisional = provisional;
    {
        std::lock_guard lock(shared_->mutex);
        std::erase_if(shared_->jobs, [](const auto& weak) { return weak.expired(); });
        // Turned away without a thread: the stream ends empty at once, and the caller sees no
        // piece rather than an error.
        if (provisional && shared_->finalsRunning > 0) {
            ++shared_->provisionalYielded;
            out.finish();
            return std::move(stream);
        }
        if (!provisional) {
            // Counting the final and stopping the provisional jobs happen under one lock, so no
            // provisional request can slip in between. Jobs already asked to stop are passed over,
            // so two finals in a row do not count one twice.
            ++shared_->finalsRunning;
            for (auto& weak : shared_->jobs)
                if (auto other = weak.lock(); other && other->provisional && !other->stop.stop_requested()) {
                    other->stop.request_stop();
                    ++shared_->provisionalYielded;
                }
        }
        shared_->jobs.push_back(job);
    }
    // A consumer that stops listening stops the model's work for this request.
    out.onTermination([stop = job->stop](Pieces::Termination why) mutable {
        // Only a cancelled stream asks for the stop, not one that ended normally. The handler
        // holds a copy of the stop source rather than the job, so it does not keep the job alive.
        if (why == Pieces::Termination::cancelled) stop.request_stop();
    });
    // Shared state and job are captured by value, as the detached thread may outlive both the
    // caller and the translator.
    std::thread([shared = shared_, job] {
        try {
            run(shared, job);
        } catch (const std::exception& e) {
            spdlog::error("{}: Übersetzung abgebrochen: {}", translatorShownName(translatorName), e.what());
        }
        // Before the end is told, so a provisional request made on it is served.
        if (!job->provisional) {
            std::lock_guard lock(shared->mutex);
            --shared->finalsRunning;
        }
        // Reached after a caught failure too, so a listener gets its end of stream even when run
        // threw.
        job->out.finish();
    }).detach();
    return std::move(stream);
}

} // namespace kelvane
