/*
 * Lays out the A4 notice once, in points, and sends that layout to screen, PDF or printer.
 * zeichnen measures the texts first, shares the remaining height among the gaps and then paints
 * from top to bottom, so measuring and painting must use the same fonts, widths and flags. pdf and
 * drucken only prepare a device, scale its dots to points and call zeichnen; einrichten has to set
 * the page before drucken paints on it.
 */
#include "app/qr/QRAushang.hpp"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <vector>

#include "app/qr/QRZeichnung.hpp"

namespace kelvane {

namespace {

// Lengths here are in points, the unit zeichnen works in.
constexpr double aushangRand = 48;
constexpr double aushangAbstand = 30;
constexpr double aushangSchrittAbstand = 14;
constexpr double aushangKreis = 52;
constexpr double aushangKreisAbstand = 16;
constexpr double aushangCode = 360;
// Comes to about 99.17 percent, which takes half a point off an advance of 60 points.
constexpr double aushangTitelSperrung = 100.0 - 0.5 / 60.0 * 100.0;

// The size is set in pixels because one painter unit is one point here: the callers scale the
// painter, and a size in points would be converted by the device's resolution on top of that.
// Fractions are cut off.
QFont aushangSchrift(double groesse, QFont::Weight gewicht)
{
    QFont font;
    font.setPixelSize(static_cast<int>(groesse));
    font.setWeight(gewicht);
    // The same line breaks on screen, in the PDF and on paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Strips spaces and tabs only. For "  Gast " first is 2 and last is 5, so four characters remain;
// text of nothing but blanks gives an empty string.
QString aushangTrimmen(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return QString::fromStdString(text.substr(first, last - first + 1));
}

// Without a number a step has no circle and its text may use the whole column.
struct AushangSchritt {
    std::optional<int> nummer;
    QString titel;
    std::optional<QString> untertitel;
};

// The size a text takes when it wraps at `breite`.
QSizeF aushangTextGroesse(const QFont& font, const QString& text, double breite, int flags)
{
    // The height of 10000 is just room to wrap in, so the width alone decides the line breaks. The
    // flags must match those used for painting, or the measured height would not fit the drawn
    // text.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, breite, 10000), flags | Qt::TextWordWrap, text).size();
}

} // namespace

// A blank name counts as none, so the first step then shows its title without an empty second
// line.
std::optional<QString> QRAushang::wifiZeile() const
{
    if (online || !wifi) return std::nullopt;
    QString t = aushangTrimmen(*wifi);
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Returns the lower edge of the footer in points, which lets a caller tell whether the column
// stayed on the page. The painter's state is restored at the end, but its page background is
// painted white.
double QRAushang::zeichnen(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRectF(0, 0, breite, hoehe), Qt::white);
    const double spalte = breite - 2 * aushangRand;
    const double mitte = breite / 2;

    // -0.5 points at 60 as a share of each advance: Qt's absolute spacing is counted in device
    // units, which the PDF's and the printer's dots would multiply.
    QFont titelFont = aushangSchrift(60, QFont::Bold);
    titelFont.setLetterSpacing(QFont::PercentageSpacing, aushangTitelSperrung);
    const QString titel = QStringLiteral("Zoza zizedizorur?");
    // On one line: wrapped into two, the title would push the footer off the page. Our fonts
    // are wider than the Mac's, so the title gives up size before it wraps.
    const double titelBreite = QFontMetricsF(titelFont).horizontalAdvance(titel);
    if (titelBreite > spalte) {
        // Shrinks in proportion to the overshoot: a title 600 wide in a column of 480 goes from 60
        // to 48. The cast rounds down, so the size does not end up above the computed one.
        titelFont.setPixelSize(static_cast<int>(60 * spalte / titelBreite));
        titelFont.setLetterSpacing(QFont::PercentageSpacing, aushangTitelSperrung);
    }
    const QFont schrittFont = aushangSchrift(40, QFont::DemiBold);
    const QFont unterFont = aushangSchrift(22, QFont::Medium);
    const QFont nummerFont = aushangSchrift(30, QFont::Bold);
    const QFont fussFont = aushangSchrift(19, QFont::Normal);
    const QString fuss = QStringLiteral("Text and voice in your language · bring headphones");

    std::vector<AushangSchritt> schritte;
    if (online)
        schritte.push_back({std::nullopt, QStringLiteral("Scan code here"), QStringLiteral("works with mobile data")});
    else {
        schritte.push_back({1, QStringLiteral("Join WiFi"), wifiZeile()});
        schritte.push_back({2, QStringLiteral("Scan code here"), std::nullopt});
    }

    // Each step's text block and its whole width, for the column's height and the steps' common
    // leading edge.
    const double textBreite = online ? spalte : spalte - aushangKreis - aushangKreisAbstand;
    const int ausrichtung = online ? Qt::AlignHCenter : Qt::AlignLeft;
    // Keeps the measurements of one step, at the same index as in schritte, so the painting loop
    // need not measure again.
    struct Mass {
        QSizeF titel, unter;
        double hoehe = 0, breite = 0;
    };
    std::vector<Mass> masse;
    double schritteHoehe = 0, schritteBreite = 0;
    for (const auto& s : schritte) {
        Mass m;
        m.titel = aushangTextGroesse(schrittFont, s.titel, textBreite, ausrichtung);
        if (s.untertitel) m.unter = aushangTextGroesse(unterFont, *s.untertitel, textBreite, ausrichtung);
        // The 2 is the gap between title and subtitle. The subtitle's height counts only if there
        // is one, because a default QSizeF is -1 by -1. The painting loop repeats this sum, and
        // both must change together.
        const double texte = m.titel.height() + (s.untertitel ? 2 + m.unter.height() : 0);
        // A numbered step is at least as tall as its circle, so short text cannot let two circles
        // run into each other.
        m.hoehe = s.nummer ? std::max(aushangKreis, texte) : texte;
        m.breite = std::max(m.titel.width(), m.unter.width()) + (s.nummer ? aushangKreis + aushangKreisAbstand : 0);
        schritteHoehe += m.hoehe;
        schritteBreite = std::max(schritteBreite, m.breite);
        masse.push_back(m);
    }
    // Gaps lie only between steps. Both branches above add at least one step, so the unsigned
    // subtraction cannot wrap.
    schritteHoehe += aushangSchrittAbstand * static_cast<double>(schritte.size() - 1);

    const QSizeF titelGroesse = aushangTextGroesse(titelFont, titel, spalte, Qt::AlignHCenter);
    const QSizeF fussGroesse = aushangTextGroesse(fussFont, fuss, spalte, Qt::AlignHCenter);
    // Two flexible spaces around four items, 30 points between all six. Our fonts' lines are
    // taller than the Mac's: where the column would not fit, the gaps give way first.
    const double inhalt = titelGroesse.height() + schritteHoehe + aushangCode + fussGroesse.height();
    const double platz = hoehe - 2 * aushangRand - inhalt;
    // The free height is split into five gaps of 8 to 30 points. With platz 200 the fifth is 40,
    // so the gaps are 30 and frei is 50; with 100 they are 20 and frei is 0. Below 40 the gaps
    // stay at 8 and the column grows past its margin.
    const double abstand = std::clamp(platz / 5, 8.0, aushangAbstand);
    const double frei = std::max(0.0, platz - 5 * abstand);
    // Half of frei goes above the column, which centres it: with platz 200 the title starts at 48
    // + 25 + 30 = 103.
    double y = aushangRand + frei / 2 + abstand;

    painter.setPen(ink());
    painter.setFont(titelFont);
    painter.drawText(QRectF(aushangRand, y, spalte, titelGroesse.height()), Qt::AlignHCenter | Qt::TextWordWrap, titel);
    y += titelGroesse.height() + abstand;

    // The steps share one left edge, placed so that the widest step is centred: with mitte 300 and
    // a width of 320 they start at 140. Centring each step by itself would put the circles out of
    // line.
    const double links = mitte - schritteBreite / 2;
    for (std::size_t i = 0; i < schritte.size(); ++i) {
        const auto& s = schritte[i];
        const auto& m = masse[i];
        double textX = online ? aushangRand : links;
        if (s.nummer) {
            const QRectF kreis(links, y + (m.hoehe - aushangKreis) / 2, aushangKreis, aushangKreis);
            // The pen is off for the disc so that no outline widens it, and it must come back on
            // for the number.
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink());
            painter.drawEllipse(kreis);
            painter.setPen(Qt::white);
            painter.setFont(nummerFont);
            painter.drawText(kreis, Qt::AlignCenter, QString::number(*s.nummer));
            textX = links + aushangKreis + aushangKreisAbstand;
        }
        const double texte = m.titel.height() + (s.untertitel ? 2 + m.unter.height() : 0);
        // Centres the text block against the circle where the circle is taller: 48 points of text
        // beside 52 start 2 points lower.
        double ty = y + (m.hoehe - texte) / 2;
        painter.setPen(ink());
        painter.setFont(schrittFont);
        painter.drawText(QRectF(textX, ty, textBreite, m.titel.height()), ausrichtung | Qt::TextWordWrap, s.titel);
        ty += m.titel.height() + 2;
        if (s.untertitel) {
            painter.setPen(ink2());
            painter.setFont(unterFont);
            painter.drawText(QRectF(textX, ty, textBreite, m.unter.height()), ausrichtung | Qt::TextWordWrap,
                             *s.untertitel);
        }
        y += m.hoehe + aushangSchrittAbstand;
    }
    // The loop has added the step gap after the last step as well; this takes it back and puts the
    // larger column gap in its place.
    y += abstand - aushangSchrittAbstand;

    // The code is drawn in pure black, not in the ink colour of the texts, for the strongest
    // contrast with the white page.
    QRZeichnung::zeichnen(painter, QRZeichnung::matrix(url),
                          QRectF(mitte - aushangCode / 2, y, aushangCode, aushangCode), Qt::black);
    y += aushangCode + abstand;

    painter.setPen(ink2());
    painter.setFont(fussFont);
    painter.drawText(QRectF(aushangRand, y, spalte, fussGroesse.height()), Qt::AlignHCenter | Qt::TextWordWrap, fuss);
    painter.restore();
    return y + fussGroesse.height();
}

// Gives nullopt when the buffer or the painter cannot start or no bytes were written, so a
// returned array is never empty.
std::optional<QByteArray> QRAushang::pdf() const
{
    QByteArray daten;
    QBuffer buffer(&daten);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    {
        // The inner block ends the life of painter and writer before daten is looked at, so the
        // document is complete by then. The painter is declared after the writer and so goes
        // first.
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromUtf8(jobTitel));
        writer.setCreator(QStringLiteral("Kelvane Live"));
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(breite, hoehe), QPageSize::Point, QStringLiteral("A4"), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) return std::nullopt;
        // The writer's units are its dots; the notice is laid out in points.
        const double dots = writer.resolution() / 72.0;
        // From here one unit is one point: at 1200 dots per inch the factor is 1200 / 72, about
        // 16.7.
        painter.scale(dots, dots);
        zeichnen(painter);
        painter.end();
    }
    if (daten.isEmpty()) return std::nullopt;
    return daten;
}

// Only shrinks, never enlarges: paper half as wide as the notice gives 0.5, larger paper gives 1.
// Using the smaller ratio keeps the proportions. A paper size of zero or less counts as unknown
// and leaves the notice at full size.
double QRAushang::massstab(const QSizeF& papier)
{
    if (papier.width() <= 0 || papier.height() <= 0) return 1.0;
    return std::min({1.0, papier.width() / breite, papier.height() / hoehe});
}

// Full page mode with zero margins puts the origin at the paper's corner, which the centring in
// drucken builds on. Call it before a dialog opens, since a later call would overwrite the paper
// chosen there.
void QRAushang::einrichten(QPrinter& printer)
{
    printer.setDocName(QString::fromUtf8(jobTitel));
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(breite, hoehe), QPageSize::Point, QStringLiteral("A4"), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
}

// False means that the painter could not start on the printer; nothing has been drawn then.
bool QRAushang::drucken(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The paper the dialog left us, in points; the notice keeps its size unless that is smaller.
    const QRectF papier = printer.paperRect(QPrinter::Point);
    const double s = massstab(papier.size());
    const double dots = printer.resolution() / 72.0;
    painter.scale(dots, dots);
    // The shift comes before the scaling by s, so it is measured in paper points: paper 20 points
    // wider than the notice moves it 10 to the right. After the scaling the offset would shrink
    // with the notice.
    painter.translate((papier.width() - breite * s) / 2, (papier.height() - hoehe * s) / 2);
    painter.scale(s, s);
    zeichnen(painter);
    painter.end();
    return true;
}

} // namespace kelvane
