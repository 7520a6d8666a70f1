#include "app/base/UiText.hpp"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "app/base/UiPattern.hpp"

namespace kelvane {

namespace {

// A part of a composed text is looked up in turn, so a list ("a · b · c") or a title inside a
// title nests; each level is shorter than the one above, this is only a guard.
constexpr int uiTextDepth = 8;

struct UiPatternRule {
    const char* germanText = nullptr;
    QRegularExpression expression;
    // The fixed words before the first and after the last placeholder: most texts fail on them
    // before the expression runs.
    QString prefix;
    QString suffix;
    // Per captured group its placeholder: 1 … 9, or 0 for %n.
    std::vector<int> seats;
    std::uint16_t lookUp = 0;
    qsizetype fixedCharacters = 0;
};

std::optional<UiPatternRule> uiPatternRule(const UiPattern& pattern)
{
    const QString key = QString::fromUtf8(pattern.germanText);
    UiPatternRule rule;
    rule.germanText = pattern.germanText;
    rule.lookUp = pattern.lookUp;
    QString expression;
    QString fixedText;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar next = i + 1 < key.size() ? key[i + 1] : QChar();
        const bool seat = key[i] == u'%' && (next == u'n' || (next >= u'1' && next <= u'9'));
        if (!seat) {
            fixedText += key[i];
            continue;
        }
        if (rule.seats.empty()) rule.prefix = fixedText;
        expression += QRegularExpression::escape(fixedText);
        rule.fixedCharacters += fixedText.size();
        fixedText.clear();
        // A count is a plain decimal number that fits the plural lookup's int.
        expression += next == u'n' ? QStringLiteral("(0|[1-9][0-9]{0,8})") : QStringLiteral("(.+?)");
        rule.seats.push_back(next == u'n' ? 0 : next.digitValue());
        ++i;
    }
    expression += QRegularExpression::escape(fixedText);
    rule.fixedCharacters += fixedText.size();
    rule.suffix = fixedText;
    // A key of placeholders alone would match every text.
    if (rule.seats.empty() || rule.fixedCharacters == 0) return std::nullopt;
    // A part stays within its line; a text of several lines is worded line by line.
    rule.expression = QRegularExpression(QRegularExpression::anchoredPattern(expression));
    return rule;
}

// The more fixed words a pattern has, the more it says: "Online live · %n Handys" wins over
// "%1 · %2"; between equals the list's order decides.
const std::vector<UiPatternRule>& uiPatternRules()
{
    static const std::vector<UiPatternRule> rules = [] {
        std::vector<UiPatternRule> out;
        for (const UiPattern& pattern : uiPatternList())
            if (auto rule = uiPatternRule(pattern)) out.push_back(std::move(*rule));
        std::stable_sort(out.begin(), out.end(), [](const UiPatternRule& a, const UiPatternRule& b) {
            return a.fixedCharacters > b.fixedCharacters;
        });
        return out;
    }();
    return rules;
}

// Whether the patterns apply: only while a translation of them is installed, so a German window
// never runs them and shows its texts exactly as they were built. Every pattern has its English
// (the coverage test checks it), so the first one tells; asked anew each time, since a language
// change installs or removes a translation at any moment.
bool uiPatternActive()
{
    const auto& rules = uiPatternRules();
    if (rules.empty()) return false;
    const char* probe = rules.front().germanText;
    return QCoreApplication::translate(uiContext, probe) != QString::fromUtf8(probe);
}

// One pass over the English: a part holding "%1" itself stays as it is.
QString uiPatternInsert(const QString& english, const std::array<QString, 10>& parts)
{
    QString out;
    out.reserve(english.size());
    for (qsizetype i = 0; i < english.size(); ++i) {
        const QChar next = i + 1 < english.size() ? english[i + 1] : QChar();
        if (english[i] == u'%' && next >= u'1' && next <= u'9') {
            out += parts[static_cast<std::size_t>(next.digitValue())];
            ++i;
        } else {
            out += english[i];
        }
    }
    return out;
}

QString uiTextWhole(const QString& german, int depth);

std::optional<QString> uiPatternText(const QString& german, int depth)
{
    for (const UiPatternRule& rule : uiPatternRules()) {
        if (german.size() <= rule.fixedCharacters || !german.startsWith(rule.prefix) || !german.endsWith(rule.suffix))
            continue;
        const QRegularExpressionMatch match = rule.expression.match(german);
        if (!match.hasMatch()) continue;
        std::array<QString, 10> parts;
        int count = -1;
        for (std::size_t g = 0; g < rule.seats.size(); ++g) {
            QString part = match.captured(static_cast<int>(g) + 1);
            const int seat = rule.seats[g];
            if (seat == 0) {
                count = part.toInt();
                continue;
            }
            if (rule.lookUp & (1u << (seat - 1))) part = uiTextWhole(part, depth + 1);
            parts[static_cast<std::size_t>(seat)] = part;
        }
        // With a count the lookup picks the plural form and writes the count for %n.
        return uiPatternInsert(QCoreApplication::translate(uiContext, rule.germanText, nullptr, count), parts);
    }
    return std::nullopt;
}

QString uiTextWhole(const QString& german, int depth)
{
    const QByteArray key = german.toUtf8();
    QString whole = QCoreApplication::translate(uiContext, key.constData());
    if (whole != german || german.isEmpty() || depth > uiTextDepth || !uiPatternActive()) return whole;
    if (german.contains(u'\n')) {
        QStringList rows = german.split(u'\n');
        for (QString& row : rows) row = uiTextWhole(row, depth + 1);
        return rows.join(u'\n');
    }
    return uiPatternText(german, depth).value_or(whole);
}

} // namespace

QString uiText(const char* german) { return uiTextWhole(QString::fromUtf8(german), 0); }
QString uiText(const std::string& german) { return uiTextWhole(QString::fromStdString(german), 0); }
QString uiText(const QString& german) { return uiTextWhole(german, 0); }

QStringList uiTexts(const std::vector<std::string>& germans)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(germans.size()));
    for (const auto& german : germans) out << uiText(german);
    return out;
}

} // namespace kelvane
