/*
 * Builds the account model and the online-sending model on the session's strand and answers the
 * web routes through them. The program takes its options from programmOptionen, hands them to
 * create, then runs starten, which installs the object for the routes, and finally beenden. Both
 * models share one HTTP client, one clock and one log function, and they reach the session through
 * weak references. The account actions await the model first and then read its state afresh, so
 * the JSON reply shows what the action left behind.
 */
#include "engine/accounts/KontoDienste.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include <spawn.h>
#include <spdlog/spdlog.h>

#include "core/edition/Produkt.hpp"
#include "core/platform_client/PlattformJSON.hpp"
#include "core/secrets/FileSecretStore.hpp"
#include "core/secrets/MemorySecretStore.hpp"
#include "core/secrets/SchluesselbundRegel.hpp"
#include "core/util/JSON.hpp"
#include "engine/session/KontoSitzungAdapter.hpp"
#include "engine/session/LiveSession.hpp"

// POSIX leaves this declaration to the program. The child gets the same environment, where
// xdg-open finds the desktop session to use.
extern char** environ;

namespace kelvane {

namespace {

// xdg-open in a process of its own; a missing opener only costs the log line.
void kontoBrowserOeffnen(const std::string& url)
{
    pid_t pid = 0;
    std::string programm = "xdg-open";
    // The list must end in a null pointer. No shell is involved, so the address arrives as one
    // argument and characters such as & or ? need no quoting.
    std::vector<char*> argv{programm.data(), const_cast<char*>(url.c_str()), nullptr};
    // posix_spawnp returns the error number itself instead of setting errno. Zero says only that
    // the child was created, not that a browser appeared.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        spdlog::warn("Konto: Browser ließ sich nicht öffnen");
        return;
    }
    // Someone must collect the child's exit status, or it stays behind as a zombie. The wait lasts
    // as long as xdg-open runs, so it gets a thread of its own; pid is copied because this
    // function returns first.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

// The buffer starts zeroed and gethostname may fill 255 of its 256 bytes, so the text is
// terminated even when a long name is cut. A failure or an empty name gives "Linux".
std::string kontoGeraetename()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "Linux";
    return name;
}

} // namespace

// Leaves trustedCaPem and uhr unset: create then uses the system clock, and the HTTP client gets
// no certificate of its own.
KontoDiensteOptionen KontoDienste::programmOptionen(const std::filesystem::path& ordner,
                                                    std::shared_ptr<SecretStore> keychain)
{
    KontoDiensteOptionen o;
    o.ordner = ordner;
    if (!SchluesselbundRegel::ohneSchluesselbund()) {
        o.speicher = std::move(keychain);
    } else {
        // Only the exact word "datei" selects the file. Unset or any other value means memory,
        // where the token is gone when the program ends. The null test comes first because a
        // string_view must not be built from a null pointer.
        const char* art = std::getenv("KELVANELIVE_NO_KEYCHAIN");
        if (art && std::string_view(art) == "datei")
            o.speicher = std::make_shared<FileSecretStore>(ordner / "konto-zugang.json");
        else
            o.speicher = std::make_shared<MemorySecretStore>();
    }
    o.browserOeffnen = kontoBrowserOeffnen;
    o.geraetename = kontoGeraetename();
    return o;
}

// Needs a live session, since its strand is read here. Nothing runs yet after this call; starten
// sets the models going.
std::shared_ptr<KontoDienste> KontoDienste::create(const std::shared_ptr<LiveSession>& session,
                                                   KontoDiensteOptionen optionen)
{
    // The constructor is private, so make_shared cannot reach it. The shared_ptr must own the
    // object from the beginning, because starten calls shared_from_this.
    auto dienste = std::shared_ptr<KontoDienste>(new KontoDienste());
    auto uhr = optionen.uhr ? optionen.uhr : std::make_shared<SystemWaitingClock>();
    dienste->uhr_ = uhr;
    std::weak_ptr<LiveSession> weak = session;
    const auto sitzung = std::make_shared<KontoSitzungAdapter>(weak);
    // The adapter itself outlives the session, so its end is tested at each call: the models get
    // null once the session is gone and must ask again each time instead of keeping the answer.
    const auto sitzungHolen = [sitzung, weak]() -> KontoSitzungPtr {
        if (weak.expired()) return nullptr;
        return sitzung;
    };
    HTTPClient http(HTTPClientOptions{.trustedCaPem = optionen.trustedCaPem});
    const auto logZeile = [weak](const std::string& zeile) {
        // The session's log, which the technician reads; the models run on its strand.
        if (auto s = weak.lock()) s->note(LogLevel::info, zeile);
    };

    KontoModellOptionen k;
    k.basis = Produkt::kontoBasis();
    k.http = http;
    k.speicher = optionen.speicher;
    k.uhr = uhr;
    k.browserOeffnen = optionen.browserOeffnen;
    // An unset variable gives nullopt, one set to nothing gives an empty string. The value is
    // copied because getenv's storage can change with the environment.
    k.umgebung = [](const std::string& name) -> std::optional<std::string> {
        const char* wert = std::getenv(name.c_str());
        if (!wert) return std::nullopt;
        return std::string(wert);
    };
    k.sitzung = sitzungHolen;
    k.log = logZeile;
    // Adds no line end; the text has to bring its own.
    k.stderrZeile = [](const std::string& zeile) { std::cerr << zeile << std::flush; };
    k.geraetename = optionen.geraetename;
    k.kanzelfunk = Produkt::istKanzelfunk();
    dienste->konto_ = KontoModell::create(session->strand(), std::move(k));

    PlattformModellOptionen p;
    p.http = http;
    p.trustedCaPem = optionen.trustedCaPem;
    p.uhr = uhr;
    p.einstellungen = std::make_shared<PlattformEinstellungen>(optionen.ordner / PlattformEinstellungen::dateiName);
    p.sitzung = sitzungHolen;
    p.log = logZeile;
    dienste->plattform_ = PlattformModell::create(session->strand(), std::move(p));
    return dienste;
}

// Installs before the first await, so routes can already call in while the account is still
// starting. Each step finishes before the next begins, and an exception in one skips those after
// it.
KontoDienste::Task<void> KontoDienste::starten()
{
    KontoSteuerung::installieren(shared_from_this());
    co_await konto_->starten();
    co_await plattform_->brueckeVerbinden();
    co_await plattform_->zugangTaktStarten();
    co_await plattform_->zeitplanTaktStarten();
}

void KontoDienste::beenden()
{
    // Uninstalls only itself: if another object has been installed since, that one stays in place.
    if (KontoSteuerung::installiert().get() == this) KontoSteuerung::installieren(nullptr);
    konto_->beenden();
    plattform_->beenden();
}

KontoDienste::Task<void> KontoDienste::sessionStarten() { co_await plattform_->sessionStarten(); }

// Optional fields are left out when unset, never written as null. Presence decides, not the value:
// a glossarAnzahl of 0 is written, and unerreichbar appears only when true.
std::string KontoDienste::standJSON(const KontoModell::Stand& s)
{
    JSON j = {{"zustand", KontoModell::zustandText(s.zustand)}, {"arbeitet", s.arbeitet}};
    JSON stimmen = JSON::array();
    for (const auto& st : s.stimmen) stimmen.push_back(kontoStimmeJSON(st));
    j["stimmen"] = std::move(stimmen);
    if (s.stimmeFehler) j["stimmeFehler"] = *s.stimmeFehler;
    if (s.glossarAnzahl) j["glossarAnzahl"] = *s.glossarAnzahl;
    if (s.glossarStandardAnzahl) j["glossarStandardAnzahl"] = *s.glossarStandardAnzahl;
    if (s.browserURL) j["browserURL"] = *s.browserURL;
    if (s.meldung) j["meldung"] = *s.meldung;
    if (s.unerreichbar) j["unerreichbar"] = true;
    if (s.senderHinweis) j["senderHinweis"] = s.senderHinweis->text;
    j["kanzelfunk"] = Produkt::istKanzelfunk();
    return j.dump();
}

KontoDienste::Task<std::string> KontoDienste::kontoJSON()
{
    const KontoModell::Stand stand = co_await konto_->stand();
    co_return standJSON(stand);
}

// Polls the state until the address is there or the model has stopped working, which also covers a
// sign-in that fails early. After 200 pauses of 0.01 s, about 2 s, it answers with the state as it
// is, possibly without an address.
KontoDienste::Task<std::string> KontoDienste::anmelden()
{
    co_await konto_->imBrowserAnmelden();
    // The address is known once the receiver listens: a few milliseconds.
    for (int i = 0; i < 200; ++i) {
        const KontoModell::Stand stand = co_await konto_->stand();
        if (stand.browserURL || !stand.arbeitet) co_return standJSON(stand);
        auto pause = uhr_->wait(0.01);
        co_await std::move(pause);
    }
    co_return co_await kontoJSON();
}

KontoDienste::Task<std::string> KontoDienste::anmeldungAbbrechen()
{
    co_await konto_->browserAbbrechen();
    co_return co_await kontoJSON();
}

KontoDienste::Task<std::string> KontoDienste::abmelden()
{
    co_await konto_->abmelden();
    co_return co_await kontoJSON();
}

KontoDienste::Task<std::string> KontoDienste::pruefen()
{
    co_await konto_->pruefen();
    co_return co_await kontoJSON();
}

KontoDienste::Task<std::string> KontoDienste::stimmeWaehlen(std::string sprache, std::string wahl)
{
    co_await konto_->stimmeWaehlen(std::move(sprache), std::move(wahl));
    co_return co_await kontoJSON();
}

KontoDienste::Task<std::string> KontoDienste::onlineJSON()
{
    const JSON stand = co_await plattform_->standJSON();
    co_return stand.dump();
}

KontoDienste::Task<std::string> KontoDienste::onlineStarten()
{
    co_await plattform_->starten();
    co_return co_await onlineJSON();
}

KontoDienste::Task<std::string> KontoDienste::onlineStoppen()
{
    co_await plattform_->stoppen();
    co_return co_await onlineJSON();
}

// Any word but "lokal" and "online" gives nullopt and leaves the setting untouched, so the caller
// can tell a bad request from a state reply.
KontoDienste::Task<std::optional<std::string>> KontoDienste::wegSetzen(std::string weg)
{
    if (weg != "lokal" && weg != "online") co_return std::nullopt;
    co_await plattform_->setWeg(weg == "online" ? PlattformModell::Weg::online : PlattformModell::Weg::lokal);
    co_return co_await onlineJSON();
}

KontoDienste::Task<std::string> KontoDienste::autostartSetzen(bool an)
{
    co_await plattform_->setZeitplanAutostart(an);
    co_return co_await onlineJSON();
}

} // namespace kelvane
