#pragma once

// The on-device translator's model, downloaded on the operator's go: the session's
// TranslationModelController. The download runs on a thread of its own (SpeechModelInstaller
// with the translator's offer); the translator reads its folder at each request, so a new model
// serves the next sentence without a restart. Each role operation enters the session's strand
// first; the area sees the session only through its seam, on that strand. The download itself
// is a ModelDownloadArea's.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/TranslationModelController.hpp"
#include "engine/seam/SessionHost.hpp"
#include "engine/speech_model/ModelDownloadArea.hpp"

namespace kelvane {

class OnDeviceTranslator;

class SessionTranslationModel final : public TranslationModelController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    // The log and the hints are all the download needs of the session.
    using Host = SessionHost;

    struct Config {
        // The on-device translator, none in the editions without it; asked at each request,
        // since the makers decide.
        std::function<std::shared_ptr<OnDeviceTranslator>()> translator;
        // Whose end stops the download's last word from reaching the host (the session).
        std::weak_ptr<const void> owner;
    };

    // `executor`: the session's strand, where the role operations run.
    SessionTranslationModel(Host& host, boost::asio::any_io_executor executor, Config config);
    SessionTranslationModel(const SessionTranslationModel&) = delete;
    SessionTranslationModel& operator=(const SessionTranslationModel&) = delete;

    // The state of the last download asked for; none before any (the status then looks for
    // one an earlier run left unfinished).
    std::optional<SpeechModelDownload> download() const;

    // The role, from any executor.
    Task<SpeechModelDownload> translationModelDownload() override;
    Task<SpeechModelDownload> installTranslationModel(std::string name) override;
    // Stops the download under way; nothing while none runs.
    Task<void> cancel();

private:
    Config config_;
    ModelDownloadArea downloads_;
};

} // namespace kelvane
