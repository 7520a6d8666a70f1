#include "app/shell/UiText.hpp"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "app/shell/UiMuster.hpp"

namespace kelvane {

namespace {

// A part of a composed text is looked up in turn, so a list ("a · b · c") or a title inside a
// title nests; each level is shorter than the one above, this is only a guard.
constexpr int uiTextTiefe = 8;

struct UiMusterRegel {
    const char* deutsch = nullptr;
    QRegularExpression ausdruck;
    // The fixed words before the first and after the last placeholder: most texts fail on them
    // before the expression runs.
    QString anfang;
    QString ende;
    // Per captured group its placeholder: 1 … 9, or 0 for %n.
    std::vector<int> plaetze;
    std::uint16_t nachschlagen = 0;
    qsizetype festeZeichen = 0;
};

std::optional<UiMusterRegel> uiMusterRegel(const UiMuster& muster)
{
    const QString key = QString::fromUtf8(muster.deutsch);
    UiMusterRegel regel;
    regel.deutsch = muster.deutsch;
    regel.nachschlagen = muster.nachschlagen;
    QString ausdruck;
    QString fest;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar next = i + 1 < key.size() ? key[i + 1] : QChar();
        const bool platz = key[i] == u'%' && (next == u'n' || (next >= u'1' && next <= u'9'));
        if (!platz) {
            fest += key[i];
            continue;
        }
        if (regel.plaetze.empty()) regel.anfang = fest;
        ausdruck += QRegularExpression::escape(fest);
        regel.festeZeichen += fest.size();
        fest.clear();
        // A count is a plain decimal number that fits the plural lookup's int.
        ausdruck += next == u'n' ? QStringLiteral("(0|[1-9][0-9]{0,8})") : QStringLiteral("(.+?)");
        regel.plaetze.push_back(next == u'n' ? 0 : next.digitValue());
        ++i;
    }
    ausdruck += QRegularExpression::escape(fest);
    regel.festeZeichen += fest.size();
    regel.ende = fest;
    // A key of placeholders alone would match every text.
    if (regel.plaetze.empty() || regel.festeZeichen == 0) return std::nullopt;
    // A part stays within its line; a text of several lines is worded line by line.
    regel.ausdruck = QRegularExpression(QRegularExpression::anchoredPattern(ausdruck));
    return regel;
}

// The more fixed words a pattern has, the more it says: "Online live · %n Handys" wins over
// "%1 · %2"; between equals the list's order decides.
const std::vector<UiMusterRegel>& uiMusterRegeln()
{
    static const std::vector<UiMusterRegel> regeln = [] {
        std::vector<UiMusterRegel> out;
        for (const UiMuster& muster : uiMusterListe())
            if (auto regel = uiMusterRegel(muster)) out.push_back(std::move(*regel));
        std::stable_sort(out.begin(), out.end(), [](const UiMusterRegel& a, const UiMusterRegel& b) {
            return a.festeZeichen > b.festeZeichen;
        });
        return out;
    }();
    return regeln;
}

// Whether the patterns apply: only while a translation of them is installed, so a German window
// never runs them and shows its texts exactly as they were built. Every pattern has its English
// (the coverage test checks it), so the first one tells; asked anew each time, since a language
// change installs or removes a translation at any moment.
bool uiMusterAktiv()
{
    const auto& regeln = uiMusterRegeln();
    if (regeln.empty()) return false;
    const char* probe = regeln.front().deutsch;
    return QCoreApplication::translate(uiContext, probe) != QString::fromUtf8(probe);
}

// One pass over the English: a part holding "%1" itself stays as it is.
QString uiMusterEinsetzen(const QString& english, const std::array<QString, 10>& teile)
{
    QString out;
    out.reserve(english.size());
    for (qsizetype i = 0; i < english.size(); ++i) {
        const QChar next = i + 1 < english.size() ? english[i + 1] : QChar();
        if (english[i] == u'%' && next >= u'1' && next <= u'9') {
            out += teile[static_cast<std::size_t>(next.digitValue())];
            ++i;
        } else {
            out += english[i];
        }
    }
    return out;
}

QString uiTextGanz(const QString& german, int tiefe);

std::optional<QString> uiMusterText(const QString& german, int tiefe)
{
    for (const UiMusterRegel& regel : uiMusterRegeln()) {
        if (german.size() <= regel.festeZeichen || !german.startsWith(regel.anfang) || !german.endsWith(regel.ende))
            continue;
        const QRegularExpressionMatch match = regel.ausdruck.match(german);
        if (!match.hasMatch()) continue;
        std::array<QString, 10> teile;
        int anzahl = -1;
        for (std::size_t g = 0; g < regel.plaetze.size(); ++g) {
            QString teil = match.captured(static_cast<int>(g) + 1);
            const int platz = regel.plaetze[g];
            if (platz == 0) {
                anzahl = teil.toInt();
                continue;
            }
            if (regel.nachschlagen & (1u << (platz - 1))) teil = uiTextGanz(teil, tiefe + 1);
            teile[static_cast<std::size_t>(platz)] = teil;
        }
        // With a count the lookup picks the plural form and writes the count for %n.
        return uiMusterEinsetzen(QCoreApplication::translate(uiContext, regel.deutsch, nullptr, anzahl), teile);
    }
    return std::nullopt;
}

QString uiTextGanz(const QString& german, int tiefe)
{
    const QByteArray key = german.toUtf8();
    QString whole = QCoreApplication::translate(uiContext, key.constData());
    if (whole != german || german.isEmpty() || tiefe > uiTextTiefe || !uiMusterAktiv()) return whole;
    if (german.contains(u'\n')) {
        QStringList zeilen = german.split(u'\n');
        for (QString& zeile : zeilen) zeile = uiTextGanz(zeile, tiefe + 1);
        return zeilen.join(u'\n');
    }
    return uiMusterText(german, tiefe).value_or(whole);
}

} // namespace

QString uiText(const char* german) { return uiTextGanz(QString::fromUtf8(german), 0); }
QString uiText(const std::string& german) { return uiTextGanz(QString::fromStdString(german), 0); }
QString uiText(const QString& german) { return uiTextGanz(german, 0); }

QStringList uiTexte(const std::vector<std::string>& germans)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(germans.size()));
    for (const auto& german : germans) out << uiText(german);
    return out;
}

} // namespace kelvane
