// Merging the shipped standard glossary into the user's, and the texts the glossary gives
// the recognizer and the translation prompts.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "core/text/GlossaryIndex.hpp"
#include "core/text/GlossaryStore.hpp"
#include "core/text/Text.hpp"
#include "core/util/AtomicFile.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

std::string heardKey(std::string_view heard) { return text::nfc(text::lower(heard)); }

void mergeInto(GlossaryEntry& user, const GlossaryEntry& standard, const GlossaryStore::Replaced& replaced)
{
    const auto replacedForTerm = replaced.find(standard.term);
    for (const auto& [language, rendering] : standard.translations) {
        auto current = user.translations.find(language);
        const std::string_view mine =
            current == user.translations.end() ? std::string_view() : text::trim(current->second);
        bool take = mine.empty();
        if (!take && replacedForTerm != replaced.end()) {
            if (auto old = replacedForTerm->second.find(language); old != replacedForTerm->second.end())
                take = std::find(old->second.begin(), old->second.end(), mine) != old->second.end();
        }
        if (take) user.translations.insert_or_assign(language, rendering);
    }
    if (user.note.empty()) user.note = standard.note;
    if (user.group.empty()) user.group = standard.group;
    if (user.rule.empty()) user.rule = standard.rule;
    if (!user.core) user.core = standard.core;
    std::unordered_set<std::string> heard;
    for (const auto& form : user.misheard) heard.insert(heardKey(form.heard));
    for (const auto& form : standard.misheard)
        if (!heard.contains(heardKey(form.heard))) user.misheard.push_back(form);
}

} // namespace

void GlossaryStore::note(std::string line)
{
    spdlog::warn("Glossar: {}", line);
    loadNotes_.push_back(std::move(line));
}

fs::path GlossaryStore::standardVersionURL() const { return url_.parent_path() / "glossary.standard-version"; }

std::vector<GlossaryEntry> GlossaryStore::merge(std::vector<GlossaryEntry> user,
                                                const std::vector<GlossaryEntry>& standard, const Replaced& replaced)
{
    std::unordered_map<std::string, const GlossaryEntry*> byTerm;
    for (const auto& entry : standard) byTerm.try_emplace(text::nfc(entry.term), &entry);
    std::unordered_set<std::string> userTerms;
    std::vector<GlossaryEntry> out;
    out.reserve(user.size() + standard.size());
    for (auto& entry : user) {
        std::string key = text::nfc(entry.term);
        if (auto it = byTerm.find(key); it != byTerm.end()) mergeInto(entry, *it->second, replaced);
        userTerms.insert(std::move(key));
        out.push_back(std::move(entry));
    }
    for (const auto& entry : standard)
        if (!userTerms.contains(text::nfc(entry.term))) out.push_back(entry);
    return normalized(std::move(out));
}

namespace {

std::string versionReadFailure(const fs::path& file)
{
    std::error_code ec;
    if (fs::is_directory(file, ec)) return "an Stelle der Datei steht ein Ordner";
    if (::access(file.c_str(), R_OK) != 0 && (errno == EACCES || errno == EPERM)) return "keine Leserechte";
    return "Lesefehler der Datenplatte";
}

} // namespace

int GlossaryStore::loadMergingStandard(const std::optional<StandardGlossary>& standard)
{
    const bool existed = readEntries();
    removeStaleTemporaries(standardVersionURL());

    if (!standard || standard->entries.empty()) {
        if (!existed) save();
        return 0;
    }
    const fs::path versionFile = standardVersionURL();
    const std::string versionName = versionFile.filename().string();
    std::optional<std::string> merged;
    // Whether the version may be written: not over a file that could not be read, nor over
    // bytes that are no version text, before they are kept aside.
    bool writable = true;
    try {
        merged = readStoreFile(versionFile, storeFileLimit);
    } catch (const FileError&) {
        writable = false;
        // The operator reads why in words; the reader's text names the machine's path.
        note(versionName + " nicht lesbar, bleibt liegen; das Standard-Glossar wird bei jedem Start abgeglichen (" +
             versionReadFailure(versionFile) + ")");
    }
    if (merged && !text::isValidUTF8(*merged)) {
        try {
            note(versionName + " enthält ungültiges UTF-8, beiseitegelegt als " +
                 keepAside(versionFile, "unlesbar").filename().string());
        } catch (const FileError& e) {
            writable = false;
            note(versionName + " enthält ungültiges UTF-8 und ist nicht beiseitelegbar, bleibt liegen (" + e.what() +
                 ")");
        }
        merged.reset();
    }
    if (merged && existed && text::trim(*merged) == standard->version) return 0;

    const auto before = static_cast<int>(entries_.size());
    entries_ = merge(std::move(entries_), standard->entries, standard->replaced);
    save();
    if (writable) {
        try {
            writeFileAtomically(versionFile, standard->version);
        } catch (const FileError& e) {
            note("Stand des Standard-Glossars nicht gespeichert, der Abgleich läuft beim nächsten Start erneut (" +
                 std::string(e.what()) + ")");
        }
    }
    return static_cast<int>(entries_.size()) - before;
}

const std::vector<std::string>& GlossaryStore::hintGroupOrder()
{
    static const std::vector<std::string> order{"Namen",
                                                "Kelvane-Begriffe",
                                                "Events",
                                                "Communities/Gruppen/Bereiche",
                                                "Denglisch",
                                                "Orte/Webseiten/Apps",
                                                "Geld & Geben",
                                                "Bibel",
                                                "Christliche Fachbegriffe"};
    return order;
}

std::vector<std::string> GlossaryStore::contextualStrings(const std::vector<GlossaryEntry>& entries, std::size_t limit)
{
    std::vector<std::string> out;
    if (limit == 0) return out;
    const auto& groups = hintGroupOrder();
    std::vector<std::pair<int, std::size_t>> ranked;
    ranked.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        int rank = 10;
        if (entries[i].isAlwaysInPrompt()) {
            rank = 0;
        } else if (auto it = std::find(groups.begin(), groups.end(), entries[i].group); it != groups.end()) {
            rank = 1 + static_cast<int>(it - groups.begin());
        }
        ranked.emplace_back(rank, i);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::unordered_set<std::string> seen;
    for (const auto& [rank, index] : ranked) {
        for (auto& form : GlossaryIndex::surfaceForms(entries[index].term)) {
            if (!seen.insert(text::nfc(text::lower(form))).second) continue;
            out.push_back(std::move(form));
            if (out.size() >= limit) return out;
        }
    }
    return out;
}

std::string GlossaryStore::promptText(const std::vector<GlossaryEntry>& entries,
                                      const std::vector<std::string>& languages)
{
    std::string out;
    for (const auto& entry : entries) {
        const std::string_view term = text::trim(entry.term);
        if (term.empty()) continue;
        std::string parts;
        for (const auto& code : languages) {
            auto it = entry.translations.find(code);
            if (it == entry.translations.end()) continue;
            const std::string_view rendering = text::trim(it->second);
            if (rendering.empty()) continue;
            if (!parts.empty()) parts += "; ";
            parts += code + ": " + std::string(rendering);
        }
        std::string line(term);
        line += parts.empty() ? " \u2192 unverändert übernehmen" : " \u2192 " + parts;
        if (const std::string_view note = text::trim(entry.note); !note.empty()) line += " (" + std::string(note) + ")";
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

} // namespace kelvane
