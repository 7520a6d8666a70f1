#pragma once

// Installs the model the operator chose (the recognizer's, or the on-device translator's with an
// Offer of its own), one at a time, on a thread of its own: a
// download takes minutes and blocks, and neither the engine strand nor a server connection may
// wait for it. The state is shared with that thread under a lock; the thread holds it, not the
// installer, so a session that ends during a download leaves the thread nothing to touch but
// the state and the models folder.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/records/SpeechModelDownload.hpp"

namespace kelvane {

class SpeechModelInstaller {
public:
    using Progress = std::function<void(double)>;
    // Blocks until the model is installed; throws with a German text.
    using Install = std::function<void(const std::string& name, const Progress& progress)>;
    // Called on the download's thread after each change of the state worth a status (start,
    // whole percent, end).
    using Changed = std::function<void(const SpeechModelDownload&)>;

    // Which names may be installed and what the texts call them.
    struct Offer {
        // Asked at each start; the recognizer's are SpeechModelController::names.
        std::function<std::vector<std::string>()> names;
        // "Sprachmodell", "Übersetzungsmodell".
        std::string noun;
        static Offer speech();
    };

    explicit SpeechModelInstaller(Install install, Changed changed = {}, Offer offer = Offer::speech());
    // A download under way stops at its next piece and tells nobody.
    ~SpeechModelInstaller();
    SpeechModelInstaller(const SpeechModelInstaller&) = delete;
    SpeechModelInstaller& operator=(const SpeechModelInstaller&) = delete;

    // Nothing when the model file at the path may replace the one in use, else why not (German).
    using Prove = std::function<std::optional<std::string>(const std::filesystem::path&)>;
    // From the Hugging Face hub (WhisperModelAssets::install) into `folder`: fetched into a
    // folder of its own beside the models, where the recognizer does not look, and moved to
    // the models only once `prove` passed it (by default a short decode of a spoken sentence,
    // WhisperModelProof); a model that fails is removed and the one in use stays.
    static Install fromHub(std::filesystem::path folder, Prove prove = defaultProof());
    static Prove defaultProof();

    // Starts the download of `name` unless it runs already; ControllerError::badRequest for a
    // name the offer does not hold or while another model downloads.
    SpeechModelDownload start(const std::string& name);
    // The operator's stop: the download under way ends at its next piece, keeping what it has
    // fetched for the next go, and its state says it was cancelled (no error). Nothing while
    // none runs.
    void cancel();
    SpeechModelDownload state() const;
    // Until no download runs (tests).
    void waitIdle() const;

private:
    struct Shared {
        mutable std::mutex mutex;
        mutable std::condition_variable idle;
        SpeechModelDownload state;
        bool gone = false;
        bool cancelled = false;
    };
    Install install_;
    Changed changed_;
    Offer offer_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

} // namespace kelvane
