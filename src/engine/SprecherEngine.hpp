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

namespace kelvane {

// The answer of a speaker-card operation: the session's JSON document (or a preview's audio)
// on success, the text to show on failure. The engine always sets exactly one of the two.
struct AppAntwort {
    std::optional<std::string> daten;
    std::optional<std::string> fehler;

    static AppAntwort mitFehler(std::string text) { return AppAntwort{std::nullopt, std::move(text)}; }
    bool operator==(const AppAntwort&) const = default;
};

// An enrolment sample recorded from the session's audio input, as the sample section shows it.
// The session's sample recording answers it as it is.
struct AppSampleRecording {
    // Raised at each start: a page takes the file of the recording it started, once.
    std::uint64_t number = 0;
    bool running = false;
    // Recorded so far, or the length of the finished file.
    double seconds = 0;
    // A recording ends by itself at this length.
    double limit = 0;
    // The WAV file of the last finished recording.
    std::optional<std::filesystem::path> file;
    // What is recorded ("Replay: predigt.wav"), or why nothing can be (no input chosen, an
    // engine without recording).
    std::string input;
    std::optional<std::string> missingInput;
    // A refused start, a failed write, an input that delivered nothing.
    std::optional<std::string> error;
    bool operator==(const AppSampleRecording&) const = default;
};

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
