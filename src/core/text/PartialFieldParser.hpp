#pragma once

// Pulls the string members out of a JSON object while its text is still streaming in, so a
// translator can hand on each language the moment its value closes.
//
// Deliberately not a JSON parser: it keeps no nesting depth and never fails. For the flat
// object of string members the LLM is asked for, every member comes back once, in order;
// members with number, boolean or null values are skipped; for a member whose value is an
// object or array, the first string inside counts as its value. A piece may end anywhere,
// also inside an escape; the next piece continues where it stopped.
//
// Characters are user-perceived characters (extended grapheme clusters) within one piece:
// a quotation mark carrying a combining mark is text, not a delimiter.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

class PartialFieldParser {
public:
    struct Field {
        std::string key;
        std::string value;
        bool operator==(const Field&) const = default;
    };

    // The members whose value closed within `piece`, in the order they closed.
    std::vector<Field> feed(std::string_view piece);

private:
    enum class State { outside, inKey, afterKey, inValue };

    // One character inside a key or value; true when it was the closing quotation mark.
    bool readStringCharacter(std::string_view c, std::string& target);
    void appendCodeUnit(std::uint32_t unit, std::string& target);

    State state_ = State::outside;
    bool escaped_ = false;
    // Present only while the four hex digits of a \u escape are read.
    std::optional<std::string> unicodeDigits_;
    std::uint8_t unicodeDigitCount_ = 0;
    std::optional<std::uint32_t> pendingHighSurrogate_;
    // A CR at the end of a piece, held back: with an LF at the start of the next piece it is
    // one character, as it would be had both come in one piece.
    bool heldCR_ = false;
    std::string key_;
    std::string value_;
};

} // namespace kelvane
