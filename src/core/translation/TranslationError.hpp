#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// A translator's failure; arrives as the error of a translation stream.
class TranslationError : public std::runtime_error {
public:
    enum class Kind {
        unavailable, // the translator cannot serve the request ("nicht angemeldet")
        badResponse, // the answer cannot be used ("Antwort nicht lesbar")
        timeout,
        refused, // the language model refused to translate
    };

    // `message` is the German text; timeout and refused carry none.
    explicit TranslationError(Kind kind, std::string message = {});

    static TranslationError unavailable(std::string message)
    {
        return TranslationError(Kind::unavailable, std::move(message));
    }
    static TranslationError badResponse(std::string message)
    {
        return TranslationError(Kind::badResponse, std::move(message));
    }
    static TranslationError timeout() { return TranslationError(Kind::timeout); }
    static TranslationError refused() { return TranslationError(Kind::refused); }

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }

    // Same kind and, where a kind carries one, the same text.
    bool operator==(const TranslationError& other) const noexcept
    {
        return kind_ == other.kind_ && message_ == other.message_;
    }

private:
    Kind kind_;
    std::string message_;
};

template <> struct json::EnumNames<TranslationError::Kind> {
    static constexpr std::array<std::pair<TranslationError::Kind, std::string_view>, 4> table{{
        {TranslationError::Kind::unavailable, "unavailable"},
        {TranslationError::Kind::badResponse, "badResponse"},
        {TranslationError::Kind::timeout, "timeout"},
        {TranslationError::Kind::refused, "refused"},
    }};
};

} // namespace kelvane
