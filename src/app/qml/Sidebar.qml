import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The sidebar: search field, header and the pages in their groups. Tab reaches the field and
// the selected page; the arrow keys move through the pages and show each at once.
Rectangle {
    id: sidebar
    color: Qt.darker(palette.window, Theme.sidebarDarker)

    function rowFor(item, name) {
        if (item.objectName === "sidebar_" + name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = rowFor(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function go(origin, steps) {
        const target = Navigation.neighbour(origin, steps)
        if (target === "") return
        // The focus moves first: the row it leaves stops being a Tab stop once it is no longer
        // selected.
        const item = sidebar.rowFor(rowList, target)
        if (item) item.forceActiveFocus(Qt.TabFocusReason)
        Navigation.page = target
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageSearchField {
            id: searchText
            Layout.fillWidth: true
            Layout.leftMargin: Theme.mediumSpace
            Layout.rightMargin: Theme.mediumSpace
            Layout.topMargin: Theme.space
            Layout.bottomMargin: Theme.smallSpace
            text: Navigation.searchText
            onTextChanged: Navigation.searchText = text
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: rowList.implicitHeight
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: rowList
                width: parent.width
                spacing: 0

                // The header, only while the search is empty.
                ItemDelegate {
                    objectName: "sidebarHeader"
                    visible: Navigation.headerVisible
                    // The status page's row is the keyboard's way there.
                    focusPolicy: Qt.NoFocus
                    Layout.fillWidth: true
                    onClicked: Navigation.page = "status"
                    Accessible.name: Shell.shortName + ", " + Shell.serverLine + ", " + Shell.sessionLine
                    contentItem: RowLayout {
                        spacing: Theme.mediumSpace
                        Image {
                            source: "icons/app.icon.svg"
                            sourceSize.width: Theme.appIcon * Theme.symbolScale
                            sourceSize.height: Theme.appIcon * Theme.symbolScale
                            Layout.preferredWidth: Theme.appIcon
                            Layout.preferredHeight: Theme.appIcon
                        }
                        ColumnLayout {
                            spacing: 1
                            Label { text: Shell.shortName; font.bold: true; font.pixelSize: Theme.nameFont }
                            RowLayout {
                                spacing: Theme.tightSpace
                                Rectangle {
                                    width: Theme.headerDot; height: Theme.headerDot; radius: Theme.headerDot / 2
                                    color: AppModel.serverRunning ? Theme.serverOn : Theme.serverOff
                                }
                                Label { text: Shell.serverLine; font.pixelSize: Theme.smallFont; opacity: Theme.hintShare }
                            }
                            Label { text: Shell.sessionLine; font.pixelSize: Theme.smallFont; opacity: Theme.hintShare }
                        }
                    }
                }

                Repeater {
                    model: Navigation.sections
                    delegate: ColumnLayout {
                        id: group
                        // {group, pages: [{name, title, symbol, colour}]}
                        required property var modelData
                        required property int index
                        spacing: 0
                        Layout.fillWidth: true
                        Item { Layout.preferredHeight: group.index === 0 && !Navigation.headerVisible ? 0 : 10 }
                        Repeater {
                            model: group.modelData.pages
                            delegate: ItemDelegate {
                                id: entry
                                required property var modelData
                                objectName: "sidebar_" + modelData.name
                                Layout.fillWidth: true
                                Layout.leftMargin: Theme.smallSpace
                                Layout.rightMargin: Theme.smallSpace
                                highlighted: Navigation.page === modelData.name
                                onClicked: Navigation.page = modelData.name
                                // One stop for the whole list: the selected row; the arrows do the rest.
                                focusPolicy: highlighted ? Qt.StrongFocus : Qt.ClickFocus
                                Keys.onUpPressed: sidebar.go(modelData.name, -1) // qmllint disable unqualified
                                Keys.onDownPressed: sidebar.go(modelData.name, 1) // qmllint disable unqualified
                                Accessible.name: modelData.title
                                // Inside the row: on the selected row the highlight would hide it.
                                FocusFrame {
                                    an: entry.visualFocus
                                    anchors.margins: Theme.hairSpace
                                    border.color: entry.highlighted ? palette.highlightedText : palette.highlight
                                }
                                topPadding: Theme.snugSpace
                                bottomPadding: Theme.snugSpace
                                contentItem: RowLayout {
                                    spacing: Theme.space
                                    SymbolTile {
                                        symbol: entry.modelData.symbol
                                        colour: entry.modelData.colour
                                        size: Theme.sidebarTile
                                    }
                                    Label { text: entry.modelData.title; Layout.fillWidth: true; elide: Text.ElideRight }
                                }
                            }
                        }
                    }
                }

                Label {
                    objectName: "keineTreffer"
                    visible: Navigation.noHitText.length > 0
                    text: Navigation.noHitText
                    wrapMode: Text.WordWrap
                    opacity: Theme.hintShare
                    Layout.fillWidth: true
                    Layout.margins: Theme.wideSpace
                }
            }
        }
    }
}
