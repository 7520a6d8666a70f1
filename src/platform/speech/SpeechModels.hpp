#pragma once

// Where the PocketSphinx models live: one folder per locale under each search root. The
// first root that has a usable model for a locale wins. Default roots: the `models` folder
// in the program's data directory (further models the user installs), then the Debian
// model folder.
//
// A model folder holds an acoustic model (a folder with `mdef` and `means`, the folder
// itself or one below it), a pronunciation dictionary (`*.dict` or `*.dic`) and a language
// model (`*.lm.bin`, `*.lm` or `*.lm.DMP`), as the unpacked CMU Sphinx downloads do.
//
// Immutable after construction; safe to share between threads.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

struct SpeechModel {
    // Locale identifier the model serves, e.g. "en_US".
    std::string locale;
    std::filesystem::path acoustic;
    std::filesystem::path dictionary;
    std::filesystem::path languageModel;
    bool operator==(const SpeechModel&) const = default;
};

class SpeechModels {
public:
    explicit SpeechModels(std::vector<std::filesystem::path> roots);

    // Data directory's `models`, then /usr/share/pocketsphinx/model.
    static const SpeechModels& standard();
    static std::vector<std::filesystem::path> standardRoots();
    // The program's own models folder (Whisper's too): the data directory's `models`, or the
    // folder given here. Called by the program before any recognizer looks for a model.
    static std::filesystem::path modelsFolder();
    static void setModelsFolder(std::filesystem::path folder);

    // The model for a locale identifier ("de_DE"): a folder named like the locale in any
    // spelling (de_DE, de-DE, de-de, de_de), else one named after its language ("de").
    std::optional<SpeechModel> find(const std::string& locale) const;

    // Locale identifiers of all usable model folders, as found (for example "en-us" gives
    // "en_US", "de" gives "de").
    std::vector<std::string> locales() const;

    const std::vector<std::filesystem::path>& roots() const { return roots_; }

private:
    std::vector<std::filesystem::path> roots_;
};

} // namespace kelvane
