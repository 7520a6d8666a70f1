#pragma once

// The day's languages as the status page lets the technician choose them: every language of
// the settings' table with a check box for whether it is offered today. A click changes the
// row at once and sends the whole chosen set to the engine, which keeps the table and its
// other fields as they are; the list is read anew after each change and whenever the
// status's languages no longer match it (a change from the admin page, MCP or the API).
//
// Thread safety: a QObject of the GUI thread, like the app model it reads.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <string>
#include <vector>

#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "core/records/Language.hpp"

namespace kelvane {

class DayLanguagesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // One map a language: code, name (its own), englishName, offered, source (the sermon's).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // "3 von 11 Sprachen angeboten", in the interface language.
    Q_PROPERTY(QString summary READ summary NOTIFY rowsChanged)
    // Why the last choice was not taken; empty once one is.
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    explicit DayLanguagesModel(AppModel& model, QObject* parent = nullptr);
    static DayLanguagesModel* create(QQmlEngine* engine, QJSEngine*);

    const std::vector<Language>& languages() const { return languages_; }
    // The codes offered, in table order.
    std::vector<std::string> offeredCodes() const;

    QVariantList rows() const;
    QString summary() const;
    QString failure() const { return QString::fromStdString(model_.changeFailure("sprachen")); }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void setOffered(const QString& code, bool offered);

Q_SIGNALS:
    void rowsChanged();
    void failureChanged();

private:
    void take(std::vector<Language> languages);
    // The status lists the offered languages: when they differ from the list, it is old.
    void compareWithStatus();

    AppModel& model_;
    std::vector<Language> languages_;
    bool loaded_ = false;
    // Changes sent whose answer has not come: the status may still show the set before them.
    int pending_ = 0;
    std::uint64_t reads_ = 0;
    bool reading_ = false;
};

} // namespace kelvane
