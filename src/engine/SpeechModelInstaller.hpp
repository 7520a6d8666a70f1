#pragma once

// Installs the recognizer model the operator chose, one at a time, on a thread of its own: a
// download takes minutes and blocks, and neither the engine strand nor a server connection may
// wait for it. The state is shared with that thread under a lock; the thread holds it, not the
// installer, so a session that ends during a download leaves the thread nothing to touch but
// the state and the models folder.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/pipeline/SpeechModelDownload.hpp"

namespace kelvane {

class SpeechModelInstaller {
public:
    using Progress = std::function<void(double)>;
    // Blocks until the model is installed; throws with a German text.
    using Install = std::function<void(const std::string& name, const Progress& progress)>;
    // Called on the download's thread after each change of the state worth a status (start,
    // whole percent, end).
    using Changed = std::function<void(const SpeechModelDownload&)>;

    explicit SpeechModelInstaller(Install install, Changed changed = {});

    // From the Hugging Face hub (WhisperModelAssets::install) into `folder`.
    static Install fromHub(std::filesystem::path folder);

    // Starts the download of `name` unless it runs already; ControllerError::badRequest for a
    // name not in SpeechModelController::names or while another model downloads.
    SpeechModelDownload start(const std::string& name);
    SpeechModelDownload state() const;
    // Until no download runs (tests).
    void waitIdle() const;

private:
    struct Shared {
        mutable std::mutex mutex;
        mutable std::condition_variable idle;
        SpeechModelDownload state;
    };
    Install install_;
    Changed changed_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

} // namespace kelvane
