// Speaker recognition from the stage picture: its settings and its state. The picture
// analysis itself is not built, so the state says that nothing runs.

#include <string>

#include "core/control/ControllerError.hpp"
#include "core/util/JSON.hpp"
#include "engine/LiveSession.hpp"
#include "platform/ndi/NDIInput.hpp"

namespace kelvane {

VideoSprecherStatus LiveSession::videoSprecherStatus() const
{
    const auto& s = settings().videoSprecher;
    VideoSprecherStatus status;
    status.enabled = s.enabled;
    status.modus = s.modus;
    status.quelle = s.ndiSource;
    status.tonStimmwahl = s.tonStimmwahl;
    status.bild = s.enabled && !NDIInput::isAvailable() ? "fehlt" : "aus";
    return status;
}

std::string LiveSession::videoSprecherDocument() const
{
    const auto status = videoSprecherStatus();
    JSON state = json::encode(status);
    JSON document = JSON::object();
    document["settings"] = json::encode(settings().videoSprecher);
    document["status"] = std::move(state);
    document["ndiAvailable"] = NDIInput::isAvailable();
    return document.dump();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::videoSprecherJSON()
{
    if (!onStrand()) co_return co_await enter(&LiveSession::videoSprecherJSON);
    co_return videoSprecherDocument();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::setVideoSprecher(Bytes json)
{
    if (!onStrand()) co_return co_await enter(&LiveSession::setVideoSprecher, std::move(json));
    const JSON change = JSON::parse(json, nullptr, false);
    VideoSprecherSettings next = settings().videoSprecher;
    if (!change.is_object() || !next.apply(change))
        throw ControllerError::badRequest("Einstellungen für die Sprechererkennung über das Bild ungültig");
    saveSettings([&next](AppSettings& s) { s.videoSprecher = next; });
    co_return videoSprecherDocument();
}

} // namespace kelvane
