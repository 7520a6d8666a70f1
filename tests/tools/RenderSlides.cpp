// Renders the slide pictures of the text-recognition tests (tests/data/slides), as ProPresenter
// would send them as thumbnails: a song text, a verse reference, a name on a photo, an
// announcement in dark on light, and a background without text, each at the two qualities
// the link asks for (1000 and 400 pixels wide).
//
//   render_slides tests/data/slides
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <cstdio>
#include <string_view>

namespace {

struct SlideSpec {
    const char* name;
    QColor top, bottom;
    QColor ink;
    QString text;
    // Relative to the slide's height.
    double fontScale;
    // Vertical place of the text: 0.5 centred, 0.85 as a caption.
    double at;
    bool photo;
};

void paintPhoto(QPainter& painter, int width, int height)
{
    // Soft shapes stand in for a photo: Tesseract must not read them as letters.
    QRandomGenerator random(7);
    for (int i = 0; i < 40; ++i) {
        QColor c(random.bounded(60, 200), random.bounded(60, 160), random.bounded(40, 140), 90);
        painter.setBrush(c);
        painter.setPen(Qt::NoPen);
        const int r = random.bounded(height / 10, height / 3);
        painter.drawEllipse(QPoint(random.bounded(width), random.bounded(height)), r, r);
    }
}

QImage render(const SlideSpec& spec, int width)
{
    const int height = width * 9 / 16;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, spec.top);
    gradient.setColorAt(1, spec.bottom);
    painter.fillRect(image.rect(), gradient);
    if (spec.photo || std::string_view(spec.name) == "klein") paintPhoto(painter, width, height);
    if (!spec.text.isEmpty()) {
        QFont font("Noto Sans");
        font.setPixelSize(static_cast<int>(height * spec.fontScale));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(spec.ink);
        const int box = static_cast<int>(height * 0.8);
        QRect area(width / 20, static_cast<int>(height * spec.at) - box / 2, width - width / 10, box);
        if (spec.photo) {
            const int band = static_cast<int>(height * spec.fontScale * 1.8);
            const QRect strip(0, static_cast<int>(height * spec.at) - band / 2, width, band);
            painter.fillRect(strip, QColor(0, 0, 0, 150));
            area = strip;
        }
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, spec.text);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "render_slides FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const SlideSpec slides[] = {
        {"lied", QColor(20, 30, 80), QColor(5, 10, 40), Qt::white,
         QString::fromUtf8("Großer Gott, wir loben dich\nHerr, wir preisen deine Stärke\nVor dir neigt die Erde sich"),
         0.075, 0.5, false},
        {"vers", QColor(10, 10, 10), QColor(40, 30, 20), QColor(250, 240, 210), QString::fromUtf8("Johannes 3,16"),
         0.14, 0.5, false},
        {"name", QColor(120, 150, 180), QColor(60, 80, 60), Qt::white, QString::fromUtf8("Pastorin Anna Meier"), 0.07,
         0.82, true},
        {"ansage", QColor(250, 250, 245), QColor(225, 225, 220), QColor(30, 30, 30),
         QString::fromUtf8("Herzlich willkommen\nzum Gottesdienst"), 0.1, 0.5, false},
        {"leer", QColor(30, 60, 90), QColor(10, 20, 30), Qt::white, QString(), 0.1, 0.5, true},
        // Weak on purpose: the thresholds are calibrated on what Tesseract makes of these.
        {"blass", QColor(120, 120, 130), QColor(110, 110, 120), QColor(150, 150, 160),
         QString::fromUtf8("Gnade sei mit euch"), 0.05, 0.5, false},
        {"klein", QColor(120, 150, 180), QColor(60, 80, 60), QColor(235, 235, 235),
         QString::fromUtf8("Kollekte für die Diakonie"), 0.03, 0.3, false},
        {"unscharf", QColor(20, 30, 80), QColor(5, 10, 40), Qt::white,
         QString::fromUtf8("Der Herr ist mein Hirte\nmir wird nichts mangeln"), 0.12, 0.5, false},
    };
    for (const auto& spec : slides) {
        for (int width : {1000, 400}) {
            const QString file = folder + "/" + spec.name + "-" + QString::number(width) + ".png";
            QImage image = render(spec, width);
            // A picture blown up from a small one, as an old export looks.
            if (std::string_view(spec.name) == "unscharf")
                image = render(spec, width / 5)
                            .scaled(width, width * 9 / 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            // 256 colours keep the committed files small; the text stays as sharp.
            image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
            if (!image.save(file, "PNG")) {
                std::fprintf(stderr, "render_slides: %s nicht geschrieben\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
