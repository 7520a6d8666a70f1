#pragma once

// The account client of the Kanzelfunk edition: the sign-in state, the app access token kept in
// the secrets layer (service "Kanzelfunk-Konto", account "zugang") and published to the rest of
// the process (Produkt::setzeKontoZugang), the refresh every 15 minutes, the sign-in through the
// browser with the loopback receiver and the code exchange, the sign-out that revokes the token,
// signed-in links into the customer area, the sender-conflict notice, the voice choice per
// language and the account's glossary terms in the running session's group "Konto".
//
// Thread safety: all state lives on the strand given at creation; every operation may be awaited
// from any executor and enters that strand first. The token is never logged.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/url/url.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/pipeline/WaitingClock.hpp"
#include "core/platform_client/KontoSitzung.hpp"
#include "core/platform_client/KontoStand.hpp"
#include "core/platform_client/KontoStimme.hpp"
#include "core/platform_client/SenderMeldung.hpp"
#include "core/secrets/SecretStore.hpp"
#include "core/util/NotificationCenter.hpp"
#include "core/util/TaskGroup.hpp"

namespace kelvane {

class AnmeldeEmpfaenger;
class SchluesselbundEinmalLeser;

struct KontoModellOptionen {
    boost::urls::url basis;
    HTTPClient http{};
    // Where the token lives; none keeps it nowhere (every store fails).
    std::shared_ptr<SecretStore> speicher{};
    WaitingClockPtr uhr{};
    // Opens an address in the user's browser.
    std::function<void(const std::string& url)> browserOeffnen{};
    // The environment (KF_TEST_ZUGANG, KF_TEST_ANMELDEN, KF_KEIN_BROWSER).
    std::function<std::optional<std::string>(const std::string& name)> umgebung{};
    // The running session; none in a demonstration.
    std::function<KontoSitzungPtr()> sitzung{};
    // Log lines for the technician (German).
    std::function<void(const std::string& zeile)> log{};
    // Where "KF-Anmeldeadresse: …" goes with KF_TEST_ANMELDEN=1.
    std::function<void(const std::string& zeile)> stderrZeile{};
    std::string geraetename = "Linux";
    bool kanzelfunk = true;
    // The wait for the browser's callback.
    std::chrono::milliseconds browserZeit{900'000};
};

class KontoModell : public std::enable_shared_from_this<KontoModell> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    using Zustand = KontoZustand;
    // What the pages and the API show.
    using Stand = KontoStand;

    static constexpr const char* dienst = "Kanzelfunk-Konto";
    static constexpr const char* konto = "zugang";
    static constexpr const char* etikett = "Kanzelfunk (App-Zugang)";
    static constexpr double takt = 900;

    static std::shared_ptr<KontoModell> create(boost::asio::any_io_executor strand, KontoModellOptionen optionen);
    ~KontoModell();

    // Once: the sender-notice observer and the refresh loop (the first refresh at once).
    Task<void> starten();
    Task<void> pruefen();
    // Starts the browser sign-in; a running one is ended first.
    Task<void> imBrowserAnmelden();
    // Ends a running browser sign-in (the login view's "Abbrechen").
    Task<void> browserAbbrechen();
    Task<void> browserErneutOeffnen();
    Task<void> zugangSetzen(std::string token);
    Task<void> abmelden();
    Task<void> oeffnen(std::string pfad);
    Task<void> stimmeWaehlen(std::string sprache, std::string wahl);
    // The "OK" of the sender-conflict bar.
    Task<void> hinweisBestaetigen();
    Task<Stand> stand();
    // Ends every task; the model does nothing afterwards.
    void beenden();

    // Waits until the browser sign-in of this moment has ended (tests and the headless run).
    Task<void> browserFertig();

    static std::string zustandText(Zustand zustand);

    // The parts below run on the strand only.
    Task<void> stimmenLaden(std::string zugang);
    Task<void> glossarAbgleichen(std::string zugang);
    Task<void> browserAnmeldungAusfuehren(std::uint64_t lauf);

private:
    KontoModell(boost::asio::any_io_executor strand, KontoModellOptionen optionen);

    template <class T> Task<T> imStrang(Task<T> task);
    Task<void> startenImStrang();
    Task<void> pruefenImStrang();
    Task<void> zugangSetzenImStrang(std::string token);
    Task<void> abmeldenImStrang();
    Task<void> oeffnenImStrang(std::string pfad);
    Task<void> stimmeWaehlenImStrang(std::string sprache, std::string wahl);
    Task<void> anmeldungAbschliessen(std::string zugang);
    void browserBeenden();
    static Task<void> refreshLoop(std::weak_ptr<KontoModell> weak);

    Task<std::optional<std::string>> zugangLesen();
    Task<bool> zugangSpeichern(std::string token);
    Task<void> zugangLoeschen();
    // GET with the token: the body of a 200 reply; nothing for JSON null; throws otherwise.
    Task<std::optional<std::string>> abrufen(std::string pfad, std::string zugang,
                                             std::vector<std::pair<std::string, std::string>> query);
    std::optional<std::string> env(const std::string& name) const;
    void log(const std::string& zeile) const;

    boost::asio::any_io_executor strand_;
    KontoModellOptionen optionen_;
    TaskGroup tasks_;
    std::shared_ptr<SchluesselbundEinmalLeser> leser_;
    NotificationCenter::Registration senderBeobachter_;
    bool gestartet_ = false;
    bool beendet_ = false;

    Stand stand_;
    std::vector<GlossaryEntry> glossarStand_;

    // The browser sign-in: a number per run, so the closing steps of a replaced run leave the
    // newer run's indicators alone.
    std::uint64_t browserLauf_ = 0;
    bool browserLaeuft_ = false;
    std::shared_ptr<AnmeldeEmpfaenger> empfaenger_;
};

using KontoModellPtr = std::shared_ptr<KontoModell>;

} // namespace kelvane
