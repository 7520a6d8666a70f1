#pragma once

// The running order of a service as the operator or a planning tool hands it over: a list of
// entries (Bible readings, people, announcements), each possibly split into parts with a
// passage and wording of their own. The import (`parse`) is strict and all-or-nothing; the
// stored form (`to_json`/`from_json`) is what ablauf.json, the API and the prompts show.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bible/BibleReference.hpp"
#include "core/bible/PreparedVerse.hpp"
#include "core/records/RunningOrderKind.hpp"
#include "core/running_order/ReadAlong.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class BibleStore;

struct RunningOrder {
    using Kind = RunningOrderKind;

    static constexpr std::size_t maxEntries = 300;
    static constexpr std::size_t maxIDLength = 80;

    struct Part {
        std::string id;
        std::optional<std::string> passage;
        std::optional<std::string> text;
        bool operator==(const Part&) const = default;
    };
    struct Entry {
        std::string id;
        RunningOrderKind art = RunningOrderKind::verse;
        std::optional<std::string> passage;
        // Absent and empty differ: an import that gave an empty list keeps it.
        std::optional<std::vector<Part>> parts;
        std::optional<std::string> name;
        std::optional<std::string> role;
        std::optional<std::string> title;
        std::optional<std::string> text;

        // The first Bible reference in `passage`, normalized; none without one.
        std::optional<BibleReference> reference() const;
        bool operator==(const Entry&) const = default;
    };
    // One Bible place of the order: the entry, the part when it belongs to one.
    struct Passage {
        std::string entryID;
        std::optional<std::string> partID;
        BibleReference reference;
        bool operator==(const Passage&) const = default;
    };
    // The import's refusal, with its German text.
    class Error : public std::runtime_error {
    public:
        explicit Error(std::string text) : std::runtime_error(text), text_(std::move(text)) {}
        const std::string& text() const noexcept { return text_; }

    private:
        std::string text_;
    };
    // An entry (or a part of it) that cites a reference; exact when the reference's first
    // verse lies inside the entry's passage.
    struct Match {
        std::string entryID;
        std::optional<std::string> partID;
        bool exact = false;
        bool operator==(const Match&) const = default;
    };
    struct Parsed;
    // The opening words of a passage's Bible text, as the caller of compactLines finds it.
    using VerseStart = std::function<std::optional<std::string>(const BibleReference&)>;

    std::optional<std::string> title;
    std::vector<Entry> entries;
    // Seconds since 1970.
    std::optional<double> changed;

    // The import of a running order from JSON bytes: the new order (changed = now) and its
    // warnings, or Error with the first problem found.
    static Parsed parse(std::string_view json, double now);
    // Comparison form: ß as ss, case and diacritics folded, words of letters and digits joined
    // by single spaces ("Jesus' Gebet – Teil 2!" -> "jesus gebet teil 2"); text::foldForMatch.
    static std::string fold(std::string_view text);

    bool isEmpty() const { return entries.empty(); }
    std::vector<Entry> verse() const;
    std::vector<Entry> names() const;
    std::vector<Entry> announcements() const;
    // Verse entries whose passage names no recognisable reference, as the import warns.
    std::vector<std::string> placesWarnings() const;
    // The places of the entries of kind verse and of their parts, in order; a text that names
    // no passage gives none.
    std::vector<Passage> passages() const;
    // The entry with this id, else the entry owning a part with this id.
    const Entry* entryByID(std::string_view id) const;
    // The passage of an entry or of one of its parts (see the rules in the source).
    std::optional<std::string> passage(std::string_view id, const std::optional<std::string>& partID) const;
    std::optional<std::string> name(std::string_view id) const;
    // The distinct references of passages(), in first-seen order.
    std::vector<BibleReference> references() const;
    // The entries and parts whose passage cites the reference, best first: exact ones, then
    // the shorter passage, then the earlier one.
    std::vector<Match> matchesFor(const BibleReference& reference) const;
    // The same over places already found (passages() parses every passage anew).
    static std::vector<Match> matchesFor(const std::vector<Passage>& places, const BibleReference& reference);
    // The name entry whose name the text contains or is contained in.
    const Entry* nameEntry(std::string_view text) const;
    // The name entry that the words of a self-introduction fit ("Matias" finds Matthias).
    const Entry* nameEntry(const std::vector<std::string>& introduced) const;
    // The position of the entry that the id names (an entry's or a part's id).
    std::optional<std::size_t> index(std::string_view id) const;

    // A reading's wording without its leading and inline verse numbers and omission marks.
    static std::string verseText(std::string_view text, const std::set<long long>& verses);
    // The slide texts of the readings, for the quotation detection.
    std::vector<PreparedVerse> slidesVerse(BibleStore& bibles, const std::vector<std::string>& targets) const;
    // The texts the reader is followed through, one per part with wording, else the entry's.
    std::vector<ReadAlong::Text> readAlongTexts() const;
    // One prompt line per entry and per part of a reading; quoted openings of `words` words.
    std::vector<std::string> compactLines(const VerseStart& verseStart, std::size_t words) const;

    // Sermon-outline headings (AblaufGliederung.cpp): the announcements after the last name
    // entry, else the numbered announcements.
    std::set<std::string> headingIDs() const;
    // Heading id to its outline number, from its own number or from a numbered list in
    // another announcement's text.
    std::map<std::string, int> headingNumbers() const;
    // Passages whose slide text fits a nearby passage clearly better (RunningOrderTextWarnings.cpp).
    std::vector<std::string> textWarnings(BibleStore& bibles, std::string_view lang) const;

    bool operator==(const RunningOrder&) const = default;
};

struct RunningOrder::Parsed {
    RunningOrder runningOrder;
    std::vector<std::string> warnings;
};

void to_json(JSON& j, const RunningOrder::Part& v);
void from_json(const JSON& j, RunningOrder::Part& v);
void to_json(JSON& j, const RunningOrder::Entry& v);
void from_json(const JSON& j, RunningOrder::Entry& v);
// "titel", "eintraege", "geaendert"; optional keys left out; "eintraege" required when read.
void to_json(JSON& j, const RunningOrder& v);
void from_json(const JSON& j, RunningOrder& v);

} // namespace kelvane
