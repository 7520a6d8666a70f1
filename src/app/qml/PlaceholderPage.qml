import QtQuick
import QtQuick.Layouts
import Kelvane

// A page whose view comes later: its card alone.
Item {
    id: placeholder
    readonly property string page: Navigation.page
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.sectionSpace
        PageCard {
            info: Navigation.pageInfo(placeholder.page)
            Layout.fillWidth: true
        }
        // The product edition offers the interface language on its connections page.
        AppLanguageGroup {
            languageModel: AppLanguageModel
            visible: placeholder.page === "verbindungen" && Shell.kanzelfunk
            Layout.fillWidth: true
            Layout.topMargin: Theme.largeSpace
        }
        Item { Layout.fillHeight: true }
    }
}
