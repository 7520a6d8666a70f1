/*
 * Fills the plan from the settings by position, so the values must keep the struct's field order.
 */
#include "core/voice/VoicePlan.hpp"

#include "core/settings/AppSettings.hpp"

namespace kelvane {

VoicePlan VoicePlan::fromSettings(const AppSettings& settings)
{
    return VoicePlan{settings.voiceRules, settings.macVoiceMale, settings.macVoiceFemale, settings.elevenMaleVoiceID,
                     settings.elevenFemaleVoiceID};
}

} // namespace kelvane
