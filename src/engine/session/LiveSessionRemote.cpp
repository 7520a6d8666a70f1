// The remote-control endpoints (the Vuvezivir button panel): their token, made at run time and
// kept in the settings (no token is built into the program), and the panel's actions with the
// status document every action answers with.
#include "core/control/ControllerError.hpp"
#include "core/records/VoiceDirectorStatus.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// The panel's software reads the document as the platform's own serializer writes it: sorted
// keys, one line, a slash escaped. A slash only ever stands inside a string in JSON text.
std::string remoteStatusText(const JSON& document)
{
    std::string text;
    try {
        text = json::dump(document);
    } catch (const std::exception&) {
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

JSON remoteOptionalText(const std::optional<std::string>& value) { return value ? JSON(*value) : JSON(nullptr); }

} // namespace

LiveSession::Task<std::string> LiveSession::remoteToken()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::remoteToken);
    if (settings().remoteToken.empty()) co_return firstRemoteToken();
    co_return settings().remoteToken;
}

LiveSession::Task<std::string> LiveSession::regenerateRemoteToken()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::regenerateRemoteToken);
    std::string token = AppSettings::makeRemoteToken();
    SettingsStore copy = stores_.settings;
    copy.settings().remoteToken = token;
    // The admin who asked for it is answered with the WriteError: a token that is not on disk
    // would stop working at the next start while the panel still holds it.
    copy.save();
    setSettingsStore(std::move(copy));
    note(LogLevel::info, "Neues Vuvezivir-Token erzeugt");
    co_return token;
}

std::string LiveSession::firstRemoteToken()
{
    std::string token = AppSettings::makeRemoteToken();
    SettingsStore copy = stores_.settings;
    copy.settings().remoteToken = token;
    try {
        copy.save();
        note(LogLevel::info, "Neues Vuvezivir-Token erzeugt");
    } catch (const WriteError& e) {
        // Nobody asked for it: the panel works for this run, and the next start makes another.
        note(LogLevel::error, std::string("Fernsteuerungs-Schlüssel nicht gespeichert: ") + e.what());
    }
    setSettingsStore(std::move(copy));
    return token;
}

LiveSession::Task<LiveSession::Bytes> LiveSession::remote(std::string action, std::optional<std::string> argument)
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::remote, std::move(action), std::move(argument));
    if (action == "auto" || action == "male" || action == "female") {
        co_await setSpeakerMode(action);
    } else if (action == "speaker") {
        if (!argument) throw ControllerError::badRequest("Sprecher fehlt");
        co_await setSpeakerMode(*argument);
    } else if (action == "pause") {
        co_await pause();
    } else if (action == "resume") {
        co_await resume();
    } else if (action == "toggle-pause") {
        if (service_.paused)
            co_await resume();
        else
            co_await pause();
    } else if (action != "status") {
        throw ControllerError::badRequest("Unbekannte Aktion „" + action + "“");
    }
    const SessionInfo info = co_await status();
    const VoiceDirectorStatus voice = info.voice ? *info.voice : voiceDirectorStatus();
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
