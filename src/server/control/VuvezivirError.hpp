#pragma once

#include <stdexcept>
#include <string>

namespace kelvane {

// A failure of the Vuvezivir link: an answer that was no success (`status` 0 when it was no
// HTTP answer at all) or an address that gives no URL.
class VuvezivirError : public std::runtime_error {
public:
    enum class Kind { httpStatus, badAddress };

    static VuvezivirError httpStatus(int status) { return VuvezivirError(Kind::httpStatus, status); }
    static VuvezivirError badAddress() { return VuvezivirError(Kind::badAddress, 0); }

    Kind kind() const noexcept { return kind_; }
    int status() const noexcept { return status_; }
    std::string message() const { return what(); }

    bool operator==(const VuvezivirError& other) const { return kind_ == other.kind_ && status_ == other.status_; }

private:
    VuvezivirError(Kind kind, int status);
    Kind kind_;
    int status_;
};

} // namespace kelvane
