import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Kelvane

ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    width: Theme.windowWidth
    height: Theme.windowHeight
    minimumWidth: Theme.windowMinimumWidth
    minimumHeight: Theme.windowMinimumHeight
    visible: true
    title: Shell.productName + " – " + Navigation.title
    // The question before the admin password goes back to the built-in one is open.
    property bool adminPasswordAsk: false

    // A launch in the background only keeps the window from coming forward by itself; the
    // technician's own requests (Fenster zeigen, Einstellungen …) always bring it, as large as
    // it was: show() would make a maximised window normal again.
    property int lastVisibility: Window.Windowed
    onVisibilityChanged: newVisibility => {
        if (newVisibility === Window.Windowed || newVisibility === Window.Maximized || newVisibility === Window.FullScreen)
            mainWindow.lastVisibility = newVisibility
    }
    function raiseWindow(activate) {
        if (!mainWindow.visible || mainWindow.visibility === Window.Minimized)
            mainWindow.visibility = mainWindow.lastVisibility
        if (activate) {
            mainWindow.raise()
            mainWindow.requestActivate()
        }
    }
    // The edit entries act on the focused text field, as its own keys do. An open menu takes
    // the focus itself, so the field is the one focused last outside the menus and popups.
    property Item textFieldLast: null
    function isTextField(item) {
        // A TextField's edit functions are no members of QQuickItem, the type qmllint knows.
        return typeof item["selectAll"] === "function" && typeof item["paste"] === "function" // qmllint disable
    }
    onActiveFocusItemChanged: {
        const item = mainWindow.activeFocusItem
        if (!item) return
        if (mainWindow.isTextField(item)) {
            mainWindow.textFieldLast = item
            return
        }
        for (let p = item; p; p = p.parent)
            if (p === Overlay.overlay) return
        mainWindow.textFieldLast = null
    }
    function textField() { return mainWindow.textFieldLast }
    // The live page's bar as a plain value: qmllint 6.4 looks for its keys as members of
    // QVariantMap and finds none.
    readonly property var session: LivePageModel.bar

    Connections {
        target: Shell
        function onMainWindowRequested(activate) { mainWindow.raiseWindow(activate) }
        function onLogWindowRequested() { logWindow.show(); logWindow.raise() }
    }
    onClosing: close => { close.accepted = Shell.mainWindowClosing() }

    LogWindow { id: logWindow; visible: false }

    menuBar: MenuBar {
        Menu {
            id: programMenu
            objectName: "programmMenu"
            title: qsTranslate("Kelvane", "Programm")
            Action {
                text: qsTranslate("Kelvane", "Einstellungen …")
                shortcut: "Ctrl+,"
                onTriggered: Shell.openSettings()
            }
            // Without an update channel the entry says so and does nothing.
            Action {
                id: updateAction
                objectName: "updateAction"
                text: Shell.updateText
                enabled: Shell.updateActive && Shell.updateCanCheck
                onTriggered: Shell.checkForUpdates()
            }
            MenuSeparator {}
            Action {
                text: qsTranslate("Kelvane", "Beenden")
                // Qt 6.4's qmllint does not resolve StandardKey (QKeySequence's enumeration in QtQuick).
                shortcut: StandardKey.Quit // qmllint disable unqualified
                onTriggered: Shell.quit()
            }
        }
        Menu {
            objectName: "bearbeitenMenu"
            title: qsTranslate("Kelvane", "Bearbeiten")
            Action {
                text: Shell.undoText
                shortcut: "Ctrl+Z"
                onTriggered: Shell.undo(mainWindow.textField() ?? mainWindow.activeFocusItem)
            }
            Action {
                text: Shell.redoText
                shortcut: "Ctrl+Shift+Z"
                onTriggered: Shell.redo(mainWindow.textField() ?? mainWindow.activeFocusItem)
            }
            MenuSeparator {}
            // Without shortcuts of their own: a text field takes Ctrl+X, C, V and A itself.
            Action {
                objectName: "ausschneiden"
                text: qsTranslate("Kelvane", "Ausschneiden")
                enabled: mainWindow.textField() !== null
                onTriggered: mainWindow.textField().cut()
            }
            Action {
                objectName: "kopieren"
                text: qsTranslate("Kelvane", "Kopieren")
                enabled: mainWindow.textField() !== null
                onTriggered: mainWindow.textField().copy()
            }
            Action {
                objectName: "einfuegen"
                text: qsTranslate("Kelvane", "Einfügen")
                enabled: mainWindow.textField() !== null
                onTriggered: mainWindow.textField().paste()
            }
            Action {
                objectName: "allesAuswaehlen"
                text: qsTranslate("Kelvane", "Alles auswählen")
                enabled: mainWindow.textField() !== null
                onTriggered: mainWindow.textField().selectAll()
            }
        }
        Menu {
            objectName: "sitzungMenu"
            title: qsTranslate("Kelvane", "Sitzung")
            Action {
                objectName: "sitzungStarten"
                text: mainWindow.session.showResume ? qsTranslate("Kelvane", "Weiter") : qsTranslate("Kelvane", "Start")
                shortcut: "Ctrl+Return"
                enabled: mainWindow.session.showStart || mainWindow.session.showResume
                onTriggered: LivePageModel.startOrResume()
            }
            Action {
                objectName: "sitzungPause"
                text: qsTranslate("Kelvane", "Pause")
                shortcut: "Ctrl+Shift+P"
                enabled: mainWindow.session.showPause
                onTriggered: LivePageModel.togglePause()
            }
            Action {
                objectName: "sitzungBeenden"
                text: qsTranslate("Kelvane", "Sitzung beenden …")
                shortcut: "Ctrl+Shift+Return"
                enabled: mainWindow.session.showStop
                onTriggered: LivePageModel.stop()
            }
        }
        Menu {
            title: qsTranslate("Kelvane", "Fenster")
            Action {
                text: qsTranslate("Kelvane", "Log")
                shortcut: "Ctrl+Shift+L"
                onTriggered: Shell.openLog()
            }
        }
        Menu {
            title: qsTranslate("Kelvane", "Zugang")
            Action {
                objectName: "adminPasswortAction"
                text: qsTranslate("Kelvane", "Admin-Passwort zurücksetzen")
                onTriggered: mainWindow.adminPasswordAsk = true
            }
        }
        Menu {
            title: qsTranslate("Kelvane", "Hilfe")
            Action {
                text: qsTranslate("Kelvane", "Einrichtungsassistent …")
                onTriggered: Shell.openSetupAssistant()
            }
        }
    }

    // The account's sender-conflict notice above the sidebar and the page; the login view in
    // place of both while the account is signed out and no local service runs.
    AccountHintStrip {
        id: accountStrip
        account: AppModel.account
        visible: notice.show && !AppModel.account.signInShow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }
    AccountSignIn {
        account: AppModel.account
        visible: AppModel.account.signInShow
        anchors.fill: parent
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: accountStrip.bottom
        visible: !AppModel.account.signInShow
        spacing: 0

        Sidebar {
            id: sidebar
            Layout.preferredWidth: Theme.sidebarWidth
            Layout.minimumWidth: Theme.sidebarMinimumWidth
            Layout.maximumWidth: Theme.sidebarMaximumWidth
            Layout.fillHeight: true
        }
        Rectangle { width: Theme.line; color: palette.mid; Layout.fillHeight: true }

        Loader {
            id: pageLoader
            objectName: "pageLoader"
            readonly property string file: Navigation.pageFile(Navigation.page)
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: file !== "" ? file : "PlaceholderPage.qml"
        }
    }

    // The undo or redo notice.
    Rectangle {
        id: toast
        objectName: "verlaufHinweis"
        readonly property string text: AppModel.historyHint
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
        border.width: Theme.line
        RowLayout {
            id: toastRow
            anchors.centerIn: parent
            spacing: Theme.smallSpace
            Image {
                source: Theme.symbol("arrow.uturn.backward", palette.windowText.toString())
                sourceSize.width: Theme.inlineSymbol * Theme.symbolScale
                sourceSize.height: Theme.inlineSymbol * Theme.symbolScale
                Layout.preferredWidth: Theme.inlineSymbol
                Layout.preferredHeight: Theme.inlineSymbol
            }
            Label { text: toast.text }
        }
    }

    // Resetting hands the admin page to anyone who knows the built-in password, so it is asked
    // every time.
    QuestionDialog {
        objectName: "adminPasswortFrage"
        isOpen: mainWindow.adminPasswordAsk
        offerNoMore: false
        heading: qsTranslate("Kelvane", "Admin-Passwort zurücksetzen?")
        text: qsTranslate("Kelvane", "Das Admin-Passwort gilt dann wieder in der Voreinstellung: wer sie kennt, kann auf der Admin-Seite alles ändern. Danach dort gleich ein eigenes setzen.")
        yesText: qsTranslate("Kelvane", "Zurücksetzen")
        noText: qsTranslate("Kelvane", "Abbrechen")
        onConfirmed: {
            mainWindow.adminPasswordAsk = false
            Shell.resetAdminPassword()
        }
        onDeclined: mainWindow.adminPasswordAsk = false
    }

    // The setup assistant's sheet, over the connections model.
    Popup {
        id: assistantView
        objectName: "einrichtung"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(Theme.assistantWidth, mainWindow.width - 20)
        height: Math.min(Theme.assistantHeight, mainWindow.height - 20)
        padding: 0
        visible: AppModel.setupShow
        closePolicy: Popup.NoAutoClose
        Loader {
            anchors.fill: parent
            active: assistantView.visible
            sourceComponent: SetupAssistant {
                pageModel: ConnectionsPageModel
                checksAddresses: Navigation.setupChecksAddresses
            }
        }
    }

    // The questions before a service ends: "Beenden" on the live page or in the menu, and
    // quitting while it runs.
    QuestionDialog {
        objectName: "beendenFrage"
        isOpen: LivePageModel.endAsk
        heading: qsTranslate("Kelvane", "Übersetzung beenden?")
        text: qsTranslate("Kelvane", "Die Handys bekommen dann keine Sätze und keine Stimme mehr, bis die nächste Sitzung startet.")
        yesText: qsTranslate("Kelvane", "Sitzung beenden")
        noText: qsTranslate("Kelvane", "Weiterlaufen lassen")
        onConfirmed: notMore => LivePageModel.endConfirm(notMore)
        onDeclined: LivePageModel.endCancel()
    }
    QuestionDialog {
        objectName: "quitFrage"
        isOpen: Shell.endAsk
        heading: qsTranslate("Kelvane", "Programm beenden?")
        text: qsTranslate("Kelvane", "Gerade läuft eine Übersetzung. Mit dem Programm enden auch sie und der Server; die Handys bekommen nichts mehr.")
        yesText: qsTranslate("Kelvane", "Programm beenden")
        noText: qsTranslate("Kelvane", "Weiterlaufen lassen")
        onConfirmed: notMore => Shell.quitConfirm(notMore)
        onDeclined: Shell.quitCancel()
    }
}
