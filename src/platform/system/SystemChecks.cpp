#include "platform/system/SystemChecks.hpp"

#include <espeak-ng/speak_lib.h>
#include <sys/utsname.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <mutex>

#include "core/text/Text.hpp"
#include "platform/system/Espeak.hpp"

namespace kelvane::SystemChecks {

std::string macOSVersion()
{
    utsname info{};
    if (uname(&info) != 0) return "0.0";
    int major = 0;
    int minor = 0;
    if (std::sscanf(info.release, "%d.%d", &major, &minor) < 1) return "0.0";
    return std::to_string(major) + "." + std::to_string(minor);
}

bool oldSpeechRecognition() { return false; }

std::vector<InstalledAppleVoice> installedAppleVoices()
{
    std::vector<InstalledAppleVoice> out;
    if (!espeak::ready()) return out;
    std::lock_guard lock(espeak::mutex());
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (; voices && *voices; ++voices) {
        const espeak_VOICE* v = *voices;
        // `languages` is a list of (priority byte, name) pairs; the first is the main one.
        const char* language = v->languages && v->languages[0] ? v->languages + 1 : "";
        InstalledAppleVoice voice;
        voice.language = language;
        voice.identifier = v->identifier ? v->identifier : (v->name ? v->name : "");
        voice.good = false;
        voice.gender = v->gender == 1   ? InstalledAppleVoice::Gender::male
                       : v->gender == 2 ? InstalledAppleVoice::Gender::female
                                        : InstalledAppleVoice::Gender::unknown;
        out.push_back(std::move(voice));
    }
    return out;
}

std::vector<std::string> languagesWithoutPremiumVoice(const std::vector<std::string>& codes,
                                                      const std::vector<InstalledAppleVoice>& voices)
{
    std::vector<std::string> out;
    for (const auto& code : codes) {
        const std::string prefix = text::lower(code) + "-";
        bool found = false;
        for (const auto& voice : voices)
            if (voice.good && (voice.language == code || text::lower(voice.language).starts_with(prefix))) found = true;
        if (!found) out.push_back(code);
    }
    return out;
}

std::vector<std::string> languagesWithoutPremiumVoice(const std::vector<std::string>& codes)
{
    return languagesWithoutPremiumVoice(codes, installedAppleVoices());
}

std::string languageName(std::string_view code)
{
    const std::string text(code);
    const icu::Locale language(text.c_str());
    icu::UnicodeString name;
    language.getDisplayLanguage(icu::Locale("de_DE"), name);
    std::string out;
    name.toUTF8String(out);
    if (out.empty() || language.isBogus()) return text;
    return out;
}

} // namespace kelvane::SystemChecks
