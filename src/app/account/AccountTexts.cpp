#include "app/account/AccountTexts.hpp"

#include <algorithm>
#include <cctype>

namespace kelvane::AccountTexts {

namespace {

std::string accountLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

StatusRow statusRow(AccountPhase phase, bool reachable)
{
    switch (phase) {
    case AccountPhase::checking: return {"wird geprüft …", Tone::secondary};
    case AccountPhase::signedOut: return {"abgemeldet", Tone::secondary};
    case AccountPhase::signedIn:
        if (!reachable) return {"angemeldet · Plattform nicht erreichbar", Tone::orange};
        return {"angemeldet", Tone::green};
    }
    return {"abgemeldet", Tone::secondary};
}

StatusRow statusWithoutAccount() { return {"in der Demo ohne Konto", Tone::secondary}; }

std::string choiceKey(const AccountVoice& voice)
{
    if (voice.current) return *voice.current;
    if (voice.choiceID) return voice.choiceID->art + ":" + voice.choiceID->id;
    return "standard";
}

std::vector<AccountVoice::Option> voiceOptions(const AccountVoice& voice)
{
    std::vector<AccountVoice::Option> out;
    if (!voice.options) return out;
    for (const auto& o : *voice.options)
        if (!o.choiceID.empty()) out.push_back(o);
    return out;
}

bool cloneVoice(const AccountVoice& voice) { return voice.choiceID && voice.choiceID->art == "klon"; }

bool onlyServer(const AccountVoice& voice)
{
    if (!voice.choiceID) return false;
    const std::string id = accountLower(voice.choiceID->id);
    const std::string art = accountLower(voice.choiceID->art);
    // "ß" is two bytes in UTF-8 that tolower leaves alone, so "Fließ" lower-cases to "fließ".
    return id.starts_with("azure:") || art.starts_with("fliess") || art.starts_with("fließ");
}

VoiceRow voiceRow(const AccountVoice& voice)
{
    VoiceRow z;
    z.language = voice.language;
    z.name = voice.name;
    z.clone = cloneVoice(voice);
    z.onlineOnly = onlyServer(voice);
    z.display = voice.display();
    const auto choices = voiceOptions(voice);
    z.picker = choices.size() > 1;
    if (!z.picker) return z;
    const std::string key = choiceKey(voice);
    for (const auto& o : choices) {
        if (o.choiceID == key && z.chosen < 0) z.chosen = static_cast<int>(z.entries.size());
        z.entries.push_back({o.display(), o.choiceID});
    }
    if (z.chosen < 0) {
        // The current choice is always in the list, also when the account offers it no more.
        z.chosen = static_cast<int>(z.entries.size());
        z.entries.push_back({z.display, key});
    }
    return z;
}

std::string glossaryCountText(const std::optional<std::int64_t>& count)
{
    return count ? std::to_string(*count) : std::string("\u2013");
}

bool showStandard(const std::optional<std::int64_t>& standardCount) { return standardCount && *standardCount >= 1; }

bool signInShow(const std::optional<AccountState>& state, bool sessionLive)
{
    return state && state->phase == AccountPhase::signedOut && !sessionLive;
}

SignIn signIn(const AccountState& state)
{
    SignIn a;
    a.waiting = state.browserURL.has_value();
    a.buttonActive = !state.busy;
    a.notice = state.notice.value_or("");
    return a;
}

Notice notice(const std::optional<SenderNotice>& senderNotice)
{
    if (!senderNotice) return {};
    Notice h;
    h.show = true;
    h.title = senderNotice->art == SenderNotice::Kind::adopted ? "Übernommen von der Website"
                                                               : "Ein anderes Gerät sendet gerade";
    h.text = senderNotice->text;
    return h;
}

double logoRadius(double edge) { return 9 * edge / 32; }

std::vector<LogoBar> logoBar(double edge)
{
    const double u = edge / 32;
    std::vector<LogoBar> bar;
    const double lengths[] = {14, 10, 6};
    for (int i = 0; i < 3; ++i) bar.push_back({7.7 * u, (9.7 + 5 * i) * u, (lengths[i] + 2.6) * u, 2.6 * u});
    return bar;
}

} // namespace kelvane::AccountTexts
