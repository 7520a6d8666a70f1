/*
 * Turns the text of a failed start into one German line by searching it for known fragments; text
 * that matches none is passed on with its line breaks as blanks.
 */
#include "server/StartFailure.hpp"

#include <algorithm>

namespace kelvane {

std::string startFailureText(std::string_view failure)
{
    auto contains = [&](std::string_view s) { return failure.find(s) != std::string_view::npos; };
    if (contains("Address already in use") || contains("errno: 48"))
        return "Port belegt (läuft schon eine andere Instanz?)";
    if (contains("Permission denied") || contains("errno: 13")) return "keine Berechtigung für diesen Port";
    std::string text(failure);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace kelvane
