/*
 * Turns a sender's JSON body into a PlaybackStatus with a list of warnings, and converts the
 * status types to and from JSON through field tables. `parse` tries simdjson first and falls back
 * to the general tree; either way the root is wrapped in a value type and handed to the template
 * `playbackRead`. That reads songs before setlists, because setlist entries are checked against
 * the song ids collected on the way. The small value helpers answer nullopt for what they can't
 * read, so a bad field is left empty instead of failing the body. The reader itself throws Error
 * in two cases: the body is not an object, or it holds neither a song nor a setlist array.
 */
#include "core/coupling/PlaybackState.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include <simdjson.h>

#include "core/coupling/PlaybackStateText.hpp"
#include "core/text/Text.hpp"
#include "core/util/ISOTime.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

using Status = PlaybackStatus;

// The sender's body is read through one of two value types with the same surface, so both
// readers share every rule: the general tree (the current route, and the body where the fast
// reader might read a number or an escape differently) and simdjson's document, which a full
// state of megabytes needs: the tree of the general reader cost more than every check together.
class PlaybackTreeValue {
public:
    // Implicit on purpose of use: `member` returns a pointer that converts through here, and null
    // means the key is absent. The accessors below dereference without a check, so test the value
    // with operator bool first.
    PlaybackTreeValue(const JSON* value = nullptr) : v_(value) {}

    explicit operator bool() const { return v_ != nullptr; }
    bool isString() const { return v_->is_string(); }
    // The view points into the string held by the tree, without a copy. The value must be a
    // string, since get_ref throws on another type.
    std::string_view string() const { return v_->get_ref<const std::string&>(); }
    // Signed and unsigned alike, as the tree's is_number_integer.
    bool isInteger() const { return v_->is_number_integer(); }
    std::int64_t integer() const { return v_->get<std::int64_t>(); }
    bool isFloat() const { return v_->is_number_float(); }
    bool isNumber() const { return v_->is_number(); }
    double number() const { return v_->get<double>(); }
    bool isBoolean() const { return v_->is_boolean(); }
    bool boolean() const { return v_->get<bool>(); }
    bool isObject() const { return v_->is_object(); }
    bool isArray() const { return v_->is_array(); }
    PlaybackTreeValue member(std::string_view key) const { return json::member(*v_, key); }
    bool contains(std::string_view key) const { return v_->contains(key); }
    std::size_t size() const { return v_->size(); }
    // f(index, element) for the first `limit` elements while it returns true.
    template <class F> void each(std::size_t limit, F f) const
    {
        for (std::size_t i = 0; i < v_->size() && i < limit; ++i)
            if (!f(i, PlaybackTreeValue(&(*v_)[i]))) break;
    }

private:
    // Borrowed, so the tree must outlive this value and the views taken from it.
    const JSON* v_;
};

// Wraps an element that refers into the parser's document, so the parser must stay alive and must
// not parse again while such values are in use. `present_` marks absence separately, because a
// default element has no document behind it and can't be asked for its type.
class PlaybackDocValue {
public:
    PlaybackDocValue() = default;
    explicit PlaybackDocValue(simdjson::dom::element element) : e_(element), present_(true) {}

    explicit operator bool() const { return present_; }
    bool isString() const { return type() == simdjson::dom::element_type::STRING; }
    // value_unsafe skips simdjson's error check, here and in the other accessors, so the matching
    // type test has to come first.
    std::string_view string() const { return e_.get_string().value_unsafe(); }
    bool isInteger() const
    {
        return type() == simdjson::dom::element_type::INT64 || type() == simdjson::dom::element_type::UINT64;
    }
    // Beyond the signed range as the tree's get<std::int64_t> gives it.
    std::int64_t integer() const
    {
        // simdjson reports UINT64 for integers above the signed maximum. The cast wraps them:
        // 18446744073709551615 becomes -1.
        if (type() == simdjson::dom::element_type::UINT64)
            return static_cast<std::int64_t>(e_.get_uint64().value_unsafe());
        return e_.get_int64().value_unsafe();
    }
    bool isFloat() const { return type() == simdjson::dom::element_type::DOUBLE; }
    bool isNumber() const { return isInteger() || isFloat(); }
    double number() const
    {
        // Expects isNumber() to hold; the default branch then means DOUBLE.
        switch (type()) {
        case simdjson::dom::element_type::INT64: return static_cast<double>(e_.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64: return static_cast<double>(e_.get_uint64().value_unsafe());
        default: return e_.get_double().value_unsafe();
        }
    }
    bool isBoolean() const { return type() == simdjson::dom::element_type::BOOL; }
    bool boolean() const { return e_.get_bool().value_unsafe(); }
    bool isObject() const { return type() == simdjson::dom::element_type::OBJECT; }
    bool isArray() const { return type() == simdjson::dom::element_type::ARRAY; }
    // A key given twice counts with its last value, as in the tree.
    PlaybackDocValue member(std::string_view key) const
    {
        // The loop has no early exit, so that a later duplicate can replace an earlier one; each
        // lookup therefore costs a walk over all fields. On a value that is not an object the
        // result stays absent.
        PlaybackDocValue found;
        simdjson::dom::object fields;
        if (e_.get(fields) != simdjson::SUCCESS) return found;
        for (const auto field : fields)
            if (field.key == key) found = PlaybackDocValue(field.value);
        return found;
    }
    // A key with the value null counts as contained, because `member` marks any field it finds as
    // present.
    bool contains(std::string_view key) const { return static_cast<bool>(member(key)); }
    std::size_t size() const
    {
        // Anything but an array counts as 0. simdjson saturates the count at 0xFFFFFF, which is
        // enough for callers that compare it with a cap or take the minimum of both.
        simdjson::dom::array elements;
        return e_.get(elements) == simdjson::SUCCESS ? elements.size() : 0;
    }
    template <class F> void each(std::size_t limit, F f) const
    {
        simdjson::dom::array elements;
        if (e_.get(elements) != simdjson::SUCCESS) return;
        std::size_t i = 0;
        // Walks by iterator because access by index in a simdjson array starts from the front each
        // time, which would make the loop quadratic.
        for (const auto element : elements) {
            if (i >= limit || !f(i, PlaybackDocValue(element))) break;
            ++i;
        }
    }

private:
    simdjson::dom::element_type type() const { return e_.type(); }

    simdjson::dom::element e_;
    bool present_ = false;
};

// A text no longer in bytes than the limit has no more characters either: most texts never
// need the grapheme walk.
std::string playbackCut(std::string_view text, std::size_t n)
{
    if (text.size() <= n) return std::string(text);
    // Twelve "ä" take 24 bytes, so with n = 12 they reach this line and still come back whole.
    // Cutting by graphemes keeps a character from being split in the middle of its bytes.
    return std::string(text::prefixGraphemes(text, n));
}

// An absent text stays absent, so this can be wrapped directly around `playbackTextValue`.
std::optional<std::string> playbackCutOpt(std::optional<std::string> text, std::size_t n)
{
    if (text) return playbackCut(*text, n);
    return std::nullopt;
}

// These three tests are handed to `playbackNumberIf` as function pointers. They differ at the
// edge: 0 fails the first, passes the second, and the third starts at 1.
bool playbackPositive(double v) { return v > 0; }
bool playbackNotNegative(double v) { return v >= 0; }
bool playbackFromOne(double v) { return v >= 1; }

// Reads a whole signed number after dropping every space, also inner ones, so " 1 2 " gives 12.
// Empty text, a lone "+", trailing characters and overflow give nullopt.
std::optional<std::int64_t> playbackSignedInt(std::string_view text)
{
    std::string cleaned;
    for (char c : text)
        if (c != ' ') cleaned.push_back(c);
    std::string_view digits = cleaned;
    // std::from_chars accepts a minus but no plus sign, so a leading plus is removed by hand.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end must be reached as well, otherwise "4a" would pass as 4.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// RFC 3339 with or without a fraction of a second.
std::optional<double> playbackISOTime(std::string_view text)
{
    // Times without a fraction end here; the rest deals with the fraction that this parser did not
    // take.
    if (auto whole = isotime::parse(text)) return whole;
    const auto dot = text.find('.');
    // YYYY-MM-DDTHH:MM:SS has 19 characters, so an earlier dot can't begin a fraction of a second.
    if (dot == std::string_view::npos || dot < 19) return std::nullopt;
    std::size_t end = dot + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == dot + 1) return std::nullopt;
    // Cuts out the fraction but keeps the zone behind it: a time ending in "10:00:00.250Z" is
    // parsed as "10:00:00Z", and 0.25 is added at the end.
    std::string without(text.substr(0, dot));
    without.append(text.substr(end));
    auto whole = isotime::parse(without);
    if (!whole) return std::nullopt;
    double fraction = 0;
    // The slice begins with the dot, so ".250" reads directly as 0.25 without scaling by the
    // number of digits.
    const std::string digits(text.substr(dot, end - dot));
    std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
    return *whole + fraction;
}
// Reads where playback stands, each field on its own, so one bad value doesn't affect the others.
// The helpers are defined further down; the calls depend on W and are found by argument-dependent
// lookup when the template is instantiated, which works because both value types live in this
// namespace.
template <class W> Status::Current playbackCurrentRead(W object)
{
    Status::Current a;
    a.setlist = playbackTextValue(playbackKey(object, "setlist"));
    a.song = playbackTextValue(playbackKey(object, "lied"));
    a.arrangement = playbackTextValue(playbackKey(object, "arrangement"));
    a.section = playbackCutOpt(playbackTextValue(playbackKey(object, "teil")), Status::maxText);
    a.pacer = playbackNumberIf(playbackKey(object, "takt"), playbackNotNegative);
    a.sek = playbackNumberIf(playbackKey(object, "sek"), playbackNotNegative);
    // A real JSON boolean is required: 1 or "true" leaves the field unset instead of claiming a
    // state.
    if (const W running = playbackKey(object, "laeuft"); running && running.isBoolean()) a.running = running.boolean();
    a.time = playbackTimeValue(playbackKey(object, "zeit"));
    // The bounds differ from `playbackTempo`: anything above 0 and below 400 is kept, and
    // unrounded.
    if (auto bpm = playbackNumberValue(playbackKey(object, "bpm")); bpm && *bpm > 0 && *bpm < 400) a.bpm = bpm;
    return a;
}

// Gives text for strings and numbers, so an id sent as 42 equals one sent as "42". Strings are
// trimmed, and blank ones count as absent, as do booleans, null, arrays and objects.
template <class W> std::optional<std::string> playbackTextValue(W value)
{
    if (!value) return std::nullopt;
    if (value.isString()) {
        const std::string_view raw = value.string();
        // Only a text that starts or ends with something other than a visible ASCII character
        // needs the Unicode trim.
        if (!raw.empty() && raw.front() > ' ' && raw.front() < 0x7f && raw.back() > ' ' && raw.back() < 0x7f)
            return std::string(raw);
        const auto trimmed = text::trim(raw);
        if (trimmed.empty()) return std::nullopt;
        return std::string(trimmed);
    }
    if (value.isInteger()) return std::to_string(value.integer());
    if (value.isFloat()) {
        const double d = value.number();
        if (!std::isfinite(d)) return std::nullopt;
        char buffer[64];
        // std::to_chars writes the shortest form that reads back to the same double and ignores
        // the locale: 4.5 gives "4.5" and 4.0 gives "4", the same text as the integer 4.
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
        if (error != std::errc()) return std::nullopt;
        return std::string(buffer, end);
    }
    return std::nullopt;
}

// Accepts JSON numbers and numeric strings, the latter with a decimal comma too: "97,5" gives
// 97.5. Strings are not trimmed and must be a number as a whole, so " 120" and "120 bpm" give
// nullopt. The result is finite, which the range checks of the callers build on.
template <class W> std::optional<double> playbackNumberValue(W value)
{
    if (!value) return std::nullopt;
    if (value.isNumber()) {
        const double d = value.number();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    if (!value.isString()) return std::nullopt;
    std::string text = std::string(value.string());
    // Commas become points without regard to thousands separators: "1.234,5" turns into "1.234.5",
    // which fails the full-length check below.
    for (auto& c : text)
        if (c == ',') c = '.';
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    double d = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
    // std::from_chars also reads "inf" and "nan", hence the finite check on top of the error and
    // length checks.
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Returns Unix seconds from a number, a numeric string or an RFC 3339 text. The number is tried
// first; a date text fails there because it isn't consumed to its end, and so reaches the ISO
// reader.
template <class W> std::optional<double> playbackTimeValue(W value)
{
    if (auto n = playbackNumberValue(value)) {
        // Values above 1e11 are taken as milliseconds: 200000000000 becomes 200000000 seconds,
        // while 1e11 itself still counts as seconds.
        if (*n > 0) return *n > 1e11 ? *n / 1000 : *n;
        // A JSON number of 0 or below is no time, and there is no text left to try.
        if (value.isNumber()) return std::nullopt;
    }
    if (!value || !value.isString()) return std::nullopt;
    return playbackISOTime(value.string());
}

template <class W> W playbackKey(W object, std::string_view key) { return object.member(key); }

// Both bounds are included, and the result is rounded to two decimals: 120.456 becomes 12046 after
// scaling and rounding, then 120.46. Values outside are dropped, not clamped.
template <class W> std::optional<double> playbackTempo(W value)
{
    const auto v = playbackNumberValue(value);
    if (!v || *v < 20 || *v > 400) return std::nullopt;
    return std::round(*v * 100) / 100;
}

// Takes 12, 12.0 and "12" but not 12.5. The limit of 1e9 is checked before the cast, so the
// conversion to an integer is exact.
template <class W> std::optional<std::int64_t> playbackWhole(W value)
{
    const auto v = playbackNumberValue(value);
    if (!v || std::trunc(*v) != *v || std::fabs(*v) >= 1e9) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

// Both bounds are included; a value outside gives nullopt and is not moved to the nearest bound.
template <class W> std::optional<std::int64_t> playbackWholeIn(W value, std::int64_t lo, std::int64_t hi)
{
    auto v = playbackWhole(value);
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
}

// The test sees finite numbers only, and a value that passes is returned unchanged.
template <class W> std::optional<double> playbackNumberIf(W value, bool (*ok)(double))
{
    auto v = playbackNumberValue(value);
    if (!v || !ok(*v)) return std::nullopt;
    return v;
}

// Reads a time signature from an object with zaehler and nenner or from text such as "6/8", and
// returns it in one normal form. A bare number such as 4 becomes the text "4", yields one piece
// and is refused.
template <class W> std::optional<std::string> playbackTaktartValue(W value)
{
    std::optional<std::int64_t> counter, denominator;
    if (value && value.isObject()) {
        counter = playbackWhole(value.member("zaehler"));
        denominator = playbackWhole(value.member("nenner"));
    } else if (auto text = playbackTextValue(value)) {
        std::vector<std::string> pieces;
        std::size_t begin = 0;
        // Splits at slashes and leaves out empty pieces. For "6/8" the first turn takes "6" and
        // moves begin to 2; the second finds no slash, uses the length 3 as the end, takes "8" and
        // sets begin to 4, which ends the loop. Without the minimum, npos would be used as a
        // position.
        while (begin <= text->size()) {
            const auto slash = std::min(text->find('/', begin), text->size());
            if (slash > begin) pieces.push_back(text->substr(begin, slash - begin));
            begin = slash + 1;
        }
        if (pieces.size() != 2) return std::nullopt;
        counter = playbackSignedInt(pieces[0]);
        denominator = playbackSignedInt(pieces[1]);
    }
    // The upper part may run from 1 to 32, the lower must be a power of two up to 32, so 7/8
    // passes and 4/3 does not.
    if (!counter || !denominator || *counter < 1 || *counter > 32) return std::nullopt;
    if (*denominator != 1 && *denominator != 2 && *denominator != 4 && *denominator != 8 && *denominator != 16 &&
        *denominator != 32)
        return std::nullopt;
    // Built from the numbers rather than the sent text, so "06 / 8" and "6/8" give the same
    // string.
    return std::to_string(*counter) + "/" + std::to_string(*denominator);
}

// Reads one song with its arrangements, tempo changes and cues, and appends to `warnings` what it
// had to replace or leave out. `ok` stays false when the element has neither id nor title; the
// returned song is then empty and the caller must skip it.
template <class W> Status::Song playbackSongRead(W object, std::size_t i, std::vector<std::string>& warnings, bool& ok)
{
    ok = false;
    Status::Song song;
    auto title = playbackCutOpt(playbackTextValue(playbackKey(object, "titel")), Status::maxText);
    auto id = playbackTextValue(playbackKey(object, "id"));
    const bool withoutId = !id;
    if (!id && !title) {
        warnings.push_back("lieder[" + std::to_string(i) + "] ohne id und titel – übersprungen");
        return song;
    }
    // The title in lower case serves as the id, so "Intro" gives "titel:intro". Two songs without
    // id whose titles differ in case alone thus share an id, and `playbackRead` keeps the first.
    if (!id) id = "titel:" + text::lower(*title);
    if (withoutId) warnings.push_back("lieder[" + std::to_string(i) + "] ohne id – Titel als Kennung");
    if (!title) {
        warnings.push_back("Lied " + *id + " ohne titel");
        // A song with an id but no title is kept under this placeholder, since setlist entries
        // refer to it by id.
        title = "Ohne Titel";
    }
    // Cut before the caller compares ids, so two ids that agree in their first 120 graphemes count
    // as duplicates.
    song.id = playbackCut(*id, 120);
    song.title = *title;
    const std::string prefix = "Lied " + song.id;
    song.artist = playbackCutOpt(playbackTextValue(playbackKey(object, "kuenstler")), Status::maxText);
    song.musicalKey = playbackCutOpt(playbackTextValue(playbackKey(object, "tonart")), 12);
    song.bpm = playbackTempo(playbackKey(object, "bpm"));
    song.taktart = playbackTaktartValue(playbackKey(object, "taktart"));
    song.durationSek = playbackNumberIf(playbackKey(object, "dauerSek"), playbackPositive);
    // `contains` separates a value that was sent but refused from one that was not sent at all;
    // the latter gives no warning. A null counts as sent.
    if (object.contains("bpm") && !song.bpm) warnings.push_back(prefix + ": bpm außerhalb 20–400");
    if (object.contains("taktart") && !song.taktart) warnings.push_back(prefix + ": taktart nicht lesbar");

    if (const W arrs = playbackKey(object, "arrangements"); arrs && arrs.isArray()) {
        // The lists are made as long as the body's at once: a song's parts and cues were most of
        // the allocations and moves of a full state.
        song.arrangements.reserve(std::min(arrs.size(), Status::maxArrangements));
        // In these callbacks `return true` goes on to the next element, so an unusable one is
        // skipped and the rest is still read.
        arrs.each(Status::maxArrangements, [&](std::size_t a, W element) {
            if (!element.isObject()) return true;
            Status::Arrangement arr;
            // The number in a made-up id is the position in the body, skipped elements included:
            // an arrangement without id in second place becomes "arr-2" even if the first was not
            // an object.
            arr.id = playbackCut(playbackTextValue(playbackKey(element, "id")).value_or("arr-" + std::to_string(a + 1)),
                                 120);
            auto name = playbackTextValue(playbackKey(element, "name"));
            arr.name = name ? playbackCut(*name, Status::maxText) : "Arrangement " + std::to_string(a + 1);
            if (const W parts = playbackKey(element, "teile"); parts && parts.isArray()) {
                if (parts.size() > Status::maxParts)
                    warnings.push_back(prefix + ": mehr als 200 Teile – Rest ignoriert");
                arr.parts.reserve(std::min(parts.size(), Status::maxParts));
                parts.each(Status::maxParts, [&](std::size_t, W part) {
                    if (!part.isObject()) return true;
                    auto partName = playbackTextValue(playbackKey(part, "name"));
                    // The short form stands in for a missing name. A part with neither is dropped
                    // without a warning.
                    if (!partName) partName = playbackTextValue(playbackKey(part, "kurz"));
                    if (!partName) return true;
                    Status::Part section;
                    section.name = playbackCut(*partName, Status::maxText);
                    section.brief = playbackCutOpt(playbackTextValue(playbackKey(part, "kurz")), 12);
                    // Bars count from 1, while the seconds below may start at 0, hence the
                    // different tests.
                    section.startPacer = playbackNumberIf(playbackKey(part, "startTakt"), playbackFromOne);
                    section.lengthBars = playbackNumberIf(playbackKey(part, "laengeTakte"), playbackPositive);
                    section.startSek = playbackNumberIf(playbackKey(part, "startSek"), playbackNotNegative);
                    section.durationSek = playbackNumberIf(playbackKey(part, "dauerSek"), playbackPositive);
                    section.group = playbackCutOpt(playbackTextValue(playbackKey(part, "gruppe")), Status::maxText);
                    // The field is empty for a number below 1 as well as for something that isn't
                    // a number, and both lead to this warning. The part itself is kept.
                    if (part.contains("startTakt") && !section.startPacer)
                        warnings.push_back(prefix + ": startTakt < 1 bei „" + section.name + "“");
                    arr.parts.push_back(std::move(section));
                    return true;
                });
            }
            song.arrangements.push_back(std::move(arr));
            return true;
        });
    }

    if (const W tempos = playbackKey(object, "tempos"); tempos && tempos.isArray()) {
        tempos.each(Status::maxTempos, [&](std::size_t, W element) {
            if (!element.isObject()) return true;
            Status::TempoSwitch w;
            w.pacer = playbackNumberValue(playbackKey(element, "takt"));
            w.sek = playbackNumberValue(playbackKey(element, "sek"));
            w.bpm = playbackTempo(playbackKey(element, "bpm"));
            w.taktart = playbackTaktartValue(playbackKey(element, "taktart"));
            // A change needs a readable tempo or time signature to have any effect; one that
            // carries nothing but a position is dropped.
            if (w.bpm || w.taktart) song.tempos.push_back(std::move(w));
            return true;
        });
    }

    if (const W cues = playbackKey(object, "cues"); cues && cues.isArray()) {
        if (cues.size() > Status::maxCues) warnings.push_back(prefix + ": mehr als 2000 Cues – Rest ignoriert");
        song.cues.reserve(std::min(cues.size(), Status::maxCues));
        cues.each(Status::maxCues, [&](std::size_t, W element) {
            if (!element.isObject()) return true;
            Status::PlaybackCue cue;
            const auto art = playbackTextValue(playbackKey(element, "art"));
            // The length is compared first, so texts that can't be "automation" are not lowered.
            // Any other value, and a missing one, counts as "midi".
            cue.art = art && art->size() == 10 && text::asciiLower(*art) == "automation" ? "automation" : "midi";
            cue.pacer = playbackNumberValue(playbackKey(element, "takt"));
            cue.sek = playbackNumberValue(playbackKey(element, "sek"));
            cue.name = playbackCutOpt(playbackTextValue(playbackKey(element, "name")), Status::maxText);
            cue.cueType = playbackCutOpt(playbackTextValue(playbackKey(element, "typ")), 20);
            // A channel, number or value outside its range leaves that field empty, without a
            // warning; the cue is still added.
            cue.channel = playbackWholeIn(playbackKey(element, "kanal"), 1, 16);
            cue.cueNumber = playbackWholeIn(playbackKey(element, "nummer"), 0, 16383);
            cue.cueValue = playbackWholeIn(playbackKey(element, "wert"), 0, 16383);
            cue.bus = playbackCutOpt(playbackTextValue(playbackKey(element, "bus")), Status::maxText);
            cue.target = playbackCutOpt(playbackTextValue(playbackKey(element, "ziel")), Status::maxText);
            cue.arrangement = playbackTextValue(playbackKey(element, "arrangement"));
            song.cues.push_back(std::move(cue));
            return true;
        });
    }
    // Set at the very end, after the one early return for an element without id and title.
    ok = true;
    return song;
}

// Reads the whole state from a root that must be an object, which both callers check. Everything
// kept is copied into the result, so it stays valid after the parser or tree is gone. Warnings
// follow the order in which the body is read here.
template <class W> Status::ReadResult playbackRead(W root, double now)
{
    using Error = Status::Error;
    Status::ReadResult out;
    auto& s = out.status;
    auto& w = out.warnings;
    // Assigned only if the body names a source; otherwise the member keeps the value it was
    // constructed with.
    if (auto q = playbackTextValue(playbackKey(root, "quelle"))) s.source = playbackCut(*q, 60);
    s.version = playbackCutOpt(playbackTextValue(playbackKey(root, "version")), 40);
    s.device = playbackCutOpt(playbackTextValue(playbackKey(root, "geraet")), 80);
    s.asOf = playbackTimeValue(playbackKey(root, "stand"));
    if (root.contains("stand") && !s.asOf) w.push_back("stand nicht lesbar (Unix-Sekunden oder ISO-8601)");
    s.revision = playbackWhole(playbackKey(root, "revision"));

    const W songs = playbackKey(root, "lieder");
    const W setlists = playbackKey(root, "setlists");
    const bool hatSongs = songs && songs.isArray();
    const bool hatSetlists = setlists && setlists.isArray();
    // One array is enough, even an empty one: a body with "lieder": [] is accepted as a state
    // without songs.
    if (!hatSongs && !hatSetlists) throw Error(Error::Kind::leer);

    std::set<std::string, std::less<>> songIds;
    if (hatSongs) {
        s.songs.reserve(std::min(songs.size(), Status::maxSongs));
        songs.each(std::numeric_limits<std::size_t>::max(), [&](std::size_t i, W element) {
            // The cap counts accepted songs, not positions in the body, which is why `each` gets
            // no limit of its own: skipped elements and duplicates use up no place. The warning
            // appears when a further element follows a full list, so exactly 3000 songs give none.
            if (s.songs.size() >= Status::maxSongs) {
                w.push_back("mehr als 3000 Lieder – Rest ignoriert");
                return false;
            }
            if (!element.isObject()) {
                w.push_back("lieder[" + std::to_string(i) + "] ist kein Objekt");
                return true;
            }
            bool ok = false;
            auto song = playbackSongRead(element, i, w, ok);
            if (!ok) return true;
            // The id must be unique because setlist entries find their song by it; the first one
            // wins and later ones are dropped whole.
            if (songIds.contains(song.id)) {
                w.push_back("Lied " + song.id + " doppelt – nur das erste gilt");
                return true;
            }
            songIds.insert(song.id);
            s.songs.push_back(std::move(song));
            return true;
        });
    }

    std::set<std::string, std::less<>> setlistIds;
    if (hatSetlists) {
        setlists.each(std::numeric_limits<std::size_t>::max(), [&](std::size_t d, W element) {
            if (s.setlists.size() >= Status::maxSetlists) {
                w.push_back("mehr als 300 Setlists – Rest ignoriert");
                return false;
            }
            if (!element.isObject()) {
                w.push_back("setlists[" + std::to_string(d) + "] ist kein Objekt");
                return true;
            }
            Status::Setlist setlist;
            auto id = playbackTextValue(playbackKey(element, "id"));
            if (!id) {
                // Counted from 1 by position, so the element at index 1 becomes "setlist-2". If an
                // earlier setlist was sent with that very id, this one is dropped as its duplicate
                // below.
                id = "setlist-" + std::to_string(d + 1);
                w.push_back("setlists[" + std::to_string(d) + "] ohne id – " + *id + " vergeben");
            }
            if (setlistIds.contains(*id)) {
                w.push_back("Setlist " + *id + " doppelt – nur die erste gilt");
                return true;
            }
            setlist.id = *id;
            auto name = playbackTextValue(playbackKey(element, "name"));
            setlist.name = name ? playbackCut(*name, Status::maxText) : "Setlist " + std::to_string(d + 1);
            setlist.datum = playbackCutOpt(playbackTextValue(playbackKey(element, "datum")), 40);
            // "lieder" inside a setlist is the second name for its entries, and is also used when
            // "eintraege" is there but isn't an array.
            W entries = playbackKey(element, "eintraege");
            if (!entries || !entries.isArray()) entries = playbackKey(element, "lieder");
            if (entries && entries.isArray()) {
                setlist.entries.reserve(std::min(entries.size(), Status::maxSongs));
                entries.each(Status::maxSongs, [&](std::size_t k, W e) {
                    Status::SetlistEntry entry;
                    std::optional<std::string> songId;
                    // An entry may be a bare id, as text or number, or an object with its own
                    // arrangement, key and tempo. For an object `playbackTextValue` gives nothing,
                    // which leads to the second branch.
                    if (auto direct = playbackTextValue(e)) {
                        songId = direct;
                    } else if (e.isObject()) {
                        songId = playbackTextValue(playbackKey(e, "lied"));
                        if (!songId) songId = playbackTextValue(playbackKey(e, "id"));
                        entry.arrangement = playbackTextValue(playbackKey(e, "arrangement"));
                        entry.musicalKey = playbackCutOpt(playbackTextValue(playbackKey(e, "tonart")), 12);
                        entry.bpm = playbackTempo(playbackKey(e, "bpm"));
                    }
                    if (!songId) {
                        w.push_back("Setlist " + setlist.id + ": Eintrag " + std::to_string(k + 1) + " ohne Lied");
                        return true;
                    }
                    // Checked only when the body brought a song list, since without one every
                    // entry would be reported. The entry is kept despite the warning, so code that
                    // resolves entries must expect unknown songs.
                    if (hatSongs && !songIds.contains(*songId))
                        w.push_back("Setlist " + setlist.id + ": Lied " + *songId + " fehlt in lieder");
                    entry.song = *songId;
                    setlist.entries.push_back(std::move(entry));
                    return true;
                });
            }
            setlistIds.insert(setlist.id);
            s.setlists.push_back(std::move(setlist));
            return true;
        });
    }

    // An id that matches no setlist is reported but kept, so a reader of the status can't rely on
    // finding it.
    s.activeSetlist = playbackTextValue(playbackKey(root, "aktiveSetlist"));
    if (s.activeSetlist && !setlistIds.contains(*s.activeSetlist))
        w.push_back("aktiveSetlist " + *s.activeSetlist + " nicht in setlists");
    if (const W current = playbackKey(root, "aktuell"); current && current.isObject())
        s.current = playbackCurrentRead(current);
    // The time given by the caller, not one from the body; the sender's own time is in `asOf`.
    s.received = now;
    return out;
}

// Each table pairs a JSON key with a member and serves both to_json and from_json, so a changed
// key changes writing and reading together, and JSON stored under the old key no longer matches.
// The keys are those `playbackRead` takes from a body.
constexpr auto playbackEntryFields = std::make_tuple(
    json::field("lied", &Status::SetlistEntry::song), json::field("arrangement", &Status::SetlistEntry::arrangement),
    json::field("tonart", &Status::SetlistEntry::musicalKey), json::field("bpm", &Status::SetlistEntry::bpm));
constexpr auto playbackSetlistFields =
    std::make_tuple(json::field("id", &Status::Setlist::id), json::field("name", &Status::Setlist::name),
                    json::field("datum", &Status::Setlist::datum), json::field("eintraege", &Status::Setlist::entries));
constexpr auto playbackPartFields = std::make_tuple(
    json::field("name", &Status::Part::name), json::field("kurz", &Status::Part::brief),
    json::field("startTakt", &Status::Part::startPacer), json::field("laengeTakte", &Status::Part::lengthBars),
    json::field("startSek", &Status::Part::startSek), json::field("dauerSek", &Status::Part::durationSek),
    json::field("gruppe", &Status::Part::group));
constexpr auto playbackArrangementFields =
    std::make_tuple(json::field("id", &Status::Arrangement::id), json::field("name", &Status::Arrangement::name),
                    json::field("teile", &Status::Arrangement::parts));
constexpr auto playbackTempoFields = std::make_tuple(
    json::field("takt", &Status::TempoSwitch::pacer), json::field("sek", &Status::TempoSwitch::sek),
    json::field("bpm", &Status::TempoSwitch::bpm), json::field("taktart", &Status::TempoSwitch::taktart));
constexpr auto playbackCueFields = std::make_tuple(
    json::field("art", &Status::PlaybackCue::art), json::field("takt", &Status::PlaybackCue::pacer),
    json::field("sek", &Status::PlaybackCue::sek), json::field("name", &Status::PlaybackCue::name),
    json::field("typ", &Status::PlaybackCue::cueType), json::field("kanal", &Status::PlaybackCue::channel),
    json::field("nummer", &Status::PlaybackCue::cueNumber), json::field("wert", &Status::PlaybackCue::cueValue),
    json::field("bus", &Status::PlaybackCue::bus), json::field("ziel", &Status::PlaybackCue::target),
    json::field("arrangement", &Status::PlaybackCue::arrangement));
constexpr auto playbackSongFields = std::make_tuple(
    json::field("id", &Status::Song::id), json::field("titel", &Status::Song::title),
    json::field("kuenstler", &Status::Song::artist), json::field("tonart", &Status::Song::musicalKey),
    json::field("bpm", &Status::Song::bpm), json::field("taktart", &Status::Song::taktart),
    json::field("dauerSek", &Status::Song::durationSek), json::field("arrangements", &Status::Song::arrangements),
    json::field("tempos", &Status::Song::tempos), json::field("cues", &Status::Song::cues));
constexpr auto playbackCurrentFields =
    std::make_tuple(json::field("setlist", &Status::Current::setlist), json::field("lied", &Status::Current::song),
                    json::field("arrangement", &Status::Current::arrangement),
                    json::field("teil", &Status::Current::section), json::field("takt", &Status::Current::pacer),
                    json::field("sek", &Status::Current::sek), json::field("laeuft", &Status::Current::running),
                    json::field("zeit", &Status::Current::time), json::field("bpm", &Status::Current::bpm));
// "empfangen" is the one key here that `playbackRead` does not take from the body; through this
// table the time of receipt is stored and read back with the state.
constexpr auto playbackStateFields =
    std::make_tuple(json::field("quelle", &Status::source), json::field("version", &Status::version),
                    json::field("geraet", &Status::device), json::field("stand", &Status::asOf),
                    json::field("revision", &Status::revision), json::field("aktiveSetlist", &Status::activeSetlist),
                    json::field("setlists", &Status::setlists), json::field("lieder", &Status::songs),
                    json::field("aktuell", &Status::current), json::field("empfangen", &Status::received));

} // namespace
// Two messages cover the kinds: everything but `noObject` gets the text about the missing lists.
// The kind is kept beside the message, so callers need not compare texts.
PlaybackStatus::Error::Error(Kind art)
    : std::runtime_error(art == Kind::noObject ? "Body muss ein JSON-Objekt sein"
                                               : "setlists oder lieder fehlt (mindestens eins von beiden)"),
      art_(art)
{
}

// This and the next three functions apply the body reader's rules to a single value of a JSON
// tree. A null pointer is allowed and gives nullopt, as an absent key does.
std::optional<std::string> PlaybackStatus::textValue(const JSON* value)
{
    return playbackTextValue(PlaybackTreeValue(value));
}
std::optional<double> PlaybackStatus::numberValue(const JSON* value)
{
    return playbackNumberValue(PlaybackTreeValue(value));
}
std::optional<double> PlaybackStatus::timeValue(const JSON* value)
{
    return playbackTimeValue(PlaybackTreeValue(value));
}
std::optional<std::string> PlaybackStatus::taktartValue(const JSON* value)
{
    return playbackTaktartValue(PlaybackTreeValue(value));
}

// The parser owns the document that `root` and all text views point into, and it lives until this
// function returns, so nothing in the result may keep such a view.
PlaybackStatus::ReadResult PlaybackStatus::parse(std::string_view body, double now)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body.data(), body.size()).get(root) == simdjson::SUCCESS) {
        // Valid JSON of another kind, such as an array, is refused at once; the tree would come to
        // the same answer.
        if (root.type() != simdjson::dom::element_type::OBJECT) throw Error(Error::Kind::noObject);
        return playbackRead(PlaybackDocValue(root), now);
    }
    // What simdjson refuses may still be JSON to the tree, which reads an integer beyond 64
    // bits as a float and skips a byte order mark; anything else it refuses as well.
    return playbackStateParseThroughTree(body, now);
}

PlaybackStatus::ReadResult playbackStateParseThroughTree(std::string_view body, double now)
{
    using Error = PlaybackStatus::Error;
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value and
    // ends in the same Error as a root that isn't an object.
    const JSON root = JSON::parse(body, nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw Error(Error::Kind::noObject);
    return playbackRead(PlaybackTreeValue(&root), now);
}

// Reads a current position that comes on its own, with the rules used for "aktuell" in a full
// body. It gives no warnings and doesn't check that the song or setlist exists.
PlaybackStatus::Current PlaybackStatus::parseCurrent(const JSON& object)
{
    return playbackCurrentRead(PlaybackTreeValue(&object));
}
// The JSON library finds these pairs by argument-dependent lookup, so they must stay free
// functions in the namespace of the types. Reading goes through the field tables rather than the
// helpers above: the trimming, range checks and warnings for a sender's body are not applied here.
void to_json(JSON& j, const PlaybackStatus::SetlistEntry& v) { json::putFields(j, v, playbackEntryFields); }
void from_json(const JSON& j, PlaybackStatus::SetlistEntry& v) { v = json::readFields(j, playbackEntryFields); }
void to_json(JSON& j, const PlaybackStatus::Setlist& v) { json::putFields(j, v, playbackSetlistFields); }
void from_json(const JSON& j, PlaybackStatus::Setlist& v) { v = json::readFields(j, playbackSetlistFields); }
void to_json(JSON& j, const PlaybackStatus::Part& v) { json::putFields(j, v, playbackPartFields); }
void from_json(const JSON& j, PlaybackStatus::Part& v) { v = json::readFields(j, playbackPartFields); }
void to_json(JSON& j, const PlaybackStatus::Arrangement& v) { json::putFields(j, v, playbackArrangementFields); }
void from_json(const JSON& j, PlaybackStatus::Arrangement& v) { v = json::readFields(j, playbackArrangementFields); }
void to_json(JSON& j, const PlaybackStatus::TempoSwitch& v) { json::putFields(j, v, playbackTempoFields); }
void from_json(const JSON& j, PlaybackStatus::TempoSwitch& v) { v = json::readFields(j, playbackTempoFields); }
void to_json(JSON& j, const PlaybackStatus::PlaybackCue& v) { json::putFields(j, v, playbackCueFields); }
void from_json(const JSON& j, PlaybackStatus::PlaybackCue& v) { v = json::readFields(j, playbackCueFields); }
void to_json(JSON& j, const PlaybackStatus::Song& v) { json::putFields(j, v, playbackSongFields); }
void from_json(const JSON& j, PlaybackStatus::Song& v) { v = json::readFields(j, playbackSongFields); }
void to_json(JSON& j, const PlaybackStatus::Current& v) { json::putFields(j, v, playbackCurrentFields); }
void from_json(const JSON& j, PlaybackStatus::Current& v) { v = json::readFields(j, playbackCurrentFields); }
void to_json(JSON& j, const PlaybackStatus& v) { json::putFields(j, v, playbackStateFields); }
// The whole value is replaced by a newly read one, so nothing that `v` held before is left in it.
void from_json(const JSON& j, PlaybackStatus& v) { v = json::readFields(j, playbackStateFields); }

} // namespace kelvane
