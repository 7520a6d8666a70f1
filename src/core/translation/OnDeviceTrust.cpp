#include "core/translation/OnDeviceTrust.hpp"

#include <algorithm>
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

} // namespace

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
    if (input.target != "en") {
        auto left = englishLeftovers(text, input.output.via, input.source, input.glossaryHits);
        if (!left.empty()) return "englische Wörter: " + left.front();
    }
    return std::nullopt;
}

} // namespace kelvane::OnDeviceTrust
