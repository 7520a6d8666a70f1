#pragma once

// A list of records as a Qt list model for the views. Changes go out as row inserts, row
// removals, row moves and dataChanged of single rows, never as a reset, so a view keeps its
// delegates and scroll position and redraws only the rows that changed. Assigning an equal
// list sends nothing.
//
// Rows are matched in one of two ways when the list is brought to a new one:
// - by place (the log, the lanes, the sentences the model appends to): row i stays row i and
//   is updated in place, only the tail is inserted or removed;
// - by key (a language code, an address id, a sentence number), for lists whose order or
//   membership changes in the middle: every row whose key stays is kept and moved to its new
//   place, only new keys are inserted and gone ones removed. A status that comes every second
//   redraws only what changed, never the whole list.
//
// No Q_OBJECT: the class declares no signals of its own, so it needs no moc.
//
// Thread safety: the GUI thread only.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace kelvane {

template <class T> class RecordListModel : public QAbstractListModel {
public:
    // The view reads a row as one value under one role, "record" unless the model is told
    // another name.
    using ToVariant = std::function<QVariant(const T&)>;
    static constexpr int recordRole = Qt::UserRole + 1;

    // Rows matched by place.
    explicit RecordListModel(ToVariant toVariant, QObject* parent = nullptr)
        : QAbstractListModel(parent), toVariant_(std::move(toVariant)), roleName_("record")
    {
    }

    // Rows matched by the key `keyOf` gives them (anything with ==); the view reads them
    // under `roleName`.
    template <class KeyOf>
    RecordListModel(KeyOf keyOf, ToVariant toVariant, QByteArray roleName, QObject* parent = nullptr)
        : QAbstractListModel(parent), toVariant_(std::move(toVariant)), roleName_(std::move(roleName)),
          sameKey_([keyOf = std::move(keyOf)](const T& a, const T& b) { return keyOf(a) == keyOf(b); })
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

    QHash<int, QByteArray> roleNames() const override { return {{recordRole, roleName_}}; }

    void append(T row) { insert(rows_.size(), std::move(row)); }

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

    // Brings the list to `next`, matching rows by key or by place as constructed. Returns
    // whether anything changed.
    bool assign(const std::vector<T>& next)
    {
        if (next == rows_) return false;
        if (sameKey_)
            assignByKey(next);
        else
            assignByPlace(next);
        return true;
    }

private:
    void insert(std::size_t at, T row)
    {
        beginInsertRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
        endInsertRows();
    }

    void move(std::size_t from, std::size_t to)
    {
        beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from), QModelIndex(),
                      static_cast<int>(to));
        T row = std::move(rows_[from]);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(from));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(to), std::move(row));
        endMoveRows();
    }

    void assignByPlace(const std::vector<T>& next)
    {
        const std::size_t common = std::min(next.size(), rows_.size());
        for (std::size_t i = 0; i < common; ++i) update(i, next[i]);
        if (rows_.size() > next.size()) remove(next.size(), rows_.size() - next.size());
        for (std::size_t i = common; i < next.size(); ++i) append(next[i]);
    }

    void assignByKey(const std::vector<T>& next)
    {
        // Gone keys first, from the back so the indices stay valid.
        for (std::size_t i = rows_.size(); i-- > 0;) {
            const T& row = rows_[i];
            if (std::none_of(next.begin(), next.end(), [&](const T& n) { return sameKey_(n, row); })) remove(i, 1);
        }
        for (std::size_t i = 0; i < next.size(); ++i) {
            std::size_t at = i;
            while (at < rows_.size() && !sameKey_(rows_[at], next[i])) ++at;
            if (at == rows_.size()) {
                insert(i, next[i]);
                continue;
            }
            if (at != i) move(at, i);
            update(i, next[i]);
        }
    }

    ToVariant toVariant_;
    QByteArray roleName_;
    std::function<bool(const T&, const T&)> sameKey_;
    std::vector<T> rows_;
};

} // namespace kelvane
