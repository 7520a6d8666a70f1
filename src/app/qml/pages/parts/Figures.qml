import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The figures beside the QR shortcut: phones, session, scene, level, the machine's figures
// and, while cloud voices are tracked, the credits.
GridLayout {
    id: grid
    required property StatusPageModel status
    // The reload button needs the server.
    required property bool serverRunning
    // {readers, listeners, session, scene, level, levelDot, cpu, memory, freeMemory}
    readonly property var f: status.figures
    // {shown, headline, reach, reachTone, reachStrong, rate, error, errorTone}
    readonly property var c: status.credits
    columns: 2
    columnSpacing: Theme.largeSpace
    rowSpacing: Theme.mediumSpace

    component Value: Label {
        font.pixelSize: Theme.figureFont
        font.weight: Font.Medium
    }
    component Name: Label {
        color: Theme.colour("secondary", palette)
    }

    Name { text: qsTranslate("Kelvane", "Handys lesen") }
    Value { text: grid.f.readers }
    Name { text: qsTranslate("Kelvane", "Handys hören") }
    Value { text: grid.f.listeners }
    Item { width: 1; height: 1 }
    RowLayout {
        spacing: Theme.space
        Button {
            text: qsTranslate("Kelvane", "Alle Handys neu laden")
            icon.source: Theme.symbol("arrow.clockwise", palette.buttonText.toString())
            enabled: grid.serverRunning
            onClicked: grid.status.reloadVisitors()
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Lädt die Seite auf allen Besucher-Handys neu, z. B. nach einem Update")
        }
        Label {
            visible: grid.status.reloadNote !== ""
            text: grid.status.reloadNote
            font.pixelSize: Theme.smallFont
            color: Theme.colour("secondary", palette)
        }
    }
    Name { text: qsTranslate("Kelvane", "Sitzung") }
    Value { text: grid.f.session }
    Name { text: qsTranslate("Kelvane", "Szene") }
    Value { text: grid.f.scene }
    Name { text: qsTranslate("Kelvane", "Stufe") }
    RowLayout {
        spacing: Theme.smallSpace
        Point { tone: grid.f.levelDot; size: Theme.dot }
        Label { text: grid.f.level; font.pixelSize: Theme.figureFont }
    }
    Rectangle { Layout.columnSpan: 2; Layout.fillWidth: true; height: Theme.line; color: palette.mid }
    Name { text: qsTranslate("Kelvane", "CPU der App") }
    Value { text: grid.f.cpu }
    Name { text: qsTranslate("Kelvane", "RAM der App") }
    Value { text: grid.f.memory }
    Name { text: qsTranslate("Kelvane", "Freier RAM") }
    Value { text: grid.f.freeMemory }
    Rectangle { visible: grid.c.shown; Layout.columnSpan: 2; Layout.fillWidth: true; height: Theme.line; color: palette.mid }
    Name {
        visible: grid.c.shown
        text: qsTranslate("Kelvane", "Stimmklon")
        Layout.alignment: Qt.AlignTop
    }
    ColumnLayout {
        visible: grid.c.shown
        spacing: Theme.hairSpace
        Value { text: grid.c.headline || "" }
        Label {
            visible: (grid.c.reach || "") !== ""
            text: grid.c.reach || ""
            color: Theme.colour(grid.c.reachTone || "secondary", palette)
            font.weight: grid.c.reachStrong ? Font.DemiBold : Font.Normal
        }
        Label {
            visible: (grid.c.rate || "") !== ""
            text: grid.c.rate || ""
            color: Theme.colour("secondary", palette)
        }
        Label {
            visible: (grid.c.error || "") !== ""
            text: grid.c.error || ""
            color: Theme.colour(grid.c.errorTone || "secondary", palette)
            wrapMode: Text.Wrap
            Layout.maximumWidth: Theme.textMaximumWidth
        }
    }
}
