#pragma once

// The recognizer model the operator installs by name: the session's SpeechModelController. The
// download runs on a thread of its own (SpeechModelInstaller); once it is installed the
// settings name it (whisperModel), and the recognizer, which looks for its model at each start
// of listening, takes it at the next start; the one in use keeps working meanwhile and after a
// failure. Each role operation enters the session's strand first; the area sees the session
// only through its seam, on that strand. The download itself is a ModelDownloadArea's.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/SpeechModelController.hpp"
#include "engine/seam/SessionHost.hpp"
#include "engine/speech_model/ModelDownloadArea.hpp"
#include "engine/speech_model/SpeechModelInstaller.hpp"

namespace kelvane {

class SessionSpeechModel final : public SpeechModelController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    // The log, the settings and the hints are all the downloads need of the session.
    using Host = SessionHost;

    struct Config {
        // The models' folder: where an earlier run's unfinished download is looked for and
        // where the hub's install puts the model.
        std::filesystem::path folder;
        // A test's own install instead of the hub's; it has no folder of downloads either.
        SpeechModelInstaller::Install install;
        // Whose end stops the download's last word from reaching the host (the session).
        std::weak_ptr<const void> owner;
    };

    // `executor`: the session's strand, where the role operations run.
    SessionSpeechModel(Host& host, boost::asio::any_io_executor executor, Config config);
    SessionSpeechModel(const SessionSpeechModel&) = delete;
    SessionSpeechModel& operator=(const SessionSpeechModel&) = delete;

    // A model whose download an earlier run left unfinished, until the next go; none with a
    // test's own install.
    const std::optional<std::string>& unfinished() const { return unfinished_; }
    // The state the status shows: the last download asked for, else the unfinished one; none
    // before either.
    std::optional<SpeechModelDownload> download() const;

    // The role, from any executor.
    Task<SpeechModelDownload> speechModelDownload() override;
    Task<SpeechModelDownload> installSpeechModel(std::string name) override;
    // Stops the download under way; nothing while none runs.
    Task<void> cancel();

private:
    Config config_;
    std::optional<std::string> unfinished_;
    ModelDownloadArea downloads_;
};

} // namespace kelvane
