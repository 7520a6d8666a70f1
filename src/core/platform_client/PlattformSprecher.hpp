#pragma once

// A speaker's profile on the platform, with its voice, read tolerantly from the answer of
// GET api/v1/stimmen/sprecher: one broken profile never loses the others.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct PlattformSprecher {
    std::string id;
    std::string name;
    std::optional<std::int64_t> farbe{};
    std::optional<std::string> stimmeName{};
    std::optional<std::string> klonName{};
    std::optional<bool> klonAktiv{};
    std::optional<bool> sichtbar{};
    std::optional<std::string> bild{};
    // "auto" for the automatic tempo.
    std::optional<std::string> tempo{};
    std::optional<bool> tempoBeschleunigen{};
    // "gb" (British) is the accent the application tells apart.
    std::optional<std::string> akzent{};
    std::optional<std::string> begriffe{};
    // Sent by the platform and kept; nothing here acts on it.
    std::optional<bool> herkunft{};

    // The id of the automatic choice (the voice follows whoever speaks).
    static constexpr std::string_view automatisch = "auto";
    // The id of the interpreter voice, offered only when the platform's "bereit" says so.
    static constexpr std::string_view dolmetscher = "auto-dolmetscher";

    // The visible profiles in the order of the answer; empty for a broken answer.
    static std::vector<PlattformSprecher> liste(std::string_view bytes);
    // One profile; nothing when a required key is missing or any key has the wrong kind.
    static std::optional<PlattformSprecher> aus(const JSON& object);

    std::string stimmeText() const;
    bool hatDetails() const;

    bool operator==(const PlattformSprecher&) const = default;
};

} // namespace kelvane
