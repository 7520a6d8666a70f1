#pragma once

// A speech service that works request by request (one request per utterance), as older
// platform recognizers do: authorization, a recognizer per locale, and tasks that take
// float audio and report results and errors through a callback on the service's threads.
// The fallback recognizer cuts continuous audio into such requests.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class UtteranceService {
public:
    // Raw values of the authorization status; other values may occur.
    static constexpr int notDetermined = 0;
    static constexpr int denied = 1;
    static constexpr int restricted = 2;
    static constexpr int authorized = 3;

    struct Segment {
        // Seconds from the start of the request's audio.
        double timestamp = 0;
        double duration = 0;
    };
    struct Result {
        bool isFinal = false;
        std::string text;
        std::vector<Segment> segments;
    };
    struct Error {
        std::string domain;
        long code = 0;
        std::string description;
    };
    // Any thread, any number of times.
    using ResultHandler = std::function<void(std::optional<Result>, std::optional<Error>)>;

    struct RequestOptions {
        bool reportsPartialResults = true;
        bool requiresOnDevice = false;
        bool addsPunctuation = true;
        int taskHint = 1; // dictation
        std::vector<std::string> contextualStrings;
    };

    class Task {
    public:
        virtual ~Task() = default;
        // 16 kHz mono samples in −1…1.
        virtual void append(std::vector<float> samples) = 0;
        virtual void endAudio() = 0;
        virtual void cancel() = 0;
    };

    class Recognizer {
    public:
        virtual ~Recognizer() = default;
        virtual bool isAvailable() const = 0;
        virtual bool supportsOnDeviceRecognition() const = 0;
        virtual std::shared_ptr<Task> start(RequestOptions options, ResultHandler handler) = 0;
    };

    virtual ~UtteranceService() = default;
    virtual int authorizationStatus() = 0;
    // Asks the user; `done` receives the new status once, on any thread.
    virtual void requestAuthorization(std::function<void(int)> done) = 0;
    // Nothing when the service has no recognizer for the locale.
    virtual std::shared_ptr<Recognizer> makeRecognizer(const std::string& locale) = 0;
};

using UtteranceServicePtr = std::shared_ptr<UtteranceService>;

} // namespace kelvane
