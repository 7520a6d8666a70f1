#include "platform/speech/SpeechRecognitionFailure.hpp"

namespace kelvane {

SpeechRecognitionFailure SpeechRecognitionFailure::notAuthorized(const std::string& status)
{
    return {Kind::notAuthorized, status,
            "Spracherkennung nicht freigegeben (" + status + "); Systemeinstellungen › Datenschutz › Spracherkennung"};
}

SpeechRecognitionFailure SpeechRecognitionFailure::unavailable(const std::string& locale)
{
    // The original advice (dictation/Siri) names a setting Linux has not; a missing model is
    // what makes a locale unavailable here.
    return {Kind::unavailable, locale,
            "Spracherkennung für " + locale + " nicht verfügbar (kein Sprachmodell im Ordner models installiert?)"};
}

} // namespace kelvane
