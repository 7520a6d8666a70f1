#include "app/account/AccountTexts.hpp"

#include <algorithm>
#include <cctype>

namespace kelvane::AccountTexts {

namespace {

std::string accountKlein(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

StatusRow statusRow(AccountPhase zustand, bool reachable)
{
    switch (zustand) {
    case AccountPhase::checking: return {"wird geprüft …", Tone::secondary};
    case AccountPhase::signedOut: return {"abgemeldet", Tone::secondary};
    case AccountPhase::signedIn:
        if (!reachable) return {"angemeldet · Plattform nicht erreichbar", Tone::orange};
        return {"angemeldet", Tone::green};
    }
    return {"abgemeldet", Tone::secondary};
}

StatusRow statusWithoutAccount() { return {"in der Demo ohne Konto", Tone::secondary}; }

std::string choiceKey(const AccountVoice& stimme)
{
    if (stimme.current) return *stimme.current;
    if (stimme.choiceID) return stimme.choiceID->art + ":" + stimme.choiceID->id;
    return "standard";
}

std::vector<AccountVoice::Option> auswahlen(const AccountVoice& stimme)
{
    std::vector<AccountVoice::Option> out;
    if (!stimme.options) return out;
    for (const auto& o : *stimme.options)
        if (!o.choiceID.empty()) out.push_back(o);
    return out;
}

bool cloneVoice(const AccountVoice& stimme) { return stimme.choiceID && stimme.choiceID->art == "klon"; }

bool onlyServer(const AccountVoice& stimme)
{
    if (!stimme.choiceID) return false;
    const std::string id = accountKlein(stimme.choiceID->id);
    const std::string art = accountKlein(stimme.choiceID->art);
    // "ß" is two bytes in UTF-8 that tolower leaves alone, so "Fließ" lower-cases to "fließ".
    return id.starts_with("azure:") || art.starts_with("fliess") || art.starts_with("fließ");
}

VoiceRow voiceRow(const AccountVoice& stimme)
{
    VoiceRow z;
    z.sprache = stimme.language;
    z.name = stimme.name;
    z.klon = cloneVoice(stimme);
    z.nurOnline = onlyServer(stimme);
    z.anzeige = stimme.display();
    const auto choices = auswahlen(stimme);
    z.picker = choices.size() > 1;
    if (!z.picker) return z;
    const std::string schluessel = choiceKey(stimme);
    for (const auto& o : choices) {
        if (o.choiceID == schluessel && z.gewaehlt < 0) z.gewaehlt = static_cast<int>(z.eintraege.size());
        z.eintraege.push_back({o.display(), o.choiceID});
    }
    if (z.gewaehlt < 0) {
        // The current choice is always in the list, also when the account offers it no more.
        z.gewaehlt = static_cast<int>(z.eintraege.size());
        z.eintraege.push_back({z.anzeige, schluessel});
    }
    return z;
}

std::string glossarAnzahl(const std::optional<std::int64_t>& anzahl)
{
    return anzahl ? std::to_string(*anzahl) : std::string("\u2013");
}

bool standardZeigen(const std::optional<std::int64_t>& standardCount) { return standardCount && *standardCount >= 1; }

bool signInShow(const std::optional<AccountState>& stand, bool sessionLive)
{
    return stand && stand->phase == AccountPhase::signedOut && !sessionLive;
}

SignIn signIn(const AccountState& stand)
{
    SignIn a;
    a.wartet = stand.browserURL.has_value();
    a.knopfAktiv = !stand.busy;
    a.meldung = stand.notice.value_or("");
    return a;
}

Notice hinweis(const std::optional<SenderNotice>& meldung)
{
    if (!meldung) return {};
    Notice h;
    h.zeigen = true;
    h.titel =
        meldung->art == SenderNotice::Kind::adopted ? "Übernommen von der Website" : "Ein anderes Gerät sendet gerade";
    h.text = meldung->text;
    return h;
}

double logoRadius(double groesse) { return 9 * groesse / 32; }

std::vector<LogoBar> logoBar(double groesse)
{
    const double u = groesse / 32;
    std::vector<LogoBar> balken;
    const double lengths[] = {14, 10, 6};
    for (int i = 0; i < 3; ++i) balken.push_back({7.7 * u, (9.7 + 5 * i) * u, (lengths[i] + 2.6) * u, 2.6 * u});
    return balken;
}

} // namespace kelvane::AccountTexts
