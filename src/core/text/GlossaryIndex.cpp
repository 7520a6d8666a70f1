#include "core/text/GlossaryIndex.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

constexpr std::array<std::string_view, 17> inflectionEndings = {
    "s", "e", "n", "en", "er", "es", "ern", "ens", "ns", "in", "innen", "t", "st", "et", "te", "ten", "ed"};

constexpr std::array<std::string_view, 4> keyEndings = {"en", "e", "n", "s"};

bool isInflectionEnding(std::string_view rest)
{
    if (rest.empty() || rest.size() > 5) return false;
    return std::find(inflectionEndings.begin(), inflectionEndings.end(), rest) != inflectionEndings.end();
}

constexpr std::size_t unmeasured = static_cast<std::size_t>(-1);

// The bucket of a token: its first three characters.
std::string_view bucketText(std::string_view token) { return text::prefixGraphemes(token, 3); }

std::string trimmedBlanks(std::string_view s) { return std::string(text::trimBlanks(s)); }

void addFormsOfPart(std::string_view part, std::vector<std::string>& forms)
{
    // "Wort(e)": the word with and without its ending.
    for (std::size_t open = part.find('('); open != std::string_view::npos; open = part.find('(', open + 1)) {
        if (open == 0 || part[open - 1] == ' ') continue;
        const std::size_t close = part.find(')', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view base = part.substr(0, open);
        const std::string_view inside = part.substr(open + 1, close - open - 1);
        const std::string_view rest = part.substr(close + 1);
        forms.push_back(trimmedBlanks(std::string(base) + std::string(rest)));
        forms.push_back(trimmedBlanks(std::string(base) + std::string(inside) + std::string(rest)));
        return;
    }
    // "Wort (Anmerkung)": the remark is no part of the word.
    std::string form(part);
    for (;;) {
        const std::size_t open = form.find(" (");
        if (open == std::string::npos) break;
        const std::size_t close = form.find(')', open + 2);
        if (close == std::string::npos) break;
        form.erase(open, close - open + 1);
    }
    std::string trimmed = trimmedBlanks(form);
    if (!trimmed.empty()) forms.push_back(std::move(trimmed));
}

} // namespace

std::vector<std::string> GlossaryIndex::tokens(std::string_view t)
{
    const std::string lowered = text::nfc(text::lower(t));
    std::vector<std::string> out;
    std::size_t start = 0;
    bool inToken = false;
    for (std::size_t i = 0; i < lowered.size();) {
        const auto d = text::decodeAt(lowered, i);
        const bool alnum = text::isAlphanumericScalar(d.codePoint);
        if (alnum && !inToken) start = i;
        if (!alnum && inToken) out.emplace_back(lowered, start, i - start);
        inToken = alnum;
        i += d.length;
    }
    if (inToken) out.emplace_back(lowered, start, lowered.size() - start);
    return out;
}

std::vector<std::string> GlossaryIndex::surfaceForms(std::string_view term)
{
    std::vector<std::string> forms;
    constexpr std::string_view separator = " / ";
    std::size_t begin = 0;
    for (;;) {
        const std::size_t at = term.find(separator, begin);
        const std::string_view part =
            term.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin);
        addFormsOfPart(text::trimBlanks(part), forms);
        if (at == std::string_view::npos) break;
        begin = at + separator.size();
    }
    return forms;
}

GlossaryIndex::GlossaryIndex(const std::vector<GlossaryEntry>& entries)
{
    for (const auto& entry : entries) (entry.isAlwaysInPrompt() ? core_ : others_).push_back(entry);
    for (std::size_t i = 0; i < others_.size(); ++i) {
        std::set<std::vector<std::string>> seen;
        for (const auto& form : surfaceForms(others_[i].term)) {
            auto plain = tokens(form);
            if (plain.empty() || !seen.insert(plain).second) continue;
            Key key{{}, i};
            for (auto& token : plain) {
                const std::size_t characters = text::graphemeCount(token);
                key.tokens.push_back({std::move(token), characters});
            }
            const std::string& first = key.tokens.front().text;
            Bucket& bucket = buckets_[std::string(bucketText(first))];
            // A first token that differs from the text token can only match when the text token
            // begins with it less an ending of at most two bytes.
            if (first.size() < prefixBytes + 2)
                bucket.shortKeys.push_back(keys_.size());
            else
                bucket.longKeys[first.substr(0, prefixBytes)].push_back(keys_.size());
            keys_.push_back(std::move(key));
        }
    }
}

bool GlossaryIndex::sameWordForm(Token& w, const Token& k)
{
    const std::size_t common = static_cast<std::size_t>(
        std::mismatch(w.text.begin(), w.text.end(), k.text.begin(), k.text.end()).first - w.text.begin());
    if (common == w.text.size() && common == k.text.size()) return true;
    // Every way to pass needs w to begin with k or with k less an ending of at most two letters.
    if (common + 2 < k.text.size()) return false;
    if (k.characters < 4) return false;
    if (w.characters == unmeasured) w.characters = text::graphemeCount(w.text);
    if (w.characters + 3 <= k.characters) return false;
    if (common == k.text.size() && isInflectionEnding(std::string_view(w.text).substr(k.text.size()))) return true;
    for (std::string_view x : keyEndings) {
        if (!k.text.ends_with(x) || k.characters - x.size() < 4) continue;
        const std::size_t stem = k.text.size() - x.size();
        if (common < stem) continue;
        const std::string_view rest = std::string_view(w.text).substr(stem);
        if (rest.empty() || isInflectionEnding(rest)) return true;
    }
    return false;
}

std::vector<GlossaryEntry> GlossaryIndex::matches(std::string_view t) const
{
    std::vector<GlossaryEntry> out;
    if (keys_.empty() || maxHits_ <= 0) return out;
    const auto limit = static_cast<std::size_t>(maxHits_);
    auto plain = tokens(t);
    std::vector<Token> words;
    words.reserve(plain.size());
    for (auto& token : plain) words.push_back({std::move(token), unmeasured});

    std::vector<std::size_t> hits;
    std::vector<std::size_t> candidates;
    const auto found = [&](std::size_t entry) { return std::find(hits.begin(), hits.end(), entry) != hits.end(); };
    for (std::size_t p = 0; p < words.size() && hits.size() < limit; ++p) {
        auto bucket = buckets_.find(bucketText(words[p].text));
        if (bucket == buckets_.end()) continue;
        const std::vector<std::size_t>* longKeys = nullptr;
        if (words[p].text.size() >= prefixBytes) {
            auto group = bucket->second.longKeys.find(std::string_view(words[p].text).substr(0, prefixBytes));
            if (group != bucket->second.longKeys.end()) longKeys = &group->second;
        }
        // Both lists are in key order; merged, the keys come in the order they were made.
        candidates.clear();
        const auto& shortKeys = bucket->second.shortKeys;
        if (longKeys)
            std::merge(shortKeys.begin(), shortKeys.end(), longKeys->begin(), longKeys->end(),
                       std::back_inserter(candidates));
        else
            candidates.assign(shortKeys.begin(), shortKeys.end());
        for (std::size_t keyIndex : candidates) {
            if (hits.size() >= limit) break;
            const Key& key = keys_[keyIndex];
            if (p + key.tokens.size() > words.size() || found(key.entry)) continue;
            bool all = true;
            for (std::size_t j = 0; j < key.tokens.size() && all; ++j) all = sameWordForm(words[p + j], key.tokens[j]);
            if (all) hits.push_back(key.entry);
        }
    }
    out.reserve(hits.size());
    for (std::size_t e : hits) out.push_back(others_[e]);
    return out;
}

} // namespace kelvane
