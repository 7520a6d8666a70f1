// The readable one-line texts of history entries.

#include <algorithm>
#include <set>

#include "core/util/JSON.hpp"
#include "server/history/HistoryAreas.hpp"
#include "server/history/HistoryJSON.hpp"

namespace kelvane {

namespace {

constexpr std::string_view quoteOpen = "\u201A";
constexpr std::string_view quoteClose = "\u2018";
// The arrow brings its own spaces, so the quoted names are joined to it directly.
constexpr std::string_view arrow = " \u2192 ";

std::string historyQuoted(std::string_view text)
{
    std::string out(quoteOpen);
    out += text;
    out += quoteClose;
    return out;
}

const JSON* historyTextMember(const JSON* object, std::string_view key)
{
    // A result that is not null is certain to be a string, which is why callers use `get_ref` on
    // it without another check.
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    if (it == object->end() || !it->is_string()) return nullptr;
    return &*it;
}

bool isListOfObjects(const JSON* value)
{
    // An empty array passes, since `all_of` is true for no items. That matters for the first
    // language added: the list before is empty and the change is still described by name.
    return value && value->is_array() &&
           std::all_of(value->begin(), value->end(), [](const JSON& item) { return item.is_object(); });
}

const JSON* languageWithCode(const JSON& languages, std::string_view code)
{
    if (!languages.is_array()) return nullptr;
    // The first match wins when a code occurs twice, and entries without a text `code` are passed
    // over. The pointer leads into `languages`, which must outlive it.
    for (const auto& language : languages)
        if (const JSON* c = historyTextMember(&language, "code"); c && c->get_ref<const std::string&>() == code)
            return &language;
    return nullptr;
}

const JSON* languagesOf(const std::optional<JSON>& part)
{
    if (!part || !part->is_object()) return nullptr;
    auto it = part->find("languages");
    return it == part->end() ? nullptr : &*it;
}

// "Sprache ‚…‘ angelegt/entfernt" when exactly one language of the list changed.
std::optional<std::string> oneLanguageChange(const HistoryChange& a)
{
    // Any further changed path gives up the single-language text, because it would hide the other
    // change; `settingsDescribe` then lists labels instead.
    if (a.paths.size() != 1 || a.paths.front() != "languages") return std::nullopt;
    const JSON* before = languagesOf(a.alt);
    const JSON* after = languagesOf(a.after);
    if (!isListOfObjects(before) || !isListOfObjects(after)) return std::nullopt;
    // Codes from both sides go into one set, so a language that was added or removed is examined
    // too and one present in both is examined once. With de and en before and de, en and fr after,
    // three codes are compared and only fr differs.
    std::set<std::string> codes;
    for (const JSON* list : {before, after})
        for (const auto& language : *list)
            if (const JSON* c = historyTextMember(&language, "code")) codes.insert(c->get<std::string>());
    std::vector<std::string> changed;
    for (const auto& code : codes)
        if (HistoryAreas::languageChanged(code, *before, *after)) changed.push_back(code);
    // Two or more changed languages give none, and so does a mere reordering, since languages are
    // compared by code and not by position. The text is then `Einstellungen: Sprachen`.
    if (changed.size() != 1) return std::nullopt;
    const std::string& code = changed.front();
    const JSON* inBefore = languageWithCode(*before, code);
    const JSON* inAfter = languageWithCode(*after, code);
    // The newer side is preferred so that a changed name shows its current form; a removed
    // language exists only on the older side. At least one of the two is found, as the code was
    // taken from these lists.
    const JSON* shown = inAfter ? inAfter : inBefore;
    // The code stands in when `nativeName` is missing, empty or no text, so the quotes are never
    // left empty for a language that has a code.
    std::string name = code;
    if (const JSON* native = historyTextMember(shown, "nativeName");
        native && !native->get_ref<const std::string&>().empty())
        name = native->get<std::string>();
    if (!inBefore) return "Sprache " + historyQuoted(name) + " angelegt";
    if (!inAfter) return "Sprache " + historyQuoted(name) + " entfernt";
    return "Sprache " + historyQuoted(name);
}

std::string settingsLabel(const std::string& path)
{
    const auto& labels = HistoryAreas::settingsTitle();
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Splits at the dots and drops empty pieces. `find` gives npos after the last dot, which `min`
    // turns into the end of the path; `start` then becomes one more than the size and ends the
    // loop.
    while (start <= path.size()) {
        const auto dot = std::min(path.find('.', start), path.size());
        if (dot > start) pieces.push_back(path.substr(start, dot - start));
        start = dot + 1;
    }
    // The most specific label wins: the full path, then its first two pieces, then the first
    // alone. So `audio.gainDb` gives `Gain`, `runtime.voiceTempo.de` gives `Grundtempo` through
    // `runtime.voiceTempo`, and `translator.other` falls back to `Übersetzung`. An unknown path
    // shows its first piece as it is.
    if (auto it = labels.find(path); it != labels.end()) return it->second;
    if (pieces.size() >= 2)
        if (auto it = labels.find(pieces[0] + "." + pieces[1]); it != labels.end()) return it->second;
    const std::string& first = pieces.empty() ? path : pieces[0];
    if (auto it = labels.find(first); it != labels.end()) return it->second;
    return first;
}

} // namespace

const std::map<std::string, std::string, std::less<>>& HistoryAreas::settingsTitle()
{
    // Several paths may share a label, such as `online` and `online.enabled`; `settingsDescribe`
    // then names it once.
    static const std::map<std::string, std::string, std::less<>> labels{
        {"languages", "Sprachen"},
        {"sourceLanguage", "Ausgangssprache"},
        {"sourceLanguageAuto", "Ausgangssprache automatisch"},
        {"visitorAddress", "Besucher-Adresse"},
        {"port", "Port"},
        {"httpsPort", "HTTPS-Port"},
        {"voices", "Stimmen"},
        {"regie", "Stimmen-Regie"},
        {"elevenlabs", "ElevenLabs"},
        {"online", "Online-Zugang"},
        {"guestNet", "Gäste-Netz"},
        {"translator", "Übersetzung"},
        {"audio", "Audio-Eingang"},
        {"propresenter", "ProPresenter"},
        {"resources", "Ressourcen"},
        {"runtime", "Sprachen & Laufzeit"},
        {"recording", "Aufzeichnung"},
        {"speed", "Tempo & Geschwindigkeit"},
        {"lookahead", "Vorausschau"},
        {"pronunciations", "Aussprache"},
        {"pronunciationsByLanguage", "Aussprache"},
        {"audio.testFolder", "Testordner"},
        {"audio.testVideoFolder", "Testordner Video"},
        {"audio.gainDb", "Gain"},
        {"audio.silenceWarningSeconds", "Stille-Warnung"},
        {"translator.topic", "Thema des Tages"},
        {"translator.engine", "Übersetzer"},
        {"translator.model", "Claude-Modell"},
        {"translator.balanceUSD", "Claude-Guthaben"},
        {"regie.rules", "Stimmen-Regeln"},
        {"regie.costLimit", "Kostengrenze Stimmen"},
        {"voices.speakerDetection", "Sprecher erkennen"},
        {"online.enabled", "Online-Zugang"},
        {"recording.enabled", "Aufzeichnung"},
        {"recording.folder", "Aufnahme-Ordner"},
        {"recording.keepDays", "Aufbewahrung"},
        {"runtime.voiceTempo", "Grundtempo"},
    };
    return labels;
}

bool HistoryAreas::languageChanged(std::string_view code, const JSON& alt, const JSON& updated)
{
    // A language missing from a list is passed as a null pointer, which is how additions and
    // removals enter the comparison.
    return !HistoryJSON::same(languageWithCode(alt, code), languageWithCode(updated, code));
}

std::string HistoryAreas::settingsDescribe(const HistoryChange& change)
{
    if (auto language = oneLanguageChange(change)) return *language;
    std::vector<std::string> labels;
    for (const auto& path : change.paths) {
        auto label = settingsLabel(path);
        // Labels are kept unique in the order of the paths, so `pronunciations` and
        // `pronunciationsByLanguage` together give just one `Aussprache`.
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
    }
    if (labels.empty()) return "Einstellungen";
    // The limit and the number shown count distinct labels, not paths: ten changed paths under
    // three labels are still listed by name, while four labels give `Einstellungen (4 Bereiche)`.
    if (labels.size() > 3) return "Einstellungen (" + std::to_string(labels.size()) + " Bereiche)";
    std::string out = "Einstellungen: ";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) out += ", ";
        out += labels[i];
    }
    return out;
}

std::string HistoryAreas::listDescribe(const HistoryChange& change, std::string_view singular, std::string_view several,
                                       std::string_view field)
{
    const auto& pairs = change.entries;
    auto nameIn = [&](const std::optional<JSON>& item) -> const JSON* {
        return item ? historyTextMember(&*item, field) : nullptr;
    };
    const std::string single(singular);
    if (pairs.size() == 1) {
        const auto& [before, after] = pairs.front();
        // The name after the change is preferred and the one before is used for a deletion. An
        // item whose field is missing or no text appears as `?`.
        const JSON* named = after ? nameIn(after) : nameIn(before);
        const std::string name = named ? named->get<std::string>() : "?";
        if (before && after) {
            // An arrow is shown only when the old name is known and differs; otherwise the item
            // was edited under the same name and that name alone is given.
            const JSON* old = nameIn(before);
            if (old && old->get_ref<const std::string&>() != name)
                return single + " " + historyQuoted(old->get<std::string>()) + std::string(arrow) + historyQuoted(name);
            return single + " " + historyQuoted(name);
        }
        if (after) return single + " " + historyQuoted(name) + " angelegt";
        return single + " " + historyQuoted(name) + " gelöscht";
    }
    // One removal together with one addition is read as a rename, which is how a glossary entry
    // with a new term shows up: `Glossar-Eintrag ‚Amen‘ → ‚Halleluja‘`. Two additions, two
    // removals or a pair with an edit fill only one of the pointers or none and fall through to
    // the count.
    if (pairs.size() == 2) {
        const HistoryPair* removed = nullptr;
        const HistoryPair* added = nullptr;
        for (const auto& pair : pairs) {
            if (pair.alt && !pair.after) removed = &pair;
            if (!pair.alt && pair.after) added = &pair;
        }
        if (removed && added) {
            const JSON* from = nameIn(removed->alt);
            const JSON* to = nameIn(added->after);
            if (from && to)
                return single + " " + historyQuoted(from->get<std::string>()) + std::string(arrow) +
                       historyQuoted(to->get<std::string>());
        }
    }
    // No changed items means that something besides the list items changed, so the plain plural is
    // given without a count of 0.
    if (pairs.empty()) return std::string(several);
    return std::string(several) + " (" + std::to_string(pairs.size()) + " Einträge)";
}

std::string HistoryAreas::trainingDescribe(const HistoryChange& change)
{
    // The training state also holds the member `ignored` beside its examples, so a change without
    // changed examples is put down to it.
    if (change.entries.empty()) return "Training: ignorierte Vorschläge";
    return listDescribe(change, "Training-Beispiel", "Training-Beispiele", "text");
}

std::string HistoryAreas::runningOrderDescribe(const HistoryChange& change)
{
    // Counts the entries after the change, not how many changed. A missing state or a member that
    // is no array counts as 0.
    std::size_t count = 0;
    if (change.after && change.after->is_object()) {
        auto it = change.after->find("eintraege");
        if (it != change.after->end() && it->is_array()) count = it->size();
    }
    return "Ablauf (" + std::to_string(count) + " Einträge)";
}

std::string HistoryAreas::videoDescribe(const HistoryChange& change)
{
    const auto& paths = change.paths;
    // On or off can be named only when the switch is the sole change and its new value is a
    // boolean; anything else goes on to the texts below.
    if (paths.size() == 1 && paths.front() == "enabled" && change.after && change.after->is_object()) {
        auto it = change.after->find("enabled");
        if (it != change.after->end() && it->is_boolean())
            return std::string("Sprecher über das Bild ") + (it->get<bool>() ? "an" : "aus");
    }
    if (paths.size() == 1 && paths.front() == "ndiSource") return "Sprecher über das Bild: Bildquelle";
    // The check for an empty list is needed because `all_of` is true without paths. One path
    // outside the crop and the grid is enough for the general text.
    if (!paths.empty() && std::all_of(paths.begin(), paths.end(), [](const std::string& p) {
            return p.starts_with("ausschnitt") || p == "raster";
        }))
        return "Sprecher über das Bild: Ausschnitt";
    return "Sprecher über das Bild";
}

std::string HistoryAreas::appsDescribe(const HistoryChange& change)
{
    // Every other combination, including `bonjour` together with another path, is worded as a
    // change of addresses.
    if (change.paths.size() == 1 && change.paths.front() == "bonjour") return "Verbundene Apps: Bonjour";
    return "Verbundene Apps: Adressen";
}

} // namespace kelvane
