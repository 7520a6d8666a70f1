#include "engine/SpeechModelInstaller.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <thread>
#include <utility>

#include "core/control/ControllerError.hpp"
#include "core/control/SpeechModelController.hpp"
#include "platform/speech/WhisperModelAssets.hpp"

namespace kelvane {

SpeechModelInstaller::SpeechModelInstaller(Install install, Changed changed)
    : install_(std::move(install)), changed_(std::move(changed))
{
}

SpeechModelInstaller::Install SpeechModelInstaller::fromHub(std::filesystem::path folder)
{
    return [folder = std::move(folder)](const std::string& name, const Progress& progress) {
        WhisperModelAssets::install(name, folder, progress);
    };
}

SpeechModelDownload SpeechModelInstaller::start(const std::string& name)
{
    const auto& names = SpeechModelController::names;
    if (std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == n; }) == std::end(names))
        throw ControllerError::badRequest("Unbekanntes Sprachmodell: " + name + " (tiny, base oder small)");
    SpeechModelDownload begun;
    {
        std::lock_guard lock(shared_->mutex);
        auto& state = shared_->state;
        if (state.running) {
            if (state.name == name) return state;
            throw ControllerError::badRequest("Sprachmodell " + state.name + " wird gerade geladen");
        }
        state = SpeechModelDownload{.name = name, .fraction = 0, .running = true, .installed = false, .error = {}};
        begun = state;
    }
    if (changed_) changed_(begun);
    std::thread([shared = shared_, install = install_, changed = changed_, name] {
        auto publish = [&](auto&& change) {
            SpeechModelDownload now;
            {
                std::lock_guard lock(shared->mutex);
                if (!change(shared->state)) return;
                now = shared->state;
            }
            if (changed) changed(now);
        };
        auto progress = [&](double fraction) {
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
            error = "Sprachmodell " + name + " nicht installiert";
        }
        publish([&](SpeechModelDownload& s) {
            s.running = false;
            s.installed = !error;
            if (!error) s.fraction = 1;
            s.error = error;
            return true;
        });
        shared->idle.notify_all();
    }).detach();
    return begun;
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
