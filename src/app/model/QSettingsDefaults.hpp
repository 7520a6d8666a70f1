#pragma once

#include <memory>
#include <string>

#include "app/UserDefaults.hpp"

class QSettings;

namespace kelvane {

// The user defaults in QSettings: the user's own store, or an INI file (tests, a separate
// data folder).
class QSettingsDefaults final : public UserDefaults {
public:
    // The application's store (organisation and application name of the process).
    QSettingsDefaults();
    explicit QSettingsDefaults(const std::string& iniFile);
    ~QSettingsDefaults() override;

    std::optional<bool> boolValue(const std::string& key) const override;
    std::optional<std::int64_t> integer(const std::string& key) const override;
    std::optional<std::string> text(const std::string& key) const override;
    void set(const std::string& key, bool value) override;
    void set(const std::string& key, std::int64_t value) override;
    void set(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace kelvane
