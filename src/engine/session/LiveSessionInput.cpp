// Which audio input and which speech recognizer a pipeline run uses.
#include <boost/asio/post.hpp>

#include "core/util/AppPaths.hpp"
#include "engine/seam/SessionHelpers.hpp"
#include "engine/session/LiveSession.hpp"
#include "platform/audio/DeviceInput.hpp"
#include "platform/media/ReplayInput.hpp"
#include "platform/ndi/NDIInput.hpp"
#include "platform/speech/DualRecognizer.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"
#include "platform/speech/SpeechModels.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Chooses the audio input and the speech recognizer for a run and describes the input for display.
// An input or recognizer set in the configuration comes before the settings, except that a start
// which overrides the source skips the configured input. makeAudioSource(), inputKind() and
// describeInput() test this in the same way and must stay in step, or the display would name
// another input than the one running. Callbacks from inputs and recognizers post to the strand and
// hold the session weakly.
bool hasReplayFile(const AppSettings& s) { return s.replayFile && !s.replayFile->empty(); }

// An input that loses the sermon says so in a line of its own; on the log page at the info
// level among the others it went unseen while "Live" stayed green.
std::function<void(const std::string&)> inputLog(std::weak_ptr<LiveSession> weak, LiveSession::Strand strand)
{
    // The input calls this from wherever it runs, so the line is sorted and logged on the strand,
    // or dropped if the session is gone.
    return [weak, strand](const std::string& text) {
        asio::post(strand, [weak, text] {
            auto self = weak.lock();
            if (!self) return;
            switch (inputLineKind(text)) {
            // Goes through the hint, so repeating the same loss adds no further log line.
            case InputLineKind::lost: self->systemHint("eingang", "Kein Ton vom Eingang: " + text); break;
            case InputLineKind::back:
                // Clears the hint first, so that a later loss with the same words is reported
                // again.
                self->systemHint("eingang", std::nullopt);
                self->note(LogLevel::info, text);
                break;
            case InputLineKind::plain: self->note(LogLevel::info, text); break;
            }
        });
    };
}

// Channels are counted from 0 in the settings and from 1 for people: 0 reads "Kanal 1".
std::string channelText(std::int64_t channel) { return " · Kanal " + std::to_string(channel + 1); }

} // namespace

AudioSourcePtr LiveSession::makeAudioSource()
{
    assertOnStrand();
    // A new input starts without the last one's failure; its own lines set it again.
    service_.systemHints.erase("eingang");
    if (!pipeline_.startSourceOverridden && config_.audioSource) {
        if (auto replay = std::dynamic_pointer_cast<ReplayInput>(config_.audioSource)) {
            // A copy shares the configured replay's pacer and log; only the start differs.
            auto copy = std::make_shared<ReplayInput>(*replay);
            // A start position above 0 replaces the configured one; 0 or less keeps it. The
            // configured replay itself is left unchanged for the next run.
            copy->setFrom(pipeline_.replayFrom > 0 ? std::optional<double>(pipeline_.replayFrom) : replay->from());
            return copy;
        }
        return config_.audioSource;
    }
    const auto& s = settings();
    if (s.audioInputKind == "replay" && hasReplayFile(s)) {
        std::optional<double> from;
        // No position is passed for 0 or less, which leaves the start to the replay.
        if (pipeline_.replayFrom > 0) from = pipeline_.replayFrom;
        return std::make_shared<ReplayInput>(AppPaths::expandTilde(*s.replayFile), 1.0, from, std::nullopt,
                                             inputLog(weak_from_this(), strand_));
    }
    if (s.audioInputKind == "ndi")
        return NDIInput::create(s.ndiSourceName, static_cast<int>(s.audioInputChannel),
                                inputLog(weak_from_this(), strand_));
    return DeviceInput::create(s.audioInputDeviceUID, static_cast<int>(s.audioInputChannel),
                               inputLog(weak_from_this(), strand_));
}

std::string LiveSession::inputKind() const
{
    if (!pipeline_.startSourceOverridden && config_.audioSource)
        return std::dynamic_pointer_cast<ReplayInput>(config_.audioSource) ? "replay" : "device";
    const auto& kind = settings().audioInputKind;
    // Any other stored word counts as "device", the same input makeAudioSource() ends with for a
    // kind it does not know.
    if (kind == "device" || kind == "ndi" || kind == "replay") return kind;
    return "device";
}

std::string LiveSession::describeInput() const
{
    if (!pipeline_.startSourceOverridden && config_.audioSource) {
        if (auto replay = std::dynamic_pointer_cast<ReplayInput>(config_.audioSource))
            return "Replay: " + replay->url().filename().string();
        return config_.audioSource->name();
    }
    const auto& s = settings();
    if (s.audioInputKind == "replay") {
        if (hasReplayFile(s)) return "Replay: " + AppPaths::expandTilde(*s.replayFile).filename().string();
        return "Replay: keine Datei gewählt";
    }
    if (s.audioInputKind == "ndi")
        return "NDI: " + (s.ndiSourceName.empty() ? std::string("keine Quelle gewählt") : s.ndiSourceName) +
               channelText(s.audioInputChannel);
    std::string name;
    // Without a chosen device the system's default input is looked up, so that its real name can
    // be shown.
    const auto uid = s.audioInputDeviceUID ? s.audioInputDeviceUID : DeviceInput::defaultInputUID();
    if (uid)
        for (const auto& device : DeviceInput::availableDevices())
            if (device.uid == *uid) {
                name = device.name;
                break;
            }
    // No match means either a chosen device that is not in the list now, or a default input whose
    // name could not be found; the two get different words.
    if (name.empty()) name = s.audioInputDeviceUID ? "unbekanntes Gerät" : "Standard-Eingang";
    return "Gerät: " + name + channelText(s.audioInputChannel);
}

SpeechRecognizerPtr LiveSession::makeRecognizer()
{
    assertOnStrand();
    if (config_.recognizer) {
        // dualControl must fit the recognizer returned, so each way out of this method sets it, to
        // null where there is no dual recognizer. A control left from the last run would steer a
        // recognizer no longer in use.
        auto dual = std::dynamic_pointer_cast<DualRecognizer>(config_.recognizer);
        pipeline_.dualControl = dual ? dual->control() : nullptr;
        return config_.recognizer;
    }
    const auto& s = settings();
    // Automatic choice needs the setting, a source that is not locked for this service, and a
    // source language that allows it.
    if (s.sourceLanguageAuto && !service_.sourceLocked && service_.source.autoCapable()) {
        const bool german = OnDeviceRecognizer::hasModel(SourceLanguage::de());
        const bool english = OnDeviceRecognizer::hasModel(SourceLanguage::en());
        if (german && english) {
            std::weak_ptr<LiveSession> weak = weak_from_this();
            auto strand = strand_;
            // The language passed in is not used; the session is only told on its strand that the
            // source changed.
            auto onChange = [weak, strand](const SourceLanguage&) {
                asio::post(strand, [weak] {
                    if (auto self = weak.lock()) self->onDualSourceChange();
                });
            };
            auto dual =
                std::make_shared<DualRecognizer>(true, true, onChange, postingLog(LogLevel::info), s.whisperModel);
            pipeline_.dualControl = dual->control();
            return dual;
        }
        // Names just the missing model: with German present it says "Englisch", with neither it
        // names both. The run goes on with the single recognizer below.
        note(LogLevel::warning, std::string("Quellsprache automatisch: es fehlt das Sprachmodell für ") +
                                    (german    ? "Englisch"
                                     : english ? "Deutsch"
                                               : "Deutsch und Englisch") +
                                    ", es hört nur die Erkennung für „" + service_.source.rawValue + "“");
    }
    pipeline_.dualControl = nullptr;
    // The recognizer's own counts stay out of the log; what Whisper says of itself (model,
    // threads, falling behind) is for the technician.
    auto log = postingLog(LogLevel::info);
    auto recognizer = std::make_shared<OnDeviceRecognizer>(true, [log](const std::string& line) {
        // Filters by the start of the line, so the wording of those messages matters here: a
        // changed prefix would silently drop them from the log.
        if (line.starts_with("Spracherkennung: Whisper")) log(line);
    });
    // The model the operator installed by name; without one (older settings) the largest.
    recognizer->setWhisperModel(s.whisperModel);
    return recognizer;
}

} // namespace kelvane
