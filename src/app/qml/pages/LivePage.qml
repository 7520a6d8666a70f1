import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The page for running the service: session and scene, the partial text and the sentences
// with their translation in the control language. Everything comes from LivePageModel.
Item {
    id: page
    objectName: "livePage"
    readonly property LivePageModel live: LivePageModel
    // The model's maps as plain values: qmllint 6.4 looks for their keys as members of
    // QVariantMap and finds none.
    readonly property var bar: live.bar

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.wideSpace
            spacing: Theme.wideSpace
            Point { tone: page.bar.dot; size: Theme.dot }
            Label {
                text: page.bar.title
                font.bold: true
                font.pixelSize: Theme.titleFont
            }
            ComboBox {
                objectName: "szene"
                focusPolicy: Qt.StrongFocus
                model: page.live.sceneLabels
                currentIndex: page.live.sceneIndex
                enabled: page.bar.sceneEnabled
                Layout.maximumWidth: Theme.scenePickerMaximumWidth
                onActivated: index => page.live.chooseScene(index)
            }
            Label {
                text: page.live.sourceLine
                color: Theme.colour("secondary", palette)
            }
            Item { Layout.fillWidth: true }
            // Every control of the bar is a Tab stop; the keys of the Session menu work anywhere.
            Button {
                id: startButton
                objectName: "startKnopf"
                FocusFrame { an: startButton.visualFocus }
                visible: page.bar.showStart
                focusPolicy: Qt.StrongFocus
                text: qsTranslate("Kelvane", "Start")
                icon.source: Theme.symbol("play.fill", palette.buttonText.toString())
                highlighted: true
                onClicked: page.live.start()
            }
            Button {
                id: pauseButton
                objectName: "pauseKnopf"
                FocusFrame { an: pauseButton.visualFocus }
                visible: page.bar.showPause
                focusPolicy: Qt.StrongFocus
                text: qsTranslate("Kelvane", "Pause")
                icon.source: Theme.symbol("pause.fill", palette.buttonText.toString())
                onClicked: page.live.pause()
            }
            Button {
                id: nextButton
                objectName: "weiterKnopf"
                FocusFrame { an: nextButton.visualFocus }
                visible: page.bar.showResume
                focusPolicy: Qt.StrongFocus
                text: qsTranslate("Kelvane", "Weiter")
                icon.source: Theme.symbol("play.fill", palette.buttonText.toString())
                onClicked: page.live.resume()
            }
            Button {
                id: endButton
                objectName: "beendenKnopf"
                FocusFrame { an: endButton.visualFocus }
                visible: page.bar.showStop
                focusPolicy: Qt.StrongFocus
                // The service ends, not the program: the English word is not the menu's "Quit".
                text: qsTranslate("Kelvane", "Beenden", "Sitzung")
                icon.source: Theme.symbol("stop.fill", Theme.red)
                palette.buttonText: Theme.red
                onClicked: page.live.stop()
            }
        }
        Rectangle { Layout.fillWidth: true; height: Theme.line; color: palette.mid }

        // What failed and is not mended (a microphone pulled out), here too, not only on the
        // status page: the technician at this page would not look there.
        Rectangle {
            objectName: "liveHinweise"
            visible: page.live.hints.length > 0
            Layout.fillWidth: true
            implicitHeight: hintColumn.implicitHeight + 2 * Theme.wideSpace
            color: Theme.toneFill("orange", palette, Theme.bannerShare)
            ColumnLayout {
                id: hintColumn
                anchors.fill: parent
                anchors.margins: Theme.wideSpace
                spacing: Theme.smallSpace
                Repeater {
                    model: page.live.hints
                    Notice {
                        required property string modelData
                        text: modelData
                    }
                }
            }
        }

        // Goes with every translation as its context, so it is set where the service is run.
        SettingField {
            objectName: "thema"
            path: "translator.topic"
            heading: qsTranslate("Kelvane", "Thema des Tages")
            placeholder: qsTranslate("Kelvane", "z. B. Erntedank, Taufe")
            Layout.leftMargin: Theme.wideSpace
            Layout.rightMargin: Theme.wideSpace
            Layout.topMargin: Theme.wideSpace
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.wideSpace
            Layout.minimumHeight: Theme.partialBand - 24
            spacing: Theme.space
            Symbol {
                name: "ellipsis.bubble"
                tone: "secondary"
                Layout.alignment: Qt.AlignTop
            }
            Label {
                objectName: "zwischenstand"
                text: page.live.partialText
                font.italic: page.live.partialItalic
                color: Theme.colour("secondary", palette)
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
            }
        }
        Rectangle { Layout.fillWidth: true; height: Theme.line; color: palette.mid }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.wideSpace
            Layout.rightMargin: Theme.wideSpace
            Layout.topMargin: Theme.space
            Layout.bottomMargin: Theme.space
            spacing: Theme.wideSpace
            Label {
                text: page.live.listHeader
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            ComboBox {
                objectName: "kontrollsprache"
                focusPolicy: Qt.StrongFocus
                model: page.live.controlChoices
                textRole: "name"
                currentIndex: page.live.controlIndex
                Layout.fillWidth: true
                Layout.maximumWidth: Theme.controlPickerMaximumWidth
                onActivated: index => page.live.chooseControl(index)
            }
            RowLayout {
                spacing: Theme.tightSpace
                Symbol { name: "timer"; tone: "secondary"; size: Theme.inlineSymbol }
                Label {
                    text: page.live.meanDelay
                    color: Theme.colour("secondary", palette)
                    HoverHandler { id: delayHover }
                    ToolTip.visible: delayHover.hovered
                    ToolTip.text: qsTranslate("Kelvane", "Mittelwert Sprachende bis Übersetzung in der Kontrollsprache")
                }
            }
            ToolButton {
                id: clearButton
                objectName: "leeren"
                FocusFrame { an: clearButton.visualFocus }
                focusPolicy: Qt.StrongFocus
                icon.source: Theme.symbol("trash", palette.buttonText.toString())
                enabled: page.live.hasSentences
                onClicked: page.live.clear()
                Accessible.name: qsTranslate("Kelvane", "Leeren")
            }
        }
        Rectangle { Layout.fillWidth: true; height: Theme.line; color: palette.mid }

        ListView {
            id: rowList
            objectName: "saetze"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.live.rows
            spacing: Theme.smallSpace
            leftMargin: Theme.wideSpace
            rightMargin: Theme.wideSpace
            topMargin: Theme.space
            bottomMargin: Theme.space
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: SentenceRow {
                width: ListView.view.width - 24
            }
            Connections {
                target: page.live
                // The newest sentence stands at the bottom; opening the page does not scroll.
                // Qt 6.4's qmllint takes Qt.callLater for a value that may not be a function.
                function onLastSeqChanged() { Qt.callLater(rowList.positionViewAtEnd) } // qmllint disable type
            }
            ColumnLayout {
                anchors.centerIn: parent
                visible: rowList.count === 0
                spacing: Theme.smallSpace
                Symbol {
                    name: "text.bubble"
                    tone: "secondary"
                    size: Theme.emptySymbol
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: qsTranslate("Kelvane", "Noch keine Sätze")
                    font.bold: true
                    font.pixelSize: Theme.titleFont
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: qsTranslate("Kelvane", "Erkannte Sätze und ihre Übersetzung erscheinen hier.")
                    color: Theme.colour("secondary", palette)
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
    }
}
