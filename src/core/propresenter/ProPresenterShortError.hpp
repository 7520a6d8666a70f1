#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvane {

// A failure of the link that carries nothing but its short German text (the connection test).
class ProPresenterShortError : public std::runtime_error {
public:
    explicit ProPresenterShortError(std::string text) : std::runtime_error(text), text(std::move(text)) {}

    // The status line's text of any failure met while talking to `host`:`port`: the client's
    // own errors by their text, a transport failure as "nicht erreichbar (host:port…)", anything
    // else by its message on one line.
    static std::string shortText(const std::exception& error, std::string_view host, std::int64_t port);
    static std::string shortText(std::exception_ptr error, std::string_view host, std::int64_t port);

    std::string text;
};

} // namespace kelvane
