/*
 * Runs ICU regular expressions over UTF-8 text and reports matches as byte offsets. Each search
 * builds a Subject, which turns the text into UTF-16 and keeps the byte offset of every unit, then
 * takes a fresh matcher from the shared compiled pattern, and matchOf translates the hits back.
 * The matcher refers to the Subject's string instead of copying it, so the Subject has to be
 * declared first and outlive it. ICU reports errors through a status value, which
 * checkPatternStatus turns into a TextError.
 */
#include "core/text/Regex.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <unicode/parseerr.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace kelvane::text {

namespace {

// The text as ICU sees it, with the byte offset of every UTF-16 position. Built with our own
// decoder so that ill-formed bytes map back to where they stand in the original.
class Subject {
public:
    explicit Subject(std::string_view text)
    {
        // UTF-16 never needs more units than UTF-8 needs bytes, so this check on the bytes also
        // keeps the unit count within int32_t for the cast below.
        if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw TextError("Text zu lang");
        std::u16string units;
        units.reserve(text.size());
        offsets_.reserve(text.size() + 1);
        for (std::size_t i = 0; i < text.size();) {
            Decoded d = decodeAt(text, i);
            if (d.codePoint >= 0x10000) {
                // Splits the scalar into a surrogate pair: U+1F600 gives v = 0xF600, hence 0xD83D
                // and 0xDE00.
                char32_t v = d.codePoint - 0x10000;
                units += static_cast<char16_t>(0xD800 + (v >> 10));
                units += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
                offsets_.push_back(i);
                offsets_.push_back(i); // never a match boundary: ICU does not split pairs
            } else {
                units += static_cast<char16_t>(d.codePoint);
                offsets_.push_back(i);
            }
            i += d.length;
        }
        // One entry more than there are units, so that a match ending at the end of the text has a
        // byte offset too.
        offsets_.push_back(text.size());
        string_ = icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
    }

    const icu::UnicodeString& string() const { return string_; }
    std::size_t byteOffset(int64_t unit) const { return offsets_[static_cast<std::size_t>(unit)]; }
    // First UTF-16 position at or after a byte offset.
    int64_t unitAt(std::size_t byte) const
    {
        // An offset inside a multi-byte character moves on to the next one: for "aéb" the offsets
        // are 0, 1, 3, 4, so byte 2 gives unit 2, the "b". For a surrogate pair the search lands
        // on its first half.
        auto it = std::lower_bound(offsets_.begin(), offsets_.end(), byte);
        return it - offsets_.begin();
    }

private:
    icu::UnicodeString string_;
    std::vector<std::size_t> offsets_;
};

void checkPatternStatus(UErrorCode status, const std::string& pattern)
{
    if (U_FAILURE(status)) throw TextError("Suchmuster \"" + pattern + "\" nicht anwendbar: " + u_errorName(status));
}

std::unique_ptr<icu::RegexMatcher> matcherFor(const icu::RegexPattern& compiled, const Subject& subject,
                                              const std::string& pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(compiled.matcher(status));
    // Has to come before the reset, since there may be no matcher to call after a failure.
    checkPatternStatus(status, pattern);
    m->reset(subject.string());
    return m;
}

Regex::Match matchOf(const icu::RegexMatcher& m, const Subject& subject, const std::string& pattern)
{
    Regex::Match match;
    UErrorCode status = U_ZERO_ERROR;
    int32_t groups = m.groupCount();
    match.groups.reserve(static_cast<std::size_t>(groups) + 1);
    for (int32_t g = 0; g <= groups; ++g) {
        int64_t start = m.start64(g, status);
        int64_t end = m.end64(g, status);
        checkPatternStatus(status, pattern);
        // ICU gives -1 for a group that took no part. It still gets an entry, so that index i
        // remains group i.
        if (start < 0) {
            match.groups.emplace_back(std::nullopt);
        } else {
            match.groups.emplace_back(Range{subject.byteOffset(start), subject.byteOffset(end)});
        }
    }
    return match;
}

} // namespace

std::optional<std::string_view> Regex::Match::group(std::string_view searched, std::size_t i) const
{
    // A group number the pattern does not have is answered like a group that took no part. The
    // result is a view into `searched`, which must be the text the match was found in.
    if (i >= groups.size() || !groups[i]) return std::nullopt;
    return searched.substr(groups[i]->begin, groups[i]->end - groups[i]->begin);
}

Regex::Regex(std::string_view pattern, Options options) : pattern_(toValidUTF8(pattern))
{
    uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.multiline) flags |= UREGEX_MULTILINE;
    if (options.dotMatchesLineBreaks) flags |= UREGEX_DOTALL;
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern_), flags, where, status));
    if (U_FAILURE(status))
        throw TextError("Ungültiges Suchmuster \"" + pattern_ + "\": " + u_errorName(status) + " bei Zeichen " +
                        std::to_string(where.offset));
    compiled_ = std::move(compiled);
}

std::optional<Regex::Match> Regex::find(std::string_view text, std::size_t from) const
{
    if (from > text.size()) return std::nullopt;
    Subject subject(text);
    auto m = matcherFor(*compiled_, subject, pattern_);
    UErrorCode status = U_ZERO_ERROR;
    // The matcher holds the whole text and only starts at `from`, so lookbehind and \b still see
    // what stands before it, and ^ does not match there merely because the search begins there.
    // Starting at the very end is allowed and can yield an empty match.
    bool found = m->find(subject.unitAt(from), status);
    checkPatternStatus(status, pattern_);
    if (!found) return std::nullopt;
    return matchOf(*m, subject, pattern_);
}

std::vector<Regex::Match> Regex::findAll(std::string_view text) const
{
    Subject subject(text);
    auto m = matcherFor(*compiled_, subject, pattern_);
    std::vector<Match> out;
    UErrorCode status = U_ZERO_ERROR;
    while (m->find(status)) {
        checkPatternStatus(status, pattern_);
        out.push_back(matchOf(*m, subject, pattern_));
    }
    // find also returns false when it fails, so without this check an aborted search would pass
    // for a complete list.
    checkPatternStatus(status, pattern_);
    return out;
}

bool Regex::contains(std::string_view text) const { return find(text).has_value(); }

bool Regex::matchesWhole(std::string_view text) const
{
    Subject subject(text);
    auto m = matcherFor(*compiled_, subject, pattern_);
    UErrorCode status = U_ZERO_ERROR;
    // Backtracks until the match reaches the end of the text: "a|ab" matches "ab" here, though
    // find would stop after the "a".
    bool result = m->matches(status);
    checkPatternStatus(status, pattern_);
    return result;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const
{
    Subject subject(text);
    auto m = matcherFor(*compiled_, subject, pattern_);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = m->replaceAll(icu::UnicodeString::fromUTF8(toValidUTF8(replacement)), status);
    checkPatternStatus(status, pattern_);
    std::string out;
    // The result is written from the UTF-16 copy, so ill-formed bytes of the input come out as
    // U+FFFD even where nothing was replaced.
    result.toUTF8String(out);
    return out;
}

std::string Regex::replaceAll(std::string_view text,
                              const std::function<std::string(const Match&, std::string_view text)>& replacer) const
{
    Subject subject(text);
    auto m = matcherFor(*compiled_, subject, pattern_);
    icu::UnicodeString result;
    int32_t copied = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Copies the gap before each match, then the replacement. Positions here are UTF-16 units,
    // while the replacer gets byte offsets that fit `text`. Replacing "b" in "abcb" copies "a" (0
    // to 1), then "c" (2 to 3), and leaves an empty tail.
    while (m->find(status)) {
        checkPatternStatus(status, pattern_);
        int32_t start = m->start(status);
        int32_t end = m->end(status);
        checkPatternStatus(status, pattern_);
        result.append(subject.string(), copied, start - copied);
        result.append(icu::UnicodeString::fromUTF8(toValidUTF8(replacer(matchOf(*m, subject, pattern_), text))));
        copied = end;
    }
    checkPatternStatus(status, pattern_);
    result.append(subject.string(), copied, subject.string().length() - copied);
    std::string out;
    result.toUTF8String(out);
    return out;
}

std::size_t Regex::groupCount() const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(compiled_->matcher(status));
    checkPatternStatus(status, pattern_);
    // Leaves out the whole match: "(a)(b)" counts 2, while Match::groups holds 3 entries.
    return static_cast<std::size_t>(m->groupCount());
}

std::string Regex::escape(std::string_view literal)
{
    std::string out;
    out.reserve(literal.size() * 2);
    for (char c : literal) {
        auto u = static_cast<unsigned char>(c);
        // Letters and digits must stay bare, because a backslash would give some of them a
        // meaning, as in \d or \b. Bytes from 0x80 up belong to multi-byte characters, which a
        // backslash in between would tear apart.
        bool plain = u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

} // namespace kelvane::text
