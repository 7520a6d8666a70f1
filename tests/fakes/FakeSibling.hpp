#pragma once

// A sibling app (presenter, show or bridge) on 127.0.0.1: its check path verifies our signed
// GET with the same scheme and answers with its proof, as the real ones do. It can hold another
// password, run with a skewed clock, answer 404 like an app of an older version, or answer
// late. It also signs requests of its own for the tests that play it calling us.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/coupling/KelvaneCoupling.hpp"
#include "fakes/FakeHTTPServer.hpp"

namespace kelvane::test {

// The coupling headers of a request signed now with `couplingKey`, as "Name: value" lines.
std::vector<std::string> signedHeads(const KelvaneCoupling::Key& couplingKey, std::string_view method,
                                     std::string_view path, std::string_view body = "",
                                     std::string_view app = "presenter", std::string device = "Pult",
                                     double offset = 0);

class FakeSibling {
public:
    struct Options {
        std::string art = "presenter";
        std::string device = "Pult";
        std::string password = "gemeinsam1";
        // Seconds added to the sibling's clock.
        double clockOffset = 0;
        bool asOlderApp = false;
        std::chrono::milliseconds delay{0};
        // Answered with this app name instead of `art` (the proof then fails).
        std::optional<std::string> answerApp{};
    };

    explicit FakeSibling(Options options);

    std::uint16_t port() const { return server_.port(); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
    const Options& options() const { return options_; }
    const KelvaneCoupling::Key& couplingKey() const { return key_; }
    std::size_t requestCount() const { return server_.requests().size(); }

    // Headers of a request of this sibling to another app, signed now.
    KelvaneCoupling::HeaderLines sign(std::string_view method, std::string_view path, std::string_view body,
                                      double now) const;

private:
    Options options_;
    KelvaneCoupling::Key key_;
    KelvaneCoupling::Checker checker_;
    FakeHTTPServer server_;
};

} // namespace kelvane::test
