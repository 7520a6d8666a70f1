#pragma once

// Online sending of the Kanzelfunk edition: the service goes out through the account's platform
// instead of the built-in web server. The model holds the send path, the wish to send, the live
// link (WebSocket /ws/mac-sender) with its outgoing audio buffer, ping and level, everything the
// platform reports back, the reconnect with a growing wait and the fallback to the local session
// after 20 s without link, the schedule with its automatic start on the platform's clock, the
// current listener link, the account's speakers for the local web API, and the listeners that
// take the platform's voices to the audio-interface outputs as a visitor would.
//
// Thread safety: all state lives on the strand given at creation; operations may be awaited from
// any executor and enter it first. Only the audio buffer (TonPuffer) is touched from the
// session's audio threads, under its own lock. The token is never logged.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/url/url.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/http/WebSocketClient.hpp"
#include "core/pipeline/WaitingClock.hpp"
#include "core/platform_client/KontoSitzung.hpp"
#include "core/platform_client/PlattformAnsicht.hpp"
#include "core/platform_client/PlattformEinstellungen.hpp"
#include "core/platform_client/PlattformNachricht.hpp"
#include "core/platform_client/PlattformSprecher.hpp"
#include "core/platform_client/PlattformStatus.hpp"
#include "core/platform_client/PlattformTonBlocker.hpp"
#include "core/platform_client/TempoRegler.hpp"
#include "core/platform_client/TorModus.hpp"
#include "core/platform_client/ZeitplanTermin.hpp"
#include "core/util/JSONFwd.hpp"
#include "core/util/TaskGroup.hpp"

namespace kelvane {

// One link's outgoing side, shared with the audio threads: what is sent before the socket is
// open waits here and goes first, in order. Any thread; a lock of its own.
class SenderLink {
public:
    void setzen(WebSocketVerbindungPtr verbindung);
    void text(std::string daten);
    void binaer(std::string daten);
    void schliessen(std::uint16_t code);
    // Messages sent on this link since it was made (text and binary), for the benchmarks.
    std::uint64_t gesendet() const;

private:
    struct Wartend {
        bool binaer = false;
        std::string daten;
    };
    mutable std::mutex mutex_;
    WebSocketVerbindungPtr verbindung_;    // guarded by mutex_
    std::vector<Wartend> wartend_;         // guarded by mutex_
    std::optional<std::uint16_t> schluss_; // guarded by mutex_
    std::uint64_t gesendet_ = 0;           // guarded by mutex_
};

using SenderLinkPtr = std::shared_ptr<SenderLink>;

// The outgoing audio: every input chunk raises the level; once the platform has greeted the
// link, it is cut into 100 ms blocks at 16 kHz that go out as binary messages, sent after the
// lock is released.
class TonPuffer {
public:
    void hinzu(std::span<const std::int16_t> samples, double rate);
    // The peak since the last call, and starts again at 0.
    double pegelAbholen();
    // Sets the link the blocks go to and drops the remainder of an earlier link.
    void verbinden(SenderLinkPtr link);
    void trennen();
    bool verbunden() const;

private:
    mutable std::mutex mutex_;
    PlattformTonBlocker blocker_; // guarded by mutex_
    PegelMesser messer_;          // guarded by mutex_
    SenderLinkPtr link_;          // guarded by mutex_
};

using TonPufferPtr = std::shared_ptr<TonPuffer>;

struct PlattformModellOptionen {
    HTTPClient http{};
    // Trusted instead of the system's CA store for the WebSocket links (tests).
    std::optional<std::string> trustedCaPem{};
    WaitingClockPtr uhr{};
    PlattformEinstellungenPtr einstellungen{};
    // The running session; none in a demonstration.
    std::function<KontoSitzungPtr()> sitzung{};
    // The account server's base address, read before each link and request.
    std::function<boost::urls::url()> basis{};
    // The account's token, read before each link and request.
    std::function<std::optional<std::string>()> zugang{};
    std::function<void(const std::string& zeile)> log{};
};

class PlattformModell : public std::enable_shared_from_this<PlattformModell> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    using Weg = PlattformWeg;
    using Zustand = PlattformZustand;
    using Satz = PlattformSatz;

    static constexpr double rueckfallGrenze = 20;
    static constexpr double pingTakt = 15;
    static constexpr double pegelTaktSekunden = 5;
    static constexpr double zeitplanTakt = 30;
    static constexpr const char* rueckfallText =
        "Verbindung zum Konto länger weg – läuft lokal weiter (Handys im WLAN). Online-Zuhörer hören nichts mehr.";
    static constexpr const char* anderesGeraetText =
        "Gerade sendet schon ein anderes Gerät dieser Gemeinde. Bitte dort zuerst stoppen.";
    static constexpr const char* ohneKontoText = "Zuerst im Konto anmelden (Seite Konto).";

    static std::shared_ptr<PlattformModell> create(boost::asio::any_io_executor strand,
                                                   PlattformModellOptionen optionen);
    ~PlattformModell();

    // At application start, in this order.
    Task<void> brueckeVerbinden();
    Task<void> zugangTaktStarten();
    Task<void> zeitplanTaktStarten();

    Task<void> setWeg(Weg weg);
    Task<void> setZeitplanAutostart(bool an);
    Task<void> starten();
    Task<void> stoppen();
    // The technician's start of the service: online when the send path says so, else local.
    Task<void> sessionStarten();
    Task<void> verlaengern(int minuten);
    Task<void> torSetzen(TorModus modus);
    Task<void> tempoSetzen(TempoRegler tempo);
    Task<void> sprecherWaehlen(std::string id);
    Task<void> waechterVerwerfen();
    Task<void> sprecherNeuLaden();
    // The speaker list for the local web API (the bridge's reader).
    Task<std::string> sprecherJSON();
    // What the card and the API show.
    Task<JSON> standJSON();
    Task<PlattformAnsicht> ansicht();
    // Ends every task and link; the model does nothing afterwards.
    void beenden();

    const TonPufferPtr& tonPuffer() const { return tonPuffer_; }

    // The parts below run on the strand only; tests call them there.
    bool aktiv() const;
    void nachrichtVerarbeiten(const PlattformNachricht& nachricht);
    void verbindungVerloren();
    void verbinden();
    void trennen();
    void rueckfallAktivieren(const std::string& text);
    void startSenden(bool mitSprachen);
    Task<void> zeitplanAbfragenEinmal();
    void autostartPruefen(bool laeuft);
    // One poll; the wait before the next.
    Task<double> zugangAbfragenEinmal();
    Task<void> sprecherLaden(std::string zugang);
    std::string sprecherJSONJetzt();

    // Read on the strand (tests, benchmarks).
    Weg weg() const { return weg_; }
    bool zeitplanAutostart() const { return zeitplanAutostart_; }
    TorModus torModus() const { return torModus_; }
    const TempoRegler& tempo() const { return tempo_; }
    const std::optional<ZeitplanTermin>& termin() const { return termin_; }
    const std::optional<ZeitplanMeldung>& endeBald() const { return endeBald_; }
    const std::optional<std::pair<std::string, std::string>>& waechter() const { return waechter_; }
    std::optional<double> verlaengertBis() const { return verlaengertBis_; }
    const Zustand& zustand() const { return zustand_; }
    const std::optional<PlattformStatus>& status() const { return status_; }
    bool dolmetscher() const { return dolmetscher_; }
    const std::vector<PlattformSprecher>& sprecher() const { return sprecher_; }
    const std::string& aktiverSprecher() const { return aktiverSprecher_; }
    const std::vector<Satz>& letzteSaetze() const { return letzteSaetze_; }
    const std::optional<std::string>& zuhoererURL() const { return zuhoererURL_; }
    const std::optional<std::string>& zuhoererAnzeige() const { return zuhoererAnzeige_; }
    const std::optional<std::string>& meldung() const { return meldung_; }
    bool rueckfallAktiv() const { return rueckfallAktiv_; }
    double serverVersatz() const { return serverVersatz_; }
    const std::set<std::string>& autoGestartet() const { return autoGestartet_; }
    const std::optional<ZeitplanTermin>& startTermin() const { return startTermin_; }
    bool gewollt() const { return gewollt_; }
    bool gestartet() const { return gestartet_; }
    int versuche() const { return versuche_; }
    const SenderLinkPtr& link() const { return link_; }
    // The listeners of the audio-interface outputs, by language.
    std::vector<std::string> hoererSprachen() const;

    static std::string zustandText(const Zustand& zustand);

private:
    class Hoerer;

    PlattformModell(boost::asio::any_io_executor strand, PlattformModellOptionen optionen);

    template <class T> Task<T> imStrang(Task<T> task);
    void setWegImStrang(Weg weg);
    void startenImStrang();
    void stoppenImStrang();
    void eingangAnbinden(bool an);
    void zugangTaktStartenImStrang();
    void zeitplanTaktStartenImStrang();
    void ausgangTaktStarten();
    void sendeText(const std::string& daten);
    void torSetzenImStrang(TorModus modus);
    void tempoSetzenImStrang(const TempoRegler& tempo);
    void sprecherWaehlenImStrang(const std::string& id);
    void stopFolge(Zustand zustand);
    void log(const std::string& zeile) const;
    std::optional<std::string> zugang() const;
    boost::urls::url basis() const;
    KontoSitzungPtr sitzung() const;

    static Task<void> empfangen(std::weak_ptr<PlattformModell> weak, std::uint64_t nr, std::string adresse,
                                std::string zugang, SenderLinkPtr link);
    static Task<void> pingLoop(std::weak_ptr<PlattformModell> weak, std::uint64_t nr, WaitingClockPtr uhr);
    static Task<void> pegelLoop(std::weak_ptr<PlattformModell> weak, std::uint64_t nr, WaitingClockPtr uhr);
    static Task<void> wiederVerbinden(std::weak_ptr<PlattformModell> weak, double warten, WaitingClockPtr uhr);
    static Task<void> zeitplanLoop(std::weak_ptr<PlattformModell> weak, std::uint64_t nr, WaitingClockPtr uhr);
    static Task<void> zugangLoop(std::weak_ptr<PlattformModell> weak, std::uint64_t nr, WaitingClockPtr uhr);
    static Task<void> ausgangLoop(std::weak_ptr<PlattformModell> weak, std::uint64_t nr, WaitingClockPtr uhr);
    static Task<void> startNachricht(std::weak_ptr<PlattformModell> weak, bool mitSprachen);
    static Task<void> eingangSetzen(std::weak_ptr<PlattformModell> weak, bool an);

    boost::asio::any_io_executor strand_;
    PlattformModellOptionen optionen_;
    TaskGroup tasks_;
    // The links' tasks, cancelled as a whole by trennen() (the numbers keep stale ones quiet).
    std::unique_ptr<TaskGroup> linkTasks_;
    bool beendet_ = false;

    Weg weg_ = Weg::lokal;
    bool zeitplanAutostart_ = true;
    TorModus torModus_ = TorModus::auto_;
    TempoRegler tempo_{TempoRegler::Modus::auto_, TempoRegler::Grund::normal, true};
    std::optional<ZeitplanTermin> termin_;
    std::optional<ZeitplanMeldung> endeBald_;
    std::optional<std::pair<std::string, std::string>> waechter_;
    std::optional<double> verlaengertBis_;
    Zustand zustand_;
    std::optional<PlattformStatus> status_;
    bool dolmetscher_ = false;
    std::vector<PlattformSprecher> sprecher_;
    std::string aktiverSprecher_{PlattformSprecher::automatisch};
    std::vector<Satz> letzteSaetze_;
    std::optional<std::string> zuhoererURL_;
    std::optional<std::string> zuhoererAnzeige_;
    std::optional<std::string> meldung_;
    bool rueckfallAktiv_ = false;
    SenderLinkPtr link_;
    double serverVersatz_ = 0;
    std::set<std::string> autoGestartet_;
    std::optional<ZeitplanTermin> startTermin_;
    bool gewollt_ = false;
    bool gestartet_ = false;
    PlattformRueckfall rueckfall_{rueckfallGrenze};
    int versuche_ = 0;
    TonPufferPtr tonPuffer_ = std::make_shared<TonPuffer>();
    bool ohneSprachenVersucht_ = false;

    // Each loop holds the number it was started with; a new start or a stop raises it.
    std::uint64_t linkNr_ = 0;
    std::uint64_t zugangNr_ = 0;
    std::uint64_t zeitplanNr_ = 0;
    std::uint64_t ausgangNr_ = 0;
    // The output-language task's own state.
    bool ausgangAn_ = false;
    std::map<std::string, std::shared_ptr<Hoerer>> hoerer_;
};

using PlattformModellPtr = std::shared_ptr<PlattformModell>;

std::string_view toString(PlattformModell::Weg weg);

} // namespace kelvane
