import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "components"

// The sidebar: search field, header and the pages in their groups.
Rectangle {
    color: Qt.darker(palette.window, 1.04)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SeitenSuchfeld {
            id: suche
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 8
            Layout.bottomMargin: 6
            text: nav.suche
            onTextChanged: nav.suche = text
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: liste.implicitHeight
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: liste
                width: parent.width
                spacing: 0

                // The header, only while the search is empty.
                ItemDelegate {
                    objectName: "sidebarHeader"
                    visible: nav.headerVisible
                    Layout.fillWidth: true
                    onClicked: nav.page = "status"
                    Accessible.name: shell.shortName + ", " + shell.serverLine + ", " + shell.sessionLine
                    contentItem: RowLayout {
                        spacing: 10
                        Image {
                            source: "icons/app.icon.svg"
                            sourceSize: Qt.size(72, 72)
                            Layout.preferredWidth: 36
                            Layout.preferredHeight: 36
                        }
                        ColumnLayout {
                            spacing: 1
                            Label { text: shell.shortName; font.bold: true; font.pixelSize: 14 }
                            RowLayout {
                                spacing: 4
                                Rectangle {
                                    width: 7; height: 7; radius: 3.5
                                    color: appModel.serverRunning ? "#34c759" : "#8e8e93"
                                }
                                Label { text: shell.serverLine; font.pixelSize: 11; opacity: 0.6 }
                            }
                            Label { text: shell.sessionLine; font.pixelSize: 11; opacity: 0.6 }
                        }
                    }
                }

                Repeater {
                    model: nav.sections
                    delegate: ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Item { Layout.preferredHeight: index === 0 && !nav.headerVisible ? 0 : 10 }
                        Repeater {
                            model: modelData.pages
                            delegate: ItemDelegate {
                                objectName: "sidebar_" + modelData.name
                                Layout.fillWidth: true
                                Layout.leftMargin: 6
                                Layout.rightMargin: 6
                                highlighted: nav.page === modelData.name
                                onClicked: nav.page = modelData.name
                                topPadding: 5
                                bottomPadding: 5
                                contentItem: RowLayout {
                                    spacing: 8
                                    SymbolKachel {
                                        symbol: modelData.symbol
                                        farbe: modelData.farbe
                                        groesse: 22
                                    }
                                    Label { text: modelData.titel; Layout.fillWidth: true; elide: Text.ElideRight }
                                }
                            }
                        }
                    }
                }

                Label {
                    objectName: "keineTreffer"
                    visible: nav.noHitText.length > 0
                    text: nav.noHitText
                    wrapMode: Text.WordWrap
                    opacity: 0.6
                    Layout.fillWidth: true
                    Layout.margins: 12
                }
            }
        }
    }
}
