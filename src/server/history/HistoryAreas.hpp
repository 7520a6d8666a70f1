#pragma once

// The settings areas the server connects to its change history, and the describers that
// word their changes. The areas are thin adapters between the owners of the states (the
// live session and its areas, behind their roles) and the JSON documents the history compares.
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
#include "server/history/HistoryRecords.hpp"

namespace kelvane {

class SpeakerController;

struct HistoryAreas {
    // settings, glossar, hinweise, sprecher, runningOrder, training, zuordnung, interface,
    // video, apps, in this order, each read and written through the object that answers its
    // role. An area whose owner offers no operations yet (connected apps) reads none, so
    // nothing of it is recorded.
    static std::vector<HistoryArea> forController(const ControllerRoles& roles);
    // The show-control access area, for the owner of the control adapters to connect.
    static HistoryArea accesses(HistoryArea::Reader read, HistoryArea::Writer write);

    // Settings paths the settings area never compares, records or restores.
    static const std::set<std::string, std::less<>>& settingsExclude();
    // Labels of settings paths.
    static const std::map<std::string, std::string, std::less<>>& settingsTitle();

    static std::string settingsDescribe(const HistoryChange& change);
    static std::string listDescribe(const HistoryChange& change, std::string_view single, std::string_view several,
                                    std::string_view field);
    static std::string trainingDescribe(const HistoryChange& change);
    static std::string runningOrderDescribe(const HistoryChange& change);
    static std::string videoDescribe(const HistoryChange& change);
    static std::string appsDescribe(const HistoryChange& change);
    // Whether the first language object with that "code" differs between the two lists; a
    // language in only one of them counts as changed.
    static bool languageChanged(std::string_view code, const JSON& alt, const JSON& updated);

    // The canonical bytes of the member "settings" of a controller answer; none without it.
    static std::optional<std::string> settingsObject(std::string_view answer);
    // Brings the session's speaker cards to the target list: deletes the surplus cards, then
    // imports and saves each card that differs, and sets or removes a picture that changed.
    static boost::asio::awaitable<void> speakerCardsWrite(std::shared_ptr<SpeakerController> speakers,
                                                          std::string target);
};

} // namespace kelvane
