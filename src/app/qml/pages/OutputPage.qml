import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvane

// The page "Ausgang": its card, the devices, and the section that routes languages to the
// channels of an audio interface. Each time it comes on screen the device lists are read afresh.
Item {
    id: page
    objectName: "outputPage"
    readonly property StatusPageModel status: StatusPageModel
    // {enabled, language, deviceName, outputs, inputs}
    readonly property var out: status.output

    Component.onCompleted: status.outputShown()

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
    ColumnLayout {
        width: Math.min(parent.width - 40, Theme.pageMaximumWidth + 100)
        x: 20
        spacing: Theme.largeSpace
        Item { Layout.preferredHeight: 4 }
        PageCard {
            info: Navigation.pageInfo("output")
            Layout.fillWidth: true
        }
        Card {
            Layout.fillWidth: true
            Label {
                text: qsTranslate("Kelvane", "Ausgang zum Audio-Interface")
                font.bold: true
            }
            GridLayout {
                columns: 2
                columnSpacing: Theme.largeSpace
                rowSpacing: Theme.space
                Label { text: qsTranslate("Kelvane", "Ausgang"); color: Theme.colour("secondary", palette) }
                Label { text: page.out.enabled ? qsTranslate("Kelvane", "an") : qsTranslate("Kelvane", "aus") }
                Label { text: qsTranslate("Kelvane", "Sprache"); color: Theme.colour("secondary", palette) }
                Label { text: page.out.language }
                Label { text: qsTranslate("Kelvane", "Gerät"); color: Theme.colour("secondary", palette) }
                Label { text: page.out.deviceName !== "" ? page.out.deviceName : "–" }
                Label { text: qsTranslate("Kelvane", "Ausgänge"); color: Theme.colour("secondary", palette) }
                Label {
                    text: page.out.outputs.length > 0 ? page.out.outputs.join(", ") : "–"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label { text: qsTranslate("Kelvane", "Eingänge"); color: Theme.colour("secondary", palette) }
                Label {
                    text: page.out.inputs.length > 0 ? page.out.inputs.join(", ") : "–"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        InterfaceOutput {
            outputModel: InterfaceOutputModel
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
    }
}
}
