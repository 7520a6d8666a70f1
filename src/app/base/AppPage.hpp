/*
 * Keeps the main window's pages in one macro list and generates the page enum, the page count and
 * the table of raw names from it. Each use passes the list a small macro that picks the parts it
 * needs from a row, so a page added or moved in the list changes all three together and they
 * cannot drift apart. The small macros are undefined right after use, while the list itself stays
 * defined for whoever includes this header and needs the remaining row data.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "core/util/JSON.hpp"

namespace kelvane {

// The four sidebar sections, in sidebar order.
enum class AppPageGroup { operation, audio, connections, help };

// The pages of the main window, one row each, in sidebar order: everything navigation knows of a
// page. The row's name is the enumerator, then the raw value (`--page karten`); the rest fills an
// AppPageEntry (AppPageInfo.cpp, where the colours are): the page's file below pages/ (its own
// name, not the raw value's), title, symbol (src/app/qml/icons/<symbol>.svg), tile colour, sidebar
// group, description (with the Kanzelfunk edition's own where it differs), whether only that
// edition shows the page, and search words. Titles and descriptions are German keys of the "Kelvane" context, their
// English in src/app/i18n/kelvane_en.ts; a search word also counts in the English the file
// gives it.
#define KELVANE_APP_PAGES(PAGE)                                                                                        \
    PAGE(status, "status", .file = "StatusPage.qml", .title = QT_TRANSLATE_NOOP("Kelvane", "Status"),                  \
         .symbol = "server.rack", .colour = pageBlue, .group = AppPageGroup::operation,                                \
         .description = QT_TRANSLATE_NOOP("Kelvane", "Server, Adresse, Handys und Stimmen auf einen Blick."),          \
         .searchWords = {"Server", "Adresse", "Handys", "Stimmen", "Sprachen", "Netzwerk", "Zertifikat", "Online"})    \
    PAGE(live, "live", .file = "LivePage.qml", .title = QT_TRANSLATE_NOOP("Kelvane", "Live"), .symbol = "waveform",    \
         .colour = pageIndigo, .group = AppPageGroup::operation,                                                       \
         .description = QT_TRANSLATE_NOOP("Kelvane", "Mitschrift und Übersetzung in Echtzeit."),                       \
         .searchWords = {"Mitschrift", "Sätze", "Übersetzung", "Latenz"})                                              \
    PAGE(qr, "qr", .file = "QrPage.qml", .title = QT_TRANSLATE_NOOP("Kelvane", "QR-Code"), .symbol = "qrcode",         \
         .colour = pageGrey, .group = AppPageGroup::operation,                                                         \
         .description = QT_TRANSLATE_NOOP("Kelvane", "QR-Code für die Besucher, groß und zum Drucken."),               \
         .searchWords = {"Drucken", "Aushang", "Besucher"})                                                            \
    PAGE(input, "input", .file = "InputPage.qml", .title = QT_TRANSLATE_NOOP("Kelvane", "Eingang"),                    \
         .symbol = "mic.fill", .colour = pageTeal, .group = AppPageGroup::audio,                                       \
         .description = QT_TRANSLATE_NOOP(                                                                             \
             "Kelvane", "Woher die Predigt kommt: Mikrofon, Audio-Interface oder NDI – mit Pegel und Reinhören."),     \
         .searchWords = {"Mikrofon", "Interface", "NDI", "Pegel", "Gain", "Reinhören", "Kanal"})                       \
    PAGE(videoSpeaker, "bild", .file = "VideoSpeakerPage.qml",                                                         \
         .title = QT_TRANSLATE_NOOP("Kelvane", "Sprecher über das Bild"), .symbol = "person.crop.rectangle",           \
         .colour = pageOrange, .group = AppPageGroup::audio,                                                           \
         .description = QT_TRANSLATE_NOOP(                                                                             \
             "Kelvane", "Stimme nach dem Bild der Nahaufnahme wählen – mit Ausschnitt für ein Multiview."),            \
         .searchWords = {"Sprecher über das Bild", "Bild", "Haiku", "Nahaufnahme", "Multiview", "Ausschnitt",          \
                         "Kachel", "Crop", "Raster", "Kamera", "NDI", "Gesicht"})                                      \
    /* Cloning is offered exactly in the church edition. */                                                            \
    PAGE(speakerCards, "karten", .file = "SpeakerCardsPage.qml",                                                       \
         .title = QT_TRANSLATE_NOOP("Kelvane", "Sprecherkarten"), .symbol = "person.2.wave.2.fill",                    \
         .colour = pageMint, .group = AppPageGroup::audio,                                                             \
         .description = QT_TRANSLATE_NOOP(                                                                             \
             "Kelvane", "Redner einlernen und ihre Stimme klonen – mit Einverständnis und Hörprobe."),                 \
         .descriptionKanzelfunk = QT_TRANSLATE_NOOP(                                                                   \
             "Kelvane", "Redner einlernen, damit die App weiß, wer spricht. Prediger-Stimmen kommen aus dem Konto."),  \
         .searchWords = {"Sprecherkarten", "Einlernen", "Klon", "klonen", "Stimme", "Sample", "Einverständnis",        \
                         "Hörprobe"})                                                                                  \
    PAGE(output, "output", .file = "OutputPage.qml", .title = QT_TRANSLATE_NOOP("Kelvane", "Ausgang"),                 \
         .symbol = "hifispeaker.fill", .colour = pagePurple, .group = AppPageGroup::audio,                             \
         .description = QT_TRANSLATE_NOOP(                                                                             \
             "Kelvane", "Sprachen direkt auf ein Audio-Interface oder eine Übersetzeranlage ausgeben."),               \
         .searchWords = {"Audio-Interface", "Sprache", "Kanal", "Pegel"})                                              \
    PAGE(connections, "verbindungen", .file = "ConnectionsPage.qml",                                                   \
         .title = QT_TRANSLATE_NOOP("Kelvane", "Verbindungen"), .symbol = "link", .colour = pageGreen,                 \
         .group = AppPageGroup::connections,                                                                           \
         .description =                                                                                                \
             QT_TRANSLATE_NOOP("Kelvane", "Gemeinsames Passwort, verbundene Apps, API-Schlüssel und Claude."),         \
         .descriptionKanzelfunk = QT_TRANSLATE_NOOP("Kelvane", "Sprache der App, Claude und verbundene Apps."),        \
         .searchWords = {                                                                                              \
             "Kopplung",      "Passwort",  "Presenter", "Show",       "Bridge",  "Bonjour",   "verbunden",             \
             "API-Schlüssel", "Schlüssel", "Claude",    "ElevenLabs", "MCP",     "Dienste",   "Einrichtung",           \
             "Einstellungen", "Sprache",   "Language",  "Deutsch",    "English", "Allgemein", "General"})              \
    PAGE(account, "konto", .file = "AccountPage.qml", .title = QT_TRANSLATE_NOOP("Kelvane", "Konto"),                  \
         .symbol = "person.crop.circle", .colour = pageBlue, .group = AppPageGroup::connections,                       \
         .description = QT_TRANSLATE_NOOP(                                                                             \
             "Kelvane", "Anmelden mit dem Konto der Gemeinde – Stimmen und Glossar kommen von dort."),                 \
         .onlyKanzelfunk = true, .searchWords = {"Konto", "Anmelden", "Abmelden", "Stimmen", "Glossar", "Zugang"})     \
    PAGE(log, "log", .file = "LogPage.qml", .title = QT_TRANSLATE_NOOP("Kelvane", "Log"),                              \
         .symbol = "list.bullet.rectangle", .colour = pageSlate, .group = AppPageGroup::help,                          \
         .description = QT_TRANSLATE_NOOP("Kelvane", "Was die App gerade tut – für die Fehlersuche."),                 \
         .searchWords = {"Fehler", "Meldungen", "Protokoll"})

// Keeps a row's first argument and drops the rest, so the rows become `status, live, qr, …`; the
// comma left after the last one is allowed in an enum. Because the dropped arguments never reach
// the compiler, the colours and QT_TRANSLATE_NOOP in the rows need not be known here. The
// enumerators get their values from the row order, status 0 up to log 9, so moving a row renumbers
// pages.
#define KELVANE_APP_PAGE_ENUMERATOR(name, ...) name,
// The pages of the main window.
enum class AppPage { KELVANE_APP_PAGES(KELVANE_APP_PAGE_ENUMERATOR) };
#undef KELVANE_APP_PAGE_ENUMERATOR

// Turns a row into `+1` whatever it contains. The arguments are ignored, so a row with optional
// fields such as descriptionKanzelfunk or onlyKanzelfunk counts the same as a plain one.
#define KELVANE_APP_PAGE_ONE(name, ...) +1
// The leading 0 starts the sum `0 +1 +1 …`, which comes to 10 for the present rows and would still
// be a valid expression for an empty list. It is a compile-time constant because the table below
// needs it as its array size. It counts rows, not visible pages: the account page is included in
// each edition, although it is marked onlyKanzelfunk.
inline constexpr std::size_t appPageCount = 0 KELVANE_APP_PAGES(KELVANE_APP_PAGE_ONE);
#undef KELVANE_APP_PAGE_ONE

// Specialises the JSON helper's name template for AppPage, pairing each page with its raw text.
// The specialisation has to be seen before code that uses the names of AppPage, which is why it
// stands next to the enum rather than in a source file.
template <> struct json::EnumNames<AppPage> {
// Takes the first two arguments of a row and drops the others: the speakerCards row becomes
// `{AppPage::speakerCards, "karten"},`. The enumerator and the raw text are independent, so an
// enumerator can be renamed in its row without changing the text, while a new raw text changes the
// name by which the page is known outside the code.
#define KELVANE_APP_PAGE_NAME(name, raw, ...) {AppPage::name, raw},
    // Holds one pair per row in enumerator order, so the entry at index 3 is input. The size comes
    // from appPageCount because a std::array that is larger than its initialiser list would
    // silently fill up with empty names. The inner braces belong to the array inside std::array;
    // without them the first pair would be taken for that whole array and the table would not
    // compile. The views point at string literals, which live as long as the program.
    static constexpr std::array<std::pair<AppPage, std::string_view>, appPageCount> table{
        {KELVANE_APP_PAGES(KELVANE_APP_PAGE_NAME)}};
#undef KELVANE_APP_PAGE_NAME
};

} // namespace kelvane
