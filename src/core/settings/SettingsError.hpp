#pragma once

#include <stdexcept>

namespace kelvane {

// A settings document whose top level is a list instead of an object.
class SettingsError : public std::runtime_error {
public:
    enum class Kind { notAnObject };

    explicit SettingsError(Kind kind);

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace kelvane
