#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

// A guest-network block the technician cannot store; what() is the German message.
class GuestNetError : public std::runtime_error {
public:
    explicit GuestNetError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

} // namespace kelvane
