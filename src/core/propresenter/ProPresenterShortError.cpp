#include "core/propresenter/ProPresenterShortError.hpp"

#include <algorithm>

#include "core/http/HTTPError.hpp"
#include "core/propresenter/ProPresenterError.hpp"
#include "core/util/ErrorText.hpp"

namespace kelvane {

std::string ProPresenterShortError::shortText(const std::exception& error, std::string_view host, std::int64_t port)
{
    if (const auto* own = dynamic_cast<const ProPresenterError*>(&error)) return own->what();
    if (const auto* transport = dynamic_cast<const client::HTTPError*>(&error)) {
        std::string out = "nicht erreichbar (" + std::string(host) + ":" + std::to_string(port);
        switch (transport->kind()) {
        case client::HTTPError::Kind::resolve: return out + ", Rechner unbekannt)";
        case client::HTTPError::Kind::timeout: return out + ", Zeitüberschreitung)";
        default: return out + ")";
        }
    }
    std::string message = error.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    return message;
}

std::string ProPresenterShortError::shortText(std::exception_ptr error, std::string_view host, std::int64_t port)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return shortText(e, host, port);
    } catch (...) {
        return errorText(std::current_exception());
    }
}

} // namespace kelvane
