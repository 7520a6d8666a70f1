// The English file covers every text of the shell: each German key the window's QML and the
// shell's code mark for the "Kelvane" context has a non-empty English entry.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "ShellTestSupport.hpp"
#include "app/shell/UiText.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

QString readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The German keys in one source: the string literals (adjacent ones joined) after each marker.
std::set<QString> keysIn(const QString& source)
{
    std::set<QString> keys;
    static const QRegularExpression marker(R"re((?:QT_TRANSLATE_NOOP|qsTranslate)\(\s*"Kelvane"\s*,)re");
    static const QRegularExpression literal(R"re(\G\s*"((?:[^"\\]|\\.)*)")re");
    for (auto it = marker.globalMatch(source); it.hasNext();) {
        qsizetype at = it.next().capturedEnd();
        QString key;
        for (auto m = literal.match(source, at); m.hasMatch(); m = literal.match(source, at)) {
            key += m.captured(1);
            at = m.capturedEnd();
        }
        key.replace("\\\"", "\"").replace("\\n", "\n");
        if (!key.isEmpty()) keys.insert(key);
    }
    return keys;
}

std::map<QString, QString> englishEntries()
{
    std::map<QString, QString> entries;
    QXmlStreamReader xml(readAll(KELVANE_APP_SOURCE "/i18n/kelvane_en.ts"));
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"source") source = xml.readElementText();
        if (xml.name() == u"translation") entries[source] = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

TEST(TranslationCoverage, EveryShellTextHasAnEnglishEntry)
{
    std::set<QString> keys;
    int files = 0;
    for (const char* folder : {KELVANE_APP_SOURCE "/qml", KELVANE_APP_SOURCE "/shell"}) {
        QDirIterator it(folder, {"*.qml", "*.cpp", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            keys.merge(keysIn(readAll(it.next())));
            ++files;
        }
    }
    EXPECT_GT(files, 10);
    EXPECT_GT(keys.size(), 100u);
    const auto english = englishEntries();
    for (const QString& key : keys) {
        auto it = english.find(key);
        EXPECT_TRUE(it != english.end() && !it->second.isEmpty()) << "no English for: " << key.toStdString();
    }
}

TEST(TranslationCoverage, TheCompiledFileTranslatesAndKeepsUnknownTexts)
{
    EXPECT_EQ(uiText("Beenden"), "Beenden");
    apptest::ScopedEnglish english;
    EXPECT_EQ(uiText("Beenden"), "Quit");
    EXPECT_EQ(uiText("Keine Treffer für „%1“").arg("xyz"), "No results for “xyz”");
    EXPECT_EQ(uiText("Gibt es nicht"), "Gibt es nicht");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
