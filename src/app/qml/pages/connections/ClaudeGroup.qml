import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// Whether Claude can reach this app over MCP, with its action and the instructions.
KelvaneGroup {
    id: group
    required property ConnectionsPageModel pageModel
    readonly property var c: pageModel.claude
    visible: c.shown
    heading: qsTranslate("Kelvane", "Claude & MCP")
    footnote: qsTranslate("Kelvane", "Damit Claude diese App vorbereiten und bedienen kann – nur im eigenen Netz.")

    RowLayout {
        spacing: Theme.mediumSpace
        Layout.fillWidth: true
        SymbolTile { symbol: "sparkles"; colour: "#cc7854"; size: Theme.groupTile }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            PhaseBadge {
                objectName: "claudeStand"
                text: group.c.text !== undefined ? group.c.text : ""
                tone: group.c.tone !== undefined ? group.c.tone : "grey"
                emphasised: true
            }
            TextEdit {
                visible: text !== ""
                text: group.c.detail !== undefined ? group.c.detail : ""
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
            visible: group.c.running === true
            running: visible
            Layout.preferredWidth: Theme.busyIndicator
            Layout.preferredHeight: Theme.busyIndicator
        }
        Button {
            visible: group.c.button !== undefined && group.c.button !== "" && group.c.running !== true
            text: group.c.button !== undefined ? group.c.button : ""
            onClicked: group.pageModel.claudeRun()
        }
    }
    Label {
        visible: group.c.link !== undefined && group.c.link !== ""
        text: group.c.linkTitle !== undefined ? group.c.linkTitle : ""
        color: palette.link
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: group.pageModel.open(group.c.link)
        }
    }
}
