#pragma once

// The main window's navigation: the selected page, the page search and the sidebar's sections
// built from the search result. Page requests of other parts (AppModel::pageWish) are
// consumed here. The QML sidebar and page loader only show what this holds.
//
// Thread safety: the GUI thread only.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QtQml/qqmlregistration.h>

#include "app/shell/AppPageInfo.hpp"

class QJSEngine;
class QQmlEngine;

namespace kelvane {

class AppModel;

class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Raw name of the page shown ("status" while none is selected).
    Q_PROPERTY(QString page READ pageName WRITE select NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearch NOTIFY searchTextChanged)
    // The header shows only while the search is empty.
    Q_PROPERTY(bool headerVisible READ headerVisible NOTIFY searchTextChanged)
    // [{group, pages: [{name, title, symbol, colour, description}]}], only groups with hits.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY searchTextChanged)
    // "Keine Treffer für „…“" while the search has no hit, else empty.
    Q_PROPERTY(QString noHitText READ noHitText NOTIFY searchTextChanged)
    // The setup sheet runs the address check itself unless the status page (or none) is
    // selected, whose address list runs the same check.
    Q_PROPERTY(bool setupChecksAddresses READ setupChecksAddresses NOTIFY pageChanged)

public:
    // The object the engine was readied with (prepareQmlEngine); the shell owns it.
    static Navigation* create(QQmlEngine* engine, QJSEngine*);
    // `model` may be null (tests of the search alone). The first page is the one --page names,
    // else status.
    Navigation(AppModel* model, const std::vector<std::string>& arguments, bool kanzelfunk, QObject* parent = nullptr);

    std::optional<AppPage> selected() const { return page_; }
    // None counts as status.
    AppPage shownPage() const { return page_.value_or(AppPage::status); }
    QString pageName() const;
    QString title() const;
    const QString& searchText() const { return search_; }
    void setSearch(const QString& text);
    bool headerVisible() const { return search_.isEmpty(); }
    QVariantList sections() const;
    QString noHitText() const;
    std::vector<AppPage> hit() const { return appPageHit(search_, kanzelfunk_); }

    // Selects the page of that raw name; an unknown or empty name deselects (status shows).
    void select(const QString& name);
    void selectPage(std::optional<AppPage> page);
    // A page request: selects it and empties the search.
    void request(AppPage page);

    bool setupChecksAddresses() const { return page_ && *page_ != AppPage::status; }
    // The status page's shortcuts: they select the page directly and leave the search as it is.
    Q_INVOKABLE void openQR() { selectPage(AppPage::qr); }
    Q_INVOKABLE void openConnections() { selectPage(AppPage::connections); }
    Q_INVOKABLE void openInput() { selectPage(AppPage::input); }

    // The sidebar's arrow keys: the listed page `steps` rows after (or before) `name`, in the
    // sidebar's order; "" past either end.
    Q_INVOKABLE QString neighbour(const QString& name, int steps) const;

    // What the sidebar row and the page card show of a page.
    Q_INVOKABLE QVariantMap pageInfo(const QString& name) const;
    // The QML file of the page, when the build has one ("qrc:/qt/qml/Kelvane/pages/LivePage.qml"), else "".
    Q_INVOKABLE QString pageFile(const QString& name) const;

Q_SIGNALS:
    void pageChanged();
    void searchTextChanged();

private:
    AppModel* model_;
    bool kanzelfunk_;
    std::optional<AppPage> page_;
    QString search_;
};

// The file name a page's view has below pages/ ("LivePage.qml"), as its row gives it.
QString pageFileName(AppPage page);

} // namespace kelvane
