#pragma once

// Rows with a key (a language code, an address id, a sentence number) as a Qt list model.
// Bringing it to a new list keeps every row whose key stays: an equal row sends nothing, a
// changed one sends dataChanged, a row whose place changed is moved; only new keys are
// inserted and gone ones removed. So the views keep their delegates, and a status that comes
// every second redraws only what changed, never the whole list.
//
// No Q_OBJECT: no signals of its own, so no moc.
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

template <class T, class Key> class KeyedListModel : public QAbstractListModel {
public:
    using KeyOf = std::function<Key(const T&)>;
    using ToVariant = std::function<QVariant(const T&)>;
    static constexpr int rowRole = Qt::UserRole + 1;

    KeyedListModel(KeyOf keyOf, ToVariant toVariant, QObject* parent = nullptr)
        : QAbstractListModel(parent), keyOf_(std::move(keyOf)), toVariant_(std::move(toVariant))
    {
    }

    const std::vector<T>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
        if (role != rowRole && role != Qt::DisplayRole) return {};
        return toVariant_(rows_[static_cast<std::size_t>(index.row())]);
    }
    QHash<int, QByteArray> roleNames() const override { return {{rowRole, "row"}}; }

    // Returns whether anything changed.
    bool assign(const std::vector<T>& next)
    {
        if (next == rows_) return false;
        // Gone keys first, from the back so the indices stay valid.
        for (std::size_t i = rows_.size(); i-- > 0;) {
            const Key key = keyOf_(rows_[i]);
            if (std::none_of(next.begin(), next.end(), [&](const T& n) { return keyOf_(n) == key; })) {
                beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
                rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
                endRemoveRows();
            }
        }
        for (std::size_t i = 0; i < next.size(); ++i) {
            const Key key = keyOf_(next[i]);
            std::size_t at = i;
            while (at < rows_.size() && !(keyOf_(rows_[at]) == key)) ++at;
            if (at == rows_.size()) {
                beginInsertRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
                rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), next[i]);
                endInsertRows();
                continue;
            }
            if (at != i) {
                beginMoveRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at), QModelIndex(),
                              static_cast<int>(i));
                T row = std::move(rows_[at]);
                rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
                rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::move(row));
                endMoveRows();
            }
            if (!(rows_[i] == next[i])) {
                rows_[i] = next[i];
                const QModelIndex changed = index(static_cast<int>(i));
                Q_EMIT dataChanged(changed, changed, {rowRole});
            }
        }
        return true;
    }

private:
    KeyOf keyOf_;
    ToVariant toVariant_;
    std::vector<T> rows_;
};

} // namespace kelvane
