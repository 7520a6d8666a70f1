/*
 * Answers the button panel: hands out or renews its token and turns an action name into a call on
 * the session, followed by a status document. The session is reached through host_ alone, and each
 * role operation enters its strand before touching it. Token changes are made on a copy of the
 * settings store, which is then given back to the host; the order of saving and giving back
 * decides what a failed write leaves behind.
 */
#include "engine/remote/SessionRemote.hpp"

#include <exception>
#include <utility>

#include "core/control/ControllerError.hpp"
#include "core/records/SessionInfo.hpp"
#include "core/records/VoiceDirectorStatus.hpp"
#include "core/settings/SettingsStore.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

namespace {

// The panel's software reads the document as the platform's own serializer writes it: sorted
// keys, one line, a slash escaped. A slash only ever stands inside a string in JSON text.
std::string remoteStatusText(const JSON& document)
{
    std::string text;
    try {
        text = json::dump(document);
    } catch (const std::exception&) {
        // A document that cannot be serialized is answered with an empty object, so the action
        // that was already carried out does not end in an error.
        return "{}";
    }
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (const char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// An absent value becomes null, so its key still appears in the document.
JSON remoteOptionalText(const std::optional<std::string>& value) { return value ? JSON(*value) : JSON(nullptr); }

} // namespace

SessionRemote::SessionRemote(Host& host, boost::asio::any_io_executor executor)
    : host_(host), executor_(std::move(executor))
{
}

SessionRemote::Task<std::string> SessionRemote::remoteToken()
{
    KELVANE_ENTER_STRAND(executor_, remoteToken());
    // Nothing suspends between this test and the new token being set, so two first requests on the
    // strand cannot each make one.
    if (host_.settings().remoteToken.empty()) co_return firstToken();
    co_return host_.settings().remoteToken;
}

SessionRemote::Task<std::string> SessionRemote::regenerateRemoteToken()
{
    KELVANE_ENTER_STRAND(executor_, regenerateRemoteToken());
    std::string token = AppSettings::makeRemoteToken();
    SettingsStore copy = host_.settingsStore();
    copy.settings().remoteToken = token;
    // The admin who asked for it is answered with the WriteError: a token that is not on disk
    // would stop working at the next start while the panel still holds it.
    copy.save();
    // Reached only after a successful save. When save() throws, the host still has its old store
    // and the old token stays valid.
    host_.setSettingsStore(std::move(copy));
    host_.note(LogLevel::info, "Neues Vuvezivir-Token erzeugt");
    co_return token;
}

std::string SessionRemote::firstToken()
{
    std::string token = AppSettings::makeRemoteToken();
    SettingsStore copy = host_.settingsStore();
    copy.settings().remoteToken = token;
    try {
        copy.save();
        host_.note(LogLevel::info, "Neues Vuvezivir-Token erzeugt");
    } catch (const WriteError& e) {
        // Nobody asked for it: the panel works for this run, and the next start makes another.
        host_.note(LogLevel::error, std::string("Fernsteuerungs-Schlüssel nicht gespeichert: ") + e.what());
    }
    // Outside the try, so the token is set even when saving failed; otherwise the next request
    // would find none and make a different one. It runs on the caller's thread without entering
    // the strand itself.
    host_.setSettingsStore(std::move(copy));
    return token;
}

SessionRemote::Task<RemoteController::Bytes> SessionRemote::remote(std::string action,
                                                                   std::optional<std::string> argument)
{
    KELVANE_ENTER_STRAND(executor_, remote(std::move(action), std::move(argument)));
    // These three names are passed on as the mode itself; an argument sent with them is ignored.
    if (action == "auto" || action == "male" || action == "female") {
        co_await host_.setSpeakerMode(action);
    } else if (action == "speaker") {
        // Only a missing argument is refused here; the text is passed on without a check against
        // the known cards.
        if (!argument) throw ControllerError::badRequest("Sprecher fehlt");
        co_await host_.setSpeakerMode(*argument);
    } else if (action == "pause") {
        co_await host_.pause();
    } else if (action == "resume") {
        co_await host_.resume();
    } else if (action == "toggle-pause") {
        if (host_.paused())
            co_await host_.resume();
        else
            co_await host_.pause();
    } else if (action != "status") {
        // Thrown before anything was changed. "status" passes through the chain without an action
        // and gets just the document.
        throw ControllerError::badRequest("Unbekannte Aktion „" + action + "“");
    }
    // Asked for after the action has completed, so the answer already shows its effect, such as
    // the new paused state.
    const SessionInfo info = co_await host_.status();
    const VoiceDirectorStatus voice = info.voice ? *info.voice : host_.voiceDirectorStatus();
    // A card without a photo gets an empty string, unlike the speaker fields below, which become
    // null.
    JSON cards = JSON::array();
    for (const auto& card : voice.cards)
        cards.push_back(JSON{{"id", card.id}, {"name", card.name}, {"photo", card.photo.value_or("")}});
    const JSON document{{"automatic", voice.automatic},
                        {"cards", std::move(cards)},
                        {"costPerMinute", voice.costPerMinute},
                        {"detected", voice.detected},
                        {"live", info.live},
                        {"mode", voice.mode},
                        {"paused", info.paused},
                        {"sound", voice.sound},
                        {"speaker", remoteOptionalText(voice.speakerName)},
                        {"speakerID", remoteOptionalText(voice.speakerID)},
                        {"state", voice.state}};
    co_return remoteStatusText(document);
}

} // namespace kelvane
