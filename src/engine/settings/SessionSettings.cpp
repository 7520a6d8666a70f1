/*
 * Reads and changes the settings, checks passwords and tokens against them, and hands out and
 * replaces the glossary. Each operation first enters the session's strand and then asks the host
 * for the current values; nothing is cached here. An update merges the caller's JSON into a copy,
 * stores that copy whole and then tells the host what the settings were before.
 */
#include "engine/settings/SessionSettings.hpp"

#include <utility>

#include "core/control/Credentials.hpp"
#include "core/net/GuestNetwork.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

SessionSettings::SessionSettings(Host& host, boost::asio::any_io_executor executor)
    : host_(host), executor_(std::move(executor))
{
}

SessionSettings::Task<SessionSettings::Bytes> SessionSettings::settingsJSON()
{
    KELVANE_ENTER_STRAND(executor_, settingsJSON());
    co_return AdminSettings::data(host_.settings());
}

SessionSettings::Task<SessionSettings::Bytes> SessionSettings::updateSettings(Bytes json)
{
    KELVANE_ENTER_STRAND(executor_, updateSettings(std::move(json)));
    // No suspension from here on: merge, save and the store's replacement are one step.
    const AppSettings old = host_.settings();
    // The merge works on a copy, so if it throws, the stored settings are untouched and the host
    // is not told of a change.
    AppSettings next = old;
    AdminSettings::mergeJSON(json, next, host_.now());
    // An interface chosen without its network keeps the one network it has now, so the
    // guest network stays put when the interface later gains another address.
    if (next.guestNet.mode == "interface" && next.guestNet.interfaceNetwork.empty() && !next.guestNet.interface.empty())
        next.guestNet = GuestNetwork::withSoleNetwork(next.guestNet, host_.guestNetwork().interfaceList());
    // Replaces the settings as a whole, so a change made by someone else since the copy was taken
    // would be lost. This is why no co_await may come between the two.
    host_.storeSettings([&next](AppSettings& s) { s = next; });
    // Comes after the store, so the host already holds the new settings and can compare them with
    // the old ones.
    host_.settingsStored(old, json);
    // Read from the host again, so the answer shows what is stored and not what was asked for.
    co_return AdminSettings::data(host_.settings());
}

SessionSettings::Task<std::optional<Role>> SessionSettings::checkPassword(std::string password)
{
    KELVANE_ENTER_STRAND(executor_, checkPassword(std::move(password)));
    co_return credentials::passwordRole(host_.settings(), password);
}

SessionSettings::Task<std::optional<Role>> SessionSettings::checkToken(std::string token)
{
    KELVANE_ENTER_STRAND(executor_, checkToken(std::move(token)));
    co_return credentials::tokenRole(host_.settings(), token);
}

SessionSettings::Task<std::optional<std::string>> SessionSettings::passwordStamp(Role role)
{
    KELVANE_ENTER_STRAND(executor_, passwordStamp(role));
    std::optional<std::string> stamp = credentials::passwordStamp(host_.settings(), role);
    co_return stamp;
}

SessionSettings::Task<std::vector<GlossaryEntry>> SessionSettings::glossary()
{
    KELVANE_ENTER_STRAND(executor_, glossary());
    co_return host_.glossary();
}

SessionSettings::Task<void> SessionSettings::setGlossary(std::vector<GlossaryEntry> entries)
{
    KELVANE_ENTER_STRAND(executor_, setGlossary(std::move(entries)));
    try {
        host_.replaceGlossary(std::move(entries));
    } catch (const std::exception& e) {
        // The store kept its list; the caller's answer says the change is not on disk.
        host_.note(LogLevel::error, std::string("Glossar nicht gespeichert: ") + e.what());
        // Thrown on so that the success line below is not logged and the caller learns of the
        // failure.
        throw;
    }
    // The list was moved away above, so the count comes from the host.
    host_.note(LogLevel::info, "Glossar: " + std::to_string(host_.glossary().size()) + " Einträge");
}

SessionSettings::Task<SessionSettings::Bytes> SessionSettings::glossarySuggestions(std::int64_t sessions,
                                                                                   std::int64_t minCount)
{
    KELVANE_ENTER_STRAND(executor_, glossarySuggestions(sessions, minCount));
    // Other operations may run on the strand while this waits.
    co_return co_await host_.glossarySuggestions(sessions, minCount);
}

} // namespace kelvane
