#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kelvane {

// A failure the ProPresenter client finds itself; transport failures travel as the HTTP
// client's own errors. what() is the text the link logs.
class ProPresenterError : public std::runtime_error {
public:
    enum class Kind { http, invalidEndpoint, badResponse, tooLarge };

    static ProPresenterError http(std::int64_t status) { return ProPresenterError(Kind::http, status); }
    static ProPresenterError invalidEndpoint() { return ProPresenterError(Kind::invalidEndpoint, 0); }
    static ProPresenterError badResponse() { return ProPresenterError(Kind::badResponse, 0); }
    // More than the route's answer can hold: the host is faulty, not merely slow.
    static ProPresenterError tooLarge() { return ProPresenterError(Kind::tooLarge, 0); }

    Kind kind() const noexcept { return kind_; }
    // The HTTP status of `http`, else 0.
    std::int64_t status() const noexcept { return status_; }
    bool isHTTP(std::int64_t status) const noexcept { return kind_ == Kind::http && status_ == status; }

    static std::string description(Kind kind, std::int64_t status);

    bool operator==(const ProPresenterError& other) const noexcept
    {
        return kind_ == other.kind_ && status_ == other.status_;
    }

private:
    ProPresenterError(Kind kind, std::int64_t status)
        : std::runtime_error(description(kind, status)), kind_(kind), status_(status)
    {
    }

    Kind kind_;
    std::int64_t status_;
};

} // namespace kelvane
