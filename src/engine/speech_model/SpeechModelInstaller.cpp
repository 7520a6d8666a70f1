#include "engine/speech_model/SpeechModelInstaller.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/control/ControllerError.hpp"
#include "core/control/SpeechModelController.hpp"
#include "core/util/AtomicFile.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/WhisperModelAssets.hpp"
#include "platform/speech/WhisperModelProof.hpp"
#include "platform/speech/WhisperModels.hpp"

namespace kelvane {

namespace {

// Where a new recognizer model waits for its proof: inside the models folder (so the move is a
// rename), but not a file the recognizer lists.
constexpr const char* trialFolder = ".neues-modell";

} // namespace

SpeechModelInstaller::SpeechModelInstaller(Install install, Changed changed, Offer offer)
    : install_(std::move(install)), changed_(std::move(changed)), offer_(std::move(offer))
{
}

SpeechModelInstaller::Offer SpeechModelInstaller::Offer::speech()
{
    return Offer{[] {
                     return std::vector<std::string>(std::begin(SpeechModelController::names),
                                                     std::end(SpeechModelController::names));
                 },
                 "Sprachmodell"};
}

SpeechModelInstaller::Prove SpeechModelInstaller::defaultProof() { return &WhisperModelProof::check; }

SpeechModelInstaller::Install SpeechModelInstaller::fromHub(std::filesystem::path folder, Prove prove)
{
    namespace fs = std::filesystem;
    return [folder = std::move(folder), prove = std::move(prove)](const std::string& name, const Progress& progress) {
        // A sound model already in place is in use or was proven before.
        if (auto file = WhisperModels::fileName(name); file && fs::exists(folder / *file)) {
            try {
                WhisperModels::check(folder / *file);
                if (progress) progress(1.0);
                return;
            } catch (const SpeechModelError&) {
                // A broken file is replaced by the download.
            }
        }
        const auto trial = folder / trialFolder;
        // Removed once empty: a piece kept for a resume keeps it.
        struct EmptyFolderGoes {
            fs::path folder;
            ~EmptyFolderGoes()
            {
                std::error_code ignored;
                fs::remove(folder, ignored);
            }
        } trialGoes{trial};
        const auto fetched = WhisperModelAssets::install(name, trial, progress);
        const auto why = prove ? prove(fetched) : std::nullopt;
        std::error_code ec;
        if (why) {
            fs::remove(fetched, ec);
            throw SpeechModelError(*why + "; das bisherige Modell bleibt in Gebrauch");
        }
        fs::rename(fetched, folder / fetched.filename(), ec);
        if (ec) throw SpeechModelError("Whisper-Modell: " + folder.string() + " nicht beschreibbar");
        syncFolder(folder);
    };
}

SpeechModelDownload SpeechModelInstaller::start(const std::string& name)
{
    const auto names = offer_.names ? offer_.names() : std::vector<std::string>{};
    const std::string& noun = offer_.noun;
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        std::string offered;
        for (std::size_t i = 0; i < names.size(); ++i)
            offered += (i == 0 ? "" : i + 1 == names.size() ? " oder " : ", ") + names[i];
        throw ControllerError::badRequest("Unbekanntes " + noun + ": " + name +
                                          (offered.empty() ? " (keines angeboten)" : " (" + offered + ")"));
    }
    SpeechModelDownload begun;
    {
        std::lock_guard lock(shared_->mutex);
        auto& state = shared_->state;
        if (state.running) {
            if (state.name == name) return state;
            throw ControllerError::badRequest(noun + " " + state.name + " wird gerade geladen");
        }
        state = SpeechModelDownload{.name = name, .fraction = 0, .running = true, .installed = false, .error = {}};
        shared_->cancelled = false;
        begun = state;
    }
    if (changed_) changed_(begun);
    std::thread([shared = shared_, install = install_, changed = changed_, name, noun] {
        // Told under the lock, so that once the installer is gone (the session ended) nothing is
        // handed to a strand whose io_context may be destroyed next.
        auto publish = [&](auto&& change) {
            std::lock_guard lock(shared->mutex);
            if (!change(shared->state) || shared->gone) return;
            if (changed) changed(shared->state);
        };
        auto progress = [&](double fraction) {
            {
                std::lock_guard lock(shared->mutex);
                // Ends the download at its next piece: nobody is left to take the model.
                if (shared->gone || shared->cancelled) throw std::runtime_error(noun + " " + name + " abgebrochen");
            }
            fraction = std::clamp(fraction, 0.0, 1.0);
            publish([&](SpeechModelDownload& s) {
                // A status per whole percent is enough for a bar and keeps the strand quiet.
                bool step = std::floor(fraction * 100) != std::floor(s.fraction * 100);
                s.fraction = fraction;
                return step;
            });
        };
        std::optional<std::string> error;
        try {
            install(name, progress);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = noun + " " + name + " nicht installiert";
        }
        publish([&](SpeechModelDownload& s) {
            s.running = false;
            s.installed = !error;
            if (!error) s.fraction = 1;
            // Stopped on purpose, whatever the install said on its way out: no failure.
            s.cancelled = error && shared->cancelled;
            s.error = s.cancelled ? std::nullopt : error;
            return true;
        });
        shared->idle.notify_all();
    }).detach();
    return begun;
}

SpeechModelInstaller::~SpeechModelInstaller()
{
    std::lock_guard lock(shared_->mutex);
    shared_->gone = true;
}

void SpeechModelInstaller::cancel()
{
    std::lock_guard lock(shared_->mutex);
    if (shared_->state.running) shared_->cancelled = true;
}

SpeechModelDownload SpeechModelInstaller::state() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->state;
}

void SpeechModelInstaller::waitIdle() const
{
    std::unique_lock lock(shared_->mutex);
    shared_->idle.wait(lock, [&] { return !shared_->state.running; });
}

} // namespace kelvane
