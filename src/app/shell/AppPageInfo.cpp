/*
 * Answers navigation questions about a page from one table built out of KELVANE_APP_PAGES, and
 * filters the pages by edition and search text. Texts are translated at each call and not stored
 * translated. A search folds the query's pieces and a page's texts in the same way, then keeps the
 * visible pages that contain every piece.
 */
#include "app/shell/AppPageInfo.hpp"

#include <QStringList>
#include <array>

#include "app/base/UiText.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// One page's navigation entry: a row of KELVANE_APP_PAGES without its name and raw value.
struct AppPageEntry {
    // The page's view below pages/ ("SpeakerCardsPage.qml"), named apart from the raw value.
    const char* file;
    // The German source text, as in description; uiText translates it when it is read.
    const char* title;
    const char* symbol;
    QColor colour;
    AppPageGroup group;
    const char* description;
    // The Kanzelfunk edition's description where it differs; none: description.
    const char* descriptionKanzelfunk = nullptr;
    // The last three fields may be left out of a row: the page then has one description, shows in
    // both editions and has no search words.
    bool onlyKanzelfunk = false;
    std::vector<std::string> searchWords;
};

// The platform's standard colours of those names, in sRGB.
const QColor pageBlue{0, 122, 255};
const QColor pageIndigo{88, 86, 214};
const QColor pageTeal{48, 176, 199};
const QColor pageOrange{255, 149, 0};
const QColor pageMint{0, 199, 190};
const QColor pagePurple{175, 82, 222};
const QColor pageGreen{52, 199, 89};
const QColor pageGrey = QColor::fromRgbF(0.45f, 0.45f, 0.45f);
const QColor pageSlate = QColor::fromRgbF(0.38f, 0.38f, 0.42f);

const std::array<AppPageEntry, appPageCount>& appPageEntries()
{
// Drops a row's name and raw value and hands over the rest in order, so the columns have to match
// the fields of AppPageEntry.
#define KELVANE_APP_PAGE_Entry(name, raw, ...) AppPageEntry{__VA_ARGS__},
    static const std::array<AppPageEntry, appPageCount> entries{KELVANE_APP_PAGES(KELVANE_APP_PAGE_Entry)};
#undef KELVANE_APP_PAGE_Entry
    return entries;
}

// The page's value is the index, so the rows have to stand in the order of the enumerators;
// otherwise a page would show another's title and view.
const AppPageEntry& appPageEntry(AppPage page) { return appPageEntries()[static_cast<std::size_t>(page)]; }

} // namespace

std::optional<AppPage> appPageFromRawValue(std::string_view raw)
{
    for (const auto& [page, name] : json::EnumNames<AppPage>::table)
        if (name == raw) return page;
    return std::nullopt;
}

std::string appPageRawValue(AppPage page)
{
    // Needs the name table in enumerator order too, since it is indexed and not searched.
    return std::string(json::EnumNames<AppPage>::table[static_cast<std::size_t>(page)].second);
}

QString appPageTitle(AppPage page) { return uiText(appPageEntry(page).title); }
std::string appPageSymbol(AppPage page) { return appPageEntry(page).symbol; }
std::string appPageFile(AppPage page) { return appPageEntry(page).file; }
QColor appPageColour(AppPage page) { return appPageEntry(page).colour; }
AppPageGroup appPageGroup(AppPage page) { return appPageEntry(page).group; }

QString appPageDescription(AppPage page, bool kanzelfunk)
{
    const AppPageEntry& entry = appPageEntry(page);
    return uiText(kanzelfunk && entry.descriptionKanzelfunk ? entry.descriptionKanzelfunk : entry.description);
}

std::vector<std::string> appPageSearchWords(AppPage page) { return appPageEntry(page).searchWords; }

std::vector<AppPage> appPagesVisible(bool kanzelfunk)
{
    std::vector<AppPage> pages;
    for (AppPage page : allAppPages)
        if (!appPageEntry(page).onlyKanzelfunk || kanzelfunk) pages.push_back(page);
    return pages;
}

namespace {
// Query and page texts both have to pass through here, or a difference in case or accents would
// prevent a match.
std::string appPageFold(const QString& value)
{
    return text::comparisonKey(value.toStdString(), text::CompareOptions::insensitive());
}
} // namespace

std::vector<std::string> appPageSuchstuecke(const QString& query)
{
    std::vector<std::string> pieces;
    QString piece;
    // Empty pieces are skipped, so leading, trailing and repeated spaces add nothing: "  Ton  Bild
    // " gives two pieces.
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
    // The last piece has no separator after it and would be lost without this call.
    flush();
    return pieces;
}

bool appPageFits(AppPage page, const std::vector<std::string>& pieces, bool kanzelfunk)
{
    QStringList texts{appPageTitle(page), appPageDescription(page, kanzelfunk)};
    const auto words = appPageSearchWords(page);
    for (const auto& word : words) texts << QString::fromStdString(word);
    // The words count both as written in the table and translated, so a German word still finds
    // its page in an English interface.
    for (const auto& word : words) texts << uiText(word);
    std::string joined;
    for (const auto& text : texts) {
        // The space keeps a piece from matching across two texts: "ton" and "bild" become "ton
        // bild", in which "nb" is not found.
        if (!joined.empty()) joined += ' ';
        joined += appPageFold(text);
    }
    // Pieces match inside words and may come from different texts, such as one from the title and
    // one from the description. An empty list fits every page.
    for (const auto& piece : pieces)
        if (joined.find(piece) == std::string::npos) return false;
    return true;
}

std::vector<AppPage> appPageHit(const QString& query, bool kanzelfunk)
{
    const auto pieces = appPageSuchstuecke(query);
    auto pages = appPagesVisible(kanzelfunk);
    if (pieces.empty()) return pages;
    std::erase_if(pages, [&](AppPage page) { return !appPageFits(page, pieces, kanzelfunk); });
    return pages;
}

} // namespace kelvane
