import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The login view: it stands in for the window's content while the account is signed out and no
// local service runs. It starts the browser sign-in, shows that the computer waits for the
// browser, opens it again or cancels, links to the registration and shows the sign-in's messages.
Item {
    id: view
    objectName: "kontoAnmelden"
    required property AccountView account
    readonly property var signIn: account.signIn
    implicitWidth: Theme.windowMinimumWidth
    implicitHeight: Theme.windowMinimumHeight

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 480)
        spacing: Theme.largerSpace
        Item { Layout.preferredHeight: 20 }
        KFLogo { size: 72; Layout.alignment: Qt.AlignHCenter }
        Label {
            text: "Kanzelfunk"
            font.pixelSize: Theme.signInTitleFont
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: qsTranslate("Kelvane", "Bitte melde dich mit dem Konto deiner Gemeinde an.")
            color: Theme.colour("secondary", palette)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.maximumWidth: Theme.signInTextWidth
            Layout.alignment: Qt.AlignHCenter
        }
        Frame {
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.signInFormWidth
            Layout.alignment: Qt.AlignHCenter
            padding: Theme.wideSpace
            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: Theme.wideSpace

                // Ready to sign in.
                Button {
                    id: signInButton
                    objectName: "imBrowserAnmelden"
                    visible: !view.signIn.waiting
                    enabled: view.signIn.buttonActive
                    text: qsTranslate("Kelvane", "Im Browser anmelden")
                    icon.source: Theme.symbol("safari", palette.buttonText.toString())
                    highlighted: true
                    font.pixelSize: Theme.titleFont
                    topPadding: Theme.mediumSpace
                    bottomPadding: Theme.mediumSpace
                    Layout.fillWidth: true
                    onClicked: view.account.signInInBrowser()
                }
                // The sign-in is the view's default action: Return starts it wherever the focus is.
                Shortcut {
                    sequences: ["Return", "Enter"]
                    enabled: view.visible && signInButton.visible && signInButton.enabled
                    onActivated: view.account.signInInBrowser()
                }
                Label {
                    visible: !view.signIn.waiting
                    text: qsTranslate("Kelvane", "Der Browser öffnet dein Konto. Bist du dort angemeldet, ist dieser Computer sofort verbunden. Verbinden kann, wer in der Gemeinde Admin ist.")
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                RowLayout {
                    visible: !view.signIn.waiting
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "registrieren"
                        text: "<a href='r'>" + qsTranslate("Kelvane", "Noch kein Konto? Registrieren") + "</a>"
                        onLinkActivated: view.account.signUp()
                    }
                }

                // Waiting for the browser.
                Label {
                    visible: view.signIn.waiting
                    text: qsTranslate("Kelvane", "Weiter im Browser")
                    font.bold: true
                    font.pixelSize: Theme.titleFont
                }
                Label {
                    visible: view.signIn.waiting
                    text: qsTranslate("Kelvane", "Melde dich im Browser an, falls nötig. Danach kommst du von selbst hierher zurück.")
                    color: Theme.colour("secondary", palette)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                RowLayout {
                    visible: view.signIn.waiting
                    spacing: Theme.space
                    Layout.fillWidth: true
                    BusyIndicator {
                        // The style's padding would leave a few pixels of ring at this size.
                        padding: 0
                        running: view.signIn.waiting
                        Layout.preferredWidth: Theme.busyIndicator
                        Layout.preferredHeight: Theme.busyIndicator
                    }
                    Label {
                        text: qsTranslate("Kelvane", "Warte auf den Browser …")
                        color: Theme.colour("secondary", palette)
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "browserErneut"
                        text: qsTranslate("Kelvane", "Browser erneut öffnen")
                        onClicked: view.account.browserAgainOpen()
                    }
                    Button {
                        objectName: "abbrechen"
                        text: qsTranslate("Kelvane", "Abbrechen")
                        onClicked: view.account.cancelSignIn()
                    }
                }

                Label {
                    objectName: "anmeldeMeldung"
                    visible: view.signIn.notice !== ""
                    text: view.signIn.notice
                    textFormat: Text.PlainText
                    color: Theme.orange
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        Label {
            text: qsTranslate("Kelvane", "Der Zugang bleibt nur im Schlüsselbund (Secret Service) dieses Computers. Fällt das Internet kurz aus, läuft ein Gottesdienst weiter.")
            font.pixelSize: Theme.smallFont
            color: Theme.colour("secondary", palette)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.maximumWidth: Theme.signInTextWidth
            Layout.alignment: Qt.AlignHCenter
        }
        Item { Layout.preferredHeight: 20 }
    }
}
