#pragma once

// What each page of the main window carries for navigation: title, symbol, tile colour,
// description, search words and group, which pages an edition shows, and the page search.
// Titles and descriptions are in the interface language (the German text is the key).

#include <QColor>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/AppPage.hpp"

namespace kelvane {

// The four sidebar sections, in sidebar order.
enum class AppPageGruppe { betrieb, ton, verbindungen, hilfe };

inline constexpr std::array<AppPage, 10> allAppPages{
    AppPage::status, AppPage::live,   AppPage::qr,           AppPage::input, AppPage::bild,
    AppPage::karten, AppPage::output, AppPage::verbindungen, AppPage::konto, AppPage::log};

// The raw name must match exactly ("live", never "Live" or " live").
std::optional<AppPage> appPageFromRawValue(std::string_view raw);
std::string appPageRawValue(AppPage page);

QString appPageTitel(AppPage page);
// A name of our symbol set (src/app/qml/icons/<name>.svg).
std::string appPageSymbol(AppPage page);
QColor appPageFarbe(AppPage page);
QString appPageBeschreibung(AppPage page, bool kanzelfunk);
std::vector<std::string> appPageSuchbegriffe(AppPage page);
AppPageGruppe appPageGruppe(AppPage page);

// Every page in case order; the account page only in the product edition.
std::vector<AppPage> appPagesSichtbare(bool kanzelfunk);
// The shown pages whose texts hold every whitespace-separated piece of `query`, folded for
// case and diacritics; no pieces: every shown page.
std::vector<AppPage> appPageTreffer(const QString& query, bool kanzelfunk);
// `pieces` already folded (appPageSuchstuecke).
bool appPagePasst(AppPage page, const std::vector<std::string>& pieces, bool kanzelfunk);
std::vector<std::string> appPageSuchstuecke(const QString& query);

} // namespace kelvane
