import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// One output line: its language, its channels, its volume with the level, and its warnings.
ColumnLayout {
    id: line
    required property var entry
    required property int row
    required property InterfaceOutputModel outputModel
    readonly property var level: outputModel.levels[entry.code]
    spacing: Theme.smallSpace
    Layout.topMargin: Theme.hairSpace
    Layout.bottomMargin: Theme.hairSpace

    RowLayout {
        spacing: Theme.mediumSpace
        ClearChoice {
            objectName: "linieSprache"
            model: line.entry.languages
            currentIndex: line.entry.languageIndex
            Layout.preferredWidth: Theme.lineLanguageWidth
            Accessible.name: qsTranslate("Kelvane", "Sprache")
            onActivated: index => line.outputModel.requestLanguage(line.entry.languages[index].tag, line.row, false)
        }
        Symbol { name: "arrow.right"; tone: "secondary"; size: Theme.inlineSymbol }
        ClearChoice {
            objectName: "linieKanal"
            model: line.entry.channels
            currentIndex: line.entry.channelIndex
            Layout.preferredWidth: Theme.lineChannelWidth
            Accessible.name: qsTranslate("Kelvane", "Kanal")
            onActivated: index => line.outputModel.setLineChannels(line.row, line.entry.channels[index].tag)
        }
        ToolButton {
            visible: line.entry.removable
            icon.source: Theme.symbol("minus.circle", palette.buttonText.toString())
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Sprache entfernen")
            Accessible.name: qsTranslate("Kelvane", "Sprache entfernen")
            onClicked: line.outputModel.removeLine(line.row)
        }
    }
    RowLayout {
        spacing: Theme.mediumSpace
        Symbol { name: "speaker.wave.2"; tone: "secondary"; size: Theme.inlineSymbol }
        Slider {
            from: -40
            to: 12
            value: line.entry.gain
            Accessible.name: qsTranslate("Kelvane", "Lautstärke")
            onMoved: line.outputModel.setLineGain(line.row, value)
        }
        Label {
            text: line.entry.gainText
            font.family: "monospace"
            color: Theme.colour("secondary", palette)
            horizontalAlignment: Text.AlignRight
            Layout.preferredWidth: Theme.gainTextWidth
        }
        Item {
            Layout.preferredWidth: Theme.lineMeterWidth
            Layout.preferredHeight: Theme.meterHeight
            Accessible.name: qsTranslate("Kelvane", "Pegel")
            Accessible.description: line.level ? line.level.access : "–"
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Theme.cardBackground(palette)
            }
            Rectangle {
                height: parent.height
                radius: height / 2
                width: (line.level ? line.level.fill : 0) * parent.width
                color: line.level && line.level.red ? Theme.red : Theme.green
            }
        }
    }
    Label {
        visible: line.entry.original
        text: qsTranslate("Kelvane", "Eingangston nach dem Gain, ohne Übersetzung. Keine Stimm-Minuten.")
        color: Theme.colour("secondary", palette)
        font.pixelSize: Theme.smallFont
    }
    Notice {
        visible: line.entry.sameDevice
        klein: true
        text: qsTranslate("Kelvane", "Originalton und Eingang liegen auf demselben Gerät. Nicht über Lautsprecher im Raum mit offenem Predigt-Mikrofon ausgeben – es kommt zu Rückkopplung.")
    }
    Notice {
        objectName: "doppelterKanal"
        visible: line.entry.duplicate
        klein: true
        text: qsTranslate("Kelvane", "Dieser Kanal ist schon einer anderen Sprache zugewiesen – beide Sprachen würden sich überlagern.")
    }
}
