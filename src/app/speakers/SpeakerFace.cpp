/*
 * Reduces a card's colour number and name to what its badge shows, a palette colour and one
 * upper-case character. The initial is taken from the trimmed name, so a name of blanks alone
 * counts as no name.
 */
#include "app/speakers/SpeakerFace.hpp"

#include <QTextBoundaryFinder>
#include <array>

namespace kelvane {

namespace {

constexpr std::array<QRgb, 8> speakerPalette = {0x2F4BC6, 0xB4467A, 0x2C8A7A, 0xC27A1F,
                                                0x6A4FC2, 0x3D7FB8, 0x8A5A2B, 0x2F7D4B};

// Spaces and tabs of any kind, but no line ends.
bool speakerSpace(QChar c)
{
    if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
        c == QChar(0x2029))
        return false;
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

// The mask, unlike %, never yields a negative index, so no range check is needed; it fits only
// while the palette has exactly eight entries.
QColor speakerColour(long long colour) { return QColor::fromRgb(speakerPalette[static_cast<std::size_t>(colour & 7)]); }

QString speakerNameTrimmed(const QString& name)
{
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && speakerSpace(name[first])) ++first;
    while (last > first && speakerSpace(name[last - 1])) --last;
    return name.mid(first, last - first);
}

QString speakerInitials(const QString& name)
{
    const QString trimmed = speakerNameTrimmed(name);
    if (trimmed.isEmpty()) return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

} // namespace kelvane
