#include "speech/WordErrorRate.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/text/EditDistance.hpp"

namespace kelvane::bench {

namespace {

// One code point of UTF-8 at `at`, which moves past it; a broken byte is taken as itself.
char32_t nextCodePoint(std::string_view text, std::size_t& at)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char first = byte(at);
    int length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 1;
    if (at + std::size_t(length) > text.size()) length = 1;
    char32_t c = length == 1 ? first : first & (0x7F >> length);
    for (int i = 1; i < length; ++i) c = (c << 6) | (byte(at + std::size_t(i)) & 0x3F);
    at += std::size_t(length);
    return c;
}

void appendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

bool isLetter(char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)) return true;
    return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

bool isApostrophe(char32_t c) { return c == '\'' || c == 0x2019 || c == 0x02BC; }

char32_t lower(char32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x17F && c % 2 == 0) return c + 1;
    return c;
}

bool allDigits(const std::string& word)
{
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::array<const char*, 10> germanOnes{"null", "eins",  "zwei",   "drei", "vier",
                                                 "fünf", "sechs", "sieben", "acht", "neun"};
constexpr std::array<const char*, 10> germanTeens{"zehn",     "elf",      "zwölf",    "dreizehn", "vierzehn",
                                                  "fünfzehn", "sechzehn", "siebzehn", "achtzehn", "neunzehn"};
constexpr std::array<const char*, 10> germanTens{"",        "zehn",    "zwanzig", "dreißig", "vierzig",
                                                 "fünfzig", "sechzig", "siebzig", "achtzig", "neunzig"};

// Below 100; `last`: the number ends here ("eins"), else it goes on ("einhundert").
std::string germanBelow100(unsigned long n, bool last)
{
    if (n == 1) return last ? "eins" : "ein";
    if (n < 10) return germanOnes[n];
    if (n < 20) return germanTeens[n - 10];
    unsigned long unit = n % 10;
    std::string tens = germanTens[n / 10];
    if (unit == 0) return tens;
    return (unit == 1 ? std::string("ein") : std::string(germanOnes[unit])) + "und" + tens;
}

std::string germanBelow1000(unsigned long n, bool last)
{
    std::string out;
    if (n >= 100) out = (n / 100 == 1 ? std::string("ein") : std::string(germanOnes[n / 100])) + "hundert";
    if (n % 100 != 0) out += germanBelow100(n % 100, last);
    return out;
}

std::string german(unsigned long n)
{
    if (n == 0) return "null";
    // Years are spoken in hundreds: 1945 "neunzehnhundertfünfundvierzig".
    if (n >= 1100 && n <= 1999) {
        std::string out = germanBelow100(n / 100, false) + "hundert";
        if (n % 100 != 0) out += germanBelow100(n % 100, true);
        return out;
    }
    std::string out;
    if (n >= 1000000) {
        unsigned long millions = n / 1000000;
        out = millions == 1 ? "einemillion" : germanBelow1000(millions, false) + "millionen";
        n %= 1000000;
    }
    if (n >= 1000) {
        out += germanBelow1000(n / 1000, false) + "tausend";
        n %= 1000;
    }
    if (n != 0) out += germanBelow1000(n, true);
    return out;
}

constexpr std::array<const char*, 20> englishSmall{
    "zero", "one",    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",    "nine",
    "ten",  "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<const char*, 10> englishTens{"",      "ten",   "twenty",  "thirty", "forty",
                                                  "fifty", "sixty", "seventy", "eighty", "ninety"};

std::string englishBelow1000(unsigned long n)
{
    std::string out;
    if (n >= 100) {
        out = std::string(englishSmall[n / 100]) + " hundred";
        n %= 100;
        if (n == 0) return out;
        out += " ";
    }
    if (n < 20) return out + englishSmall[n];
    out += englishTens[n / 10];
    if (n % 10 != 0) out += std::string(" ") + englishSmall[n % 10];
    return out;
}

std::string english(unsigned long n)
{
    if (n == 0) return "zero";
    std::string out;
    auto group = [&](unsigned long size, const char* name) {
        if (n < size) return;
        if (!out.empty()) out += " ";
        out += englishBelow1000(n / size) + " " + name;
        n %= size;
    };
    group(1000000000, "billion");
    group(1000000, "million");
    group(1000, "thousand");
    if (n != 0) {
        if (!out.empty()) out += " ";
        out += englishBelow1000(n);
    }
    return out;
}

std::string abbreviation(const std::string& word, SpeechLanguage language)
{
    if (language == SpeechLanguage::english) {
        if (word == "mr") return "mister";
        if (word == "mrs") return "missus";
        if (word == "dr") return "doctor";
    } else if (word == "st") {
        return "sankt";
    }
    return word;
}

} // namespace

std::string numberWords(unsigned long value, SpeechLanguage language)
{
    return language == SpeechLanguage::german ? german(value) : english(value);
}

std::vector<std::string> normalisedWords(std::string_view text, SpeechLanguage language)
{
    std::vector<char32_t> points;
    for (std::size_t at = 0; at < text.size();) points.push_back(nextCodePoint(text, at));
    // The thousands separator of the language between digits and exactly three more: "1.250".
    const char32_t thousands = language == SpeechLanguage::german ? U'.' : U',';
    std::vector<std::string> words;
    std::string word;
    auto endWord = [&] {
        if (word.empty()) return;
        if (allDigits(word) && word.size() <= 12) {
            auto spoken = numberWords(std::stoul(word), language);
            std::size_t at = 0;
            while (at <= spoken.size()) {
                auto end = std::min(spoken.find(' ', at), spoken.size());
                if (end > at) words.push_back(spoken.substr(at, end - at));
                at = end + 1;
            }
        } else {
            words.push_back(abbreviation(word, language));
        }
        word.clear();
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        char32_t c = points[i];
        if (c == thousands && i > 0 && isDigit(points[i - 1]) && i + 3 < points.size() && isDigit(points[i + 1]) &&
            isDigit(points[i + 2]) && isDigit(points[i + 3]) && (i + 4 >= points.size() || !isDigit(points[i + 4])))
            continue;
        if (isApostrophe(c) && !word.empty()) continue;
        if (!isLetter(c)) {
            endWord();
            continue;
        }
        appendUTF8(word, lower(c));
    }
    endWord();
    return words;
}

WordErrors wordErrors(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis)
{
    return {text::editDistance(reference, hypothesis), reference.size()};
}

} // namespace kelvane::bench
