/*
 * Turns a stream of audio chunks into recognition events, with one worker thread for each
 * recognition. The same lookup order runs through the code: a Whisper model that serves the
 * language first, then a PocketSphinx model under the language's locale id. recognize() prepares
 * the model on its worker, builds the matching decoder, feeds it chunk by chunk through a
 * StreamTranscriber and closes the output from a completion handler. Worker and handlers share the
 * output, the audio and the log through one reference-counted record, and the worker uses a copy
 * of the recognizer. The locale functions translate between language codes and model ids in both
 * directions, so they must agree on the region table.
 */
#include "platform/speech/OnDeviceRecognizer.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/util/ErrorText.hpp"
#include "core/util/OffThread.hpp"
#include "platform/speech/PocketSphinxDecoder.hpp"
#include "platform/speech/RecognitionThread.hpp"
#include "platform/speech/SpeechRecognitionFailure.hpp"
#include "platform/speech/StreamTranscriber.hpp"
#include "platform/speech/WhisperDecoder.hpp"
#include "platform/speech/WhisperModel.hpp"
#include "platform/speech/WhisperModelAssets.hpp"
#include "platform/system/ThreadBudget.hpp"

namespace kelvane {
namespace asio = boost::asio;

namespace {

// Default region of a bare language code, read in both directions: locale() appends it and
// audibleLanguages() strips it again. A changed region therefore also changes the model id that is
// looked up. German and English are absent because both functions treat them by hand.
const std::map<std::string, std::string>& regionTable()
{
    static const std::map<std::string, std::string> table{
        {"ar", "SA"}, {"ca", "ES"}, {"cs", "CZ"}, {"da", "DK"}, {"el", "GR"}, {"es", "ES"}, {"fa", "IR"}, {"fi", "FI"},
        {"fr", "FR"}, {"he", "IL"}, {"hi", "IN"}, {"hr", "HR"}, {"hu", "HU"}, {"id", "ID"}, {"it", "IT"}, {"ja", "JP"},
        {"ko", "KR"}, {"ms", "MY"}, {"nb", "NO"}, {"nl", "NL"}, {"pl", "PL"}, {"pt", "BR"}, {"ro", "RO"}, {"ru", "RU"},
        {"sk", "SK"}, {"sv", "SE"}, {"th", "TH"}, {"tr", "TR"}, {"uk", "UA"}, {"vi", "VN"}, {"zh", "CN"}, {"yue", "CN"},
    };
    return table;
}

// Chunks at another rate are skipped, not resampled.
constexpr double analysisRate = 16000;

} // namespace

OnDeviceRecognizer::OnDeviceRecognizer(bool fastResults, Log log)
    : OnDeviceRecognizer(fastResults, std::move(log), nullptr)
{
}

// The defaults are filled in a fixed order, because the Whisper folder depends on whether the
// caller supplied speech models.
OnDeviceRecognizer::OnDeviceRecognizer(bool fastResults, Log log, std::shared_ptr<const SpeechModels> models,
                                       DecoderFactory decoders, ClockPtr clock,
                                       std::shared_ptr<const WhisperModels> whisper, WhisperFactory whisperEngines)
    : fastResults_(fastResults), log_(std::move(log)), models_(std::move(models)), decoders_(std::move(decoders)),
      clock_(std::move(clock)), whisper_(std::move(whisper)), whisperEngines_(std::move(whisperEngines))
{
    if (!log_) log_ = [](const std::string&) {};
    if (!models_) {
        // The standard objects are not owned here, so the deleters do nothing.
        models_ = std::shared_ptr<const SpeechModels>(&SpeechModels::standard(), [](const SpeechModels*) {});
        if (!whisper_)
            whisper_ = std::shared_ptr<const WhisperModels>(&WhisperModels::standard(), [](const WhisperModels*) {});
    }
    // Reached only when the caller gave models but no Whisper folder. It reads models_, so it must
    // stay below the block that fills it; without any root the path is empty.
    if (!whisper_)
        whisper_ = std::make_shared<WhisperModels>(models_->roots().empty() ? std::filesystem::path()
                                                                            : models_->roots().front());
    if (!decoders_) decoders_ = &PocketSphinxDecoder::acquire;
    if (!whisperEngines_)
        whisperEngines_ = [](const WhisperModelFile& file) { return WhisperModel::shared(file.path)->makeEngine(); };
    if (!clock_) clock_ = std::make_shared<WallClock>();
}

// Puts a new object in place instead of changing the shared one. Copies of this recognizer,
// including those that running recognitions hold, keep their earlier preference.
void OnDeviceRecognizer::setWhisperModel(std::string name)
{
    whisper_ = std::make_shared<WhisperModels>(whisper_->preferring(std::move(name)));
}

std::string OnDeviceRecognizer::locale(const SourceLanguage& language)
{
    if (language == SourceLanguage::de()) return "de_DE";
    if (language == SourceLanguage::en()) return "en_US";
    const auto& raw = language.rawValue;
    // A region given in the code wins over the table: "pt-PT" becomes "pt_PT", while plain "pt"
    // goes on to the lookup and becomes "pt_BR".
    if (raw.find('-') != std::string::npos) {
        auto id = raw;
        std::replace(id.begin(), id.end(), '-', '_');
        return id;
    }
    auto it = regionTable().find(raw);
    if (it != regionTable().end()) return raw + "_" + it->second;
    return raw;
}

// Reverses locale(): the default region is dropped and another one kept, so "fr_FR" gives "fr" and
// "fr_CA" gives "fr-CA". The set merges spellings such as "fr" and "fr-FR".
std::vector<SourceLanguage> OnDeviceRecognizer::audibleLanguages(const std::vector<std::string>& locales)
{
    std::set<std::string> entries;
    for (const auto& id : locales) {
        auto cut = id.find_first_of("_-");
        auto code = id.substr(0, cut);
        if (code.empty()) continue;
        // An id without a region, or with nothing after the separator ("fr_"), counts as the bare
        // code. The npos test has to come first, since npos + 1 wraps to 0.
        if (cut == std::string::npos || cut + 1 >= id.size()) {
            entries.insert(code);
            continue;
        }
        auto region = id.substr(cut + 1);
        auto it = regionTable().find(code);
        bool standardRegion = (it != regionTable().end() && it->second == region) || (code == "de" && region == "DE") ||
                              (code == "en" && region == "US");
        entries.insert(standardRegion ? code : code + "-" + region);
    }
    std::vector<SourceLanguage> out;
    for (const auto& entry : entries) {
        // Entries that are no source language are dropped. The search covers different entries
        // that parse to an equal language.
        if (auto language = SourceLanguage::fromRawValue(entry)) {
            if (std::find(out.begin(), out.end(), *language) == out.end()) out.push_back(*language);
        }
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.rawValue < b.rawValue; });
    return out;
}

std::vector<SourceLanguage> OnDeviceRecognizer::audibleLanguages(const SpeechModels& models)
{
    return audibleLanguages(models.locales());
}

std::vector<SourceLanguage> OnDeviceRecognizer::audibleLanguages(const SpeechModels& models,
                                                                 const WhisperModels& whisper)
{
    auto locales = models.locales();
    auto files = whisper.all();
    bool multilingual = std::any_of(files.begin(), files.end(), [](const auto& f) { return f.multilingual; });
    // Any Whisper file at all is taken to serve English; other languages need a multilingual one.
    bool english = !files.empty();
    std::vector<std::string> codes{"de", "en"};
    for (const auto& [code, region] : regionTable()) codes.push_back(code);
    for (const auto& code : codes) {
        auto language = SourceLanguage::fromRawValue(code);
        auto whisperCode = language ? WhisperModels::whisperLanguage(*language) : std::nullopt;
        // The code goes in as a full locale and loses its region again in the overload below:
        // "fr", "fr_FR", "fr". A language that PocketSphinx also serves still appears once.
        if (whisperCode && (multilingual || (english && *whisperCode == "en"))) locales.push_back(locale(*language));
    }
    return audibleLanguages(locales);
}

std::vector<SourceLanguage> OnDeviceRecognizer::audibleLanguages()
{
    return audibleLanguages(SpeechModels::standard(), WhisperModels::standard());
}

bool OnDeviceRecognizer::isAvailable()
{
    return !SpeechModels::standard().locales().empty() || !WhisperModels::standard().all().empty();
}

bool OnDeviceRecognizer::hasModel(const SourceLanguage& language)
{
    return WhisperModels::standard().find(language) || SpeechModels::standard().find(locale(language));
}

AssetReport OnDeviceRecognizer::prepare(const SourceLanguage& language, const Progress& progress) const
{
    double started = clock_->now();
    auto id = locale(language);
    if (whisper_->find(language))
        return AssetReport{id, statusInstalled, statusInstalled, false, clock_->now() - started};
    auto catalogue = WhisperModelAssets::catalogue();
    // This comes before the PocketSphinx lookup, so with a catalogue configured an installed
    // PocketSphinx model does not prevent the download.
    if (catalogue && WhisperModels::whisperLanguage(language)) {
        WhisperModelAssets::download(*catalogue, WhisperModels::chosenDownload(), whisper_->folder(), progress);
        // Looked up again, so the report tells whether the language is served now, not merely that
        // a download ran.
        const char* after = whisper_->find(language) ? statusInstalled : statusUnsupported;
        return AssetReport{id, statusMissing, after, true, clock_->now() - started};
    }
    const char* status = models_->find(id) ? statusInstalled : statusUnsupported;
    return AssetReport{id, status, status, false, clock_->now() - started};
}

// The step holds copies of the recognizer, the language and the callback, so the recognizer may be
// destroyed while the work still runs.
asio::awaitable<AssetReport> OnDeviceRecognizer::prepareAsync(SourceLanguage language, Progress progress) const
{
    // A download takes minutes and even a scan of the model folders waits on the disk; the
    // caller's executor (the engine strand) must wait for neither.
    // A named step (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto step = [self = *this, language, progress] { return self.prepare(language, progress); };
    co_return co_await offThread(std::move(step));
}

// Keeps the lookup order of recognize(), so the name matches the decoder that would be chosen.
std::string OnDeviceRecognizer::engine(const SourceLanguage& language) const
{
    if (auto model = whisper_->find(language)) return "Whisper " + model->name;
    if (models_->find(locale(language))) return "PocketSphinx";
    return {};
}

std::string OnDeviceRecognizer::missingText(const SourceLanguage& language) const
{
    if (WhisperModels::whisperLanguage(language)) return whisper_->missingText(language);
    return "kein Sprachmodell für " + locale(language) + " installiert";
}

namespace {

// What one recognition shares between its thread and the stream's termination handler.
struct Recognition {
    AsyncStream<RecognitionEvent>::Continuation events;
    AsyncStream<AudioChunk> audio;
    OnDeviceRecognizer::Log log;
};

} // namespace

// Returns at once; preparation, decoding and failures all happen on the worker and reach the
// caller through the stream and the log.
AsyncStream<RecognitionEvent> OnDeviceRecognizer::recognize(AsyncStream<AudioChunk> audio,
                                                            const SourceLanguage& language,
                                                            std::vector<std::string> contextualStrings)
{
    // Whisper takes the contextual strings as its prompt. PocketSphinx has no way to favour
    // phrases without a grammar of its own; there they are accepted and not used.
    auto [stream, events] = AsyncStream<RecognitionEvent>::makeStream();
    // The continuation is copied, not moved, because the termination handler is registered on it
    // further down.
    auto shared = std::make_shared<Recognition>(Recognition{events, std::move(audio), log_});
    // Later setter calls do not reach this recognition.
    auto self = *this;

    auto body = [shared, self, language, contextualStrings](RecognitionThread& thread) -> asio::awaitable<void> {
        // May block for a download. If it throws, the completion handler logs the error and still
        // ends the stream.
        auto report = self.prepare(language);
        if (report.downloaded) shared->log(report.description());
        SpeechDecoderPtr decoder;
        // Whisper's partials come seconds apart, each a decode of the speech so far: while it
        // hears speech, the time without a new one is no pause. Reported as progress, it would
        // have the sentence source cut the last partial at its final mark after 0.4 s, or whole
        // after 1.5 s, while the speech goes on; the final comes when the speech ends.
        bool quietWhileSpeaking = false;
        // The on-device translator takes its threads beside a running Whisper, not on top of it.
        std::optional<ThreadBudget::WhisperRunning> budget;
        if (auto whisper = self.whisper_->find(language)) {
            // Held until the body ends, and only for Whisper.
            budget.emplace();
            WhisperDecoder::Options options{*WhisperModels::whisperLanguage(language), contextualStrings,
                                            self.whisperThreads_ > 0 ? self.whisperThreads_ : WhisperModel::threads()};
            shared->log("Spracherkennung: Whisper " + whisper->name + " (" + options.language + ", " +
                        std::to_string(options.threads) + (options.threads == 1 ? " Thread)" : " Threads)"));
            decoder = std::make_unique<WhisperDecoder>(self.whisperEngines_(*whisper), std::move(options), shared->log);
            quietWhileSpeaking = true;
        } else {
            auto model = self.models_->find(report.locale);
            // prepare() only reports a missing model; here it becomes an error, which ends the
            // run.
            if (!model) throw SpeechRecognitionFailure::unavailable(report.locale);
            decoder = self.decoders_(*model, self.fastResults_);
        }

        std::int64_t finals = 0, partials = 0, skipped = 0;
        // A partial says how far the decoder has listened; any other chunk says so by progress
        // (Whisper's only outside speech, see above).
        std::optional<double> partialAt;
        // The callback refers to the locals above, so they must be declared before the transcriber
        // and outlive it.
        StreamTranscriber transcriber(*decoder, [&](RecognitionEvent event) {
            if (const auto* partial = std::get_if<RecognitionEvent::Partial>(&event.value)) {
                ++partials;
                partialAt = partial->at;
            } else if (std::holds_alternative<RecognitionEvent::Final>(event.value)) {
                ++finals;
            }
            shared->events.yield(std::move(event));
        });
        bool cancelled = false;
        for (;;) {
            if (thread.cancelled()) {
                cancelled = true;
                break;
            }
            std::optional<AudioChunk> chunk;
            try {
                chunk = co_await shared->audio.next();
            } catch (const boost::system::system_error& e) {
                // An aborted wait counts as cancellation, so no failure is logged. Other errors
                // end the run.
                if (e.code() != asio::error::operation_aborted) throw;
                cancelled = true;
            }
            if (cancelled || !chunk) break;
            if (chunk->sampleRate != analysisRate || chunk->samples.empty()) {
                ++skipped;
                continue;
            }
            // Cleared before each feed, so that a partial from an earlier chunk cannot stand in
            // for this one.
            partialAt.reset();
            transcriber.feed(*chunk);
            const double heard = chunk->time + chunk->duration();
            // A chunk at 2.0 s lasting 0.5 s gives 2.5. A partial at exactly 2.5 already says so;
            // with a partial at 2.2, or none, progress(2.5) follows unless Whisper is inside
            // speech.
            if (partialAt != heard && !(quietWhileSpeaking && decoder->inSpeech()))
                shared->events.yield(RecognitionEvent::progress(heard));
        }
        if (skipped > 0)
            shared->log("Spracherkennung: " + std::to_string(skipped) + " Chunks übersprungen (falsche Abtastrate)");
        // The flag is read again because cancellation may arrive while the last chunk is decoded
        // or the audio ends. The totals are logged afterwards, so they include events that
        // finishing yields.
        if (cancelled || thread.cancelled())
            transcriber.abandon();
        else
            transcriber.finish();
        shared->log("Spracherkennung: " + std::to_string(finals) + " Finals, " + std::to_string(partials) +
                    " Zwischenstände");
    };

    // Runs after success and failure alike; error is null on success. `ended` must be yielded
    // before finish() closes the output.
    auto done = [shared](std::exception_ptr error) {
        if (error) shared->log("Spracherkennung abgebrochen: " + errorText(error));
        shared->events.yield(RecognitionEvent::ended());
        shared->events.finish();
        // The audio stream belongs to this thread; letting go of it tells its producer.
        shared->audio = AsyncStream<AudioChunk>();
    };

    auto thread = RecognitionThread::start(std::move(body), std::move(done));
    // A strong pointer could close a cycle from the thread through its body and the shared
    // continuation back to this handler.
    std::weak_ptr<RecognitionThread> weak = thread;
    events.onTermination([weak](AsyncStream<RecognitionEvent>::Termination why) {
        // Only a consumer that cancels stops the worker; on a regular finish it is already done.
        if (why != AsyncStream<RecognitionEvent>::Termination::cancelled) return;
        if (auto t = weak.lock()) t->cancel();
    });
    // The explicit move is needed: a structured binding is not moved implicitly on return.
    return std::move(stream);
}

} // namespace kelvane
