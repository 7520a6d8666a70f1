#include "core/util/ErrorText.hpp"

namespace kelvane {

std::string errorText(const std::exception_ptr& error)
{
    if (!error) return "unbekannter Fehler";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unbekannter Fehler";
    }
}

} // namespace kelvane
