#include "platform/speech/DualRecognizer.hpp"

#include <algorithm>

#include <boost/asio/error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "core/util/ErrorText.hpp"
#include "core/util/OffThread.hpp"
#include "platform/speech/DualRecognizerArbiter.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"
#include "platform/speech/RecognitionThread.hpp"
#include "platform/speech/WhisperModel.hpp"

namespace kelvane {
namespace asio = boost::asio;
using Events = AsyncStream<RecognitionEvent>;
using Audio = AsyncStream<AudioChunk>;

namespace {

std::string missingModelLine(const std::string& locale)
{
    return "Spracherkennung de+en: kein Sprachmodell für " + locale + ", automatische Spracherkennung nicht möglich";
}

bool isAborted(const boost::system::system_error& e) { return e.code() == asio::error::operation_aborted; }

// What the run's thread shares with the output stream's termination handler.
struct Run {
    Audio input;
    Audio::Continuation german;
    Audio::Continuation english;
    std::shared_ptr<DualRecognizerArbiter> arbiter;
    Events germanEvents;
    Events englishEvents;
};

asio::awaitable<void> pump(Run& run, RecognitionThread& thread)
{
    try {
        while (!thread.cancelled()) {
            auto chunk = co_await run.input.next();
            if (!chunk) break;
            if (run.german.yield(*chunk) == Audio::YieldResult::dropped)
                run.arbiter->countDropped(SourceLanguage::de());
            if (run.english.yield(std::move(*chunk)) == Audio::YieldResult::dropped)
                run.arbiter->countDropped(SourceLanguage::en());
        }
    } catch (const boost::system::system_error& e) {
        if (!isAborted(e)) throw;
    }
    run.german.finish();
    run.english.finish();
}

asio::awaitable<void> reader(Run& run, Events& events, const Audio::Continuation& audio, SourceLanguage side)
{
    try {
        while (auto event = co_await events.next()) run.arbiter->handle(*event, side);
    } catch (const boost::system::system_error& e) {
        // The run was cancelled: leaving the events cancels that recognition.
        if (!isAborted(e)) throw;
    }
    audio.finish();
    run.arbiter->sideEnded(side);
}

} // namespace

DualRecognizer::DualRecognizer(SpeechRecognizerPtr german, SpeechRecognizerPtr english, bool autoSwitch,
                               OnSourceChange onSourceChange, Log log)
    : german_(std::move(german)), english_(std::move(english)),
      control_(std::make_shared<DualRecognizerControl>(autoSwitch)), onSourceChange_(std::move(onSourceChange)),
      log_(std::move(log))
{
    if (!log_) log_ = [](const std::string&) {};
}

namespace {
// Both sides decode at once: each gets half the threads, so their pools do not fight for cores.
SpeechRecognizerPtr dualSide(bool fastResults, const DualRecognizer::Log& log, const std::string& whisperModel)
{
    auto side = std::make_shared<OnDeviceRecognizer>(fastResults, log);
    side->setWhisperThreads(std::max(1, WhisperModel::threads() / 2));
    side->setWhisperModel(whisperModel);
    return side;
}
} // namespace

DualRecognizer::DualRecognizer(bool fastResults, bool autoSwitch, OnSourceChange onSourceChange, Log log,
                               const std::string& whisperModel)
    : DualRecognizer(dualSide(fastResults, log, whisperModel), dualSide(fastResults, log, whisperModel), autoSwitch,
                     std::move(onSourceChange), log)
{
}

std::string DualRecognizer::engine() const
{
    auto sideEngine = [](const SpeechRecognizerPtr& side, const SourceLanguage& language) {
        if (auto onDevice = std::dynamic_pointer_cast<OnDeviceRecognizer>(side)) {
            auto engine = onDevice->engine(language);
            return engine.empty() ? std::string("keine Erkennung") : engine;
        }
        return side->name();
    };
    const auto german = sideEngine(german_, SourceLanguage::de());
    const auto english = sideEngine(english_, SourceLanguage::en());
    if (german == english) return german + " de+en";
    return german + " de + " + english + " en";
}

std::optional<std::string> DualRecognizer::missingModel(const SpeechRecognizerPtr& side,
                                                        const SourceLanguage& language) const
{
    auto onDevice = std::dynamic_pointer_cast<OnDeviceRecognizer>(side);
    if (!onDevice) return std::nullopt;
    auto report = onDevice->prepare(language);
    if (report.statusAfter == OnDeviceRecognizer::statusInstalled) return std::nullopt;
    return missingModelLine(report.locale);
}

namespace {

std::vector<AssetReport> prepareSides(const SpeechRecognizerPtr& german, const SpeechRecognizerPtr& english,
                                      const DualRecognizer::Log& log, const DualRecognizer::Progress& progress)
{
    std::vector<AssetReport> reports;
    for (const auto& [side, language] :
         {std::pair{german, SourceLanguage::de()}, std::pair{english, SourceLanguage::en()}}) {
        auto onDevice = std::dynamic_pointer_cast<OnDeviceRecognizer>(side);
        if (!onDevice) continue;
        reports.push_back(onDevice->prepare(language, progress));
        if (reports.back().statusAfter != OnDeviceRecognizer::statusInstalled)
            log(missingModelLine(reports.back().locale));
    }
    return reports;
}

} // namespace

std::vector<AssetReport> DualRecognizer::prepare(const Progress& progress) const
{
    return prepareSides(german_, english_, log_, progress);
}

boost::asio::awaitable<std::vector<AssetReport>> DualRecognizer::prepareAsync(Progress progress) const
{
    // A named step (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto step = [german = german_, english = english_, log = log_, progress] {
        return prepareSides(german, english, log, progress);
    };
    co_return co_await offThread(std::move(step));
}

AsyncStream<RecognitionEvent> DualRecognizer::recognize(AsyncStream<AudioChunk> audio, const SourceLanguage& language,
                                                        std::vector<std::string> contextualStrings)
{
    auto [stream, out] = Events::makeStream();
    for (const auto& [side, code] :
         {std::pair{german_, SourceLanguage::de()}, std::pair{english_, SourceLanguage::en()}}) {
        if (auto line = missingModel(side, code)) {
            log_(*line);
            out.yield(RecognitionEvent::ended());
            out.finish();
            return std::move(stream);
        }
    }

    auto [germanAudio, germanFeed] = Audio::makeStream(Audio::Buffering::newest(sideBuffer));
    auto [englishAudio, englishFeed] = Audio::makeStream(Audio::Buffering::newest(sideBuffer));
    auto run = std::make_shared<Run>(Run{std::move(audio), germanFeed, englishFeed, nullptr, {}, {}});
    auto germanPending = std::make_shared<Audio>(std::move(germanAudio));
    auto englishPending = std::make_shared<Audio>(std::move(englishAudio));
    DualRecognizerArbiter::Settings settings{language == SourceLanguage::en() ? SourceLanguage::en()
                                                                              : SourceLanguage::de(),
                                             threshold, switchAfter, minWords, trailerWords};

    auto body = [=, self = *this,
                 contextualStrings = std::move(contextualStrings)](RecognitionThread& thread) -> asio::awaitable<void> {
        using namespace asio::experimental::awaitable_operators;
        run->arbiter = std::make_shared<DualRecognizerArbiter>(settings, out, self.onSourceChange_, self.log_,
                                                               self.control_, thread.executor());
        run->arbiter->attach();
        run->germanEvents = self.german_->recognize(std::move(*germanPending), SourceLanguage::de(), contextualStrings);
        run->englishEvents =
            self.english_->recognize(std::move(*englishPending), SourceLanguage::en(), contextualStrings);
        try {
            co_await (pump(*run, thread) && reader(*run, run->germanEvents, run->german, SourceLanguage::de()) &&
                      reader(*run, run->englishEvents, run->english, SourceLanguage::en()));
        } catch (const boost::system::system_error& e) {
            if (!isAborted(e)) throw;
        }
        run->arbiter->finish();
    };
    auto done = [run, out, log = log_](std::exception_ptr error) {
        if (error) log("Spracherkennung de+en abgebrochen: " + errorText(error));
        if (run->arbiter) run->arbiter->finish();
        // The arbiter outlives nothing of its run; the control's weak reference empties.
        run->arbiter.reset();
        run->input = Audio();
        out.yield(RecognitionEvent::ended());
        out.finish();
    };

    auto thread = RecognitionThread::start(std::move(body), std::move(done));
    std::weak_ptr<RecognitionThread> weakThread = thread;
    out.onTermination([weakThread, germanFeed, englishFeed](Events::Termination why) {
        if (why != Events::Termination::cancelled) return;
        if (auto t = weakThread.lock()) t->cancel();
        germanFeed.finish();
        englishFeed.finish();
    });
    return std::move(stream);
}

} // namespace kelvane
