#pragma once

// The speaker cards and cloned voices as the desktop's speaker pages drive them: the cards, the
// speaker choice, edits, photos, clone samples, clones and their previews. The defaults answer as
// an engine without speaker cards: nothing to list, every change refused with a text.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "engine/records/SpeakerAnswers.hpp"

namespace kelvane {

class SpeakerEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;

    virtual ~SpeakerEngine() = default;

    virtual Task<std::optional<Bytes>> speakerCards();
    virtual Task<AppAnswer> cloneSampleCheck(std::string card, Path file);
    virtual Task<AppAnswer> voiceClone(std::string card, Path file, bool doClone, bool consented);
    virtual Task<AppAnswer> cloneDelete(std::string card, std::string voice);
    virtual Task<AppAnswer> clonePreview(std::string voice, std::string language);
    virtual Task<AppAnswer> setSpeakerMode(std::string mode);
    virtual Task<AppAnswer> speakerSave(Bytes json);
    virtual Task<AppAnswer> speakerDelete(std::string card);
    // Absent picture: the photo is removed.
    virtual Task<AppAnswer> speakerPhoto(std::string card, std::optional<Bytes> picture);
    virtual Task<std::optional<Path>> speakerPhotoFile(std::string card);
    // The sample recording: its state, a start (refused with a text when no input is chosen or
    // one runs) and a stop, which writes the file; stopping what has ended answers the state.
    virtual Task<AppSampleRecording> sampleRecording();
    virtual Task<AppSampleRecording> startSampleRecording();
    virtual Task<AppSampleRecording> stopSampleRecording();
};

using SpeakerEnginePtr = std::shared_ptr<SpeakerEngine>;

} // namespace kelvane
