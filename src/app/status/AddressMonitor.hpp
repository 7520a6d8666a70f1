#pragma once

// The reachability of the server addresses the status page lists. Until the address check is
// built, it holds only the result the window asks for: an alternative address, when the
// shown one does not reach the server.
//
// Thread safety: the GUI thread only.

#include <QObject>
#include <optional>

#include "engine/AddressCheck.hpp"

namespace kelvane {

class AddressMonitor : public QObject {
    Q_OBJECT
public:
    explicit AddressMonitor(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<AddressHint>& hint() const { return hint_; }
    void setHint(std::optional<AddressHint> hint)
    {
        if (hint == hint_) return;
        hint_ = std::move(hint);
        Q_EMIT hintChanged();
    }

Q_SIGNALS:
    void hintChanged();

private:
    std::optional<AddressHint> hint_;
};

} // namespace kelvane
