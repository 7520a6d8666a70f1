/*
 * Derives the face of a card without a picture, its colour and its initial, and trims names the
 * same way for display and for saving.
 */
#include "app/speakers/SprecherGesicht.hpp"

#include <QTextBoundaryFinder>
#include <array>

namespace kelvane {

namespace {

constexpr std::array<QRgb, 8> sprecherPalette = {0x2F4BC6, 0xB4467A, 0x2C8A7A, 0xC27A1F,
                                                 0x6A4FC2, 0x3D7FB8, 0x8A5A2B, 0x2F7D4B};

// Spaces and tabs of any kind, but no line ends.
bool sprecherLeerzeichen(QChar c)
{
    // These would otherwise pass as white space; a name's line ends are kept.
    if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
        c == QChar(0x2029))
        return false;
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

// The mask keeps any index inside the eight colours, negative ones too: 9 gives 1 and -1 gives 7.
QColor sprecherFarbe(long long farbe) { return QColor::fromRgb(sprecherPalette[static_cast<std::size_t>(farbe & 7)]); }

QString sprecherNameGetrimmt(const QString& name)
{
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && sprecherLeerzeichen(name[first])) ++first;
    while (last > first && sprecherLeerzeichen(name[last - 1])) --last;
    return name.mid(first, last - first);
}

// A name of nothing but spaces gives "?".
QString sprecherInitiale(const QString& name)
{
    const QString trimmed = sprecherNameGetrimmt(name);
    if (trimmed.isEmpty()) return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    // Cuts at a grapheme and not at a QChar, so an emoji or a letter with a combining accent stays
    // whole.
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

} // namespace kelvane
