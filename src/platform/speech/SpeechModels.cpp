/*
 * Finds usable speech models on disk in locale folders under a list of roots. find() goes from a
 * locale to possible folder names, locales() from existing folder names to locales; both let
 * modelIn() decide whether a folder holds a complete model. Folders that are missing or cannot be
 * read count as having none. standard() fixes its roots at its first call, so setModelsFolder()
 * has an effect on it only before that.
 */
#include "platform/speech/SpeechModels.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include "core/util/AppPaths.hpp"

namespace kelvane {
namespace fs = std::filesystem;

namespace {

// Depth counts from 0 for direct children, so entries down to a/b/c/d are listed, but the contents
// of d are not.
constexpr int searchDepth = 3;

bool endsWith(const std::string& text, std::string_view tail)
{
    // The size check comes first because the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lower(std::string text)
{
    // The cast matters for bytes above 127, as in UTF-8 names: std::tolower is undefined for
    // negative values.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isAcousticModel(const fs::path& folder)
{
    std::error_code ec;
    return fs::is_regular_file(folder / "mdef", ec) && fs::is_regular_file(folder / "means", ec);
}

// Entries of a folder tree up to searchDepth, sorted, so the choice is the same on every run.
std::vector<fs::directory_entry> tree(const fs::path& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    // An error ends the walk but keeps the entries gathered so far.
    for (; !ec && it != end; it.increment(ec)) {
        // Must come before the increment, which would otherwise step into this folder.
        if (it.depth() >= searchDepth) it.disable_recursion_pending();
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().native() < b.path().native(); });
    return entries;
}

std::optional<SpeechModel> modelIn(const fs::path& folder, const std::string& locale)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    SpeechModel model{locale, {}, {}, {}};
    std::optional<fs::path> phoneLm;
    // The folder itself goes before any subfolder; below it, the first match in sorted order wins
    // for each of the three parts.
    if (isAcousticModel(folder)) model.acoustic = folder;
    for (const auto& entry : tree(folder)) {
        const auto& path = entry.path();
        auto name = lower(path.filename().string());
        if (entry.is_directory(ec)) {
            if (model.acoustic.empty() && isAcousticModel(path)) model.acoustic = path;
        } else if (entry.is_regular_file(ec)) {
            if (model.dictionary.empty() && (endsWith(name, ".dict") || endsWith(name, ".dic"))) {
                // Names were lowered above, so "X.DIC" counts as well, and a file ending in
                // ".lm.DMP" matches the lower-case tail below.
                model.dictionary = path;
            } else if (endsWith(name, ".lm.bin") || endsWith(name, ".lm") || endsWith(name, ".lm.dmp")) {
                // A phone language model decodes phonemes, not words.
                if (name.find("phone") != std::string::npos) {
                    if (!phoneLm) phoneLm = path;
                } else if (model.languageModel.empty()) {
                    model.languageModel = path;
                }
            }
        }
    }
    // An incomplete folder is no model at all, which lets find() go on to the next name or root.
    if (model.acoustic.empty() || model.dictionary.empty() || model.languageModel.empty()) return std::nullopt;
    return model;
}

// "de_DE" -> {"de_DE", "de-DE", "de-de", "de_de", "de"}.
std::vector<std::string> folderNames(const std::string& locale)
{
    // The order is the order of search: the locale as given, its other spellings, then the bare
    // language. A locale without a region, such as "de", yields just itself.
    std::vector<std::string> names{locale};
    auto dashed = locale;
    std::replace(dashed.begin(), dashed.end(), '_', '-');
    auto underscored = locale;
    std::replace(underscored.begin(), underscored.end(), '-', '_');
    for (const auto& n : {dashed, lower(dashed), underscored, lower(underscored)})
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    auto cut = locale.find_first_of("_-");
    if (cut != std::string::npos) names.push_back(lower(locale.substr(0, cut)));
    return names;
}

// Folder name to locale identifier: "en-us" -> "en_US", "de" -> "de".
std::string localeOfFolder(const std::string& name)
{
    // Only the first separator splits the name; all after it is put in upper case, so "EN-us"
    // becomes "en_US".
    auto cut = name.find_first_of("_-");
    if (cut == std::string::npos) return lower(name);
    auto region = name.substr(cut + 1);
    for (auto& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return lower(name.substr(0, cut)) + "_" + region;
}

} // namespace

SpeechModels::SpeechModels(std::vector<fs::path> roots) : roots_(std::move(roots)) {}

namespace {
std::optional<fs::path>& modelsFolderOverride()
{
    // A static inside the function is ready whenever it is first used, even during the start-up of
    // other statics. Access to the value is not locked.
    static std::optional<fs::path> folder;
    return folder;
}
} // namespace

fs::path SpeechModels::modelsFolder()
{
    if (auto& folder = modelsFolderOverride()) return *folder;
    return AppPaths::supportDirectory() / "models";
}

void SpeechModels::setModelsFolder(fs::path folder) { modelsFolderOverride() = std::move(folder); }

// The order decides precedence: for the same folder name, a model in the program's own folder
// hides the system's.
std::vector<fs::path> SpeechModels::standardRoots() { return {modelsFolder(), "/usr/share/pocketsphinx/model"}; }

const SpeechModels& SpeechModels::standard()
{
    static const SpeechModels models(standardRoots());
    return models;
}

std::optional<SpeechModel> SpeechModels::find(const std::string& locale) const
{
    // Names form the outer loop, so a closer name in a later root beats a looser one in an earlier
    // root: for "de_DE", "de-DE" in the second root wins over "de" in the first. The model carries
    // the locale asked for, here "de_DE", even when it came from "de".
    for (const auto& name : folderNames(locale)) {
        for (const auto& root : roots_) {
            if (auto model = modelIn(root / name, locale)) return model;
        }
    }
    return std::nullopt;
}

std::vector<std::string> SpeechModels::locales() const
{
    // The set merges duplicates and sorts: "en-us" under two roots gives one "en_US".
    std::set<std::string> found;
    for (const auto& root : roots_) {
        std::error_code ec;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_directory(ec)) continue;
            auto locale = localeOfFolder(it->path().filename().string());
            // Each candidate's tree is walked on every call and nothing is cached, so models
            // installed meanwhile show up.
            if (modelIn(it->path(), locale)) found.insert(locale);
        }
    }
    return {found.begin(), found.end()};
}

} // namespace kelvane
