import QtQuick
import QtQuick.Controls
import Kelvane

// A picker over entries {text, tag} whose texts come from devices, sources and peers: they are
// shown as plain text, in the field and in the list. The field's own label elides, which Qt's
// implicitContentWidthPolicy cannot measure: a picker that asks for the widest or the current
// text gets that width here, and its list is never narrower than its longest entry.
ComboBox {
    id: choice
    textRole: "text"
    valueRole: "tag"

    FontMetrics {
        id: mass
        font: choice.font
    }
    // The widest entry's text; 0 while the policy is the label's own width. The model is read
    // so that a new list of as many entries is measured again.
    readonly property real widestText: {
        if (implicitContentWidthPolicy === ComboBox.ContentItemImplicitWidth || choice.model === undefined) return 0
        var w = 0
        for (var i = 0; i < choice.count; ++i) w = Math.max(w, Math.ceil(mass.advanceWidth(choice.textAt(i))))
        return w
    }
    readonly property real fieldRand: 8 + (choice.indicator ? choice.indicator.width + 4 : 4)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            Math.max(implicitContentWidth, widestText > 0 ? widestText + fieldRand : 0)
                            + leftPadding + rightPadding)
    // The list's entries have the delegate's padding on each side and room for a scroll bar.
    popup.width: Math.max(choice.width, widestText > 0 ? widestText + 48 : 0)

    delegate: ItemDelegate {
        id: entry
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: choice.highlightedIndex === entry.index // qmllint disable unqualified
        contentItem: Label {
            text: entry.modelData.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
    }
    contentItem: Label {
        leftPadding: Theme.space
        rightPadding: choice.fieldRand - 8
        text: choice.currentIndex >= 0 ? choice.displayText : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
