#pragma once

// The account and online-sending parts of the Kanzelfunk edition as the engine runs them: one
// account model and one online-sending model on the session's strand, the running session as
// their seam, the token in the secrets layer, the settings in the data folder; installed for the
// web server's routes (KontoSteuerung) and the local speaker API (KontoSprecherBruecke).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/platform_client/KontoModell.hpp"
#include "core/platform_client/KontoSteuerung.hpp"
#include "core/platform_client/PlattformModell.hpp"
#include "core/secrets/SecretStore.hpp"

namespace kelvane {

class LiveSession;

struct KontoDiensteOptionen {
    // Where the online-sending settings live.
    std::filesystem::path ordner;
    std::shared_ptr<SecretStore> speicher;
    std::function<void(const std::string& url)> browserOeffnen;
    // Trusted instead of the system's CA store (a test platform).
    std::optional<std::string> trustedCaPem;
    std::string geraetename = "Linux";
    WaitingClockPtr uhr;
};

class KontoDienste final : public KontoSteuerung, public std::enable_shared_from_this<KontoDienste> {
public:
    static std::shared_ptr<KontoDienste> create(const std::shared_ptr<LiveSession>& session,
                                                KontoDiensteOptionen optionen);
    // The program's options: the settings in `ordner`, the token in the keychain, or with
    // KELVANELIVE_NO_KEYCHAIN in memory (with "datei": in a 0600 file in `ordner`), the browser
    // through xdg-open, the computer's name.
    static KontoDiensteOptionen programmOptionen(const std::filesystem::path& ordner,
                                                 std::shared_ptr<SecretStore> keychain);

    // At start, in the shell's order: the account's refresh, the bridge, the listener link and
    // the schedule; and installs itself for the routes.
    Task<void> starten();
    // Ends every task and link and uninstalls.
    void beenden();
    // The technician's start of the service: online when the send path says so.
    Task<void> sessionStarten();

    const KontoModellPtr& konto() const { return konto_; }
    const PlattformModellPtr& plattform() const { return plattform_; }

    Task<std::string> kontoJSON() override;
    Task<std::string> anmelden() override;
    Task<std::string> anmeldungAbbrechen() override;
    Task<std::string> abmelden() override;
    Task<std::string> pruefen() override;
    Task<std::string> stimmeWaehlen(std::string sprache, std::string wahl) override;
    Task<std::string> onlineJSON() override;
    Task<std::string> onlineStarten() override;
    Task<std::string> onlineStoppen() override;
    Task<std::optional<std::string>> wegSetzen(std::string weg) override;
    Task<std::string> autostartSetzen(bool an) override;

    static std::string standJSON(const KontoModell::Stand& stand);

private:
    KontoDienste() = default;

    KontoModellPtr konto_;
    PlattformModellPtr plattform_;
    WaitingClockPtr uhr_;
};

} // namespace kelvane
