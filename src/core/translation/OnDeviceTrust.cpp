#include "core/translation/OnDeviceTrust.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/text/GlossaryIndex.hpp"
#include "core/text/Text.hpp"
#include "core/text/Words.hpp"

namespace kelvane::OnDeviceTrust {

namespace {

WordSet wordKeys(std::string_view text)
{
    WordSet out;
    for (const auto& word : letterWords(text)) out.insert(sentenceWordKey(word));
    return out;
}

// The runs of digits of a text ("3", "12", "2026").
std::vector<std::string> numbers(std::string_view text)
{
    std::vector<std::string> out;
    std::string run;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            run += c;
        } else if (!run.empty()) {
            out.push_back(std::move(run));
            run.clear();
        }
    }
    if (!run.empty()) out.push_back(std::move(run));
    std::sort(out.begin(), out.end());
    return out;
}

std::size_t characters(std::string_view text)
{
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// A German calendar word (or two, as the source writes them) and what renders it in English,
// French and Spanish (any one of them, without regard to case or accents; a rendering of
// several words as it stands).
struct CalendarWord {
    std::string_view german;
    std::array<std::string_view, 3> en, fr, es;
};

// Months, weekdays and the feasts of the church year a sermon names. Not "August" (a name too).
constexpr std::array<CalendarWord, 39> calendarWords{{
    {"januar", {"january"}, {"janvier"}, {"enero"}},
    {"februar", {"february"}, {"février"}, {"febrero"}},
    {"märz", {"march"}, {"mars"}, {"marzo"}},
    {"april", {"april"}, {"avril"}, {"abril"}},
    {"mai", {"may"}, {"mai"}, {"mayo"}},
    {"juni", {"june"}, {"juin"}, {"junio"}},
    {"juli", {"july"}, {"juillet"}, {"julio"}},
    {"september", {"september"}, {"septembre"}, {"septiembre"}},
    {"oktober", {"october"}, {"octobre"}, {"octubre"}},
    {"november", {"november"}, {"novembre"}, {"noviembre"}},
    {"dezember", {"december"}, {"décembre"}, {"diciembre"}},
    {"montag", {"monday"}, {"lundi"}, {"lunes"}},
    {"dienstag", {"tuesday"}, {"mardi"}, {"martes"}},
    {"mittwoch", {"wednesday"}, {"mercredi"}, {"miércoles"}},
    {"donnerstag", {"thursday"}, {"jeudi"}, {"jueves"}},
    {"freitag", {"friday"}, {"vendredi"}, {"viernes"}},
    {"samstag", {"saturday"}, {"samedi"}, {"sábado"}},
    {"sonnabend", {"saturday"}, {"samedi"}, {"sábado"}},
    {"sonntag", {"sunday"}, {"dimanche"}, {"domingo"}},
    {"heiligabend", {"christmas eve"}, {"veille de noël", "réveillon"}, {"nochebuena", "víspera de navidad"}},
    {"heiligen abend", {"christmas eve"}, {"veille de noël", "réveillon"}, {"nochebuena", "víspera de navidad"}},
    {"heiliger abend", {"christmas eve"}, {"veille de noël", "réveillon"}, {"nochebuena", "víspera de navidad"}},
    {"weihnachten", {"christmas"}, {"noël"}, {"navidad"}},
    {"silvester", {"new year's eve", "new year’s eve"}, {"saint-sylvestre", "réveillon"}, {"nochevieja"}},
    {"neujahr", {"new year"}, {"nouvel an", "jour de l'an", "jour de l’an"}, {"año nuevo"}},
    {"advent", {"advent"}, {"avent"}, {"adviento"}},
    {"epiphanias", {"epiphany"}, {"épiphanie"}, {"epifanía"}},
    {"karfreitag", {"good friday"}, {"vendredi saint"}, {"viernes santo"}},
    {"ostern", {"easter"}, {"pâques"}, {"pascua"}},
    {"himmelfahrt", {"ascension"}, {"ascension"}, {"ascensión"}},
    {"pfingsten", {"pentecost", "whitsun"}, {"pentecôte"}, {"pentecostés"}},
    {"erntedank",
     {"harvest", "thanksgiving"},
     {"moisson", "action de grâce", "récolte"},
     {"cosecha", "acción de gracias"}},
    {"reformationstag", {"reformation"}, {"réforme", "réformation"}, {"reforma"}},
    {"gründonnerstag", {"maundy thursday", "holy thursday"}, {"jeudi saint"}, {"jueves santo"}},
    {"palmsonntag", {"palm sunday"}, {"rameaux"}, {"domingo de ramos"}},
    {"ewigkeitssonntag",
     {"eternity sunday", "sunday of the dead"},
     {"dimanche de l'éternité", "dimanche de l’éternité"},
     {"domingo de la eternidad"}},
    {"totensonntag", {"sunday of the dead", "remembrance sunday"}, {"dimanche des morts"}, {"domingo de los difuntos"}},
    {"dreikönigstag", {"epiphany"}, {"épiphanie", "rois"}, {"reyes", "epifanía"}},
    {"dreikönig", {"epiphany"}, {"épiphanie", "rois"}, {"reyes", "epifanía"}},
}};

// The hours one to twelve: German, English, French, Spanish.
constexpr std::array<std::array<std::string_view, 4>, 12> hourWords{{
    {"eins", "one", "une", "una"},
    {"zwei", "two", "deux", "dos"},
    {"drei", "three", "trois", "tres"},
    {"vier", "four", "quatre", "cuatro"},
    {"fünf", "five", "cinq", "cinco"},
    {"sechs", "six", "six", "seis"},
    {"sieben", "seven", "sept", "siete"},
    {"acht", "eight", "huit", "ocho"},
    {"neun", "nine", "neuf", "nueve"},
    {"zehn", "ten", "dix", "diez"},
    {"elf", "eleven", "onze", "once"},
    {"zwölf", "twelve", "douze", "doce"},
}};

int targetColumn(std::string_view target)
{
    if (target == "en") return 1;
    if (target == "fr") return 2;
    if (target == "es") return 3;
    return 0;
}

std::vector<std::string> foldedWords(std::string_view text)
{
    std::vector<std::string> out;
    for (const auto& word : letterWords(text)) out.push_back(kelvane::text::foldCase(word));
    return out;
}

bool renders(std::string_view translation, std::string_view rendering)
{
    return kelvane::text::contains(translation, rendering, kelvane::text::CompareOptions::insensitive());
}

// Whether the translation names hour `hour` (1-12) as a word of its own or as digits.
bool namesHour(const std::vector<std::string>& words, std::string_view translation, int column, int hour)
{
    const auto word = kelvane::text::foldCase(hourWords[std::size_t(hour - 1)][std::size_t(column)]);
    if (std::find(words.begin(), words.end(), word) != words.end()) return true;
    // "un" and "uno" for one, "1", "13" for one o'clock in the afternoon.
    if (hour == 1 && std::find_if(words.begin(), words.end(),
                                  [](const std::string& w) { return w == "un" || w == "uno"; }) != words.end())
        return true;
    const auto digits = numbers(translation);
    return std::find(digits.begin(), digits.end(), std::to_string(hour)) != digits.end() ||
           std::find(digits.begin(), digits.end(), std::to_string(hour + 12)) != digits.end();
}

} // namespace

std::optional<std::string> calendarWordMissing(std::string_view source, std::string_view sourceLanguage,
                                               std::string_view target, std::string_view translation)
{
    const int column = targetColumn(target);
    if (sourceLanguage != "de" || column == 0) return std::nullopt;
    const auto written = letterWords(source);
    const auto words = foldedWords(source);
    for (const auto& entry : calendarWords) {
        const auto german = foldedWords(entry.german);
        // The word and its genitive ("des Advents", "sonntags"), not a compound.
        std::size_t at = 0;
        for (; at + german.size() <= words.size(); ++at) {
            if (!std::equal(german.begin(), german.end() - 1, words.begin() + std::ptrdiff_t(at))) continue;
            const auto& last = words[at + german.size() - 1];
            if (last == german.back() || last == german.back() + "s" || last == german.back() + "es") break;
        }
        if (at + german.size() > words.size()) continue;
        std::string said = written[at];
        for (std::size_t k = 1; k < german.size(); ++k) said += " " + written[at + k];
        // The German word kept as it is ("l'Advent") says no other day; a word left over is
        // counted apart.
        if (renders(translation, said) || renders(translation, entry.german)) continue;
        const auto& renderings = column == 1 ? entry.en : column == 2 ? entry.fr : entry.es;
        if (std::none_of(renderings.begin(), renderings.end(),
                         [&](std::string_view r) { return !r.empty() && renders(translation, r); }))
            return said;
    }
    const auto translated = foldedWords(translation);
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (int hour = 1; hour <= 12; ++hour) {
            if (words[i] != kelvane::text::foldCase(hourWords[std::size_t(hour - 1)][0])) continue;
            // "halb acht": half an hour before eight, "7:30", "half past seven", "sept heures et demie".
            if (i > 0 && words[i - 1] == "halb") {
                static constexpr std::array<std::array<std::string_view, 2>, 4> half{
                    {{"", ""}, {"half", "thirty"}, {"demie", "trente"}, {"media", "treinta"}}};
                const int before = hour == 1 ? 12 : hour - 1;
                const bool halfNamed = renders(translation, "30") ||
                                       std::any_of(half[std::size_t(column)].begin(), half[std::size_t(column)].end(),
                                                   [&](std::string_view h) { return renders(translation, h); });
                if (!halfNamed || !namesHour(translated, translation, column, before))
                    return written[i - 1] + " " + written[i];
            } else if (i + 1 < words.size() && words[i + 1] == "uhr") {
                if (!namesHour(translated, translation, column, hour)) return written[i] + " " + written[i + 1];
            }
        }
    }
    return std::nullopt;
}

std::vector<GlossaryEntry> entriesIn(std::string_view source, const std::vector<GlossaryEntry>& given,
                                     const std::vector<GlossaryEntry>& hits)
{
    std::vector<GlossaryEntry> out;
    const auto words = GlossaryIndex::tokens(source);
    auto occurs = [&](const GlossaryEntry& entry) {
        for (const auto& form : GlossaryIndex::surfaceForms(entry.term)) {
            const auto needle = GlossaryIndex::tokens(form);
            if (!needle.empty() && std::search(words.begin(), words.end(), needle.begin(), needle.end()) != words.end())
                return true;
        }
        return false;
    };
    for (const auto* list : {&hits, &given})
        for (const auto& entry : *list)
            if (std::none_of(out.begin(), out.end(), [&](const auto& e) { return e.term == entry.term; }) &&
                (list == &hits || occurs(entry)))
                out.push_back(entry);
    return out;
}

bool sharedEnding(std::string_view word)
{
    static constexpr std::string_view endings[] = {"tion",  "tions", "sion",  "sions", "ment", "ments", "ence",
                                                   "ences", "ance",  "ances", "ble",   "bles", "ple",   "ples",
                                                   "ice",   "ices",  "ure",   "ures",  "ent",  "ents",  "ant",
                                                   "ants",  "age",   "ages",  "ource", "al",   "ique",  "iste"};
    for (auto ending : endings)
        if (word.size() > ending.size() + 1 && word.ends_with(ending)) return true;
    return false;
}

std::vector<std::string> englishLeftovers(std::string_view translation, std::string_view english,
                                          std::string_view source, const std::vector<GlossaryEntry>& glossaryHits)
{
    std::vector<std::string> out;
    if (english.empty()) return out;
    const auto englishWords = wordKeys(english);
    const auto sourceWords = wordKeys(source);
    WordSet kept;
    for (const auto& entry : glossaryHits) {
        for (const auto& word : letterWords(entry.term)) kept.insert(sentenceWordKey(word));
        for (const auto& [code, rendering] : entry.translations)
            for (const auto& word : letterWords(rendering)) kept.insert(sentenceWordKey(word));
    }
    for (const auto& word : letterWords(translation)) {
        auto key = sentenceWordKey(word);
        if (characters(key) < 4 || !englishWords.contains(key) || sourceWords.contains(key) || kept.contains(key) ||
            sharedEnding(key))
            continue;
        if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(std::move(key));
    }
    return out;
}

std::optional<std::string> heldBack(const Input& input)
{
    const auto& text = input.output.text;
    if (letterWords(text).empty()) return "keine Wörter";
    if (input.output.tokens > 0) {
        if (input.output.meanLogProb < meanLogProbFloor) return "das Modell ist unsicher";
        if (input.output.minLogProb < minLogProbFloor) return "das Modell rät ein Wort";
    }
    if (wordCount(input.source) >= lengthCheckWords) {
        const double ratio = double(characters(text)) / double(std::max<std::size_t>(1, characters(input.source)));
        if (ratio < shortestRatio) return "viel kürzer als der Satz";
        if (ratio > longestRatio) return "viel länger als der Satz";
    }
    auto have = numbers(text);
    for (const auto& number : numbers(input.source)) {
        auto it = std::find(have.begin(), have.end(), number);
        if (it == have.end()) return "die Zahl " + number + " fehlt";
        have.erase(it);
    }
    // Names and the terms that stay as they are; a fixed rendering ("Gemeinde" -> "church") is
    // the LLM's to follow, and the model, which is never told it, writes "community" as rightly.
    // Accents do not count: Spanish keeps "Amen" as "Amén".
    for (const auto& entry : input.glossaryHits)
        if (entry.keepsTerm() &&
            !kelvane::text::contains(text, entry.term, kelvane::text::CompareOptions::insensitive()))
            return "„" + entry.term + "“ fehlt";
    if (auto missing = calendarWordMissing(input.source, input.sourceLanguage, input.target, text))
        return "„" + *missing + "“ nicht übersetzt";
    if (input.target != "en") {
        auto left = englishLeftovers(text, input.output.via, input.source, input.glossaryHits);
        if (!left.empty()) return "englische Wörter: " + left.front();
    }
    return std::nullopt;
}

} // namespace kelvane::OnDeviceTrust
