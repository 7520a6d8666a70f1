#pragma once

// The text of a failure as users and log lines read it.

#include <exception>
#include <string>

namespace kelvane {

// The exception's own message; "unbekannter Fehler" for no failure at all or for one that is
// no std::exception. Callers that know texts of their own for some errors catch those first
// and hand the rest here.
std::string errorText(const std::exception_ptr& error);

} // namespace kelvane
