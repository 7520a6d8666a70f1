import QtQuick
import QtQuick.Controls
import Kelvane

ApplicationWindow {
    id: logWindow
    objectName: "logWindow"
    title: qsTranslate("Kelvane", "Log")
    width: Theme.logWindowWidth
    height: Theme.logWindowHeight
    minimumWidth: Theme.logMinimumWidth
    minimumHeight: Theme.logMinimumHeight
    // A fresh view each time the window opens: "Alle" and an empty search.
    Loader {
        anchors.fill: parent
        active: logWindow.visible
        sourceComponent: LogView { lines: AppModel.logLines }
    }
}
