/*
 * Supplies the fallback behaviour of SprecherEngine for engines that override none or only some of
 * its methods. Calls that change something answer through AppAntwort::mitFehler with the same
 * text, the two lookups return an empty optional, and the three recording calls share one prepared
 * value. The coroutines hold no state and await nothing, so each answer is the same whatever was
 * called before.
 */
#include "engine/window/SprecherEngine.hpp"

namespace kelvane {

namespace {

constexpr const char* appEngineNotAvailable = "Nicht verfügbar";
constexpr const char* appEngineNoRecording = "Aufnahme nicht verfügbar";

// Shared by the state, start and stop calls, so the three give the same reason in missingInput.
AppSampleRecording noSampleRecording()
{
    AppSampleRecording out;
    out.missingInput = appEngineNoRecording;
    return out;
}

} // namespace

// The empty optional means no card data at all, which a caller can tell from an engaged but empty
// string.
SprecherEngine::Task<std::optional<SprecherEngine::Bytes>> SprecherEngine::sprecherkarten() { co_return std::nullopt; }

SprecherEngine::Task<AppAntwort> SprecherEngine::klonSamplePruefen(std::string, Path)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

SprecherEngine::Task<AppAntwort> SprecherEngine::stimmeKlonen(std::string, Path, bool, bool)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

SprecherEngine::Task<AppAntwort> SprecherEngine::klonLoeschen(std::string, std::string)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

SprecherEngine::Task<AppAntwort> SprecherEngine::klonHoerprobe(std::string, std::string)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

SprecherEngine::Task<AppAntwort> SprecherEngine::sprecherWaehlen(std::string)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

SprecherEngine::Task<AppAntwort> SprecherEngine::sprecherSpeichern(Bytes)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

SprecherEngine::Task<AppAntwort> SprecherEngine::sprecherLoeschen(std::string)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

SprecherEngine::Task<AppAntwort> SprecherEngine::sprecherFoto(std::string, std::optional<Bytes>)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

SprecherEngine::Task<std::optional<SprecherEngine::Path>> SprecherEngine::sprecherFotoDatei(std::string)
{
    co_return std::nullopt;
}

SprecherEngine::Task<AppSampleRecording> SprecherEngine::sampleRecording() { co_return noSampleRecording(); }

SprecherEngine::Task<AppSampleRecording> SprecherEngine::startSampleRecording()
{
    // Works on a fresh copy, so the error set below does not show up in later state or stop
    // answers.
    auto out = noSampleRecording();
    out.error = appEngineNoRecording;
    co_return out;
}

SprecherEngine::Task<AppSampleRecording> SprecherEngine::stopSampleRecording() { co_return noSampleRecording(); }

} // namespace kelvane
