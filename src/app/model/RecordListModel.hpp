#pragma once

// A list of records as a Qt list model for the views. Changes go out as row inserts, row
// removals and dataChanged of single rows, never as a reset, so a view keeps its scroll
// position and redraws only the rows that changed. Assigning an equal list sends nothing.
//
// No Q_OBJECT: the class declares no signals of its own, so it needs no moc.
//
// Thread safety: the GUI thread only.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace kelvane {

template <class T> class RecordListModel : public QAbstractListModel {
public:
    // The view reads a row as one value under the role "record".
    using ToVariant = std::function<QVariant(const T&)>;
    static constexpr int recordRole = Qt::UserRole + 1;

    explicit RecordListModel(ToVariant toVariant, QObject* parent = nullptr)
        : QAbstractListModel(parent), toVariant_(std::move(toVariant))
    {
    }

    const std::vector<T>& rows() const { return rows_; }
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
        if (role != recordRole && role != Qt::DisplayRole) return {};
        return toVariant_ ? toVariant_(rows_[static_cast<std::size_t>(index.row())]) : QVariant();
    }

    QHash<int, QByteArray> roleNames() const override { return {{recordRole, "record"}}; }

    void append(T row)
    {
        const int at = rowCount();
        beginInsertRows(QModelIndex(), at, at);
        rows_.push_back(std::move(row));
        endInsertRows();
    }

    // Removes rows [first, first + count).
    void remove(std::size_t first, std::size_t count)
    {
        if (count == 0 || first >= rows_.size()) return;
        count = std::min(count, rows_.size() - first);
        beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + count - 1));
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                    rows_.begin() + static_cast<std::ptrdiff_t>(first + count));
        endRemoveRows();
    }

    void clear() { remove(0, rows_.size()); }

    // Replaces one row; nothing is sent when it is equal.
    void update(std::size_t i, T row)
    {
        if (i >= rows_.size() || rows_[i] == row) return;
        rows_[i] = std::move(row);
        const QModelIndex at = index(static_cast<int>(i));
        Q_EMIT dataChanged(at, at, {recordRole});
    }

    // Brings the list to `next`: rows that stay are updated in place, the tail is inserted or
    // removed. Returns whether anything changed.
    bool assign(const std::vector<T>& next)
    {
        if (next == rows_) return false;
        const std::size_t common = std::min(next.size(), rows_.size());
        for (std::size_t i = 0; i < common; ++i) update(i, next[i]);
        if (rows_.size() > next.size()) remove(next.size(), rows_.size() - next.size());
        for (std::size_t i = common; i < next.size(); ++i) append(next[i]);
        return true;
    }

private:
    ToVariant toVariant_;
    std::vector<T> rows_;
};

} // namespace kelvane
