/*
 * Answers for an engine that lacks the optional features, so an implementation overrides just what
 * it offers. Setters end without effect, queries give absent, empty or default values, and undo
 * and redo report that there is nothing to do. A missing feature is told through the returned
 * value, not through an exception.
 */
#include "engine/AppEngine.hpp"

#include "core/pipeline/Language.hpp"
#include "core/util/RandomToken.hpp"
#include "core/voice/MacVoices.hpp"

namespace kelvane {

AppLogLine::AppLogLine(double t_, LogLevel level_, std::string message_)
    : id(randomUUID()), t(t_), level(level_), message(std::move(message_))
{
}

AppEngine::Task<void> AppEngine::setInputMeterVisible(bool) { co_return; }

// Both arguments are ignored: a request to switch on is also answered with on = false and the
// error text.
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

// Calls the virtual two-argument form, so an engine that overrides that one alone answers here as
// well.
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

// Fills the language codes and the two Mac voices; the plan's rules and Eleven voices stay empty.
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

AppEngine::Task<AsyncStream<AppVerlaufStand>> AppEngine::verlaufBeobachten()
{
    auto [stream, continuation] = AsyncStream<AppVerlaufStand>::makeStream();
    // Finished before it is handed out, so a consumer's first read meets the end instead of
    // waiting for a state.
    continuation.finish();
    // A structured binding is not moved implicitly on return, hence the explicit move.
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

} // namespace kelvane
