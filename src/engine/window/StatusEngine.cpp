/*
 * Gives log lines a random identifier and supplies the default voice setup and visitor count.
 */
#include "engine/window/StatusEngine.hpp"

#include "core/records/Language.hpp"
#include "core/records/NeuralVoices.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane {

AppLogLine::AppLogLine(double t_, LogLevel level_, std::string message_)
    : id(randomUUID()), t(t_), level(level_), message(std::move(message_))
{
}

StatusEngine::Task<AppVoiceSetup> StatusEngine::voiceSetup()
{
    AppVoiceSetup setup;
    for (const auto& language : Language::defaults()) setup.languages.push_back(language.code);
    // Just these two plan fields are filled; the rest keep what VoicePlan initialises them to.
    setup.plan.macMale = std::string(NeuralVoices::recommendedMale);
    setup.plan.macFemale = std::string(NeuralVoices::recommendedFemale);
    co_return setup;
}

// Absent rather than 0, which would mean a running server with nobody connected.
StatusEngine::Task<std::optional<std::int64_t>> StatusEngine::reloadVisitors() { co_return std::nullopt; }

} // namespace kelvane
