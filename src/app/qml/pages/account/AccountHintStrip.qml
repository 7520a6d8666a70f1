import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The sender-conflict bar above the sidebar and the page: empty and without height until the
// platform reports that another device sends or the website took over; then the notice and its
// OK, which dismisses it and lets this computer use the account translation again.
Rectangle {
    id: strip
    objectName: "kontoHinweisLeiste"
    required property AccountView account
    readonly property var notice: account.notice
    visible: notice.show
    implicitHeight: visible ? row.implicitHeight + 16 : 0
    color: Theme.toneFill("orange", palette, 0.2)
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.roomySpace
        anchors.rightMargin: Theme.roomySpace
        anchors.topMargin: Theme.space
        anchors.bottomMargin: Theme.space
        spacing: Theme.mediumSpace
        Symbol {
            name: "rectangle.2.swap"
            size: Theme.standardSymbol
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            spacing: Theme.hairSpace
            Layout.fillWidth: true
            Label {
                objectName: "hinweisTitel"
                text: strip.notice.title
                font.bold: true
                textFormat: Text.PlainText
            }
            Label {
                objectName: "hinweisText"
                text: strip.notice.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Button {
            objectName: "hinweisOK"
            text: qsTranslate("Kelvane", "OK")
            onClicked: strip.account.hintOK()
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Hinweis schließen. Danach kann dieser Computer wieder senden, sobald das andere Gerät gestoppt hat.")
        }
    }
}
