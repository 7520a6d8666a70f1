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
    status.running = false;
    status.quelle = s.ndiSource.empty() ? "keine Bildquelle" : "NDI: " + s.ndiSource;
    if (s.enabled) status.fehler = "Sprechererkennung über das Bild ist in dieser Version nicht eingebaut";
    return status;
}

std::string LiveSession::videoSprecherDocument() const
{
    const auto status = videoSprecherStatus();
    JSON state = JSON::object();
    state["running"] = status.running;
    state["quelle"] = status.quelle;
    if (status.karte) state["karte"] = *status.karte;
    if (status.fehler) state["fehler"] = *status.fehler;
    JSON document = JSON::object();
    document["settings"] = json::encode(settings().videoSprecher);
    document["status"] = std::move(state);
    document["ndiAvailable"] = NDIInput::isAvailable();
    return document.dump();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::videoSprecherJSON()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::videoSprecherJSON);
    co_return videoSprecherDocument();
}

LiveSession::Task<LiveSession::Bytes> LiveSession::setVideoSprecher(Bytes json)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::setVideoSprecher, std::move(json));
    const JSON change = JSON::parse(json, nullptr, false);
    VideoSprecherSettings next = settings().videoSprecher;
    if (!change.is_object() || !next.apply(change))
        throw ControllerError::badRequest("Einstellungen für die Sprechererkennung über das Bild ungültig");
    saveSettings([&next](AppSettings& s) { s.videoSprecher = next; });
    co_return videoSprecherDocument();
}

} // namespace kelvane
