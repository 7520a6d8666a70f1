.pragma library

// The pages' colours by meaning (the models name them: "green", "secondary", …).
function farbe(ton, pal) {
    switch (ton) {
    case "green": return "#2e9d4f"
    case "yellow": return "#d4a900"
    case "orange": return "#e07800"
    case "red": return "#d32f2f"
    case "grey": return "#9a9a9a"
    case "secondary": return Qt.rgba(pal.windowText.r, pal.windowText.g, pal.windowText.b, 0.62)
    case "tertiary": return Qt.rgba(pal.windowText.r, pal.windowText.g, pal.windowText.b, 0.4)
    default: return pal.windowText
    }
}

// The colour at `alpha`, for badges and banners.
function fuellung(ton, pal, alpha) {
    var c = Qt.color(farbe(ton, pal))
    return Qt.rgba(c.r, c.g, c.b, alpha)
}

// The card background: the faintest level of the foreground.
function karte(pal) {
    return Qt.rgba(pal.windowText.r, pal.windowText.g, pal.windowText.b, 0.05)
}
