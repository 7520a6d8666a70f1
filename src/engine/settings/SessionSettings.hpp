#pragma once

// The settings the admin pages read and change, the passwords and tokens their logins are
// checked against, and the glossary. It is the session's SettingsController, AccessController
// and GlossaryController in the session's role table: each role operation enters the
// session's strand first. It sees the session only through its seam (Host), on the session's
// strand; the stores stay the session's, since every part of it reads them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/AccessController.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/SettingsController.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class GuestNetwork;

class SessionSettings : public SettingsController, public AccessController, public GlossaryController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    // What the settings ask of the session beyond the shared operations.
    struct Host : SessionHost {
        // The filter the guest block goes to, whose interfaces a chosen interface is looked up in.
        virtual GuestNetwork& guestNetwork() = 0;
        // After a merged document was stored: what it sets going (the recording switch, the
        // input the document names, the application of the change after the earlier ones).
        virtual void settingsStored(const AppSettings& old, const std::string& document) = 0;
        virtual const std::vector<GlossaryEntry>& glossary() const = 0;
        // Stores the list (throws when it cannot, keeping the old one) and hands it to the
        // misheard-word correction and the translators.
        virtual void replaceGlossary(std::vector<GlossaryEntry> entries) = 0;
        virtual Task<Bytes> glossarySuggestions(std::int64_t sessions, std::int64_t minCount) = 0;
    };

    // `executor`: the session's strand, where the role operations run.
    SessionSettings(Host& host, boost::asio::any_io_executor executor);
    SessionSettings(const SessionSettings&) = delete;
    SessionSettings& operator=(const SessionSettings&) = delete;

    // The roles, from any executor.
    Task<Bytes> settingsJSON() override;
    Task<Bytes> updateSettings(Bytes json) override;
    Task<std::optional<Role>> checkPassword(std::string password) override;
    Task<std::optional<Role>> checkToken(std::string token) override;
    Task<std::optional<std::string>> passwordStamp(Role role) override;
    Task<std::vector<GlossaryEntry>> glossary() override;
    Task<void> setGlossary(std::vector<GlossaryEntry> entries) override;
    Task<Bytes> glossarySuggestions(std::int64_t sessions, std::int64_t minCount) override;

private:
    Host& host_;
    const boost::asio::any_io_executor executor_;
};

} // namespace kelvane
