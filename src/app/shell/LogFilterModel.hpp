#pragma once

// The log view's lines: the model's log lines narrowed to one level and to messages that hold
// the search text (any case, exactly as typed, blanks included), in the model's order.
//
// Thread safety: the GUI thread only.

#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <optional>

#include <QtQml/qqmlregistration.h>

#include "core/records/LogLevel.hpp"

namespace kelvane {

enum class LogLevelFilter { all, info, warning, error };

// "Alle", "Info", "Warnungen", "Fehler": raw values, also the (untranslated) titles.
QString logLevelFilterRawValue(LogLevelFilter filter);
std::optional<LogLevelFilter> logLevelFilterFromRawValue(const QString& raw);
bool logLinePasses(LogLevelFilter filter, const QString& search, LogLevel level, const QString& message);
// "1 Zeile", else "<n> Zeilen".
QString logCountText(int count);
// Hour, minute and second of `t` (seconds since 1970) in the locale's form.
QString logTimeText(double t);

class LogFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* lines READ lines WRITE setLines NOTIFY linesChanged)
    Q_PROPERTY(QString level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    // The picker's raw values and titles, in picker order.
    Q_PROPERTY(QStringList levels READ levels CONSTANT)
    Q_PROPERTY(QStringList levelTitles READ levelTitles CONSTANT)

public:
    explicit LogFilterModel(QObject* parent = nullptr);

    QObject* lines() const { return sourceModel(); }
    void setLines(QObject* model);
    QString level() const { return logLevelFilterRawValue(level_); }
    void setLevel(const QString& raw);
    const QString& search() const { return search_; }
    void setSearch(const QString& text);
    int count() const { return rowCount(); }
    QString countText() const { return logCountText(count()); }
    QStringList levels() const;
    QStringList levelTitles() const;
    Q_INVOKABLE QString timeText(double t) const { return logTimeText(t); }

Q_SIGNALS:
    void linesChanged();
    void levelChanged();
    void searchChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void refilter();

    LogLevelFilter level_ = LogLevelFilter::all;
    QString search_;
    int lastCount_ = 0;
    bool refiltering_ = false;
};

} // namespace kelvane
