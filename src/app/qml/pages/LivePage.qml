import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "parts"
import "parts/Farben.js" as F

// The page for running the service: session and scene, the partial text and the sentences
// with their translation in the control language. Everything comes from appModel.livePage.
Item {
    id: page
    objectName: "livePage"
    readonly property var live: appModel.livePage

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 12
            Punkt { ton: page.live.bar.dot; groesse: 12 }
            Label {
                text: page.live.bar.title
                font.bold: true
                font.pixelSize: 15
            }
            ComboBox {
                objectName: "szene"
                model: page.live.sceneLabels
                currentIndex: page.live.sceneIndex
                enabled: page.live.bar.sceneEnabled
                Layout.maximumWidth: 200
                onActivated: index => page.live.chooseScene(index)
            }
            Label {
                text: page.live.sourceLine
                color: F.farbe("secondary", palette)
            }
            Item { Layout.fillWidth: true }
            Button {
                visible: page.live.bar.showStart
                text: qsTranslate("Kelvane", "Start")
                icon.source: shell.symbol("play.fill", palette.buttonText.toString())
                highlighted: true
                onClicked: page.live.start()
            }
            Button {
                visible: page.live.bar.showPause
                text: qsTranslate("Kelvane", "Pause")
                icon.source: shell.symbol("pause.fill", palette.buttonText.toString())
                onClicked: page.live.pause()
            }
            Button {
                visible: page.live.bar.showResume
                text: qsTranslate("Kelvane", "Weiter")
                icon.source: shell.symbol("play.fill", palette.buttonText.toString())
                onClicked: page.live.resume()
            }
            Button {
                visible: page.live.bar.showStop
                text: qsTranslate("Kelvane", "Beenden")
                icon.source: shell.symbol("stop.fill", "#d32f2f")
                palette.buttonText: "#d32f2f"
                onClicked: page.live.stop()
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: palette.mid }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.minimumHeight: 56 - 24
            spacing: 8
            Symbol {
                name: "ellipsis.bubble"
                ton: "secondary"
                Layout.alignment: Qt.AlignTop
            }
            Label {
                objectName: "zwischenstand"
                text: page.live.partialText
                font.italic: page.live.partialItalic
                color: F.farbe("secondary", palette)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: palette.mid }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 12
            Label {
                text: page.live.listHeader
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            ComboBox {
                objectName: "kontrollsprache"
                model: page.live.controlChoices
                textRole: "name"
                currentIndex: page.live.controlIndex
                Layout.fillWidth: true
                Layout.maximumWidth: 220
                onActivated: index => page.live.chooseControl(index)
            }
            RowLayout {
                spacing: 4
                Symbol { name: "timer"; ton: "secondary"; groesse: 14 }
                Label {
                    text: page.live.meanDelay
                    color: F.farbe("secondary", palette)
                    HoverHandler { id: delayHover }
                    ToolTip.visible: delayHover.hovered
                    ToolTip.text: qsTranslate("Kelvane", "Mittelwert Sprachende bis Übersetzung in der Kontrollsprache")
                }
            }
            ToolButton {
                icon.source: shell.symbol("trash", palette.buttonText.toString())
                enabled: page.live.hasSentences
                onClicked: page.live.clear()
                Accessible.name: qsTranslate("Kelvane", "Leeren")
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: palette.mid }

        ListView {
            id: liste
            objectName: "saetze"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.live.rows
            spacing: 6
            leftMargin: 12
            rightMargin: 12
            topMargin: 8
            bottomMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: SentenceRow {
                width: ListView.view.width - 24
                row: model.row
            }
            Connections {
                target: page.live
                // The newest sentence stands at the bottom; opening the page does not scroll.
                function onLastSeqChanged() { Qt.callLater(liste.positionViewAtEnd) }
            }
            ColumnLayout {
                anchors.centerIn: parent
                visible: liste.count === 0
                spacing: 6
                Symbol {
                    name: "text.bubble"
                    ton: "secondary"
                    groesse: 36
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: qsTranslate("Kelvane", "Noch keine Sätze")
                    font.bold: true
                    font.pixelSize: 15
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: qsTranslate("Kelvane", "Erkannte Sätze und ihre Übersetzung erscheinen hier.")
                    color: F.farbe("secondary", palette)
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
    }
}
