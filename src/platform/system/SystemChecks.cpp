#include "platform/system/SystemChecks.hpp"

#include <sys/utsname.h>

#include <cstdio>
#include <mutex>

#include <unicode/locid.h>
#include <unicode/unistr.h>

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

std::vector<InstalledSystemVoice> installedAppleVoices()
{
    std::vector<InstalledSystemVoice> out;
    for (auto& v : espeak::voices()) {
        InstalledSystemVoice voice;
        voice.language = std::move(v.language);
        voice.identifier = v.identifier.empty() ? std::move(v.name) : std::move(v.identifier);
        voice.good = false;
        voice.gender = v.gender == 1   ? InstalledSystemVoice::Gender::male
                       : v.gender == 2 ? InstalledSystemVoice::Gender::female
                                       : InstalledSystemVoice::Gender::unknown;
        out.push_back(std::move(voice));
    }
    return out;
}

std::vector<std::string> languagesWithoutPremiumVoice(const std::vector<std::string>& codes,
                                                      const std::vector<InstalledSystemVoice>& voices)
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

namespace {

std::mutex interfaceMutex;
std::string interfaceLocale = "de_DE";

std::string currentInterfaceLocale()
{
    std::lock_guard lock(interfaceMutex);
    return interfaceLocale;
}

} // namespace

void setInterfaceLanguage(std::string_view code)
{
    std::lock_guard lock(interfaceMutex);
    interfaceLocale = code.empty() || code == "de" ? std::string("de_DE") : std::string(code);
}

std::string languageName(std::string_view code)
{
    const std::string text(code);
    const icu::Locale language(text.c_str());
    icu::UnicodeString name;
    language.getDisplayLanguage(icu::Locale(currentInterfaceLocale().c_str()), name);
    std::string out;
    name.toUTF8String(out);
    if (out.empty() || language.isBogus()) return text;
    return out;
}

} // namespace kelvane::SystemChecks
