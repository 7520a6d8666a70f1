// The token of the remote-control endpoints (the Vuvezivir button panel). It is made at run
// time and kept in the settings; no token is built into the program.
#include "engine/LiveSession.hpp"

namespace kelvane {

namespace asio = boost::asio;

LiveSession::Task<std::string> LiveSession::remoteToken()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::remoteToken);
    if (!settings().remoteToken.empty()) co_return settings().remoteToken;
    co_return co_await regenerateRemoteToken();
}

LiveSession::Task<std::string> LiveSession::regenerateRemoteToken()
{
    const bool onOwnStrand = onStrand(co_await callerExecutor);
    if (!onOwnStrand) co_return co_await enter(&LiveSession::regenerateRemoteToken);
    std::string token = AppSettings::makeRemoteToken();
    SettingsStore copy = stores_.settings;
    copy.settings().remoteToken = token;
    try {
        copy.save();
    } catch (const std::exception& e) {
        // The token works all the same, until the next start makes another.
        note(LogLevel::error, std::string("Fernsteuerungs-Schlüssel nicht gespeichert: ") + e.what());
    }
    setSettingsStore(std::move(copy));
    note(LogLevel::info, "Neues Vuvezivir-Token erzeugt");
    co_return token;
}

} // namespace kelvane
