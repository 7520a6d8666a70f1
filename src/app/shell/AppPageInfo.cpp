#include "app/shell/AppPageInfo.hpp"

#include <QStringList>
#include <array>

#include "app/shell/UiText.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

struct AppPageRow {
    AppPage page;
    const char* titel;
    const char* symbol;
    QColor farbe;
    AppPageGruppe gruppe;
};

// The platform's standard colours of those names, in sRGB.
const QColor pageBlue{0, 122, 255};
const QColor pageIndigo{88, 86, 214};
const QColor pageTeal{48, 176, 199};
const QColor pageOrange{255, 149, 0};
const QColor pageMint{0, 199, 190};
const QColor pagePurple{175, 82, 222};
const QColor pageGreen{52, 199, 89};

const std::array<AppPageRow, 10>& appPageRows()
{
    static const std::array<AppPageRow, 10> rows{{
        {AppPage::status, QT_TRANSLATE_NOOP("Kelvane", "Status"), "server.rack", pageBlue, AppPageGruppe::betrieb},
        {AppPage::live, QT_TRANSLATE_NOOP("Kelvane", "Live"), "waveform", pageIndigo, AppPageGruppe::betrieb},
        {AppPage::qr, QT_TRANSLATE_NOOP("Kelvane", "QR-Code"), "qrcode", QColor::fromRgbF(0.45f, 0.45f, 0.45f),
         AppPageGruppe::betrieb},
        {AppPage::input, QT_TRANSLATE_NOOP("Kelvane", "Eingang"), "mic.fill", pageTeal, AppPageGruppe::ton},
        {AppPage::bild, QT_TRANSLATE_NOOP("Kelvane", "Sprecher über das Bild"), "person.crop.rectangle", pageOrange,
         AppPageGruppe::ton},
        {AppPage::karten, QT_TRANSLATE_NOOP("Kelvane", "Sprecherkarten"), "person.2.wave.2.fill", pageMint,
         AppPageGruppe::ton},
        {AppPage::output, QT_TRANSLATE_NOOP("Kelvane", "Ausgang"), "hifispeaker.fill", pagePurple, AppPageGruppe::ton},
        {AppPage::verbindungen, QT_TRANSLATE_NOOP("Kelvane", "Verbindungen"), "link", pageGreen,
         AppPageGruppe::verbindungen},
        {AppPage::konto, QT_TRANSLATE_NOOP("Kelvane", "Konto"), "person.crop.circle", pageBlue,
         AppPageGruppe::verbindungen},
        {AppPage::log, QT_TRANSLATE_NOOP("Kelvane", "Log"), "list.bullet.rectangle",
         QColor::fromRgbF(0.38f, 0.38f, 0.42f), AppPageGruppe::hilfe},
    }};
    return rows;
}

const AppPageRow& appPageRow(AppPage page) { return appPageRows()[static_cast<std::size_t>(page)]; }

} // namespace

std::optional<AppPage> appPageFromRawValue(std::string_view raw)
{
    for (const auto& [page, name] : json::EnumNames<AppPage>::table)
        if (name == raw) return page;
    return std::nullopt;
}

std::string appPageRawValue(AppPage page)
{
    return std::string(json::EnumNames<AppPage>::table[static_cast<std::size_t>(page)].second);
}

QString appPageTitel(AppPage page) { return uiText(appPageRow(page).titel); }
std::string appPageSymbol(AppPage page) { return appPageRow(page).symbol; }
QColor appPageFarbe(AppPage page) { return appPageRow(page).farbe; }
AppPageGruppe appPageGruppe(AppPage page) { return appPageRow(page).gruppe; }

QString appPageBeschreibung(AppPage page, bool kanzelfunk)
{
    switch (page) {
    case AppPage::status:
        return uiText(QT_TRANSLATE_NOOP("Kelvane", "Server, Adresse, Handys und Stimmen auf einen Blick."));
    case AppPage::live: return uiText(QT_TRANSLATE_NOOP("Kelvane", "Mitschrift und Übersetzung in Echtzeit."));
    case AppPage::qr: return uiText(QT_TRANSLATE_NOOP("Kelvane", "QR-Code für die Besucher, groß und zum Drucken."));
    case AppPage::input:
        return uiText(QT_TRANSLATE_NOOP(
            "Kelvane", "Woher die Predigt kommt: Mikrofon, Audio-Interface oder NDI – mit Pegel und Reinhören."));
    case AppPage::bild:
        return uiText(QT_TRANSLATE_NOOP(
            "Kelvane", "Stimme nach dem Bild der Nahaufnahme wählen – mit Ausschnitt für ein Multiview."));
    case AppPage::karten:
        // Cloning is offered exactly in the church edition.
        return kanzelfunk
                   ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Redner einlernen, damit die App weiß, wer spricht. "
                                                         "Prediger-Stimmen kommen aus dem Konto."))
                   : uiText(QT_TRANSLATE_NOOP(
                         "Kelvane", "Redner einlernen und ihre Stimme klonen – mit Einverständnis und Hörprobe."));
    case AppPage::output:
        return uiText(QT_TRANSLATE_NOOP(
            "Kelvane", "Sprachen direkt auf ein Audio-Interface oder eine Übersetzeranlage ausgeben."));
    case AppPage::verbindungen:
        return kanzelfunk ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Sprache der App, Claude und verbundene Apps."))
                          : uiText(QT_TRANSLATE_NOOP(
                                "Kelvane", "Gemeinsames Passwort, verbundene Apps, API-Schlüssel und Claude."));
    case AppPage::konto:
        return uiText(
            QT_TRANSLATE_NOOP("Kelvane", "Anmelden mit dem Konto der Gemeinde – Stimmen und Glossar kommen von dort."));
    case AppPage::log: return uiText(QT_TRANSLATE_NOOP("Kelvane", "Was die App gerade tut – für die Fehlersuche."));
    }
    return {};
}

std::vector<std::string> appPageSuchbegriffe(AppPage page)
{
    switch (page) {
    case AppPage::status:
        return {"Server", "Adresse", "Handys", "Stimmen", "Sprachen", "Netzwerk", "Zertifikat", "Online"};
    case AppPage::live: return {"Mitschrift", "Sätze", "Übersetzung", "Latenz"};
    case AppPage::qr: return {"Drucken", "Aushang", "Besucher"};
    case AppPage::input: return {"Mikrofon", "Interface", "NDI", "Pegel", "Gain", "Reinhören", "Kanal"};
    case AppPage::bild:
        return {"Sprecher über das Bild",
                "Bild",
                "Haiku",
                "Nahaufnahme",
                "Multiview",
                "Ausschnitt",
                "Kachel",
                "Crop",
                "Raster",
                "Kamera",
                "NDI",
                "Gesicht"};
    case AppPage::karten:
        return {"Sprecherkarten", "Einlernen", "Klon", "klonen", "Stimme", "Sample", "Einverständnis", "Hörprobe"};
    case AppPage::output: return {"Audio-Interface", "Sprache", "Kanal", "Pegel"};
    case AppPage::verbindungen:
        return {"Kopplung",      "Passwort",  "Presenter", "Show",       "Bridge",  "Bonjour",   "verbunden",
                "API-Schlüssel", "Schlüssel", "Claude",    "ElevenLabs", "MCP",     "Dienste",   "Einrichtung",
                "Einstellungen", "Sprache",   "Language",  "Deutsch",    "English", "Allgemein", "General"};
    case AppPage::konto: return {"Konto", "Anmelden", "Abmelden", "Stimmen", "Glossar", "Zugang"};
    case AppPage::log: return {"Fehler", "Meldungen", "Protokoll"};
    }
    return {};
}

std::vector<AppPage> appPagesSichtbare(bool kanzelfunk)
{
    std::vector<AppPage> pages;
    for (AppPage page : allAppPages)
        if (page != AppPage::konto || kanzelfunk) pages.push_back(page);
    return pages;
}

namespace {
std::string appPageFold(const QString& value)
{
    return text::comparisonKey(value.toStdString(), text::CompareOptions::insensitive());
}
} // namespace

std::vector<std::string> appPageSuchstuecke(const QString& query)
{
    std::vector<std::string> pieces;
    QString piece;
    auto flush = [&] {
        if (!piece.isEmpty()) pieces.push_back(appPageFold(piece));
        piece.clear();
    };
    // Every Unicode white-space character separates, line breaks and no-break spaces included.
    for (const char32_t c : query.toUcs4()) {
        if (QChar::isSpace(c))
            flush();
        else
            piece.append(QString::fromUcs4(&c, 1));
    }
    flush();
    return pieces;
}

bool appPagePasst(AppPage page, const std::vector<std::string>& pieces, bool kanzelfunk)
{
    QStringList texts{appPageTitel(page), appPageBeschreibung(page, kanzelfunk)};
    const auto words = appPageSuchbegriffe(page);
    for (const auto& word : words) texts << QString::fromStdString(word);
    for (const auto& word : words) texts << uiText(word);
    std::string joined;
    for (const auto& text : texts) {
        if (!joined.empty()) joined += ' ';
        joined += appPageFold(text);
    }
    for (const auto& piece : pieces)
        if (joined.find(piece) == std::string::npos) return false;
    return true;
}

std::vector<AppPage> appPageTreffer(const QString& query, bool kanzelfunk)
{
    const auto pieces = appPageSuchstuecke(query);
    auto pages = appPagesSichtbare(kanzelfunk);
    if (pieces.empty()) return pages;
    std::erase_if(pages, [&](AppPage page) { return !appPagePasst(page, pieces, kanzelfunk); });
    return pages;
}

} // namespace kelvane
