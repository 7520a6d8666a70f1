#pragma once

// The system's standard on-device recognizer. On Linux it runs Whisper (whisper.cpp) with the
// largest ggml model that serves the language (WhisperModels), else PocketSphinx with the
// model of the language (SpeechModels); the name stays "Apple Speech" because the session and
// peers compare it. Each recognition runs on its own thread; the value itself holds no
// running state and may be copied and shared.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/pipeline/SpeechRecognizer.hpp"
#include "core/records/AssetReport.hpp"
#include "core/records/Clock.hpp"
#include "platform/speech/SpeechDecoder.hpp"
#include "platform/speech/SpeechModels.hpp"
#include "platform/speech/WhisperEngine.hpp"
#include "platform/speech/WhisperModels.hpp"

namespace kelvane {

class OnDeviceRecognizer final : public SpeechRecognizer {
public:
    using AssetReport = kelvane::AssetReport;
    // One log line; called from the recognition's thread.
    using Log = std::function<void(const std::string&)>;
    // Download fraction 0…1 of a Whisper model; called from the preparing thread.
    using Progress = std::function<void(double)>;
    using DecoderFactory = std::function<SpeechDecoderPtr(const SpeechModel&, bool fast)>;
    using WhisperFactory = std::function<WhisperEnginePtr(const WhisperModelFile&)>;

    // Status texts of the asset report.
    static constexpr const char* statusInstalled = "installed";
    static constexpr const char* statusMissing = "missing";
    static constexpr const char* statusUnsupported = "unsupported";

    OnDeviceRecognizer(bool fastResults, Log log);
    // For tests: other model folders, another decoder, another clock. Whisper models are
    // looked for in the first of the model roots unless `whisper` names a folder.
    OnDeviceRecognizer(bool fastResults, Log log, std::shared_ptr<const SpeechModels> models,
                       DecoderFactory decoders = {}, ClockPtr clock = {},
                       std::shared_ptr<const WhisperModels> whisper = {}, WhisperFactory whisperEngines = {});

    std::string name() const override { return "Apple Speech"; }
    bool fastResults() const { return fastResults_; }
    // Decoding threads of a Whisper recognition; 0: WhisperModel::threads(). The dual
    // recognizer gives each of its two sides half.
    void setWhisperThreads(int threads) { whisperThreads_ = threads; }
    // The Whisper model taken first when it serves the language (WhisperModels::preferring);
    // empty: the largest.
    void setWhisperModel(std::string name);

    // Ends with exactly one `ended`. Without a model for the language it logs
    // "Spracherkennung abgebrochen: …" and yields only `ended`.
    AsyncStream<RecognitionEvent> recognize(AsyncStream<AudioChunk> audio, const SourceLanguage& language,
                                            std::vector<std::string> contextualStrings) override;

    // Looks for the language's model. A Whisper model that is missing is downloaded when a
    // catalogue is configured (WhisperModelAssets; blocks for the download and throws when it
    // fails); a language without any model is reported with statusUnsupported, not as an
    // error. Without a download it only reads the model folder (quick).
    AssetReport prepare(const SourceLanguage& language, const Progress& progress = {}) const;
    // prepare() on a thread of its own, resuming the caller on its executor.
    boost::asio::awaitable<AssetReport> prepareAsync(SourceLanguage language, Progress progress = {}) const;

    // What recognises the language: "Whisper base", "PocketSphinx", or empty without a model.
    std::string engine(const SourceLanguage& language) const;
    // The German line for a language without a model (it names the file and the folder).
    std::string missingText(const SourceLanguage& language) const;
    // Some model serves the language (standard folders).
    static bool hasModel(const SourceLanguage& language);

    // "de" -> "de_DE", "en" -> "en_US", "pt-PT" -> "pt_PT", "fr" -> "fr_FR", else the code.
    static std::string locale(const SourceLanguage& language);
    // The source languages that have a model, sorted by raw value.
    static std::vector<SourceLanguage> audibleLanguages();
    static std::vector<SourceLanguage> audibleLanguages(const SpeechModels& models);
    // Locale identifiers ("de_DE", "fr-CA", "en") to source languages.
    static std::vector<SourceLanguage> audibleLanguages(const std::vector<std::string>& locales);
    // Recognition works at all: some model is installed.
    static bool isAvailable();
    static std::vector<SourceLanguage> audibleLanguages(const SpeechModels& models, const WhisperModels& whisper);
    // The analyzer path (this recognizer) is the live path on Linux; the fallback's session
    // logic is kept for services that work request by request.
    static constexpr bool usesSpeechAnalyzer = true;

private:
    bool fastResults_;
    Log log_;
    std::shared_ptr<const SpeechModels> models_;
    DecoderFactory decoders_;
    ClockPtr clock_;
    std::shared_ptr<const WhisperModels> whisper_;
    WhisperFactory whisperEngines_;
    int whisperThreads_ = 0;
};

} // namespace kelvane
