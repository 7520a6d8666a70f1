#pragma once

// Recognition through a request-by-request service: the continuous audio is cut into
// consecutive requests (at a pause, after 50 s, or when the service ended one by itself) and
// their results are merged into one event stream on the chunk axis. Also the authorization
// check that stands in for model preparation on such services.

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "core/records/AssetReport.hpp"
#include "core/records/AudioChunk.hpp"
#include "core/records/Clock.hpp"
#include "core/records/RecognitionEvent.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/util/AsyncStream.hpp"
#include "platform/speech/SpeechRecognitionFailure.hpp"
#include "platform/speech/UtteranceService.hpp"

namespace kelvane {

class UtteranceRecognizer {
public:
    using Failure = SpeechRecognitionFailure;
    using Log = std::function<void(const std::string&)>;

    // Monotonic time and waiting; tests replace both. `sleep` returns early once `stop` is
    // requested (a grace finisher that is no longer needed).
    struct Timing {
        std::function<double()> now;
        std::function<void(double seconds, std::stop_token stop)> sleep;
        static Timing steady();
    };

    static constexpr double restartAfter = 50;
    static constexpr double pauseMinimum = 3;
    static constexpr double pauseLength = 1.2;
    static constexpr double grace = 5;
    static constexpr double drainLimit = 6;
    static constexpr double drainPoll = 0.05;

    UtteranceRecognizer(UtteranceServicePtr service, Log log, Timing timing = Timing::steady(), ClockPtr clock = {});

    // Same contract as the on-device recognizer: returns at once, ends with one `ended`.
    AsyncStream<RecognitionEvent> recognize(AsyncStream<AudioChunk> audio, const SourceLanguage& language,
                                            std::vector<std::string> contextualStrings) const;

    // Throws Failure when not permitted or no recognizer is available for the language.
    AssetReport authorizationCheck(const SourceLanguage& language) const;
    // The current status; asks the user only when it is not determined yet.
    int authorize() const;

    // "nicht gefragt", "abgelehnt", "eingeschränkt", "freigegeben", else "unbekannt".
    static std::string statusText(int status);

private:
    UtteranceServicePtr service_;
    Log log_;
    Timing timing_;
    ClockPtr clock_;
};

} // namespace kelvane
