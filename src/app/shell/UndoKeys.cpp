#include "app/shell/UndoKeys.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QVariant>

namespace kelvane {

bool UndoKeys::textCanStep(QObject* focus, bool redo)
{
    // An editable text item (TextInput, TextEdit and the controls built on them) carries
    // canUndo/canRedo and readOnly; the step is its own while it has one to take.
    if (!focus) return false;
    const QVariant can = focus->property(redo ? "canRedo" : "canUndo");
    const QVariant readOnly = focus->property("readOnly");
    return can.isValid() && can.toBool() && !(readOnly.isValid() && readOnly.toBool());
}

bool UndoKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Z) return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool undo = modifiers == Qt::ControlModifier;
    const bool redo = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    if (!undo && !redo) return false;
    // Only text items claim the keys; anything else leaves them to the shortcut already.
    if (!watched->property("canUndo").isValid()) return false;
    if (textCanStep(watched, redo)) return false;
    // Not claimed: the shortcut of the menu's entry runs.
    event->ignore();
    return true;
}

} // namespace kelvane
