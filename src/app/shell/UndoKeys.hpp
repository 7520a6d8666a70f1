#pragma once

// Ctrl+Z and Ctrl+Shift+Z while a text field has the focus. Qt's text fields claim both keys
// for themselves, even when they have nothing to undo, so the menu's shortcuts would never run
// and the change history could not be reached from a focused field. This filter lets a field
// keep the keys only while it can take the step; otherwise the key goes on to the menu's
// shortcut, whose action undoes or redoes in the change history.
//
// Thread safety: the GUI thread only.

#include <QObject>

class QEvent;

namespace kelvane {

class UndoKeys : public QObject {
public:
    explicit UndoKeys(QObject* parent = nullptr) : QObject(parent) {}

    // Whether `focus` is an editable text item that can undo (or redo) a step of its own.
    static bool textCanStep(QObject* focus, bool redo);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kelvane
