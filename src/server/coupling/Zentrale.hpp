#pragma once

// The coupling hub of one web server: it advertises this program by DNS-SD on the allowed
// interfaces and browses for the sibling apps, merges the hand-entered addresses into the list
// of known apps, checks every app with an address every 30 s (and on demand) with a signed GET
// of its check path, removes stale entries, and owns the per-start internal secret with which
// the signed-request middleware marks the requests it verified.
//
// Thread safety: every public operation may be called from any thread. Each mutable field has
// a short lock of its own (`einstellungenMutex_`, `taskMutex_`, `portMutex_`,
// `hinweisMutex_`), never two at once and none across waiting, network or file work. The
// app list has its own locks. The hub task runs on a strand of its own and holds the hub weakly.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "core/coupling/Bonjour.hpp"
#include "core/coupling/DnsSd.hpp"
#include "core/coupling/Kopplung.hpp"
#include "core/coupling/ZentraleApps.hpp"
#include "core/net/GuestNetwork.hpp"
#include "core/records/Clock.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

class HTTPClient;

struct ZentraleEinstellungen {
    struct Manuell {
        std::string adresse;
        std::string art;
        bool operator==(const Manuell&) const = default;
    };
    bool bonjour = true;
    std::vector<Manuell> manuell;
    bool operator==(const ZentraleEinstellungen&) const = default;

    static constexpr std::size_t maxManuell = 20;
    JSON json() const;
    // Both members with exactly their types; none otherwise.
    static std::optional<ZentraleEinstellungen> ausDatei(const JSON& object);
};

// The desktop's per-kind address field shows this text.
class ZentraleEingabeFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Zentrale : public std::enable_shared_from_this<Zentrale> {
public:
    static constexpr std::string_view appVersion = "1";

    struct Config {
        KopplungPtr kopplung;
        std::optional<std::filesystem::path> datei;
        bool bonjourErlaubt = false;
        GuestNetworkPtr guest;
        // None: nothing is advertised or browsed.
        DnsSdPtr dnssd;
        // Wall seconds since 1970.
        ClockPtr clock;
        // The computer's name; by default the host name.
        std::function<std::string()> rechnername;
        // The per-start internal secret; by default 32 bytes of the system's randomness as
        // hexadecimal text. Throws when there is no randomness.
        std::function<std::string()> geheimnis;
        // The checks' time-outs: per request and for the whole request.
        std::chrono::milliseconds anfrageZeit{4000};
        std::chrono::milliseconds gesamtZeit{6000};
        std::chrono::milliseconds rundenAbstand{30000};
    };

    static std::shared_ptr<Zentrale> create(boost::asio::any_io_executor executor, Config config);
    ~Zentrale();

    const KopplungPtr& kopplung() const { return config_.kopplung; }
    const std::shared_ptr<ZentraleApps>& apps() const { return apps_; }
    // Empty when the system gave no randomness at start: then no request counts as verified.
    const std::string& internGeheimnis() const { return internGeheimnis_; }

    // Stores the port, merges the hand entries and (re)starts the hub task.
    void starten(int port);
    // Cancels the hub task and withdraws the advertisement and the browse.
    void stoppen();

    boost::asio::awaitable<JSON> standJSON();
    boost::asio::awaitable<void> jetztPruefen();
    boost::asio::awaitable<void> pruefen();
    void manuelleAbgleichen();
    std::optional<std::string> hinweisText() const;
    std::string geraetename() const;

    // Settings (zentrale.json).
    bool bonjourAktiv() const;
    std::size_t manuelleAnzahl() const;
    // (art, adresse) in stored order.
    std::vector<std::pair<std::string, std::string>> manuelleListe() const;
    ZentraleEinstellungen einstellungen() const;
    // Throws APIError::badRequest with the German text of the first refused element, WriteError
    // when the file cannot be written (nothing changes then).
    void einstellungenSetzen(const JSON& object);
    void bonjourSetzen(bool on);
    // Throws ZentraleEingabeFehler.
    void adresseSetzen(const std::string& art, const std::string& adresse);

    // One turn's Bonjour step and pruning, for the task and the tests.
    void bonjourRunde();
    void aufraeumen();

    static std::string ablehnungsHinweis(const std::optional<std::string>& grund);

private:
    Zentrale(boost::asio::any_io_executor executor, Config config);
    static boost::asio::awaitable<void> laufen(std::weak_ptr<Zentrale> weak, std::chrono::milliseconds abstand);
    // A changed Bonjour switch applied at once while the hub task runs.
    void bonjourJetzt();
    boost::asio::awaitable<void> appPruefen(ZentraleApps::App app, KelvaneKopplung::Schluessel schluessel);
    double jetzt() const { return config_.clock->now(); }

    boost::asio::any_io_executor executor_;
    boost::asio::any_io_executor strand_;
    Config config_;
    std::shared_ptr<ZentraleApps> apps_;
    std::shared_ptr<BonjourAnzeige> anzeige_;
    std::shared_ptr<BonjourSuche> suche_;
    std::shared_ptr<const HTTPClient> client_;
    const std::string internGeheimnis_;

    mutable std::mutex einstellungenMutex_;
    ZentraleEinstellungen einstellungen_; // guarded by einstellungenMutex_
    mutable std::mutex taskMutex_;
    std::shared_ptr<boost::asio::cancellation_signal> laufend_; // guarded by taskMutex_
    mutable std::mutex portMutex_;
    int port_ = 0; // guarded by portMutex_
    mutable std::mutex hinweisMutex_;
    std::optional<std::string> hinweis_; // guarded by hinweisMutex_

    // The hub task's own bookkeeping; only the task (on strand_) touches it.
    std::optional<std::vector<std::string>> angezeigt_;
    bool sucht_ = false;
};

using ZentralePtr = std::shared_ptr<Zentrale>;

} // namespace kelvane
