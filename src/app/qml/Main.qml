import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import "components"

ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    width: 900
    height: 680
    minimumWidth: 760
    minimumHeight: 560
    visible: true
    title: shell.productName + " – " + nav.title

    // A launch in the background only keeps the window from coming forward by itself; the
    // technician's own requests (Fenster zeigen, Einstellungen …) always bring it.
    function raiseWindow(activate) {
        mainWindow.show()
        if (activate) {
            mainWindow.raise()
            mainWindow.requestActivate()
        }
    }

    Connections {
        target: shell
        function onMainWindowRequested(activate) { mainWindow.raiseWindow(activate) }
        function onLogWindowRequested() { logWindow.show(); logWindow.raise() }
    }
    onClosing: shell.mainWindowClosed()

    LogWindow { id: logWindow; visible: false }

    menuBar: MenuBar {
        Menu {
            id: programmMenu
            title: qsTranslate("Kelvane", "Programm")
            Action {
                text: qsTranslate("Kelvane", "Einstellungen …")
                shortcut: "Ctrl+,"
                onTriggered: shell.openSettings()
            }
            Action {
                id: updateAction
                text: qsTranslate("Kelvane", "Nach Updates suchen …")
                enabled: shell.updateCanCheck
                onTriggered: shell.checkForUpdates()
            }
            MenuSeparator {}
            Action {
                text: qsTranslate("Kelvane", "Beenden")
                shortcut: StandardKey.Quit
                onTriggered: shell.quit()
            }
            // Without an update feed the entry does not exist.
            Component.onCompleted: if (!shell.updateActive) programmMenu.removeAction(updateAction)
        }
        Menu {
            title: qsTranslate("Kelvane", "Bearbeiten")
            Action {
                text: shell.undoText
                shortcut: "Ctrl+Z"
                onTriggered: shell.undo(mainWindow.activeFocusItem)
            }
            Action {
                text: shell.redoText
                shortcut: "Ctrl+Shift+Z"
                onTriggered: shell.redo(mainWindow.activeFocusItem)
            }
        }
        Menu {
            title: qsTranslate("Kelvane", "Fenster")
            Action {
                text: qsTranslate("Kelvane", "Log")
                shortcut: "Ctrl+Shift+L"
                onTriggered: shell.openLog()
            }
        }
        Menu {
            title: qsTranslate("Kelvane", "Zugang")
            Action {
                text: qsTranslate("Kelvane", "Admin-Passwort zurücksetzen")
                onTriggered: shell.resetAdminPassword()
            }
        }
        Menu {
            title: qsTranslate("Kelvane", "Hilfe")
            Action {
                text: qsTranslate("Kelvane", "Einrichtungsassistent …")
                onTriggered: shell.openSetupAssistant()
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            id: sidebar
            Layout.preferredWidth: 215
            Layout.minimumWidth: 190
            Layout.maximumWidth: 260
            Layout.fillHeight: true
        }
        Rectangle { width: 1; color: palette.mid; Layout.fillHeight: true }

        Loader {
            id: pageLoader
            objectName: "pageLoader"
            readonly property string file: nav.pageFile(nav.page)
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: file !== "" ? file : "PlaceholderPage.qml"
        }
    }

    // The undo or redo notice.
    Rectangle {
        id: toast
        objectName: "verlaufHinweis"
        readonly property string text: appModel.verlaufHinweis
        visible: opacity > 0
        opacity: text.length > 0 ? 1 : 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: text.length > 0 ? 18 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }
        width: toastRow.implicitWidth + 28
        height: toastRow.implicitHeight + 16
        radius: height / 2
        color: palette.window
        border.color: palette.mid
        border.width: 1
        RowLayout {
            id: toastRow
            anchors.centerIn: parent
            spacing: 6
            Image {
                source: shell.symbol("arrow.uturn.backward", palette.windowText.toString())
                sourceSize: Qt.size(28, 28)
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
            }
            Label { text: toast.text }
        }
    }

    // The setup assistant's sheet; its pages come with the connections pages.
    Popup {
        id: einrichtung
        objectName: "einrichtung"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 420
        padding: 20
        visible: appModel.einrichtungZeigen
        closePolicy: Popup.CloseOnEscape
        onClosed: if (appModel.einrichtungZeigen) appModel.einrichtungZeigen = false
        ColumnLayout {
            anchors.fill: parent
            spacing: 12
            Label {
                text: qsTranslate("Kelvane", "Einrichtungsassistent")
                font.bold: true
                font.pixelSize: 16
            }
            Button {
                text: qsTranslate("Kelvane", "Schließen")
                Layout.alignment: Qt.AlignRight
                onClicked: einrichtung.close()
            }
        }
    }
}
