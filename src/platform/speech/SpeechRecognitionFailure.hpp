#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

// Recognition cannot start: not permitted, or no recognizer (model) for the locale. The
// message is the German line the recognizers log after "Spracherkennung abgebrochen: ".
class SpeechRecognitionFailure : public std::runtime_error {
public:
    enum class Kind { notAuthorized, unavailable };

    // `status`: the text of the authorization status.
    static SpeechRecognitionFailure notAuthorized(const std::string& status);
    static SpeechRecognitionFailure unavailable(const std::string& locale);

    Kind kind() const noexcept { return kind_; }
    // The status text or the locale identifier.
    const std::string& detail() const noexcept { return detail_; }

private:
    SpeechRecognitionFailure(Kind kind, std::string detail, const std::string& message)
        : std::runtime_error(message), kind_(kind), detail_(std::move(detail))
    {
    }
    Kind kind_;
    std::string detail_;
};

} // namespace kelvane
