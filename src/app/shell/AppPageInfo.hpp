#pragma once

// What each page of the main window carries for navigation: title, symbol, tile colour,
// description, search words and group, which pages an edition shows, and the page search.
// Titles and descriptions are in the interface language (the German text is the key).

#include <QColor>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/AppPage.hpp"

namespace kelvane {

// Every page in sidebar order (the rows of KELVANE_APP_PAGES).
#define KELVANE_APP_PAGE_VALUE(name, ...) AppPage::name,
inline constexpr std::array<AppPage, appPageCount> allAppPages{KELVANE_APP_PAGES(KELVANE_APP_PAGE_VALUE)};
#undef KELVANE_APP_PAGE_VALUE

// The raw name must match exactly ("live", never "Live" or " live").
std::optional<AppPage> appPageFromRawValue(std::string_view raw);
std::string appPageRawValue(AppPage page);

QString appPageTitle(AppPage page);
// A name of our symbol set (src/app/qml/icons/<name>.svg).
std::string appPageSymbol(AppPage page);
// The page's view, a file below pages/ of the QML module ("LivePage.qml").
std::string appPageFile(AppPage page);
QColor appPageColour(AppPage page);
QString appPageDescription(AppPage page, bool kanzelfunk);
std::vector<std::string> appPageSearchWords(AppPage page);
AppPageGroup appPageGroup(AppPage page);

// Every page in sidebar order; those marked onlyKanzelfunk only in the Kanzelfunk edition.
std::vector<AppPage> appPagesVisible(bool kanzelfunk);
// The shown pages whose texts hold every whitespace-separated piece of `query`, folded for
// case and diacritics; no pieces: every shown page.
std::vector<AppPage> appPageHit(const QString& query, bool kanzelfunk);
// `pieces` already folded (appPageSuchstuecke).
bool appPageFits(AppPage page, const std::vector<std::string>& pieces, bool kanzelfunk);
std::vector<std::string> appPageSuchstuecke(const QString& query);

} // namespace kelvane
