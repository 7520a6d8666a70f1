import QtQuick
import Kelvane

// Beside a control whose last change did not take: why, in the store's words. The control
// shows the stored value again; the line goes with the next change that takes.
Notice {
    symbol: "xmark.octagon.fill"
    tone: "red"
    visible: text !== ""
}
