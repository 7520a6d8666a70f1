#include "app/qr/QRRead.hpp"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kelvane::apptest {

// zbarimg of Debian's zbar-tools, the reader a technician would try: Debian's OpenCV is built
// without the decoder its QR detector needs.
std::vector<std::string> qrRead(const QImage& image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("code.png");
    EXPECT_TRUE(image.save(file));
    QProcess zbar;
    zbar.start("zbarimg", {"--raw", "-q", "-Sdisable", "-Sqrcode.enable", file});
    if (!zbar.waitForFinished(30000)) {
        ADD_FAILURE() << "zbarimg läuft nicht: " << zbar.errorString().toStdString();
        return {};
    }
    std::vector<std::string> texts;
    for (const auto& row : QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        texts.push_back(row.toStdString());
    return texts;
}

} // namespace kelvane::apptest
