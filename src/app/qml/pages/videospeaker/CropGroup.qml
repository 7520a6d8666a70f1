import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The section "Ausschnitt": the editor over the preview, the detection row, the grid presets,
// the four percent values, what is chosen, and the warning for a crop too narrow to judge.
Card {
    id: group
    required property VideoSpeakerPageModel pageModel
    readonly property var a: pageModel.crop
    objectName: "ausschnittKarte"

    Item {
        id: frame
        Layout.fillWidth: true
        readonly property real editorWidth: Math.min(width, Theme.cropEditorMaximumWidth)
        Layout.preferredHeight: editorWidth / group.a.aspectRatio + 8
        CropArea {
            objectName: "ausschnittEditor"
            pageModel: group.pageModel
            accent: palette.highlight
            enabled: group.a.editorActive
            width: frame.editorWidth
            height: frame.editorWidth / group.a.aspectRatio
            x: (frame.width - width) / 2
            y: 4
            Accessible.role: Accessible.Graphic
            Accessible.name: qsTranslate("Kelvane", "Ausschnitt")
            Accessible.description: group.pageModel.editorValue
        }
    }

    Flow {
        objectName: "erkennungZeile"
        visible: group.a.detectionOn
        spacing: Theme.smallSpace
        Layout.fillWidth: true
        Layout.maximumWidth: Theme.cropEditorMaximumWidth
        Layout.alignment: Qt.AlignHCenter
        Repeater {
            model: group.pageModel.brands
            DetectionBrand {
                required property var modelData
                text: modelData.text
                tone: modelData.tone
            }
        }
    }

    FormRow {
        heading: qsTranslate("Kelvane", "Raster")
        TabBar {
            id: rasterChoice
            objectName: "rasterWahl"
            currentIndex: group.a.rasterIndex
            Layout.fillWidth: true
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Spalten × Zeilen des Multiviews, oder „ATEM 2+8“ (oben Preview und Program groß, darunter 8 Kameras). Danach die Kachel mit der Nahaufnahme anklicken.")
            Repeater {
                model: group.a.templates
                TabButton {
                    id: rasterButton
                    required property var modelData
                    required property int index
                    objectName: "raster-" + rasterButton.modelData.tag
                    text: rasterButton.modelData.text
                    width: implicitWidth
                    onClicked: {
                        group.pageModel.setRaster(rasterButton.modelData.tag) // qmllint disable unqualified
                        rasterChoice.currentIndex = Qt.binding(() => group.a.rasterIndex) // qmllint disable unqualified
                    }
                }
            }
        }
    }

    FormRow {
        heading: qsTranslate("Kelvane", "Ausschnitt in %")
        PercentField { pageModel: group.pageModel; field: "x"; label: "x"; valueText: group.a.x }
        PercentField { pageModel: group.pageModel; field: "y"; label: "y"; valueText: group.a.y }
        PercentField { pageModel: group.pageModel; field: "b"; label: qsTranslate("Kelvane", "Breite"); valueText: group.a.b }
        PercentField { pageModel: group.pageModel; field: "h"; label: qsTranslate("Kelvane", "Höhe"); valueText: group.a.h }
        Item { Layout.fillWidth: true }
    }

    FormRow {
        heading: group.a.heading
        Item { Layout.fillWidth: true }
        Button {
            objectName: "zuruecksetzen"
            text: qsTranslate("Kelvane", "Zurücksetzen")
            enabled: group.a.resetPossible
            ToolTip.visible: hovered
            ToolTip.text: qsTranslate("Kelvane", "Ganzes Bild analysieren")
            onClicked: group.pageModel.cropReset()
        }
    }

    Notice {
        objectName: "zuSchmal"
        visible: group.a.tooNarrow !== ""
        text: group.a.tooNarrow
    }

    GroupFooter {
        hint: QT_TRANSLATE_NOOP("Kelvane", "Nur dieser Ausschnitt geht in die Gesichtserkennung und an die KI.")
        explanation: QT_TRANSLATE_NOOP("Kelvane", "Ist die Bildquelle ein Multiview (mehrere Kameras in einem Bild), hier die Kachel mit der Nahaufnahme am Mikrofon wählen: Raster wählen und die Kachel anklicken, oder ein Rechteck frei aufziehen und an den Griffen ändern (Seitenverhältnis frei). Die Werte sind Prozent der Quelle – ändert sich deren Auflösung, bleibt der Ausschnitt an seiner Stelle. Die KI bekommt 512 px breite Bilder aus dem Ausschnitt; unter 256 px Breite in der Quelle wird es zu ungenau. Die Vorschau holt nur ein Bild je halbe Sekunde, solange diese Seite offen ist, und speichert nichts. Strg+Z nimmt eine Änderung zurück.")
        Layout.fillWidth: true
    }
}
