// The desktop's speaker-card and voice-clone operations: each reads what the window hands in
// (a card, a chosen file, a picture), calls one operation of the session, records card
// changes in the history's area "sprecher", and answers with the session's document or the
// failure as text.

#include "core/control/ControllerError.hpp"
#include "core/control/PronunciationController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "core/voice/PronunciationPreview.hpp"
#include "engine/sample_recording/SessionSampleRecording.hpp"
#include "engine/window/LiveEngine.hpp"

namespace kelvane {

namespace {

const char* const unreadableFile = "Datei nicht lesbar";
const char* const previewFailed = "Hörprobe fehlgeschlagen";
// 1000 bytes hold no recording worth a look.
constexpr std::size_t smallestSample = 1001;

// Copies the text, because what() points into the exception, which may be gone once the handler
// ends.
std::string failureText(const std::exception& e) { return e.what(); }

// The session's speaker cards are an area of their own: the session answers none of their
// operations itself.
SpeakerControllerPtr speakerCardsOf(const LiveSessionPtr& session) { return session->roles().get<SpeakerController>(); }

struct ChosenFile {
    std::string bytes;
    std::string type;
};

// The file's bytes and type (its extension as written, "wav" without one); none when it
// cannot be read or is too small.
std::optional<ChosenFile> readChosenFile(const std::filesystem::path& file)
{
    // Two kinds of failure are told apart from content here: readFile() may throw, or it may
    // return no value. Both end as none.
    std::optional<std::string> bytes;
    try {
        bytes = readFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // A file of 1000 bytes is refused, one of 1001 is taken.
    if (!bytes || bytes->size() < smallestSample) return std::nullopt;
    // "probe.MP3" gives "MP3" with its case kept; "probe" and "probe." both end up empty and
    // become "wav".
    std::string type = file.extension().string();
    if (!type.empty() && type.front() == '.') type.erase(type.begin());
    if (type.empty()) type = "wav";
    return ChosenFile{std::move(*bytes), std::move(type)};
}

} // namespace

// Runs an operation and folds its outcome into one answer: the returned document as data, or the
// text of a standard exception as the error. `op` is taken by value so that the callable and its
// captures stay in this frame while its task is awaited.
LiveEngine::Task<AppAnswer> LiveEngine::answer(std::function<Task<std::string>()> op)
{
    std::optional<std::string> failure;
    std::string data;
    try {
        data = co_await op();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (failure) co_return AppAnswer::withError(*failure);
    co_return AppAnswer{std::move(data), std::nullopt};
}

// The operations are handed on as named values (g++ 12 co_await temporaries, CONTRIBUTING.md).
using Operation = std::function<LiveEngine::Task<std::string>()>;

// Wraps the operation in the history's recording and passes the whole to answer(), so a failure of
// the recording itself also comes back as text. `was` is the entry's title; callers without a
// fixed one pass none.
LiveEngine::Task<AppAnswer> LiveEngine::speakerChange(std::optional<std::string> was,
                                                      std::function<Task<std::string>()> op)
{
    // A copy of the pointer goes into the lambda, which therefore needs no `this`.
    auto history = history_;
    Operation recorded = [history, was = std::move(was), op = std::move(op)]() -> Task<std::string> {
        co_return co_await history->recorded<std::string>("sprecher", was, std::nullopt, op);
    };
    co_return co_await answer(std::move(recorded));
}

// Does not go through answer(), so an exception from the session reaches the caller.
LiveEngine::Task<std::optional<LiveEngine::Bytes>> LiveEngine::SpeakerRole::speakerCards()
{
    co_return co_await speakerCardsOf(core_.session_)->speakersJSON();
}

// Only checks the sample, so it goes through answer() and leaves no history entry.
LiveEngine::Task<AppAnswer> LiveEngine::SpeakerRole::cloneSampleCheck(std::string card, Path chosenFile)
{
    auto file = readChosenFile(chosenFile);
    // An unreadable or too small file ends here, before the session is asked for anything.
    if (!file) co_return AppAnswer::withError(unreadableFile);
    auto session = speakerCardsOf(core_.session_);
    // Mutable because the bytes are moved out of the capture instead of copied; the operation can
    // therefore be run only once with its content.
    Operation op = [session, card = std::move(card), file = std::move(*file)]() mutable {
        return session->checkCloneSample(card, std::move(file.bytes), file.type, std::nullopt, std::nullopt);
    };
    co_return co_await core_.answer(std::move(op));
}

// One entry for two operations on a chosen file: with doClone the voice is cloned and the change
// recorded, without it the sample is used to enroll the speaker.
LiveEngine::Task<AppAnswer> LiveEngine::SpeakerRole::voiceClone(std::string card, Path chosenFile, bool doClone,
                                                                bool consented)
{
    auto file = readChosenFile(chosenFile);
    if (!file) co_return AppAnswer::withError(unreadableFile);
    auto session = speakerCardsOf(core_.session_);
    // Enrolling goes through answer() alone, without a history entry; `consented` matters only to
    // the cloning below.
    if (!doClone) {
        Operation op = [session, card = std::move(card), file = std::move(*file)]() mutable {
            return session->enrollSpeaker(card, std::move(file.bytes), file.type);
        };
        co_return co_await core_.answer(std::move(op));
    }
    Operation op = [session, card = std::move(card), file = std::move(*file), consented]() mutable {
        return session->cloneSpeakerVoice(card, std::move(file.bytes), file.type, consented, true, std::nullopt,
                                          std::nullopt);
    };
    // The title under which the history records the change; historyStep() builds its message from
    // an entry's `was`.
    std::optional<std::string> was = "Stimme geklont und zugewiesen";
    co_return co_await core_.speakerChange(std::move(was), std::move(op));
}

LiveEngine::Task<AppAnswer> LiveEngine::SpeakerRole::cloneDelete(std::string card, std::string voice)
{
    auto session = speakerCardsOf(core_.session_);
    Operation op = [session, card = std::move(card), voice = std::move(voice)] {
        return session->deleteSpeakerClone(card, voice);
    };
    std::optional<std::string> was = "Klon gelöscht";
    co_return co_await core_.speakerChange(std::move(was), std::move(op));
}

// Works in two steps: the first call creates the preview and replies with a JSON document, whose
// "id" the second call uses to fetch the audio. The answer's data is the audio itself, not a
// document.
LiveEngine::Task<AppAnswer> LiveEngine::SpeakerRole::clonePreview(std::string voice, std::string language)
{
    // Voice "abc" with language "en" becomes probe true, language "en" and voice "eleven:abc".
    const std::string request =
        json::dump(JSON{{"probe", true}, {"language", std::move(language)}, {"voice", "eleven:" + voice}});
    std::optional<std::string> failure;
    std::string reply;
    try {
        // The text of a ControllerError is passed on to the window; any other standard exception
        // is replaced by the general preview message. The order of the handlers decides this.
        reply = co_await core_.session_->roles().get<PronunciationController>()->pronunciationPreview(request);
    } catch (const ControllerError& e) {
        failure = e.what();
    } catch (const std::exception&) {
        failure = previewFailed;
    }
    if (failure) co_return AppAnswer::withError(*failure);
    // With exceptions switched off, a malformed reply gives a discarded value instead of throwing.
    const JSON parsed = JSON::parse(reply, nullptr, false);
    const JSON* id = json::member(parsed, "id");
    // A missing id and one that is not a string are treated alike, since get<std::string>() needs
    // a string.
    if (!id || !id->is_string()) co_return AppAnswer::withError(previewFailed);
    std::string previewID = id->get<std::string>();
    auto audio = co_await core_.session_->roles().get<PronunciationController>()->pronunciationPreviewAudio(
        std::move(previewID));
    // An id alone is no success: without audio behind it the preview counts as failed.
    if (!audio) co_return AppAnswer::withError(previewFailed);
    co_return AppAnswer{std::move(*audio), std::nullopt};
}

// Goes through answer() directly, so switching the mode leaves no entry in the history's area for
// cards.
LiveEngine::Task<AppAnswer> LiveEngine::SpeakerRole::setSpeakerMode(std::string mode)
{
    auto session = speakerCardsOf(core_.session_);
    Operation op = [session, mode = std::move(mode)] { return session->setSpeakerMode(mode); };
    co_return co_await core_.answer(std::move(op));
}

// Saves a card as a recorded change without a title of its own.
LiveEngine::Task<AppAnswer> LiveEngine::SpeakerRole::speakerSave(Bytes json)
{
    auto session = speakerCardsOf(core_.session_);
    Operation op = [session, json = std::move(json)] { return session->saveSpeaker(json); };
    co_return co_await core_.speakerChange(std::nullopt, std::move(op));
}

LiveEngine::Task<AppAnswer> LiveEngine::SpeakerRole::speakerDelete(std::string card)
{
    auto session = speakerCardsOf(core_.session_);
    Operation op = [session, card = std::move(card)] { return session->deleteSpeaker(card); };
    co_return co_await core_.speakerChange(std::nullopt, std::move(op));
}

// Sets or removes the photo, both as recorded changes.
LiveEngine::Task<AppAnswer> LiveEngine::SpeakerRole::speakerPhoto(std::string card, std::optional<Bytes> picture)
{
    auto session = speakerCardsOf(core_.session_);
    Operation op = [session, card = std::move(card), picture = std::move(picture)] {
        // Presence decides, not size: an absent picture deletes the photo, while an empty one is
        // still handed to setSpeakerPhoto().
        return picture ? session->setSpeakerPhoto(card, *picture) : session->deleteSpeakerPhoto(card);
    };
    co_return co_await core_.speakerChange(std::nullopt, std::move(op));
}

LiveEngine::Task<std::optional<LiveEngine::Path>> LiveEngine::SpeakerRole::speakerPhotoFile(std::string card)
{
    co_return co_await speakerCardsOf(core_.session_)->speakerPhotoFile(std::move(card));
}

LiveEngine::Task<AppSampleRecording> LiveEngine::SpeakerRole::sampleRecording()
{
    // The hop belongs here, as in the start and stop operations below, because
    // sampleRecordingHere() makes none.
    KELVANE_ENTER_STRAND(core_.strand(), core_.sampleRecordingHere(SampleStep::status));
    co_return co_await core_.sampleRecordingHere(SampleStep::status);
}

LiveEngine::Task<AppSampleRecording> LiveEngine::SpeakerRole::startSampleRecording()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.sampleRecordingHere(SampleStep::start));
    co_return co_await core_.sampleRecordingHere(SampleStep::start);
}

LiveEngine::Task<AppSampleRecording> LiveEngine::SpeakerRole::stopSampleRecording()
{
    KELVANE_ENTER_STRAND(core_.strand(), core_.sampleRecordingHere(SampleStep::stop));
    co_return co_await core_.sampleRecordingHere(SampleStep::stop);
}

// The shared body of the three recording operations; the caller must already be on the strand.
// Each step answers with the recording's state.
LiveEngine::Task<AppSampleRecording> LiveEngine::sampleRecordingHere(SampleStep step)
{
    auto& recording = session_->sampleRecorder();
    switch (step) {
    case SampleStep::start: co_return recording.start();
    // Stopping is the one step that is awaited; start() and status() answer at once.
    case SampleStep::stop: co_return co_await recording.stop();
    // Leaves the switch for the common return, which also gives the function a result on every
    // path.
    case SampleStep::status: break;
    }
    co_return recording.status();
}

} // namespace kelvane
