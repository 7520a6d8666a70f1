import QtQuick
import QtQuick.Controls
import "components"

ApplicationWindow {
    id: logWindow
    objectName: "logWindow"
    title: qsTranslate("Kelvane", "Log")
    width: 700
    height: 420
    minimumWidth: 520
    minimumHeight: 360
    // A fresh view each time the window opens: "Alle" and an empty search.
    Loader {
        anchors.fill: parent
        active: logWindow.visible
        sourceComponent: LogView {}
    }
}
