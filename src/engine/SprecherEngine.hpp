#pragma once

// The speaker cards and cloned voices as the desktop's speaker pages drive them: the cards, the
// speaker choice, edits, photos, clone samples, clones and their previews. The defaults answer as
// an engine without speaker cards: nothing to list, every change refused with a text.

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
};

using SprecherEnginePtr = std::shared_ptr<SprecherEngine>;

} // namespace kelvane
