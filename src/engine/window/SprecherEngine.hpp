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

class SprecherEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;

    virtual ~SprecherEngine() = default;

    virtual Task<std::optional<Bytes>> sprecherkarten();
    virtual Task<AppAntwort> klonSamplePruefen(std::string karte, Path datei);
    virtual Task<AppAntwort> stimmeKlonen(std::string karte, Path datei, bool klonen, bool einverstanden);
    virtual Task<AppAntwort> klonLoeschen(std::string karte, std::string stimme);
    virtual Task<AppAntwort> klonHoerprobe(std::string stimme, std::string sprache);
    virtual Task<AppAntwort> sprecherWaehlen(std::string mode);
    virtual Task<AppAntwort> sprecherSpeichern(Bytes json);
    virtual Task<AppAntwort> sprecherLoeschen(std::string karte);
    // Absent picture: the photo is removed.
    virtual Task<AppAntwort> sprecherFoto(std::string karte, std::optional<Bytes> bild);
    virtual Task<std::optional<Path>> sprecherFotoDatei(std::string karte);
    // The sample recording: its state, a start (refused with a text when no input is chosen or
    // one runs) and a stop, which writes the file; stopping what has ended answers the state.
    virtual Task<AppSampleRecording> sampleRecording();
    virtual Task<AppSampleRecording> startSampleRecording();
    virtual Task<AppSampleRecording> stopSampleRecording();
};

using SprecherEnginePtr = std::shared_ptr<SprecherEngine>;

} // namespace kelvane
