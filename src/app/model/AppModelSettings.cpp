// Settings by their path: the one way every window row edits a setting of the admin pages, so
// that a new row needs no C++ of its own.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <stdexcept>

#include "app/model/AppModel.hpp"

namespace kelvane {

namespace {

// {"translator": {"topic": value}} for "translator.topic"; none for a path with an empty key.
std::optional<std::string> documentAt(const QString& path, const QVariant& value)
{
    const QStringList keys = path.split(QLatin1Char('.'));
    for (const auto& key : keys)
        if (key.isEmpty()) return std::nullopt;
    QJsonValue node = QJsonValue::fromVariant(value);
    for (auto key = keys.crbegin(); key != keys.crend(); ++key) {
        QJsonObject object;
        object.insert(*key, node);
        node = object;
    }
    return QJsonDocument(node.toObject()).toJson(QJsonDocument::Compact).toStdString();
}

QVariant valueAt(const QVariantMap& settings, const QString& path)
{
    QVariant value = settings;
    for (const auto& key : path.split(QLatin1Char('.'))) value = value.toMap().value(key);
    return value;
}

} // namespace

void AppModel::refreshSettings(std::function<void()> done)
{
    const auto number = request("settings");
    call<std::optional<std::string>>(
        [](AppEngine& e) { return e.settingsEngine().settingsDocument(); },
        [number, done = std::move(done)](AppModel& m, std::exception_ptr error, std::optional<std::string> document) {
            if (!error && document && m.latest("settings", number)) {
                const auto parsed = QJsonDocument::fromJson(QByteArray::fromStdString(*document));
                if (parsed.isObject()) m.takeSettings(parsed.object().toVariantMap());
            }
            if (done) done();
        });
}

void AppModel::takeSettings(QVariantMap next)
{
    // A refusal beside a row is about the value it replaced: once that value changes from
    // elsewhere (an undo, an admin page), the row's line goes, as after a change that took.
    bool failuresChanged = false;
    for (auto it = changeFailures_.begin(); it != changeFailures_.end();) {
        const QString path = q(it->first);
        if (path.contains(QLatin1Char('.')) && valueAt(settings_, path) != valueAt(next, path)) {
            it = changeFailures_.erase(it);
            failuresChanged = true;
        } else {
            ++it;
        }
    }
    assign(settings_, std::move(next), &AppModel::settingsChanged);
    if (failuresChanged) Q_EMIT changeFailuresChanged();
}

void AppModel::setSetting(const QString& path, const QVariant& value, const QString& description)
{
    const auto document = documentAt(path, value);
    if (!document) {
        log(LogLevel::error, "Einstellung ohne gültigen Pfad: " + path.toStdString());
        return;
    }
    std::optional<std::string> title;
    if (!description.isEmpty()) title = description.toStdString();
    call<std::optional<std::string>>(
        [document = *document, title](AppEngine& e) { return e.settingsEngine().changeSettings(document, title); },
        [control = path.toStdString()](AppModel& m, std::exception_ptr error, std::optional<std::string> refusal) {
            if (!error && refusal) error = std::make_exception_ptr(std::runtime_error(*refusal));
            m.changeOutcome(control, error);
            m.refreshSettings();
        });
}

QVariantMap AppModel::changeFailuresMap() const
{
    QVariantMap out;
    for (const auto& [control, text] : changeFailures_) out.insert(q(control), q(text));
    return out;
}

} // namespace kelvane
