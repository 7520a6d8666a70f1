#pragma once

// What the model downloads the operator starts have in common as areas of the session (the
// recognizer's, SessionSpeechModel, and the on-device translator's, SessionTranslationModel):
// one installer made at the first go, its state for the status, the operator's stop, and the
// end of a download told to the session on its strand, the hint and the log line, unless the
// session has ended by then. A model keeps what is its own: where its model comes from, which
// names it offers and what an installed model changes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/records/SpeechModelDownload.hpp"
#include "engine/seam/SessionHost.hpp"
#include "engine/speech_model/SpeechModelInstaller.hpp"

namespace kelvane {

class ModelDownloadArea {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    // The log and the hints are all a download needs of the session.
    using Host = SessionHost;

    struct Config {
        // The system hint a failed download sets and any other end clears.
        std::string hint;
        // Whose end stops the download's last word from reaching the host (the session).
        std::weak_ptr<const void> owner;
        // After a download that ended well, on the executor, once the hint is cleared.
        std::function<void(const SpeechModelDownload&)> installed;
    };

    // Where a model's first go makes its installer from.
    struct Source {
        SpeechModelInstaller::Install install;
        SpeechModelInstaller::Offer offer;
    };

    // `executor`: the session's strand, where the model's role operations run.
    ModelDownloadArea(Host& host, boost::asio::any_io_executor executor, Config config);
    ModelDownloadArea(const ModelDownloadArea&) = delete;
    ModelDownloadArea& operator=(const ModelDownloadArea&) = delete;

    const boost::asio::any_io_executor& executor() const { return executor_; }
    // The state of the last download asked for; none before any.
    std::optional<SpeechModelDownload> download() const;

    // On the executor: starts the download of `name` (ControllerError as
    // SpeechModelInstaller::start) and logs it. `source` is asked at the first go only.
    SpeechModelDownload start(const std::string& name, const std::function<Source()>& source);
    // From any executor: stops the download under way; nothing while none runs.
    Task<void> cancel();

private:
    Host& host_;
    const boost::asio::any_io_executor executor_;
    Config config_;
    // The offer's, for the texts: "Sprachmodell", "Übersetzungsmodell".
    std::string noun_;
    // Made at the operator's first request; shared with its download's thread.
    std::shared_ptr<SpeechModelInstaller> installer_;
};

} // namespace kelvane
