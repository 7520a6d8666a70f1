#include "core/text/PartialFieldParser.hpp"

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

constexpr char32_t replacement = 0xFFFD;

int hexValue(std::string_view c)
{
    if (c.size() != 1) return -1;
    char ch = c[0];
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool is(std::string_view c, char ch) { return c.size() == 1 && c[0] == ch; }

} // namespace

std::vector<PartialFieldParser::Field> PartialFieldParser::feed(std::string_view input)
{
    std::vector<Field> closed;
    std::string joined;
    std::string_view piece = input;
    // joined is declared outside this block because piece becomes a view into it and is read until
    // the end of the call. With an empty input the CR is simply held again below.
    if (heldCR_) {
        joined.reserve(input.size() + 1);
        joined += '\r';
        joined += input;
        piece = joined;
        heldCR_ = false;
    }
    if (!piece.empty() && piece.back() == '\r') {
        heldCR_ = true;
        piece.remove_suffix(1);
    }
    std::size_t i = 0;
    while (i < piece.size()) {
        // ASCII followed by ASCII is one character on its own (CR LF aside); the common case
        // skips the grapheme rules entirely.
        std::size_t end;
        auto b = static_cast<unsigned char>(piece[i]);
        if (b < 0x80 && (i + 1 == piece.size() || (static_cast<unsigned char>(piece[i + 1]) < 0x80 && b != '\r')))
            end = i + 1;
        else
            end = text::graphemeEnd(piece, i);
        std::string_view c = piece.substr(i, end - i);
        i = end;

        switch (state_) {
        case State::outside:
            if (is(c, '"')) {
                key_.clear();
                state_ = State::inKey;
            }
            break;
        case State::inKey:
            if (readStringCharacter(c, key_)) state_ = State::afterKey;
            break;
        case State::afterKey:
            if (is(c, '"')) {
                value_.clear();
                state_ = State::inValue;
            } else if (is(c, ',') || is(c, '}')) {
                // The member had no string value. In {"n": 12, "a": "x"} the comma ends n; without
                // this step the quotation mark before a would open n's value.
                state_ = State::outside;
            }
            break;
        case State::inValue:
            if (readStringCharacter(c, value_)) {
                closed.push_back(Field{key_, std::move(value_)});
                value_.clear();
                state_ = State::outside;
            }
            break;
        }
    }
    return closed;
}

bool PartialFieldParser::readStringCharacter(std::string_view c, std::string& target)
{
    // Digits come before the escape and quotation mark checks, since the u has already cleared
    // escaped_.
    if (unicodeDigits_) {
        // Any character takes a digit position, a quotation mark included.
        unicodeDigits_->append(c);
        if (++unicodeDigitCount_ < 4) return false;
        std::uint32_t unit = 0;
        bool valid = true;
        std::string_view digits = *unicodeDigits_;
        for (std::size_t k = 0; k < digits.size(); ++k) {
            int v = hexValue(digits.substr(k, 1));
            if (v < 0) {
                valid = false;
                break;
            }
            // For 00e9 the unit goes 0, 0, 14, then 14 * 16 + 9 = 233.
            unit = unit * 16 + static_cast<std::uint32_t>(v);
        }
        // Four characters of one byte each are needed for a number at all.
        if (digits.size() != 4) valid = false;
        // digits is a view into this string, so the reset has to follow its last use.
        unicodeDigits_.reset();
        unicodeDigitCount_ = 0;
        appendCodeUnit(valid ? unit : replacement, target);
        return false;
    }
    if (escaped_) {
        escaped_ = false;
        if (c.size() == 1) {
            switch (c[0]) {
            case 'n': target += '\n'; return false;
            case 't': target += '\t'; return false;
            case 'r': target += '\r'; return false;
            case 'b': target += '\b'; return false;
            case 'f': target += '\f'; return false;
            case 'u':
                unicodeDigits_.emplace();
                unicodeDigitCount_ = 0;
                return false;
            default: break;
            }
        }
        // Other escapes, such as \" and \\, stand for the character itself; returning false keeps
        // an escaped quotation mark from closing the string.
        target.append(c);
        return false;
    }
    if (is(c, '\\')) {
        escaped_ = true;
        return false;
    }
    if (is(c, '"')) return true;
    target.append(c);
    return false;
}

void PartialFieldParser::appendCodeUnit(std::uint32_t unit, std::string& target)
{
    if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHighSurrogate_) {
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        char32_t scalar = 0x10000 + ((*pendingHighSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
        pendingHighSurrogate_.reset();
        text::appendUTF8(target, scalar);
        return;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        pendingHighSurrogate_ = unit;
        return;
    }
    pendingHighSurrogate_.reset();
    // High surrogates have returned above, so the surrogate test here catches a low one with no
    // high one before it.
    bool usable = unit < 0x110000 && !(unit >= 0xD800 && unit <= 0xDFFF);
    text::appendUTF8(target, usable ? static_cast<char32_t>(unit) : replacement);
}

} // namespace kelvane
