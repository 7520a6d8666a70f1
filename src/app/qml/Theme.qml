pragma Singleton
import QtQuick

// The window's sizes and colours. What follows the system's palette is a function of the
// palette of the item that asks (a control's differs from a plain item's), the rest is fixed.
QtObject {
    id: theme

    // Colours by meaning, as the models name them ("green", "secondary", …).
    readonly property color green: "#2e9d4f"
    readonly property color yellow: "#d4a900"
    readonly property color orange: "#e07800"
    readonly property color red: "#d32f2f"
    readonly property color grey: "#9a9a9a"
    // Shares of the text colour: secondary and tertiary text, the faint hints and dimmed labels,
    // card and field backgrounds.
    readonly property real secondaryShare: 0.62
    readonly property real tertiaryShare: 0.4
    readonly property real hintShare: 0.6
    readonly property real cardShare: 0.05
    readonly property real fieldShare: 0.07
    // Fill shares of a colour by meaning: banners, the alarm about missing recognition, badges.
    readonly property real bannerShare: 0.12
    readonly property real alarmShare: 0.14
    readonly property real badgeShare: 0.3

    // Fixed colours.
    readonly property color tile: "#007aff"
    readonly property color tileWithout: "grey"
    readonly property color tileSymbol: "#ffffff"
    readonly property color fieldSymbol: "#808080"
    readonly property color serverOn: "#34c759"
    readonly property color serverOff: "#8e8e93"
    readonly property color logError: "#ff3b30"
    readonly property color logWarning: "#e6b800"
    readonly property color logInfo: "#8e8e93"
    readonly property color qrLight: "white"
    readonly property color qrDark: "black"
    // The sidebar a shade darker than the window, a tile's top a shade lighter than its colour.
    readonly property real sidebarDarker: 1.04
    readonly property real tileLighter: 1.18

    // Font sizes in pixels.
    readonly property int tinyFont: 10
    readonly property int smallFont: 11
    readonly property int bodyFont: 13
    readonly property int nameFont: 14
    readonly property int titleFont: 15
    readonly property int sheetTitleFont: 16
    readonly property int figureFont: 17
    readonly property int actionFont: 17
    readonly property int serverTitleFont: 19
    readonly property int brandFont: 22

    // Spacings, margins and paddings in pixels: one scale for the gaps between and around items.
    readonly property int hairSpace: 2
    readonly property int tinySpace: 3
    readonly property int tightSpace: 4
    readonly property int snugSpace: 5
    readonly property int smallSpace: 6
    readonly property int space: 8
    readonly property int mediumSpace: 10
    readonly property int wideSpace: 12
    readonly property int roomySpace: 14
    readonly property int largeSpace: 16
    readonly property int largerSpace: 18
    readonly property int sectionSpace: 20
    // One language of "Sprachen heute": the longest names and the sermon's mark fit.
    readonly property int dayLanguageWidth: 280
    readonly property int sheetSpace: 24
    readonly property int hugeSpace: 28
    readonly property int indentSpace: 30

    // Corner radii.
    readonly property int qrRadius: 6
    readonly property int fieldRadius: 7
    readonly property int bannerRadius: 8
    readonly property int groupRadius: 10
    readonly property int cardRadius: 12
    // A tile's corners as a share of its edge.
    readonly property real tileRounding: 0.26

    // Lines between blocks, the level meter's hold mark.
    readonly property int line: 1
    readonly property int holdMark: 2

    // The focus ring: its line, its corners and how far it stands outside the control.
    readonly property int focusRing: 2
    readonly property int focusRadius: 5
    readonly property int focusOutset: 3

    // Symbols, tiles and dots: edges in pixels. Symbols are drawn at twice their size, so they
    // stay sharp on a screen that scales.
    readonly property int symbolScale: 2
    readonly property int smallSymbol: 12
    readonly property int listSymbol: 13
    readonly property int inlineSymbol: 14
    readonly property int standardSymbol: 16
    readonly property int emptySymbol: 36
    readonly property int appIcon: 36
    readonly property int sidebarTile: 22
    readonly property int groupTile: 28
    readonly property int cardTile: 40
    readonly property real tileSymbolShare: 0.52
    readonly property int headerDot: 7
    readonly property int onlineDot: 8
    readonly property int addressDot: 9
    readonly property int dot: 12
    readonly property int serverDot: 18
    readonly property int helpButton: 20
    readonly property int busyIndicator: 18

    // The live page's band of the partial text.
    readonly property int partialBand: 56

    // Windows, the sidebar and the sheets.
    readonly property int windowWidth: 900
    readonly property int windowHeight: 680
    readonly property int windowMinimumWidth: 760
    readonly property int windowMinimumHeight: 560
    readonly property int sidebarWidth: 215
    readonly property int sidebarMinimumWidth: 190
    readonly property int sidebarMaximumWidth: 260
    readonly property int logWindowWidth: 700
    readonly property int logWindowHeight: 420
    readonly property int logMinimumWidth: 520
    readonly property int logMinimumHeight: 360
    readonly property int sheetWidth: 420
    readonly property int popoverWidth: 360
    readonly property int popoverMaximumHeight: 420

    // Widths of fields, pickers and columns.
    readonly property int pickerMaximumWidth: 320
    readonly property int languagePickerWidth: 220
    readonly property int scenePickerMaximumWidth: 200
    readonly property int controlPickerMaximumWidth: 220
    readonly property int logSearchWidth: 180
    readonly property int portFieldWidth: 100
    readonly property int textMaximumWidth: 320
    readonly property int addressLabelWidth: 110
    readonly property int checklistNameWidth: 140
    readonly property int checklistEnginesWidth: 160
    readonly property int inputNameWidth: 190
    readonly property int inputSignalWidth: 210
    readonly property int listenersWidth: 44
    readonly property int delayWidth: 60
    readonly property int meterWidth: 90
    // The audio pages' level meter: bar heights, scale strip, number column; the line meters.
    readonly property int levelBar: 14
    readonly property int levelBarCompact: 8
    readonly property int levelScale: 10
    readonly property int levelScaleFont: 9
    readonly property int levelNumberWidth: 48
    readonly property int levelRadius: 3
    readonly property real levelTrackShare: 0.18
    readonly property real levelGridShare: 0.12
    readonly property int lineMeterWidth: 90
    readonly property int listenSliderWidth: 160
    readonly property int percentWidth: 40
    // The speaker-by-picture page: the crop editor's widest size, a percent field.
    readonly property int cropEditorMaximumWidth: 640
    readonly property int percentFieldWidth: 52
    readonly property int gainTextWidth: 64
    readonly property int lineLanguageWidth: 190
    readonly property int lineChannelWidth: 170
    readonly property int formLabelWidth: 150
    readonly property int pageMaximumWidth: 620
    // The connections pages: the assistant's sheet, the diagram, the address popover.
    readonly property int assistantWidth: 640
    readonly property int assistantHeight: 540
    readonly property int assistantPicture: 280
    readonly property int diagramOwnTile: 52
    readonly property int diagramTile: 40
    readonly property int addressPopoverWidth: 300
    readonly property int stateDot: 8
    readonly property int stepBar: 4
    readonly property int meterHeight: 8
    readonly property int qrFrame: 120
    readonly property int qrCode: 108
    // The QR page: the code's white square and its margin, the radius of the square's corners,
    // the address picker, and the notice's preview at 0.3 of A4 (595.28 × 841.89 points).
    readonly property int qrPageSquare: 300
    readonly property int qrPageMargin: 14
    readonly property int qrPageRadius: 10
    readonly property int qrPickerMaximumWidth: 520
    readonly property int qrSideWidth: 220
    readonly property real qrPosterScale: 0.3
    readonly property real qrPosterWidth: 595.28
    readonly property real qrPosterHeight: 841.89
    readonly property real qrOffOpacity: 0.25
    readonly property real qrPosterShadow: 0.12
    readonly property int logoHeight: 52
    readonly property int logoMaximumWidth: 300

    // The sign-in view: its title, its text's and its form's widest size.
    readonly property int signInTitleFont: 26
    readonly property int signInTextWidth: 460
    readonly property int signInFormWidth: 480

    // The online page: a speaker chip, its corners, the segmented picker's widest size and font.
    readonly property int speakerChipWidth: 120
    readonly property int chipRadius: 8
    readonly property int segmentsMaximumWidth: 300
    readonly property int segmentFont: 12

    // The QR page's notice preview: the corners of its two shadows.
    readonly property int qrShadowRadius: 2
    readonly property int qrOuterShadowRadius: 4

    // The speaker cards: a tile, its face, its name's room, its edit button, the ring of the
    // active one (also the own app's in the diagram), a chosen voice's border, the editor's
    // sheet and its colour swatches (outer ring and inner dot), the large plus symbol.
    readonly property int speakerTileWidth: 150
    readonly property int speakerFace: 56
    readonly property int speakerNameHeight: 28
    readonly property int tileButton: 26
    readonly property int activeRing: 3
    readonly property real choiceBorder: 1.5
    readonly property int speakerEditorWidth: 460
    readonly property int swatch: 30
    readonly property int swatchDot: 24
    readonly property int largeSymbol: 24

    // The about box's app picture.
    readonly property int brandPicture: 128

    // A colour by meaning in the palette `pal`.
    function colour(tone, pal) {
        switch (tone) {
        case "green": return theme.green
        case "yellow": return theme.yellow
        case "orange": return theme.orange
        case "red": return theme.red
        case "grey": return theme.grey
        case "secondary": return Qt.rgba(pal.windowText.r, pal.windowText.g, pal.windowText.b, theme.secondaryShare)
        case "tertiary": return Qt.rgba(pal.windowText.r, pal.windowText.g, pal.windowText.b, theme.tertiaryShare)
        default: return pal.windowText
        }
    }

    // The colour at `alpha`, for badges and banners.
    function toneFill(tone, pal, alpha) {
        var c = theme.colour(tone, pal)
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }

    // The text colour of `pal` at `share`.
    function text(pal, share) {
        return Qt.rgba(pal.windowText.r, pal.windowText.g, pal.windowText.b, share)
    }

    // The card background: the faintest level of the foreground.
    function cardBackground(pal) {
        return theme.text(pal, theme.cardShare)
    }

    // "image://symbol/<name>/<colour>" (SymbolImageProvider), `tint` as a colour name or
    // "#rrggbb", "#aarrggbb".
    function symbol(name, tint) {
        var c = String(tint)
        return "image://symbol/" + name + "/" + (c.startsWith("#") ? c.substring(1) : c)
    }
}
