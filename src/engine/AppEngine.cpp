#include "engine/AppEngine.hpp"

#include "core/pipeline/Language.hpp"
#include "core/util/RandomToken.hpp"
#include "core/voice/MacVoices.hpp"

namespace kelvane {

namespace {

constexpr const char* appEngineNotAvailable = "Nicht verfügbar";
constexpr const char* appEngineNoKopplung = "Kopplung nicht verfügbar";

} // namespace

AppLogLine::AppLogLine(double t_, LogLevel level_, std::string message_)
    : id(randomUUID()), t(t_), level(level_), message(std::move(message_))
{
}

AppEngine::Task<void> AppEngine::setInputMeterVisible(bool) { co_return; }

AppEngine::Task<ListenStatus> AppEngine::setListening(std::optional<bool>, std::optional<double>)
{
    ListenStatus status;
    status.on = false;
    status.volume = 0.8;
    status.feedbackRisk = false;
    status.error = "Reinhören nicht verfügbar";
    status.source = "input";
    co_return status;
}

AppEngine::Task<ListenStatus> AppEngine::setListening(std::optional<bool> on, std::optional<double> volume,
                                                      std::optional<std::string>)
{
    co_return co_await setListening(on, volume);
}

AppEngine::Task<void> AppEngine::setOutputMetering(bool) { co_return; }
AppEngine::Task<void> AppEngine::keepLanguage(std::string) { co_return; }
AppEngine::Task<void> AppEngine::setOnlineAccess(bool) { co_return; }
AppEngine::Task<void> AppEngine::restoreSpeakerMode(std::string) { co_return; }
AppEngine::Task<void> AppEngine::restoreSourceLanguage(SourceLanguage) { co_return; }
AppEngine::Task<void> AppEngine::setPredigtsprache(std::string, bool) { co_return; }

AppEngine::Task<AppVoiceSetup> AppEngine::voiceSetup()
{
    AppVoiceSetup setup;
    for (const auto& language : Language::defaults()) setup.languages.push_back(language.code);
    setup.plan.macMale = std::string(MacVoices::recommendedMale);
    setup.plan.macFemale = std::string(MacVoices::recommendedFemale);
    co_return setup;
}

AppEngine::Task<std::optional<std::int64_t>> AppEngine::reloadVisitors() { co_return std::nullopt; }
AppEngine::Task<InterfaceOutputSettings> AppEngine::interfaceOutputSettings() { co_return InterfaceOutputSettings{}; }
AppEngine::Task<std::vector<OutputDeviceInfo>> AppEngine::outputDevices() { co_return std::vector<OutputDeviceInfo>{}; }

AppEngine::Task<std::optional<InterfaceOutputStatus>> AppEngine::saveInterfaceOutput(InterfaceOutputSettings)
{
    co_return std::nullopt;
}

AppEngine::Task<std::optional<AppZentraleStand>> AppEngine::zentraleStand() { co_return std::nullopt; }

AppEngine::Task<std::optional<std::string>> AppEngine::kopplungsPasswortSetzen(std::optional<std::string>)
{
    co_return std::string(appEngineNoKopplung);
}

AppEngine::Task<void> AppEngine::zentralePruefen() { co_return; }
AppEngine::Task<void> AppEngine::zentraleBonjour(bool) { co_return; }

AppEngine::Task<std::optional<std::string>> AppEngine::zentraleAdresseSetzen(std::string, std::string)
{
    co_return std::string(appEngineNoKopplung);
}

AppEngine::Task<AppMCPStand> AppEngine::mcpStand() { co_return AppMCPStand{false, 8080}; }

AppEngine::Task<AsyncStream<AppVerlaufStand>> AppEngine::verlaufBeobachten()
{
    auto [stream, continuation] = AsyncStream<AppVerlaufStand>::makeStream();
    continuation.finish();
    co_return std::move(stream);
}

AppEngine::Task<AppVerlaufErgebnis> AppEngine::rueckgaengig()
{
    co_return AppVerlaufErgebnis{false, "Nichts zum Rückgängigmachen", std::nullopt};
}

AppEngine::Task<AppVerlaufErgebnis> AppEngine::wiederholen()
{
    co_return AppVerlaufErgebnis{false, "Nichts zum Wiederholen", std::nullopt};
}

AppEngine::Task<std::optional<AppVideoSprecher>> AppEngine::videoSprecher() { co_return std::nullopt; }

AppEngine::Task<std::optional<AppVideoSprecher>> AppEngine::videoSprecherAendern(std::optional<bool>,
                                                                                 std::optional<std::string>)
{
    co_return std::nullopt;
}

AppEngine::Task<std::optional<AppVideoSprecher>> AppEngine::videoSprecherAendern(Bytes) { co_return std::nullopt; }
AppEngine::Task<std::optional<VideoVorschauBild>> AppEngine::videoSprecherVorschau() { co_return std::nullopt; }
AppEngine::Task<std::optional<AppEngine::Bytes>> AppEngine::sprecherkarten() { co_return std::nullopt; }

AppEngine::Task<AppAntwort> AppEngine::klonSamplePruefen(std::string, Path)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

AppEngine::Task<AppAntwort> AppEngine::stimmeKlonen(std::string, Path, bool, bool)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

AppEngine::Task<AppAntwort> AppEngine::klonLoeschen(std::string, std::string)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

AppEngine::Task<AppAntwort> AppEngine::klonHoerprobe(std::string, std::string)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

AppEngine::Task<AppAntwort> AppEngine::sprecherWaehlen(std::string)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

AppEngine::Task<AppAntwort> AppEngine::sprecherSpeichern(Bytes)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

AppEngine::Task<AppAntwort> AppEngine::sprecherLoeschen(std::string)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

AppEngine::Task<AppAntwort> AppEngine::sprecherFoto(std::string, std::optional<Bytes>)
{
    co_return AppAntwort::mitFehler(appEngineNotAvailable);
}

AppEngine::Task<std::optional<AppEngine::Path>> AppEngine::sprecherFotoDatei(std::string) { co_return std::nullopt; }

} // namespace kelvane
