#include "app/shell/Navigation.hpp"

#include <QFile>
#include <algorithm>

#include "app/base/AppShell.hpp"
#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"
#include "app/shell/QmlModule.hpp"

namespace kelvane {

namespace {
QString groupName(AppPageGroup group)
{
    switch (group) {
    case AppPageGroup::operation: return "betrieb";
    case AppPageGroup::audio: return "ton";
    case AppPageGroup::connections: return "verbindungen";
    case AppPageGroup::help: return "hilfe";
    }
    return {};
}
} // namespace

QString pageFileName(AppPage page) { return QString::fromStdString(appPageFile(page)); }

Navigation::Navigation(AppModel* model, const std::vector<std::string>& arguments, bool kanzelfunk, QObject* parent)
    : QObject(parent), model_(model), kanzelfunk_(kanzelfunk), page_(AppPage::status)
{
    if (auto name = commandLineValue(arguments, "--page"))
        if (auto page = appPageFromRawValue(*name)) page_ = page;
    if (model_)
        connect(model_, &AppModel::pageWishChanged, this, [this] {
            if (auto wanted = model_->pageWish()) {
                request(*wanted);
                model_->setPageWish(std::nullopt);
            }
        });
}

QString Navigation::pageName() const { return QString::fromStdString(appPageRawValue(shownPage())); }
QString Navigation::title() const { return appPageTitle(shownPage()); }

void Navigation::setSearch(const QString& text)
{
    if (text == search_) return;
    search_ = text;
    if (!search_.isEmpty()) {
        // The first hit is selected when the page shown is no longer among the hits; clearing
        // the search never changes the selection.
        const auto hits = hit();
        if (!hits.empty() && std::find(hits.begin(), hits.end(), shownPage()) == hits.end()) selectPage(hits.front());
    }
    Q_EMIT searchTextChanged();
}

void Navigation::select(const QString& name) { selectPage(appPageFromRawValue(name.toStdString())); }

void Navigation::selectPage(std::optional<AppPage> page)
{
    if (page == page_) return;
    page_ = page;
    Q_EMIT pageChanged();
}

void Navigation::request(AppPage page)
{
    selectPage(page);
    setSearch({});
}

QVariantList Navigation::sections() const
{
    const auto hits = hit();
    QVariantList list;
    for (AppPageGroup group :
         {AppPageGroup::operation, AppPageGroup::audio, AppPageGroup::connections, AppPageGroup::help}) {
        QVariantList pages;
        for (AppPage page : hits)
            if (appPageGroup(page) == group) pages << pageInfo(QString::fromStdString(appPageRawValue(page)));
        if (pages.isEmpty()) continue;
        list << QVariantMap{{"group", groupName(group)}, {"pages", pages}};
    }
    return list;
}

QString Navigation::noHitText() const
{
    if (!hit().empty()) return {};
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "Keine Treffer für „%1“")).arg(search_);
}

QVariantMap Navigation::pageInfo(const QString& name) const
{
    auto page = appPageFromRawValue(name.toStdString());
    if (!page) return {};
    return {{"name", name},
            {"title", appPageTitle(*page)},
            {"symbol", QString::fromStdString(appPageSymbol(*page))},
            {"colour", appPageColour(*page)},
            {"description", appPageDescription(*page, kanzelfunk_)}};
}

QString Navigation::pageFile(const QString& name) const
{
    auto page = appPageFromRawValue(name.toStdString());
    if (!page) return {};
    const QString file = "pages/" + pageFileName(*page);
    return QFile::exists(qmlModuleResource(file)) ? qmlModuleURL(file).toString() : QString();
}

QString Navigation::neighbour(const QString& name, int steps) const
{
    // The sidebar lists the hits group by group; the groups follow the pages' order.
    const std::vector<AppPage> listed = hit();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (QString::fromStdString(appPageRawValue(listed[i])) != name) continue;
        const auto next = static_cast<long long>(i) + steps;
        if (next < 0 || next >= static_cast<long long>(listed.size())) return {};
        return QString::fromStdString(appPageRawValue(listed[static_cast<std::size_t>(next)]));
    }
    return {};
}

} // namespace kelvane
