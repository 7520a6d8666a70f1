/*
 * Answers command line questions, holds the updater's relaunch flag, and rewords German history
 * titles and numbers for the interface language. Both history functions end in historyTitle, which
 * tries a direct look-up and then a fixed sequence of patterns; the hint function first takes off
 * the undo or redo ending. The relaunch flag is the only state that changes here, and a mutex
 * guards it.
 */
#include "app/base/AppShell.hpp"

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/base/UiText.hpp"

namespace kelvane {

std::optional<std::string> commandLineValue(const std::vector<std::string>& arguments, std::string_view flag)
{
    // Whole arguments are compared, so `--page karten` is found under `--page`, but
    // `--page=karten` is not.
    auto it = std::find(arguments.begin(), arguments.end(), flag);
    // The first test must come first: std::next on the end iterator would be undefined.
    if (it == arguments.end() || std::next(it) == arguments.end()) return std::nullopt;
    return *std::next(it);
}

bool commandLineHas(const std::vector<std::string>& arguments, std::string_view flag)
{
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

namespace {
// Guards relaunchFlag. Both are local to this file, so set and requested are the only ways to
// reach the flag.
std::mutex relaunchMutex;
bool relaunchFlag = false;

// The history's area names and fixed words, for the English file; looked up where they occur.
[[maybe_unused]] constexpr const char* historyWords[] = {
    QT_TRANSLATE_NOOP("Kelvane", "Einstellungen"),
    QT_TRANSLATE_NOOP("Kelvane", "Sprache"),
    QT_TRANSLATE_NOOP("Kelvane", "Sprachen"),
    QT_TRANSLATE_NOOP("Kelvane", "Ausgangssprache"),
    QT_TRANSLATE_NOOP("Kelvane", "Ausgangssprache automatisch"),
    QT_TRANSLATE_NOOP("Kelvane", "Besucher-Adresse"),
    QT_TRANSLATE_NOOP("Kelvane", "Port"),
    QT_TRANSLATE_NOOP("Kelvane", "HTTPS-Port"),
    QT_TRANSLATE_NOOP("Kelvane", "Stimmen"),
    QT_TRANSLATE_NOOP("Kelvane", "Stimmen-Regie"),
    QT_TRANSLATE_NOOP("Kelvane", "Online-Zugang"),
    QT_TRANSLATE_NOOP("Kelvane", "Gäste-Netz"),
    QT_TRANSLATE_NOOP("Kelvane", "Übersetzung"),
    QT_TRANSLATE_NOOP("Kelvane", "Audio-Eingang"),
    QT_TRANSLATE_NOOP("Kelvane", "Ressourcen"),
    QT_TRANSLATE_NOOP("Kelvane", "Sprachen & Laufzeit"),
    QT_TRANSLATE_NOOP("Kelvane", "Aufzeichnung"),
    QT_TRANSLATE_NOOP("Kelvane", "Tempo & Geschwindigkeit"),
    QT_TRANSLATE_NOOP("Kelvane", "Vorausschau"),
    QT_TRANSLATE_NOOP("Kelvane", "Aussprache"),
    QT_TRANSLATE_NOOP("Kelvane", "Testordner"),
    QT_TRANSLATE_NOOP("Kelvane", "Testordner Video"),
    QT_TRANSLATE_NOOP("Kelvane", "Stille-Warnung"),
    QT_TRANSLATE_NOOP("Kelvane", "Thema des Tages"),
    QT_TRANSLATE_NOOP("Kelvane", "Übersetzer"),
    QT_TRANSLATE_NOOP("Kelvane", "Claude-Modell"),
    QT_TRANSLATE_NOOP("Kelvane", "Claude-Guthaben"),
    QT_TRANSLATE_NOOP("Kelvane", "Stimmen-Regeln"),
    QT_TRANSLATE_NOOP("Kelvane", "Kostengrenze Stimmen"),
    QT_TRANSLATE_NOOP("Kelvane", "Sprecher erkennen"),
    QT_TRANSLATE_NOOP("Kelvane", "Aufnahme-Ordner"),
    QT_TRANSLATE_NOOP("Kelvane", "Aufbewahrung"),
    QT_TRANSLATE_NOOP("Kelvane", "Grundtempo"),
    QT_TRANSLATE_NOOP("Kelvane", "Netzwerk (Port, Adresse)"),
    QT_TRANSLATE_NOOP("Kelvane", "Glossar"),
    QT_TRANSLATE_NOOP("Kelvane", "Glossar-Eintrag"),
    QT_TRANSLATE_NOOP("Kelvane", "Hinweise für heute"),
    QT_TRANSLATE_NOOP("Kelvane", "Sprecherkarte"),
    QT_TRANSLATE_NOOP("Kelvane", "Sprecherkarten"),
    QT_TRANSLATE_NOOP("Kelvane", "Ablauf"),
    QT_TRANSLATE_NOOP("Kelvane", "Training"),
    QT_TRANSLATE_NOOP("Kelvane", "ProPresenter-Zuordnung"),
    QT_TRANSLATE_NOOP("Kelvane", "Ausgang zum Interface"),
    QT_TRANSLATE_NOOP("Kelvane", "Sprecher über das Bild"),
    QT_TRANSLATE_NOOP("Kelvane", "Verbundene Apps"),
    QT_TRANSLATE_NOOP("Kelvane", "Zugänge (OSC, RossTalk, Vuvezivir)"),
    QT_TRANSLATE_NOOP("Kelvane", "an"),
    QT_TRANSLATE_NOOP("Kelvane", "aus"),
    QT_TRANSLATE_NOOP("Kelvane", "an/aus"),
    QT_TRANSLATE_NOOP("Kelvane", "Nichts zum Rückgängigmachen"),
    QT_TRANSLATE_NOOP("Kelvane", "Nichts zum Wiederholen"),
};

// Looks up a text known only at run time. The literals in historyWords exist so that the
// translation tools find these keys.
QString historyLookUp(const QString& text) { return uiText(text.toStdString()); }

// A digit run that fits a signed 64-bit number.
std::optional<qint64> historyNumber(const QString& digits)
{
    bool ok = false;
    // toLongLong reports an overflow through ok; the pattern rule that asked then does not apply
    // and the title goes on to the later rules.
    const qint64 n = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QRegularExpressionMatch historyWhole(const char* pattern, const QString& text)
{
    // Anchoring makes the pattern cover the whole text, so a title that merely contains a known
    // form is not reworded. The patterns hold umlauts and typographic quotes, hence fromUtf8.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)));
    return expression.match(text);
}

QString historyTitle(const QString& title)
{
    // A title of its own in the table wins over every rule.
    const QString whole = historyLookUp(title);
    // A result equal to the input counts as not found and leaves the title to the rules below.
    if (whole != title) return whole;

    if (auto m = historyWhole(R"(Einstellungen \((\d+) Bereiche\))", title); m.hasMatch())
        if (auto n = historyNumber(m.captured(1)))
            return uiText(QT_TRANSLATE_NOOP("Kelvane", "Einstellungen (%1 Bereiche)")).arg(*n);

    // This has to run before the general colon rule at the end, which would look up the whole list
    // as one text. "Einstellungen: Port, Glossar" is split, and Port and Glossar are looked up one
    // by one.
    const QString prefix = "Einstellungen: ";
    if (title.startsWith(prefix)) {
        QStringList areas = title.mid(prefix.size()).split(", ");
        for (QString& area : areas) area = historyLookUp(area);
        return historyLookUp("Einstellungen") + ": " + areas.join(", ");
    }

    if (auto m = historyWhole("(.+) ‚(.*)‘ (angelegt|gelöscht|entfernt)", title); m.hasMatch()) {
        const QString was = m.captured(3);
        const char* pattern = was == "angelegt"   ? QT_TRANSLATE_NOOP("Kelvane", "%1 ‚%2‘ angelegt")
                              : was == "gelöscht" ? QT_TRANSLATE_NOOP("Kelvane", "%1 ‚%2‘ gelöscht")
                                                  : QT_TRANSLATE_NOOP("Kelvane", "%1 ‚%2‘ entfernt");
        // One arg() call, so a name holding "%1" stays as it is.
        return uiText(pattern).arg(historyLookUp(m.captured(1)), m.captured(2));
    }

    // The lazy first group ends at the first opening quote after a space. "Grundtempo ‚1,0‘ →
    // ‚1,2‘" gives the area "Grundtempo", which is looked up, and the rest, which is kept word for
    // word.
    if (auto m = historyWhole("(.+?) (‚.*‘( → ‚.*‘)?)", title); m.hasMatch())
        return historyLookUp(m.captured(1)) + " " + m.captured(2);

    if (auto m = historyWhole(R"((.+) \((\d+) Einträge\))", title); m.hasMatch())
        if (auto n = historyNumber(m.captured(2)))
            return uiText(QT_TRANSLATE_NOOP("Kelvane", "%1 (%2 Einträge)"))
                .arg(historyLookUp(m.captured(1)), QString::number(*n));

    if (auto m = historyWhole("Sprecher über das Bild (an|aus|an/aus)", title); m.hasMatch())
        return historyLookUp("Sprecher über das Bild") + " " + historyLookUp(m.captured(1));

    // Catches what the special forms left over, split at the first colon: in "Sprecher erkennen:
    // an" both sides are looked up.
    if (auto m = historyWhole("([^:]+): (.+)", title); m.hasMatch())
        return historyLookUp(m.captured(1)) + ": " + historyLookUp(m.captured(2));

    // An unknown form is shown as it came in.
    return title;
}
} // namespace

void UpdaterRelaunch::set(bool relaunching)
{
    std::lock_guard lock(relaunchMutex);
    relaunchFlag = relaunching;
}

bool UpdaterRelaunch::requested()
{
    // Reading does not clear the flag; only set(false) withdraws a relaunch.
    std::lock_guard lock(relaunchMutex);
    return relaunchFlag;
}

std::string historyTitleLocalised(const std::string& title)
{
    return historyTitle(QString::fromStdString(title)).toStdString();
}

std::string historyHintLocalised(const std::string& hint)
{
    const QString text = QString::fromStdString(hint);
    // The leading space belongs to the ending, so chopping it leaves a title without a trailing
    // blank that the anchored patterns can still match.
    const QString undone = " rückgängig gemacht";
    const QString redone = " wiederholt";
    if (text.endsWith(undone))
        return uiText(QT_TRANSLATE_NOOP("Kelvane", "%1 rückgängig gemacht"))
            .arg(historyTitle(text.chopped(undone.size())))
            .toStdString();
    if (text.endsWith(redone))
        return uiText(QT_TRANSLATE_NOOP("Kelvane", "%1 wiederholt"))
            .arg(historyTitle(text.chopped(redone.size())))
            .toStdString();
    // Covers plain titles as well as fixed notices such as "Nichts zum Wiederholen", which the
    // direct look-up finds.
    return historyTitle(text).toStdString();
}

std::string numberText(double value, int digits, bool alwaysSign)
{
    QLocale locale;
    // Changes this local copy only; the application's default locale keeps its grouping.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // A negative digit count is treated as 0. The sign is judged below on this rounded text, not
    // on the value: -0.04 with one digit is below zero but reads as zero, so it loses its minus
    // and becomes "0.0", or "+0.0" with alwaysSign.
    QString text = locale.toString(value, 'f', std::max(0, digits));
    // "-0.0" after rounding reads as 0.
    const bool negative = text.startsWith(locale.negativeSign()) &&
                          text.mid(locale.negativeSign().size()).contains(QRegularExpression("[1-9]"));
    if (!negative && text.startsWith(locale.negativeSign())) text.remove(0, locale.negativeSign().size());
    if (alwaysSign && !negative) text.prepend(locale.positiveSign());
    return text.toStdString();
}

} // namespace kelvane
