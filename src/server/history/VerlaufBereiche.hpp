#pragma once

// The settings areas the server connects to its change history, and the describers that
// word their changes. The areas are thin adapters between the owners of the states (the
// live session behind LiveSessionController) and the JSON documents the history compares.
//
// The texts of the describers are fixed to the character (‚ U+201A, ‘ U+2018, → U+2192):
// the desktop application recognises their shapes.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/control/ControllerRoles.hpp"
#include "core/control/LiveSessionControllerFwd.hpp"
#include "server/history/VerlaufRecords.hpp"

namespace kelvane {

struct VerlaufBereiche {
    // einstellungen, glossar, hinweise, sprecher, ablauf, training, zuordnung, interface,
    // video, apps, in this order. An area whose owner offers no operations yet (connected apps)
    // reads none, so nothing of it is recorded.
    static std::vector<VerlaufBereich> fuer(LiveSessionControllerPtr controller);
    // The same, each area read and written through the object that answers its role.
    static std::vector<VerlaufBereich> fuer(const ControllerRoles& roles);
    // The show-control access area, for the owner of the control adapters to connect.
    static VerlaufBereich zugaenge(VerlaufBereich::Lesen lesen, VerlaufBereich::Schreiben schreiben);

    // Settings paths the settings area never compares, records or restores.
    static const std::set<std::string, std::less<>>& einstellungenAusnehmen();
    // Labels of settings paths.
    static const std::map<std::string, std::string, std::less<>>& einstellungenTitel();

    static std::string einstellungenBeschreiben(const VerlaufAenderung& aenderung);
    static std::string listeBeschreiben(const VerlaufAenderung& aenderung, std::string_view einzeln,
                                        std::string_view mehrere, std::string_view feld);
    static std::string trainingBeschreiben(const VerlaufAenderung& aenderung);
    static std::string ablaufBeschreiben(const VerlaufAenderung& aenderung);
    static std::string videoBeschreiben(const VerlaufAenderung& aenderung);
    static std::string appsBeschreiben(const VerlaufAenderung& aenderung);
    // Whether the first language object with that "code" differs between the two lists; a
    // language in only one of them counts as changed.
    static bool spracheGeaendert(std::string_view code, const JSON& alt, const JSON& neu);

    // The canonical bytes of the member "settings" of a controller answer; none without it.
    static std::optional<std::string> settingsObjekt(std::string_view antwort);
    // Brings the session's speaker cards to the target list: deletes the surplus cards, then
    // imports and saves each card that differs, and sets or removes a picture that changed.
    static boost::asio::awaitable<void> sprecherkartenSchreiben(LiveSessionControllerPtr controller, std::string ziel);
};

} // namespace kelvane
