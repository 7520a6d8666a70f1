#pragma once

// The pronunciation tool of the admin page: what it offers, respelling suggestions from the
// language model, and voice previews of a word, a sample sentence or the probe sentence in any
// voice, kept as WAV bytes by a hash of voice, language and text. It is the session's
// PronunciationController in the session's role table: each role operation enters the
// session's strand first. It sees the session only through its seam (Host), on the session's
// strand.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/PronunciationController.hpp"
#include "core/util/JSON.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class ElevenCreditMeter;
class PronunciationAdvisor;
class PronunciationPreviewCache;
class VoiceDirector;

class SessionPronunciation : public PronunciationController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    // What the tool asks of the session beyond the shared operations.
    struct Host : SessionHost {
        // The configuration's advisor, else one for the settings' model that books its usage.
        virtual PronunciationAdvisor advisor() = 0;
        // The live service's voice director, else one made for previews.
        virtual std::shared_ptr<VoiceDirector> previewDirector() = 0;
        // The calibrated credit meter of the cloud voice.
        virtual ElevenCreditMeter& creditMeter() = 0;
        // The previews heard so far, by id.
        virtual PronunciationPreviewCache& previews() = 0;
    };

    // `executor`: the session's strand, where the role operations run.
    SessionPronunciation(Host& host, boost::asio::any_io_executor executor);
    SessionPronunciation(const SessionPronunciation&) = delete;
    SessionPronunciation& operator=(const SessionPronunciation&) = delete;

    // The role, from any executor.
    Task<Bytes> pronunciationInfoJSON() override;
    Task<Bytes> pronunciationSuggest(Bytes json) override;
    Task<Bytes> pronunciationPreview(Bytes json) override;
    Task<std::optional<Bytes>> pronunciationPreviewAudio(std::string id) override;

private:
    // A request's "language" when the settings or the default table know it, else "en".
    std::string requestLanguage(const JSON& request) const;

    Host& host_;
    const boost::asio::any_io_executor executor_;
};

} // namespace kelvane
