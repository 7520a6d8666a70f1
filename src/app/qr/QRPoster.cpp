/*
 * Lays the notice out from top to bottom in points and draws it into the painter it is given.
 * pdf() and print() bring the painter from device dots to points and then call draw(), so a change
 * to the layout reaches both. Within draw() the texts are measured before the first one is
 * painted, because the gaps depend on the height of all items together. setUp() prepares a printer
 * beforehand; print() takes the paper as it finds it.
 */
#include "app/qr/QRPoster.hpp"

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

#include "app/base/BlankTrimmed.hpp"
#include "app/qr/QRDrawing.hpp"

namespace kelvane {

namespace {

constexpr double posterMargin = 48;
constexpr double posterGap = 30;
constexpr double posterStepGap = 14;
constexpr double posterCircle = 52;
constexpr double posterCircleGap = 16;
constexpr double posterCode = 360;
// A percentage of the normal advance: 0.5 / 60 is 0.83 percent, which leaves about 99.17.
constexpr double posterTitleLock = 100.0 - 0.5 / 60.0 * 100.0;

QFont posterFont(double edge, QFont::Weight weight)
{
    QFont font;
    // Pixels, not points: under the scaled painter a font pixel is one layout point, while a point
    // size would be converted by the device's resolution once more. The cast drops fractions.
    font.setPixelSize(static_cast<int>(edge));
    font.setWeight(weight);
    // The same line breaks on screen, in the PDF and on paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

struct PosterStep {
    std::optional<int> number;
    QString title;
    std::optional<QString> subtitle;
};

// The size a text takes when it wraps at `wrapWidth`.
QSizeF posterTextSize(const QFont& font, const QString& text, double wrapWidth, int flags)
{
    // The height of 10000 just leaves room for wrapping; the answer is the extent the text takes.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, wrapWidth, 10000), flags | Qt::TextWordWrap, text).size();
}

} // namespace

std::optional<QString> QRPoster::wifiRow() const
{
    if (online || !wifi) return std::nullopt;
    QString t = QString::fromStdString(blankTrimmed(*wifi));
    // Tested after trimming, so a name of blanks gives no subtitle instead of an empty line.
    if (t.isEmpty()) return std::nullopt;
    return t;
}

double QRPoster::draw(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRectF(0, 0, width, height), Qt::white);
    const double column = width - 2 * posterMargin;
    const double middle = width / 2;

    // -0.5 points at 60 as a share of each advance: Qt's absolute spacing is counted in device
    // units, which the PDF's and the printer's dots would multiply.
    QFont titleFont = posterFont(60, QFont::Bold);
    titleFont.setLetterSpacing(QFont::PercentageSpacing, posterTitleLock);
    const QString title = QStringLiteral("Zoza zizedizorur?");
    // On one line: wrapped into two, the title would push the footer off the page. Our fonts
    // are wider than the Mac's, so the title gives up size before it wraps.
    const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
    if (titleWidth > column) {
        // The column is 595.28 - 96 = 499.28 wide. A title measuring 600 would get 60 * 499.28 /
        // 600 = 49.9, cut to 49, so the rounding errs towards the narrower side.
        titleFont.setPixelSize(static_cast<int>(60 * column / titleWidth));
        titleFont.setLetterSpacing(QFont::PercentageSpacing, posterTitleLock);
    }
    const QFont stepFont = posterFont(40, QFont::DemiBold);
    const QFont belowFont = posterFont(22, QFont::Medium);
    const QFont numberFont = posterFont(30, QFont::Bold);
    const QFont footerFont = posterFont(19, QFont::Normal);
    const QString footer = QStringLiteral("Text and voice in your language · bring headphones");

    std::vector<PosterStep> steps;
    if (online)
        steps.push_back({std::nullopt, QStringLiteral("Scan code here"), QStringLiteral("works with mobile data")});
    else {
        steps.push_back({1, QStringLiteral("Join WiFi"), wifiRow()});
        steps.push_back({2, QStringLiteral("Scan code here"), std::nullopt});
    }

    // Each step's text block and its whole width, for the column's height and the steps' common
    // leading edge.
    const double textWidth = online ? column : column - posterCircle - posterCircleGap;
    const int alignment = online ? Qt::AlignHCenter : Qt::AlignLeft;
    struct Mass {
        QSizeF title, below;
        double height = 0, width = 0;
    };
    std::vector<Mass> mass;
    double stepsHeight = 0, stepsWidth = 0;
    for (const auto& s : steps) {
        Mass m;
        m.title = posterTextSize(stepFont, s.title, textWidth, alignment);
        if (s.subtitle) m.below = posterTextSize(belowFont, *s.subtitle, textWidth, alignment);
        // The 2 is the space between title and subtitle. The drawing loop below repeats this sum,
        // and the two must change together.
        const double texts = m.title.height() + (s.subtitle ? 2 + m.below.height() : 0);
        m.height = s.number ? std::max(posterCircle, texts) : texts;
        // Without a subtitle, below is a default QSizeF with a width of -1, so the title's width
        // wins.
        m.width = std::max(m.title.width(), m.below.width()) + (s.number ? posterCircle + posterCircleGap : 0);
        stepsHeight += m.height;
        stepsWidth = std::max(stepsWidth, m.width);
        mass.push_back(m);
    }
    // The unsigned subtraction cannot wrap, since there are one or two steps: one adds nothing,
    // two add 14.
    stepsHeight += posterStepGap * static_cast<double>(steps.size() - 1);

    const QSizeF titleSize = posterTextSize(titleFont, title, column, Qt::AlignHCenter);
    const QSizeF footerSize = posterTextSize(footerFont, footer, column, Qt::AlignHCenter);
    // Two flexible spaces around four items, 30 points between all six. Our fonts' lines are
    // taller than the Mac's: where the column would not fit, the gaps give way first.
    const double content = titleSize.height() + stepsHeight + posterCode + footerSize.height();
    const double seat = height - 2 * posterMargin - content;
    // Five gaps are shared out: above the title, three between the items, below the footer. With a
    // content of 560, seat is 185.89 and a fifth of it 37.2, so the gap is held at 30 and 35.89
    // stays free. With 600, the gap shrinks to 29.2 and nothing is left over.
    const double gap = std::clamp(seat / 5, 8.0, posterGap);
    // The lower limit of 8 can make five gaps larger than seat; a negative rest would then pull
    // the start upwards.
    const double free = std::max(0.0, seat - 5 * gap);
    double y = posterMargin + free / 2 + gap;

    painter.setPen(ink());
    painter.setFont(titleFont);
    painter.drawText(QRectF(posterMargin, y, column, titleSize.height()), Qt::AlignHCenter | Qt::TextWordWrap, title);
    y += titleSize.height() + gap;

    // The widest step is centred and the others share its left edge, so the circles stand exactly
    // below each other.
    const double left = middle - stepsWidth / 2;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& s = steps[i];
        const auto& m = mass[i];
        double textX = online ? posterMargin : left;
        if (s.number) {
            const QRectF circle(left, y + (m.height - posterCircle) / 2, posterCircle, posterCircle);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink());
            painter.drawEllipse(circle);
            painter.setPen(Qt::white);
            painter.setFont(numberFont);
            painter.drawText(circle, Qt::AlignCenter, QString::number(*s.number));
            textX = left + posterCircle + posterCircleGap;
        }
        const double texts = m.title.height() + (s.subtitle ? 2 + m.below.height() : 0);
        // Centres the texts in the step's height: a block 40 high beside the circle of 52 starts 6
        // lower.
        double ty = y + (m.height - texts) / 2;
        painter.setPen(ink());
        painter.setFont(stepFont);
        painter.drawText(QRectF(textX, ty, textWidth, m.title.height()), alignment | Qt::TextWordWrap, s.title);
        ty += m.title.height() + 2;
        if (s.subtitle) {
            painter.setPen(ink2());
            painter.setFont(belowFont);
            painter.drawText(QRectF(textX, ty, textWidth, m.below.height()), alignment | Qt::TextWordWrap, *s.subtitle);
        }
        y += m.height + posterStepGap;
    }
    // The loop has added a step gap after the last step too; it is taken back and the full gap put
    // in its place.
    y += gap - posterStepGap;

    // When the address cannot be encoded, the red message fills the same square and the footer
    // keeps its place.
    QRDrawing::draw(painter, QRDrawing::matrix(url), QRectF(middle - posterCode / 2, y, posterCode, posterCode),
                    Qt::black);
    y += posterCode + gap;

    painter.setPen(ink2());
    painter.setFont(footerFont);
    painter.drawText(QRectF(posterMargin, y, column, footerSize.height()), Qt::AlignHCenter | Qt::TextWordWrap, footer);
    painter.restore();
    return y + footerSize.height();
}

std::optional<QByteArray> QRPoster::pdf() const
{
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    {
        // The writer lives in this inner block so that it is destroyed before data is examined,
        // and before the buffer it writes to.
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromUtf8(jobTitle));
        writer.setCreator(QStringLiteral("Kelvane Live"));
        // The page itself has no margins because draw() leaves its own 48 points; the painter's
        // origin is therefore the page's corner.
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point, QStringLiteral("A4"), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) return std::nullopt;
        // The writer's units are its dots; the notice is laid out in points.
        const double dots = writer.resolution() / 72.0;
        // At 1200 dots per inch, for example, a point becomes 16.67 dots.
        painter.scale(dots, dots);
        draw(painter);
        painter.end();
    }
    if (data.isEmpty()) return std::nullopt;
    return data;
}

double QRPoster::posterScale(const QSizeF& paper)
{
    // Paper without an extent would give a factor of zero or less, so the notice keeps its size
    // instead.
    if (paper.width() <= 0 || paper.height() <= 0) return 1.0;
    // Paper of 420 by 595 points allows 0.706 across and 0.707 down; the smaller factor wins so
    // that both sides fit.
    return std::min({1.0, paper.width() / width, paper.height() / height});
}

void QRPoster::setUp(QPrinter& printer)
{
    printer.setDocName(QString::fromUtf8(jobTitle));
    // Puts the painter's origin at the paper's corner instead of the printable area's, which
    // print() relies on when it centres against the whole paper.
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point, QStringLiteral("A4"), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
}

bool QRPoster::print(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The paper the dialog left us, in points; the notice keeps its size unless that is smaller.
    const QRectF paper = printer.paperRect(QPrinter::Point);
    const double s = posterScale(paper.size());
    const double dots = printer.resolution() / 72.0;
    painter.scale(dots, dots);
    // The offset is in unscaled points and so must come before scale(s, s). On 420 by 595 it is 0
    // across and about 0.5 down.
    painter.translate((paper.width() - width * s) / 2, (paper.height() - height * s) / 2);
    painter.scale(s, s);
    draw(painter);
    painter.end();
    return true;
}

} // namespace kelvane
