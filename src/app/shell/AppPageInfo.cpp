#include "app/shell/AppPageInfo.hpp"

#include <QStringList>
#include <array>

#include "app/shell/UiText.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// One page's navigation entry: a row of KELVANE_APP_PAGES without its name.
struct AppPageEintrag {
    const char* titel;
    const char* symbol;
    QColor farbe;
    AppPageGruppe gruppe;
    const char* beschreibung;
    // The Kanzelfunk edition's description where it differs; none: beschreibung.
    const char* beschreibungKanzelfunk = nullptr;
    bool nurKanzelfunk = false;
    std::vector<std::string> suchbegriffe;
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

const std::array<AppPageEintrag, appPageCount>& appPageEintraege()
{
#define KELVANE_APP_PAGE_EINTRAG(name, ...) AppPageEintrag{__VA_ARGS__},
    static const std::array<AppPageEintrag, appPageCount> eintraege{KELVANE_APP_PAGES(KELVANE_APP_PAGE_EINTRAG)};
#undef KELVANE_APP_PAGE_EINTRAG
    return eintraege;
}

const AppPageEintrag& appPageEintrag(AppPage page) { return appPageEintraege()[static_cast<std::size_t>(page)]; }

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

QString appPageTitel(AppPage page) { return uiText(appPageEintrag(page).titel); }
std::string appPageSymbol(AppPage page) { return appPageEintrag(page).symbol; }
QColor appPageFarbe(AppPage page) { return appPageEintrag(page).farbe; }
AppPageGruppe appPageGruppe(AppPage page) { return appPageEintrag(page).gruppe; }

QString appPageBeschreibung(AppPage page, bool kanzelfunk)
{
    const AppPageEintrag& eintrag = appPageEintrag(page);
    return uiText(kanzelfunk && eintrag.beschreibungKanzelfunk ? eintrag.beschreibungKanzelfunk : eintrag.beschreibung);
}

std::vector<std::string> appPageSuchbegriffe(AppPage page) { return appPageEintrag(page).suchbegriffe; }

std::vector<AppPage> appPagesSichtbare(bool kanzelfunk)
{
    std::vector<AppPage> pages;
    for (AppPage page : allAppPages)
        if (!appPageEintrag(page).nurKanzelfunk || kanzelfunk) pages.push_back(page);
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
