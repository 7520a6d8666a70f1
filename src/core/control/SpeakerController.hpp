#pragma once

// The speaker cards of the service: their list and edits, the speaker choice, voice samples for
// recognition, cloned voices and photos. The answers are the session's JSON documents; the
// defaults answer as a session without speaker cards: empty reads, refused writes.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class SpeakerController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;

    virtual ~SpeakerController() = default;

    virtual Task<Bytes> speakersJSON();
    virtual Task<Bytes> saveSpeaker(Bytes json);
    virtual Task<Bytes> deleteSpeaker(std::string id);
    virtual Task<Bytes> setSpeakerMode(std::string mode);
    virtual Task<Bytes> enrollSpeaker(std::string id, Bytes audio, std::string fileExtension);
    virtual Task<Bytes> enrollSpeakerLive(std::string id, double seconds);
    virtual Task<Bytes> cloneSpeakerVoice(std::string id, Bytes audio, std::string fileExtension, bool consent,
                                          bool enroll, std::optional<double> start, std::optional<double> end);
    virtual Task<Bytes> checkCloneSample(std::string id, Bytes audio, std::string fileExtension,
                                         std::optional<double> start, std::optional<double> end);
    virtual Task<Bytes> deleteSpeakerClone(std::string id, std::string voiceID);
    virtual Task<Bytes> setSpeakerPhoto(std::string id, Bytes image);
    virtual Task<Bytes> deleteSpeakerPhoto(std::string id);
    virtual Task<std::optional<Path>> speakerPhotoFile(std::string id);
    virtual Task<Bytes> importSpeakers(Bytes json);
    virtual Task<Bytes> speakerCardsJSON();
};

using SpeakerControllerPtr = std::shared_ptr<SpeakerController>;

} // namespace kelvane
