#pragma once

// The settings as the admin pages edit them, for a window row that shows and changes one of
// them: the settings document, and a change merged by the same rules, stored the same way and
// recorded in the change history as one made on the admin page, so it can be undone there and
// here alike. The defaults answer as an engine without settings.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class SettingsEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~SettingsEngine() = default;

    // The settings document (the admin pages' JSON); none when there are no settings.
    virtual Task<std::optional<std::string>> settingsDocument();
    // Merges `document` (often one key) into the settings inside the history's area
    // "einstellungen", titled `description` (none: the history names the changed keys).
    // Answers why it was refused ("Thema zu lang (max. 500 Zeichen)"), none once it took.
    virtual Task<std::optional<std::string>> changeSettings(std::string document,
                                                            std::optional<std::string> description);
};

using SettingsEnginePtr = std::shared_ptr<SettingsEngine>;

} // namespace kelvane
