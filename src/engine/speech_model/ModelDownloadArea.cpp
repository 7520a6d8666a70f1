/*
 * Runs one model's downloads through a single installer, built by the first start and kept for
 * later ones. The installer's callback drops states that are still running and posts the final one
 * to the executor, where the hint is set or cleared and, on success, the installed handler runs.
 * The members have no lock, so start and download belong on the executor, while cancel enters it
 * itself.
 */
#include "engine/speech_model/ModelDownloadArea.hpp"

#include <utility>

#include <boost/asio/post.hpp>

#include "core/util/StrandEntry.hpp"

namespace kelvane {

ModelDownloadArea::ModelDownloadArea(Host& host, boost::asio::any_io_executor executor, Config config)
    : host_(host), executor_(std::move(executor)), config_(std::move(config))
{
}

std::optional<SpeechModelDownload> ModelDownloadArea::download() const
{
    if (installer_) return installer_->state();
    return std::nullopt;
}

SpeechModelDownload ModelDownloadArea::start(const std::string& name, const std::function<Source()>& source)
{
    if (!installer_) {
        auto ended = [this, owner = config_.owner, executor = executor_](const SpeechModelDownload& state) {
            // The window and the admin page follow the bar through the status they poll.
            if (state.running) return;
            boost::asio::post(executor, [this, owner, state] {
                // The area lives as long as its owner.
                auto alive = owner.lock();
                if (!alive) return;
                // Tested before the error, so a stopped download that also carries one clears the
                // hint instead of reporting a failure.
                if (state.cancelled) {
                    host_.systemHint(config_.hint, std::nullopt);
                } else if (state.error) {
                    host_.systemHint(config_.hint, noun_ + " " + state.name + " nicht geladen: " + *state.error);
                } else {
                    host_.systemHint(config_.hint, std::nullopt);
                    config_.installed(state);
                }
            });
        };
        auto made = source();
        // Copied before made.offer is moved into the installer below.
        noun_ = made.offer.noun;
        installer_ =
            std::make_shared<SpeechModelInstaller>(std::move(made.install), std::move(ended), std::move(made.offer));
    }
    // If this throws, the installer stays for the next try and nothing is logged.
    auto state = installer_->start(name);
    host_.note(LogLevel::info, noun_ + " " + state.name + " wird geladen");
    return state;
}

ModelDownloadArea::Task<void> ModelDownloadArea::cancel()
{
    KELVANE_ENTER_STRAND(executor_, cancel());
    if (installer_ && installer_->state().running) {
        installer_->cancel();
        host_.note(LogLevel::info, noun_ + " " + installer_->state().name + ": Download abgebrochen");
    }
}

} // namespace kelvane
