#pragma once

// The protocol side of the browser sign-in to the platform: a one-time callback to a receiver
// on the loopback interface and a proof key for the code exchange (PKCE, S256). Constants and
// pure functions; the account client runs the flow and SignInReceiver receives the callback.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/url/url.hpp>

namespace kelvane {

class BrowserSignIn {
public:
    BrowserSignIn() = delete;

    // The callback's path on the loopback receiver.
    static constexpr std::string_view urlPath = "/anmeldung";
    // The port the whole system keeps free; the receiver never listens on it.
    static constexpr std::uint16_t blockedPort = 8765;
    // Every login code the platform grants begins with this (agreed with the platform).
    static constexpr std::string_view codePrefix = "kfc_";
    static constexpr std::size_t codeLengthMax = 100;

    struct Callback {
        enum class Kind {
            code,    // the platform granted the sign-in; the text is the code to exchange
            failure, // the platform's error value, or "state passt nicht" / "code fehlt"
        };
        Kind art = Kind::failure;
        std::string text;

        static Callback code(std::string c) { return {Kind::code, std::move(c)}; }
        static Callback failure(std::string t) { return {Kind::failure, std::move(t)}; }
        bool operator==(const Callback&) const = default;
    };

    // URL-safe Base64 without padding.
    static std::string base64url(std::string_view bytes);
    // 32 bytes of the system's secure random source as base64url: 43 characters. The verifier
    // and the state. Throws std::runtime_error when the system has no randomness.
    static std::string randomness();
    // base64url of the SHA-256 digest of the verifier.
    static std::string challenge(std::string_view verifier);
    static std::string redirect(std::uint16_t port);
    static boost::urls::url signInURL(const boost::urls::url& basis, std::string_view redirect, std::string_view state,
                                      std::string_view challenge, std::string_view geraetename);
    static boost::urls::url doneURL(const boost::urls::url& basis, bool ok);
    // Nothing: the request is not the callback (answer 404 and go on waiting).
    static std::optional<Callback> evaluateCallback(std::string_view requestRow, std::string_view expectedState);
    // The German message for a failed code exchange.
    static std::string failureText(const std::optional<std::string>& code, const std::optional<std::string>& message,
                                   int status);

    // Byte-wise equality that visits every byte whatever it finds, so the time taken tells
    // nothing about how much of a guess was right.
    static bool sameInConstantTime(std::string_view a, std::string_view b);
    // The base address with a relative path appended ("a/b" under "https://h/x" is "https://h/x/a/b").
    static boost::urls::url append(const boost::urls::url& basis, std::string_view urlPath);
};

} // namespace kelvane
