import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// Whether Claude can reach this app over MCP, with its action and the instructions.
KelvaneGroup {
    id: gruppe
    required property ConnectionsPageModel pageModel
    readonly property var c: pageModel.claude
    visible: c.da
    titel: qsTranslate("Kelvane", "Claude & MCP")
    fuss: qsTranslate("Kelvane", "Damit Claude diese App vorbereiten und bedienen kann – nur im eigenen Netz.")

    RowLayout {
        spacing: Theme.mediumSpace
        Layout.fillWidth: true
        SymbolTile { symbol: "sparkles"; colour: "#cc7854"; groesse: Theme.groupTile }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            PhaseBadge {
                objectName: "claudeStand"
                text: gruppe.c.text !== undefined ? gruppe.c.text : ""
                tone: gruppe.c.tone !== undefined ? gruppe.c.tone : "grey"
                betont: true
            }
            TextEdit {
                visible: text !== ""
                text: gruppe.c.detail !== undefined ? gruppe.c.detail : ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: Theme.smallFont
                color: Theme.colour("secondary", palette)
                Layout.fillWidth: true
            }
        }
        BusyIndicator {
            padding: 0
            visible: gruppe.c.laeuft === true
            running: visible
            Layout.preferredWidth: Theme.busyIndicator
            Layout.preferredHeight: Theme.busyIndicator
        }
        Button {
            visible: gruppe.c.knopf !== undefined && gruppe.c.knopf !== "" && gruppe.c.laeuft !== true
            text: gruppe.c.knopf !== undefined ? gruppe.c.knopf : ""
            onClicked: gruppe.pageModel.claudeRun()
        }
    }
    Label {
        visible: gruppe.c.link !== undefined && gruppe.c.link !== ""
        text: gruppe.c.linkTitel !== undefined ? gruppe.c.linkTitel : ""
        color: palette.link
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: gruppe.pageModel.open(gruppe.c.link)
        }
    }
}
