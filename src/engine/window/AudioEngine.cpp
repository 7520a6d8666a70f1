/*
 * Default answers for an engine without listening or interface output; they keep no state, so
 * nothing passed in affects a later answer.
 */
#include "engine/window/AudioEngine.hpp"

namespace kelvane {

AudioEngine::Task<void> AudioEngine::setInputMeterVisible(bool) { co_return; }

AudioEngine::Task<ListenStatus> AudioEngine::setListening(std::optional<bool>, std::optional<double>)
{
    // The same switched-off status answers every request, even one to switch on, with the reason
    // in its error text.
    ListenStatus status;
    status.on = false;
    status.volume = 0.8;
    status.feedbackRisk = false;
    status.error = "Reinhören nicht verfügbar";
    status.source = "input";
    co_return status;
}

AudioEngine::Task<ListenStatus> AudioEngine::setListening(std::optional<bool> on, std::optional<double> volume,
                                                          std::optional<std::string>)
{
    // This call is virtual: an engine that overrides just the two-argument form also changes this
    // one.
    co_return co_await setListening(on, volume);
}

AudioEngine::Task<void> AudioEngine::setOutputMetering(bool) { co_return; }
AudioEngine::Task<InterfaceOutputSettings> AudioEngine::interfaceOutputSettings()
{
    co_return InterfaceOutputSettings{};
}
AudioEngine::Task<std::vector<OutputDeviceInfo>> AudioEngine::outputDevices()
{
    co_return std::vector<OutputDeviceInfo>{};
}

AudioEngine::Task<std::optional<InterfaceOutputStatus>> AudioEngine::saveInterfaceOutput(InterfaceOutputSettings)
{
    // The settings are dropped.
    co_return std::nullopt;
}

} // namespace kelvane
