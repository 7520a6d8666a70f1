#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// The on-device translator's name as peers, the JSON and the translator tracker read it; the
// operator reads where it translates instead, since no Apple service runs on this machine.
inline constexpr std::string_view onDeviceTranslatorName = "Apple (offline)";
inline constexpr std::string_view onDeviceTranslatorShown = "Übersetzer auf diesem Computer";

// A translator's name as the operator reads it: "Übersetzer auf diesem Computer" for the
// on-device one.
inline std::string translatorShownName(std::string_view name)
{
    return std::string(name == onDeviceTranslatorName ? onDeviceTranslatorShown : name);
}

// One target's translation, with how sure the model was of the word pieces it chose.
struct OnDeviceOutput {
    std::string text;
    // The natural log of the probability the model gave each piece it chose: their mean and the
    // lowest (0 when the model does not say, as if it were sure), and how many there were.
    double meanLogProb = 0;
    double minLogProb = 0;
    int tokens = 0;
    // The English it was translated from, where the model went through English.
    std::string via;

    OnDeviceOutput() = default;
    // A text without a word on the model's confidence.
    OnDeviceOutput(std::string translation) : text(std::move(translation)) {} // NOLINT: implicit on purpose
};

// One loaded translation model that runs on this machine. Calls may come from several threads at
// once; the implementation serialises whatever its runtime cannot share.
class OnDeviceModel {
public:
    virtual ~OnDeviceModel() = default;

    // The model's name on the hub, for example "google/flan-t5-base".
    virtual std::string name() const = 0;

    // Translates `text` from `source` into every one of `targets` at once and calls
    // `done(index, output)` once for each target as it finishes, in the order they finish,
    // on the calling thread; `index` is the target's position in `targets`. The output is only
    // the translation, capped relative to the length of `text`. Returns when every target has
    // finished or `stop` was requested (the unfinished ones are then never reported). Throws
    // std::runtime_error with a German text when the model cannot run.
    virtual void translate(std::string_view text, std::string_view source, const std::vector<std::string>& targets,
                           const std::function<void(std::size_t, OnDeviceOutput)>& done, std::stop_token stop) = 0;
};

// A model known by name, installed or offered for download, with the language codes it
// translates between (the codes of the system's language table: "de", "en", "uk", …).
struct OnDeviceModelInfo {
    std::string name;
    std::vector<std::string> languages;
    // Empty while the model is not installed.
    std::filesystem::path file;
};

// The models folder together with the hub model chosen for download.
class OnDeviceModelCatalog {
public:
    virtual ~OnDeviceModelCatalog() = default;

    // Installed models, read from the folder each time, with the languages written beside each,
    // in the order they serve: a pair is translated by the first that covers it.
    virtual std::vector<OnDeviceModelInfo> installed() const = 0;
    // The hub model that would be downloaded for a pair no installed model covers.
    virtual OnDeviceModelInfo chosen() const = 0;
    // Loads an installed model; throws std::runtime_error with a German text when it is broken.
    virtual std::shared_ptr<OnDeviceModel> load(const OnDeviceModelInfo& model) = 0;
    // Downloads (and where needed converts) a model by name into the folder; only ever on the
    // user's go. `progress` gets the fraction done; throws std::runtime_error with a German text.
    virtual void install(const std::string& name, const std::function<void(double)>& progress,
                         std::stop_token stop) = 0;
    // Whether a download of `name` stopped before its end left its part in the folder, for the
    // next install to resume. None by default.
    virtual bool unfinished(const std::string& name) const
    {
        (void)name;
        return false;
    }
};

} // namespace kelvane
