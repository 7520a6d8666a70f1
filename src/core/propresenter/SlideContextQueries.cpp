// The queries of SlideContext: its slides and references, its file, and what the prompt, the
// recognizer and the glossary take from it.
#include <algorithm>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/propresenter/SlideContext.hpp"
#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"

namespace kelvane {

namespace {

constexpr std::size_t contextHintLineLimit = 120;

char32_t contextNext(std::string_view text, std::size_t& offset)
{
    const auto decoded = text::decodeAt(text, offset);
    offset += decoded.length;
    return decoded.codePoint;
}

std::int64_t contextLength(std::string_view text) { return static_cast<std::int64_t>(text::graphemeCount(text)); }

bool contextSamePassage(const BibleReference& a, const BibleReference& b) { return a.normalized() == b.normalized(); }

std::vector<BibleReference> contextUniquePassages(const std::vector<BibleReference>& all)
{
    std::vector<BibleReference> out;
    for (const auto& r : all)
        if (std::none_of(out.begin(), out.end(),
                         [&](const BibleReference& seen) { return contextSamePassage(seen, r); }))
            out.push_back(r);
    return out;
}

// The text on one line: runs of white space and line breaks as one blank.
std::string contextNormalized(std::string_view text)
{
    std::string out;
    std::string word;
    std::size_t i = 0;
    auto flush = [&] {
        if (word.empty()) return;
        if (!out.empty()) out += ' ';
        out += word;
        word.clear();
    };
    while (i < text.size()) {
        const auto start = i;
        const char32_t c = contextNext(text, i);
        if (text::isWhitespace(c))
            flush();
        else
            word.append(text.substr(start, i - start));
    }
    flush();
    return out;
}

std::optional<std::string> contextSlideLine(const ContextSlide& slide)
{
    const auto normalized = contextNormalized(slide.text);
    if (normalized.empty()) return std::nullopt;
    return (slide.isReliable() ? "- " : "- (unsicher gelesen) ") + normalized;
}

std::optional<std::string> contextBibleLine(const std::vector<BibleReference>& references, std::int64_t limit)
{
    if (references.empty()) return std::nullopt;
    std::string line = "Bibelstellen auf den Folien: " + references.front().description();
    for (std::size_t i = 1; i < references.size(); ++i) {
        const std::string piece = "; " + references[i].description();
        if (contextLength(line) + contextLength(piece) + 3 <= limit) {
            line += piece;
        } else {
            line += "; …";
            break;
        }
    }
    return line;
}

std::vector<std::string> contextBlock(const ContextPresentation& presentation, std::int64_t limit,
                                      std::string_view marker)
{
    std::vector<std::string> lines;
    std::int64_t used = 0;
    for (const auto& slide : presentation.slides) {
        auto line = contextSlideLine(slide);
        if (!line) continue;
        if (used + contextLength(*line) + 1 > limit) {
            lines.push_back("…");
            break;
        }
        used += contextLength(*line) + 1;
        lines.push_back(std::move(*line));
    }
    if (lines.empty()) return lines;
    lines.insert(lines.begin(), "Präsentation „" + presentation.name + "“" + std::string(marker) + ":");
    return lines;
}

const std::set<std::string>& contextNameStopList()
{
    static const std::set<std::string> list{"gott",
                                            "jesus",
                                            "christus",
                                            "herr",
                                            "amen",
                                            "halleluja",
                                            "bibel",
                                            "gemeinde",
                                            "kirche",
                                            "gottesdienst",
                                            "predigt",
                                            "lobpreis",
                                            "willkommen",
                                            "herzlich",
                                            "heute",
                                            "sonntag",
                                            "vater",
                                            "sohn",
                                            "heiliger geist",
                                            "der",
                                            "die",
                                            "das",
                                            "und",
                                            "ich",
                                            "du",
                                            "wir",
                                            "uns",
                                            "dein",
                                            "deine",
                                            "dir",
                                            "dich",
                                            "mein",
                                            "meine",
                                            "mir",
                                            "mich",
                                            "sein",
                                            "ist",
                                            "wie",
                                            "aus",
                                            "mal",
                                            "nicht",
                                            "ehre",
                                            "licht",
                                            "lamm",
                                            "heilig",
                                            "kreuz",
                                            "haupt",
                                            "freund",
                                            "asche",
                                            "ruinen",
                                            "leben",
                                            "hoffnung",
                                            "sieg",
                                            "alleine",
                                            "messias",
                                            "welt",
                                            "lord",
                                            "god",
                                            "christ",
                                            "behold",
                                            "for",
                                            "me",
                                            "the",
                                            "cross",
                                            "king",
                                            "holy",
                                            "senhor",
                                            "deus",
                                            "cristo"};
    return list;
}

std::vector<std::string> contextWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto start = i;
        const char32_t c = contextNext(text, i);
        if (text::isWhitespace(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.append(text.substr(start, i - start));
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// No word has a capital after its first character ("Jesus", not "JESUS" or "McDonald").
bool contextNaturalSpelling(std::string_view name)
{
    for (const auto& word : contextWords(name)) {
        std::size_t i = 0;
        bool first = true;
        while (i < word.size()) {
            const char32_t c = contextNext(word, i);
            if (!first && text::isUppercase(c)) return false;
            first = false;
        }
    }
    return true;
}

bool contextStartsUpper(std::string_view text)
{
    if (text.empty()) return false;
    std::size_t i = 0;
    return text::isUppercase(contextNext(text, i));
}

} // namespace

bool ContextSlide::isReliable() const
{
    return source != SlideTextSource::ocr || confidence >= SlideContext::reliableConfidence;
}

std::int64_t ContextPlaylist::slideCount() const
{
    std::int64_t n = 0;
    for (const auto& p : presentations) n += static_cast<std::int64_t>(p.slides.size());
    return n;
}

std::vector<ContextSlide> SlideContext::allSlides() const
{
    std::vector<ContextSlide> out;
    for (const auto& playlist : playlists)
        for (const auto& presentation : playlist.presentations)
            out.insert(out.end(), presentation.slides.begin(), presentation.slides.end());
    return out;
}

std::vector<BibleReference> SlideContext::references() const
{
    std::vector<BibleReference> all;
    for (const auto& slide : allSlides()) all.insert(all.end(), slide.references.begin(), slide.references.end());
    return contextUniquePassages(all);
}

void SlideContext::save(const std::filesystem::path& file) const
{
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    writeFileAtomically(file, fileText());
}

SlideContext SlideContext::load(const std::filesystem::path& file)
{
    auto bytes = readFile(file);
    if (!bytes) throw FileError(file.filename().string() + " fehlt");
    return fromFileText(*bytes);
}

std::string SlideContext::promptContext(const std::optional<std::string>& activePlaylist,
                                        std::int64_t maxCharacters) const
{
    std::vector<std::string> lines;
    if (auto bible = contextBibleLine(references(), maxCharacters / 3)) lines.push_back(std::move(*bible));
    std::optional<std::string> active;
    if (activePlaylist) active = text::lower(text::trim(*activePlaylist));
    std::vector<const ContextPlaylist*> ordered;
    for (const auto& p : playlists) ordered.push_back(&p);
    if (active)
        std::stable_partition(ordered.begin(), ordered.end(),
                              [&](const ContextPlaylist* p) { return text::lower(text::trim(p->name)) == *active; });
    for (const auto* playlist : ordered) {
        std::vector<std::string> slideLines;
        for (const auto& presentation : playlist->presentations)
            for (const auto& slide : presentation.slides)
                if (auto line = contextSlideLine(slide)) slideLines.push_back(std::move(*line));
        if (slideLines.empty()) continue;
        const bool isActive = active && text::lower(text::trim(playlist->name)) == *active;
        lines.push_back("Playlist „" + playlist->name + "“" + (isActive ? " (aktiv)" : "") + ":");
        lines.insert(lines.end(), slideLines.begin(), slideLines.end());
    }
    std::string result;
    std::int64_t length = 0;
    for (const auto& line : lines) {
        const std::string separator = result.empty() ? "" : "\n";
        const auto lineLength = contextLength(line);
        if (length + lineLength + 1 <= maxCharacters - 2) {
            result += separator + line;
            length += contextLength(separator) + lineLength;
        } else if (!result.ends_with("…")) {
            result += separator + "…";
            length += contextLength(separator) + 1;
        }
    }
    return result;
}

std::string SlideContext::promptContextAround(std::string_view activePresentationUUID, std::int64_t activeLimit,
                                              std::int64_t neighborLimit) const
{
    const std::int64_t total = activeLimit + 2 * neighborLimit;
    const std::string wanted = text::upper(activePresentationUUID);
    const ContextPresentation *active = nullptr, *before = nullptr, *after = nullptr;
    for (const auto& playlist : playlists) {
        for (std::size_t i = 0; i < playlist.presentations.size() && !active; ++i) {
            if (text::upper(playlist.presentations[i].uuid) != wanted) continue;
            active = &playlist.presentations[i];
            if (i > 0) before = &playlist.presentations[i - 1];
            if (i + 1 < playlist.presentations.size()) after = &playlist.presentations[i + 1];
        }
        if (active) break;
    }
    if (!active) return promptContext(std::nullopt, total);
    std::vector<BibleReference> refs;
    for (const auto* p : {before, active, after}) {
        if (!p) continue;
        for (const auto& slide : p->slides) refs.insert(refs.end(), slide.references.begin(), slide.references.end());
    }
    std::vector<std::string> lines;
    if (auto bible = contextBibleLine(contextUniquePassages(refs), total / 4)) lines.push_back(std::move(*bible));
    auto add = [&](const ContextPresentation* p, std::int64_t limit, std::string_view marker) {
        if (!p) return;
        auto block = contextBlock(*p, limit, marker);
        lines.insert(lines.end(), block.begin(), block.end());
    };
    add(active, activeLimit, " (aktiv)");
    add(before, neighborLimit, " (davor)");
    add(after, neighborLimit, " (danach)");
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    if (contextLength(text) > total) {
        const auto bounds = text::graphemeBoundaries(text);
        text = text.substr(0, bounds[static_cast<std::size_t>(std::max<std::int64_t>(0, total - 1))]) + "…";
    }
    return text;
}

std::vector<std::string> SlideContext::recognitionHints() const
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& slide : allSlides()) {
        if (!slide.isReliable()) continue;
        std::size_t start = 0;
        const std::string_view all(slide.text);
        while (start <= all.size()) {
            const auto end = all.find('\n', start);
            auto piece = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            piece = text::trimIf(piece, [](char32_t c) { return c == ' ' || c == '\t'; });
            if (!piece.empty() && text::graphemeCount(piece) <= contextHintLineLimit &&
                seen.insert(std::string(piece)).second)
                out.emplace_back(piece);
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    return out;
}

std::vector<std::string> SlideContext::properNames(const std::string& text, const NameTagger& tagger)
{
    if (!tagger) return {};
    std::string kept;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t letters = 0;
        bool lower = false;
        for (std::size_t i = 0; i < line.size();) {
            const char32_t c = contextNext(line, i);
            if (!text::isLetter(c)) continue;
            ++letters;
            if (text::isLowercase(c)) lower = true;
        }
        if (letters <= 3 || lower) {
            if (!kept.empty()) kept += '\n';
            kept += line;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (const auto& reference : BibleReferenceParser::references(kept)) {
        const auto& words = reference.matchedText;
        if (words.empty()) continue;
        for (auto at = kept.find(words); at != std::string::npos; at = kept.find(words, at + 1))
            kept.replace(at, words.size(), " ");
    }
    std::vector<std::string> out;
    const auto& stop = contextNameStopList();
    for (const auto& token : tagger(kept)) {
        const auto trimmed =
            text::trimIf(token, [](char32_t c) { return text::isWhitespace(c) || text::isPunctuation(c); });
        std::vector<std::string> words;
        for (auto& w : contextWords(trimmed))
            if (words.empty() || text::lower(words.back()) != text::lower(w)) words.push_back(std::move(w));
        std::string name;
        for (const auto& w : words) name += (name.empty() ? "" : " ") + w;
        if (text::graphemeCount(name) <= 2 || !contextStartsUpper(name) || stop.contains(text::lower(name))) continue;
        if (std::all_of(words.begin(), words.end(),
                        [&](const std::string& w) { return stop.contains(text::lower(w)); }))
            continue;
        out.push_back(std::move(name));
    }
    return out;
}

std::vector<GlossarySuggestion> SlideContext::glossarySuggestions(const std::set<std::string>& existing,
                                                                  const NameTagger& tagger) const
{
    std::set<std::string> known;
    for (const auto& term : existing) known.insert(text::lower(term));
    std::vector<GlossarySuggestion> out;
    std::map<std::string, std::size_t> where;
    for (const auto& slide : allSlides()) {
        if (!slide.isReliable()) continue;
        std::set<std::string> onThisSlide;
        for (const auto& name : properNames(slide.text, tagger)) {
            const std::string key = text::lower(name);
            if (known.contains(key) || !onThisSlide.insert(key).second) continue;
            auto it = where.find(key);
            if (it == where.end()) {
                where[key] = out.size();
                out.push_back({name, "ProPresenter", 1});
                continue;
            }
            auto& suggestion = out[it->second];
            if (contextNaturalSpelling(name) && !contextNaturalSpelling(suggestion.term)) suggestion.term = name;
            ++suggestion.count;
        }
    }
    return out;
}

} // namespace kelvane
