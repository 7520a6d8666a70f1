#pragma once

// The account's voice choice for one target language, as GET api/v1/stimmen/auswahl lists it:
// the voice chosen now, the language's default voice and the voices that may be chosen.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct AccountVoice {
    struct Choice {
        // "klon" marks a cloned preacher voice.
        std::string art;
        std::string id;
        std::string displayName;
        bool operator==(const Choice&) const = default;
    };
    struct Standard {
        std::string id;
        std::string displayName;
        bool operator==(const Standard&) const = default;
    };
    struct Option {
        // Sent back unchanged when this voice is picked.
        std::string choiceID;
        std::string art;
        std::optional<std::string> displayName;
        // The label of a picker entry.
        std::string display() const;
        bool operator==(const Option&) const = default;
    };

    std::string language;
    std::string name;
    std::optional<Choice> choiceID;
    std::optional<Standard> standard;
    std::optional<std::vector<Option>> options;
    std::optional<std::string> current;

    // The text of the language's current voice.
    std::string display() const;

    // Nothing when `language` or `name` is missing or no text, or a present key has the wrong kind.
    static std::optional<AccountVoice> off(const JSON& object);
    // The reply's "auswahl", element by element; nothing only for a reply that is no object.
    static std::optional<std::vector<AccountVoice>> response(std::string_view bytes);

    bool operator==(const AccountVoice&) const = default;
};

JSON accountVoiceJSON(const AccountVoice& voice);

} // namespace kelvane
