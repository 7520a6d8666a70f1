#pragma once

#include <map>
#include <string>

namespace kelvane {

struct AppSettings;

// Which voice speaks per language and speaker state: the rules of the voice pages (language →
// state "speaker", "male" or "female" → plan text such as "mac:M4" or "eleven:<id>") and the
// default voices where no rule says otherwise.
struct VoicePlan {
    std::map<std::string, std::map<std::string, std::string>> rules;
    std::string macMale;
    std::string macFemale;
    std::string elevenMale;
    std::string elevenFemale;

    bool operator==(const VoicePlan&) const = default;

    static VoicePlan fromSettings(const AppSettings& settings);
};

} // namespace kelvane
