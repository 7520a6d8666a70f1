#include "app/shell/LogFilterModel.hpp"

#include <QDateTime>
#include <QLocale>
#include <QVariantMap>

#include "app/base/UiText.hpp"
#include "app/model/RecordListModel.hpp"
#include "engine/window/StatusEngine.hpp"

namespace kelvane {

QString logLevelFilterRawValue(LogLevelFilter filter)
{
    switch (filter) {
    case LogLevelFilter::all: return QT_TRANSLATE_NOOP("Kelvane", "Alle");
    case LogLevelFilter::info: return QT_TRANSLATE_NOOP("Kelvane", "Info");
    case LogLevelFilter::warning: return QT_TRANSLATE_NOOP("Kelvane", "Warnungen");
    case LogLevelFilter::error: return QT_TRANSLATE_NOOP("Kelvane", "Fehler");
    }
    return {};
}

std::optional<LogLevelFilter> logLevelFilterFromRawValue(const QString& raw)
{
    for (auto filter : {LogLevelFilter::all, LogLevelFilter::info, LogLevelFilter::warning, LogLevelFilter::error})
        if (logLevelFilterRawValue(filter) == raw) return filter;
    return std::nullopt;
}

bool logLinePasses(LogLevelFilter filter, const QString& search, LogLevel level, const QString& message)
{
    switch (filter) {
    case LogLevelFilter::all: break;
    case LogLevelFilter::info:
        if (level != LogLevel::info) return false;
        break;
    case LogLevelFilter::warning:
        if (level != LogLevel::warning) return false;
        break;
    case LogLevelFilter::error:
        if (level != LogLevel::error) return false;
        break;
    }
    return search.isEmpty() || message.contains(search, Qt::CaseInsensitive);
}

QString logCountText(int count)
{
    if (count == 1) return uiText(QT_TRANSLATE_NOOP("Kelvane", "1 Zeile"));
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "%1 Zeilen")).arg(count);
}

QString logTimeText(double t)
{
    const QTime time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t * 1000)).time();
    // The locale's long form carries the seconds; the zone is left out.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove('t');
    return QLocale().toString(time, format.trimmed());
}

LogFilterModel::LogFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    auto recount = [this] {
        // A refilter removes and inserts rows on its way; only its result counts.
        if (refiltering_ || count() == lastCount_) return;
        lastCount_ = count();
        Q_EMIT countChanged();
    };
    connect(this, &QAbstractItemModel::rowsInserted, this, recount);
    connect(this, &QAbstractItemModel::rowsRemoved, this, recount);
    connect(this, &QAbstractItemModel::modelReset, this, recount);
    connect(this, &QAbstractItemModel::layoutChanged, this, recount);
}

void LogFilterModel::setLines(QObject* model)
{
    auto* source = qobject_cast<QAbstractItemModel*>(model);
    if (source == sourceModel()) return;
    setSourceModel(source);
    Q_EMIT linesChanged();
    refilter();
}

void LogFilterModel::setLevel(const QString& raw)
{
    auto filter = logLevelFilterFromRawValue(raw);
    if (!filter || *filter == level_) return;
    level_ = *filter;
    Q_EMIT levelChanged();
    refilter();
}

void LogFilterModel::setSearch(const QString& text)
{
    if (text == search_) return;
    search_ = text;
    Q_EMIT searchChanged();
    refilter();
}

QStringList LogFilterModel::levels() const
{
    return {logLevelFilterRawValue(LogLevelFilter::all), logLevelFilterRawValue(LogLevelFilter::info),
            logLevelFilterRawValue(LogLevelFilter::warning), logLevelFilterRawValue(LogLevelFilter::error)};
}

QStringList LogFilterModel::levelTitles() const
{
    QStringList titles;
    for (const QString& raw : levels()) titles << uiText(raw.toStdString());
    return titles;
}

bool LogFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const QVariantMap row = index.data(RecordListModel<AppLogLine>::recordRole).toMap();
    const auto level = enumFromString<LogLevel>(row.value("level").toString().toStdString());
    return logLinePasses(level_, search_, level.value_or(LogLevel::info), row.value("message").toString());
}

void LogFilterModel::refilter()
{
    refiltering_ = true;
    invalidateFilter();
    refiltering_ = false;
    if (count() != lastCount_) {
        lastCount_ = count();
        Q_EMIT countChanged();
    }
}

} // namespace kelvane
