import QtQuick
import Kelvane

// The product logo, drawn at any size: a rounded square in the brand's blue gradient with three
// white bars, each four units shorter than the one above (one unit is a 32nd of the edge).
Canvas {
    id: logo
    property real size: 32
    readonly property var form: AppModel.account.logo(size)
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.ignored: true
    onSizeChanged: requestPaint()
    onPaint: {
        var ctx = getContext("2d")
        var r = logo.form.radius
        var s = logo.size
        ctx.reset()
        ctx.beginPath()
        ctx.moveTo(r, 0)
        ctx.lineTo(s - r, 0)
        ctx.quadraticCurveTo(s, 0, s, r)
        ctx.lineTo(s, s - r)
        ctx.quadraticCurveTo(s, s, s - r, s)
        ctx.lineTo(r, s)
        ctx.quadraticCurveTo(0, s, 0, s - r)
        ctx.lineTo(0, r)
        ctx.quadraticCurveTo(0, 0, r, 0)
        ctx.closePath()
        var history = ctx.createLinearGradient(0, 0, s, s)
        history.addColorStop(0, Qt.rgba(0.36, 0.41, 0.82, 1))
        history.addColorStop(1, Qt.rgba(0.196, 0.259, 0.784, 1))
        ctx.fillStyle = history
        ctx.fill()
        ctx.fillStyle = "white"
        for (var i = 0; i < logo.form.bars.length; ++i) {
            var b = logo.form.bars[i]
            var x = b.x
            var y = b.y
            var w = b.width
            var h = b.height
            ctx.beginPath()
            ctx.moveTo(x + h / 2, y)
            ctx.lineTo(x + w - h / 2, y)
            ctx.arc(x + w - h / 2, y + h / 2, h / 2, -Math.PI / 2, Math.PI / 2, false)
            ctx.lineTo(x + h / 2, y + h)
            ctx.arc(x + h / 2, y + h / 2, h / 2, Math.PI / 2, 3 * Math.PI / 2, false)
            ctx.closePath()
            ctx.fill()
        }
    }
}
