#include "app/model/QSettingsDefaults.hpp"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace kelvane {

namespace {
QString settingsKey(const std::string& key) { return QString::fromStdString(key); }
} // namespace

QSettingsDefaults::QSettingsDefaults() : settings_(std::make_unique<QSettings>()) {}

QSettingsDefaults::QSettingsDefaults(const std::string& iniFile)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(iniFile), QSettings::IniFormat))
{
}

QSettingsDefaults::~QSettingsDefaults() = default;

std::optional<bool> QSettingsDefaults::boolValue(const std::string& key) const
{
    const QVariant v = settings_->value(settingsKey(key));
    if (!v.isValid()) return std::nullopt;
    const QString text = v.toString().toLower();
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

std::optional<std::int64_t> QSettingsDefaults::integer(const std::string& key) const
{
    const QVariant v = settings_->value(settingsKey(key));
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toString().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<std::int64_t>(n);
}

std::optional<std::string> QSettingsDefaults::text(const std::string& key) const
{
    const QVariant v = settings_->value(settingsKey(key));
    if (!v.isValid()) return std::nullopt;
    return v.toString().toStdString();
}

void QSettingsDefaults::set(const std::string& key, bool value) { settings_->setValue(settingsKey(key), value); }
void QSettingsDefaults::set(const std::string& key, std::int64_t value)
{
    settings_->setValue(settingsKey(key), static_cast<qlonglong>(value));
}
void QSettingsDefaults::set(const std::string& key, const std::string& value)
{
    settings_->setValue(settingsKey(key), QString::fromStdString(value));
}

void QSettingsDefaults::remove(const std::string& key) { settings_->remove(settingsKey(key)); }

} // namespace kelvane
