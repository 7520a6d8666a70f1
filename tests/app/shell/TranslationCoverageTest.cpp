// The English file covers every text of the shell: each German key the window's QML and the
// shell's code mark for the "Kelvane" context has a non-empty English entry.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "ShellTestSupport.hpp"
#include "app/base/UiPattern.hpp"
#include "app/base/UiText.hpp"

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
    static const QRegularExpression marker(R"re((?:QT_TRANSLATE_(?:N_)?NOOP|qsTranslate)\(\s*"Kelvane"\s*,)re");
    // A line continuation may stand between them (a macro's rows).
    static const QRegularExpression literal(R"re(\G(?:\s|\\\n)*"((?:[^"\\]|\\.)*)")re");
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

TEST(TranslationCoverage, KeysJoinTheirPiecesAcrossLinesAndMacroContinuations)
{
    const QString source = "QT_TRANSLATE_NOOP(\"Kelvane\", \"Eins \"\n    \"zwei\") \\\n"
                           "PAGE(x, QT_TRANSLATE_NOOP(\"Kelvane\", \"Drei \" \\\n    \"vier\"))";
    EXPECT_EQ(keysIn(source), (std::set<QString>{"Eins zwei", "Drei vier"}));
}

// Per German key its English; an entry with a count has one form per plural.
std::map<QString, QStringList> englishForms()
{
    std::map<QString, QStringList> entries;
    QXmlStreamReader xml(readAll(KELVANE_APP_SOURCE "/i18n/kelvane_en.ts"));
    QString source;
    bool number = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"message") {
            number = xml.attributes().value("numerus") == u"yes";
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            entries[source].clear();
            if (!number) entries[source] << xml.readElementText();
        } else if (xml.name() == u"numerusform") {
            entries[source] << xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

std::map<QString, QString> englishEntries()
{
    std::map<QString, QString> entries;
    for (const auto& [source, forms] : englishForms()) entries[source] = forms.join("");
    return entries;
}

// The placeholders of a text, sorted: "%1", "%2", "%n" …
QStringList placeholdersIn(const QString& text)
{
    static const QRegularExpression placeholder("%[1-9n]");
    QStringList out;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) out << it.next().captured();
    out.sort();
    return out;
}

TEST(TranslationCoverage, EveryShellTextHasAnEnglishEntry)
{
    std::set<QString> keys;
    int files = 0;
    for (const char* folder : {KELVANE_APP_SOURCE "/qml", KELVANE_APP_SOURCE "/shell"}) {
        QDirIterator it(folder, {"*.qml", "*.cpp", "*.hpp", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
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

// A composed text's English holds the same names and figures, in whatever order, and a count's
// entry has its two English forms.
TEST(TranslationCoverage, PatternsKeepTheirPlaceholdersInEnglish)
{
    const auto english = englishForms();
    for (const UiPattern& pattern : uiPatternList()) {
        const QString key = QString::fromUtf8(pattern.germanText);
        EXPECT_TRUE(english.contains(key)) << "no English for the pattern: " << key.toStdString();
    }
    int patterns = 0;
    for (const auto& [key, forms] : english) {
        const QStringList placeholders = placeholdersIn(key);
        if (placeholders.isEmpty()) continue;
        ++patterns;
        EXPECT_EQ(forms.size(), key.contains("%n") ? 2 : 1) << key.toStdString();
        for (const QString& form : forms)
            EXPECT_EQ(placeholdersIn(form), placeholders) << key.toStdString() << " → " << form.toStdString();
    }
    EXPECT_GT(patterns, 50);
}

// Every text of the window, German and English: the keys of its sources and of the English file.
std::set<QString> allTexts(bool inEnglish)
{
    std::set<QString> texts;
    for (const char* folder : {KELVANE_APP_SOURCE "/qml", KELVANE_APP_SOURCE "/shell"}) {
        QDirIterator it(folder, {"*.qml", "*.cpp", "*.hpp", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) texts.merge(keysIn(readAll(it.next())));
    }
    for (const auto& [source, forms] : englishForms()) {
        texts.insert(source);
        if (inEnglish)
            for (const QString& form : forms) texts.insert(form);
    }
    return texts;
}

// The window runs on Linux: a text points to this computer and its keyring, not to the
// platform the program came from.
TEST(TranslationCoverage, NoTextPointsToTheOriginalPlatform)
{
    static const QRegularExpression mac(R"re(\bMacs?\b|Mac-App|Schlüsselbund dieses|\bkeychain\b)re");
    int texts = 0;
    for (const QString& text : allTexts(true)) {
        ++texts;
        EXPECT_FALSE(mac.match(text).hasMatch()) << text.toStdString();
    }
    EXPECT_GT(texts, 500);
}

// A path into the admin page ("Admin › Einstellungen › …", "im Admin unter …") names only tabs,
// cards and settings groups the page has.
TEST(TranslationCoverage, AdminPathsNameSectionsTheAdminPageHas)
{
    const QString adminPage = readAll(KELVANE_APP_SOURCE "/../../web/admin/index.html") +
                              readAll(KELVANE_APP_SOURCE "/../../web/admin/modules/settings.js");
    static const QRegularExpression adminPath(R"re((?:Admin ›|im Admin unter) ([^.;(]+))re");
    int paths = 0;
    for (const QString& text : allTexts(false)) {
        for (auto it = adminPath.globalMatch(text); it.hasNext();) {
            ++paths;
            for (QString part : it.next().captured(1).split(u'›')) {
                part = part.trimmed();
                const bool da = adminPage.contains(">" + part + "<") || adminPage.contains("'" + part + "'");
                EXPECT_TRUE(da) << "„" << part.toStdString() << "“ in: " << text.toStdString();
            }
        }
    }
    EXPECT_GE(paths, 2);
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
