#include "app/connections/ConnectionsPageModel.hpp"

#include <QCoreApplication>
#include <QPointer>

#include "app/account/AccountView.hpp"
#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"
#include "core/edition/Edition.hpp"

namespace kelvane {

namespace T = ConnectionsTexts;

namespace {

QString pageQ(const std::string& text) { return QString::fromStdString(text); }
QString pageHue(Tone tone) { return pageQ(std::string(toString(tone))); }
std::string pageText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

QString pageScoreSymbol(KelvaneNetState::Score b)
{
    using B = KelvaneNetState::Score;
    switch (b) {
    case B::ok: return "checkmark.circle.fill";
    case B::warning: return "exclamationmark.triangle.fill";
    case B::error: return "xmark.octagon.fill";
    case B::unknown: return "info.circle";
    }
    return "info.circle";
}

QString pageScoreHue(KelvaneNetState::Score b)
{
    using B = KelvaneNetState::Score;
    switch (b) {
    case B::ok: return "green";
    case B::warning: return "orange";
    case B::error: return "red";
    case B::unknown: return "secondary";
    }
    return "secondary";
}

} // namespace

ConnectionsPageModel::ConnectionsPageModel(AppModel& app, KelvaneConnectionsModel& model, AccountView* konto,
                                           QObject* parent)
    : QObject(parent), app_(app), model_(model), refresh_(std::make_unique<KelvaneRefresh>(model, app.clockPtr(), 2.0))
{
    for (auto signal : {&KelvaneConnectionsModel::changed, &KelvaneConnectionsModel::passwordSetChanged,
                        &KelvaneConnectionsModel::appsChanged, &KelvaneConnectionsModel::diensteChanged,
                        &KelvaneConnectionsModel::claudeChanged, &KelvaneConnectionsModel::netChanged,
                        &KelvaneConnectionsModel::appsHintChanged})
        connect(&model, signal, this, &ConnectionsPageModel::changed);
    // The Bonjour switch is off while the server is.
    connect(&app, &AppModel::serverRunningChanged, this, &ConnectionsPageModel::changed);
    connect(&app, &AppModel::changeFailuresChanged, this, &ConnectionsPageModel::changed);
    if (!konto) return;
    QPointer<AccountView> accountPointer = konto;
    auto follow = [this, accountPointer] {
        const bool angemeldet =
            accountPointer && accountPointer->state() && accountPointer->state()->phase == AccountPhase::signedIn;
        setAccount(angemeldet, std::nullopt);
    };
    connect(konto, &AccountView::stateChanged, this, follow);
    follow();
    accountOpen = [accountPointer](const std::string& path) {
        if (accountPointer) accountPointer->open(path);
    };
}

ConnectionsPageModel* ConnectionsPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new ConnectionsPageModel(*app, app->verbindungen(), app->accountObject()) : nullptr;
}

ConnectionsPageModel::~ConnectionsPageModel()
{
    if (networkChecks_) networkShown(false, false);
}

bool ConnectionsPageModel::kanzelfunk() const { return app_.kanzelfunk(); }

QVariantMap ConnectionsPageModel::advanced() const
{
    return {{"bonjour", bonjour_},
            {"bonjourAn", app_.serverRunning()},
            {"bonjourFehler", QString::fromStdString(app_.changeFailure("bonjour"))}};
}

QVariantMap ConnectionsPageModel::konto() const
{
    const QString name =
        accountCongregation_ && !accountCongregation_->empty() ? pageQ(*accountCongregation_) : QStringLiteral("–");
    return {{"angemeldet", accountSignedIn_},
            {"zeile",
             accountSignedIn_ ? pageQ(pageText("Angemeldet:")) + " " + name : pageQ(pageText("Noch nicht angemeldet"))},
            {"symbol", accountSignedIn_ ? "checkmark.circle.fill" : "exclamationmark.circle.fill"},
            {"tone", accountSignedIn_ ? "green" : "orange"}};
}

void ConnectionsPageModel::setAccount(bool angemeldet, std::optional<std::string> congregation)
{
    if (angemeldet == accountSignedIn_ && congregation == accountCongregation_) return;
    accountSignedIn_ = angemeldet;
    accountCongregation_ = std::move(congregation);
    Q_EMIT changed();
}

void ConnectionsPageModel::kundenbereichOpen()
{
    if (!accountSignedIn_) return;
    if (accountOpen) {
        accountOpen("bereich");
        return;
    }
    auto url = Edition::accountBasis();
    url.segments().push_back("bereich");
    app_.platform().openURL(std::string(url.buffer()));
}

void ConnectionsPageModel::bonjourRead()
{
    // A later read or a switch the user set wins over an answer still under way.
    const auto reading = ++bonjourReading_;
    std::weak_ptr<bool> alive = alive_;
    app_.call<std::optional<AppCouplingHubState>>(
        [](CouplingEngine& e) { return e.hubState(); },
        [this, alive, reading](AppModel&, std::exception_ptr error, std::optional<AppCouplingHubState> stand) {
            if (alive.expired() || reading != bonjourReading_) return;
            const bool an = error || !stand ? true : stand->bonjour;
            if (an == bonjour_) return;
            bonjour_ = an;
            Q_EMIT changed();
        });
}

void ConnectionsPageModel::bonjourSet(bool an)
{
    ++bonjourReading_;
    if (an != bonjour_) {
        bonjour_ = an;
        Q_EMIT changed();
    }
    // The page shows what the user set, until a failure: then why, and the hub's state again.
    std::weak_ptr<bool> alive = alive_;
    app_.run([an](CouplingEngine& e) { return e.hubBonjour(an); },
             [this, alive](AppModel& m, std::exception_ptr error) {
                 if (m.changeOutcome("bonjour", error) && !alive.expired()) bonjourRead();
             });
}

void ConnectionsPageModel::networkShown(bool on, bool pruefen)
{
    if (networkChecks_) {
        QObject::disconnect(networkConnection_);
        networkChecks_ = false;
        app_.addresses().stop();
    }
    if (!on || !pruefen) return;
    networkChecks_ = true;
    networkConnection_ =
        connect(&app_, &AppModel::addressesChanged, this, [this] { app_.addresses().run(app_.addressConfig()); });
    app_.addresses().run(app_.addressConfig());
}

QVariantMap ConnectionsPageModel::passwort() const
{
    const auto st = T::passwordStatus(passwordError_, saved_, model_.passwordProblem(), model_.passwordSet());
    return {{"gesetzt", model_.passwordSet()},
            {"platzhalter", pageQ(T::passwordPlaceholder(model_.passwordSet()))},
            {"statusText", pageQ(st.text)},
            {"statusTone", pageHue(st.tone)},
            {"statusSymbol", pageQ(st.symbol)},
            {"speichert", saves_},
            {"fuss", pageQ(T::passwordFooter(model_.marke.verbund))}};
}

QVariantMap ConnectionsPageModel::apps() const
{
    QVariantList rows;
    for (const auto& a : model_.appRows()) {
        const auto z = T::appRow(a);
        rows << QVariantMap{{"id", pageQ(z.id)},
                            {"art", pageQ(std::string(KelvaneAppInfo::rawValue(z.app)))},
                            {"name", pageQ(z.name)},
                            {"zusatz", pageQ(z.extra.value_or(""))},
                            {"symbol", pageQ(z.symbol)},
                            {"colour", pageQ(z.colour)},
                            {"adresszeile", pageQ(z.adresszeile)},
                            // The hub's own words for an app's fault are interface text.
                            {"detailzeile", uiText(z.detailzeile.value_or(""))},
                            {"marke", pageQ(z.brand)},
                            {"markeTone", pageHue(z.brandTone)},
                            {"betont", z.emphasised},
                            {"tooltip", pageQ(z.tooltip)}};
    }
    return {{"da", !model_.shownApps.empty()},
            {"hinweis", pageQ(model_.appsHint().value_or(""))},
            {"fuss", pageQ(T::appsFooter(model_.passwordSet()))},
            {"zeilen", rows},
            {"pruefenDa", static_cast<bool>(model_.nowCheck)},
            {"prueft", checks_},
            {"pruefenAn", !checks_ && model_.passwordSet()},
            {"adresseDa", static_cast<bool>(model_.addressSet)}};
}

QVariantList ConnectionsPageModel::dienste() const
{
    QVariantList out;
    for (const auto& d : model_.dienste()) {
        auto it = change_.find(d.id);
        const auto z = T::serviceRow(d, it != change_.end() && it->second);
        auto fehler = keyError_.find(d.id);
        out << QVariantMap{{"id", pageQ(d.id)},
                           {"symbol", pageQ(d.symbol)},
                           {"colour", pageQ(d.colour)},
                           {"titel", pageQ(z.titel)},
                           {"hinweis", pageQ(d.hinweis.value_or(""))},
                           {"zustandArt", pageQ(z.phaseKind)},
                           {"marke", pageQ(z.brand)},
                           {"markeTone", pageHue(z.brandTone)},
                           {"betont", z.emphasised},
                           {"tooltip", pageQ(z.tooltip)},
                           {"testen", z.test},
                           {"testLaeuft", d.test.art == KelvaneServiceTest::Kind::laeuft},
                           {"aendernKnopf", z.changeButton},
                           {"aendern", it != change_.end() && it->second},
                           {"editor", z.editor},
                           {"platzhalter", pageQ(d.platzhalter)},
                           {"zugang", uiText("Schlüssel für " + d.name)},
                           {"link", pageQ(d.link.value_or(""))},
                           {"linkText", pageQ(z.linkText)},
                           {"fehler", fehler == keyError_.end() ? QString() : pageQ(fehler->second)}};
    }
    return out;
}

QVariantMap ConnectionsPageModel::claude() const
{
    const auto& c = model_.claude();
    if (!c) return {{"da", false}};
    return {{"da", true},
            {"text", pageQ(c->text)},
            {"tone", c->connected ? "green" : "grey"},
            {"detail", pageQ(c->detail.value_or(""))},
            {"knopf", c->knopf && model_.claudeAction ? pageQ(*c->knopf) : QString()},
            {"laeuft", claudeRunning_},
            {"link", pageQ(c->link.value_or(""))},
            {"linkTitel", pageQ(c->linkTitel.value_or(pageText("Anleitung")))}};
}

QVariantMap ConnectionsPageModel::fuss() const
{
    return {{"einrichtungDa", static_cast<bool>(model_.setupOpen)}, {"hilfeLink", pageQ(model_.hilfeLink)}};
}

QVariantMap ConnectionsPageModel::assistantView() const
{
    const bool appsShown = !model_.shownApps.empty();
    QVariantList indicator;
    for (auto s : T::visibleSteps(appsShown))
        indicator << QVariantMap{{"titel", pageQ(T::titel(s))},
                                 {"erreicht", static_cast<int>(s) <= static_cast<int>(step_)},
                                 {"aktuell", s == step_},
                                 {"zugang", pageQ(T::stepAccess(s, s == step_))}};
    const bool kf = app_.kanzelfunk();
    const auto k = kf ? T::head(step_, model_, pageText("Konto"),
                                pageText("Stimmen und Glossar kommen aus dem Konto deiner Gemeinde."))
                      : T::head(step_, model_, pageText("Claude und ElevenLabs"),
                                pageText("Claude übersetzt, ElevenLabs spricht. Schlüssel einfügen und „Testen“ – das "
                                         "kostet nichts."));
    QVariantList adressen;
    for (const auto& a : model_.net().addresses) adressen << QVariantMap{{"name", pageQ(a.name)}, {"ip", pageQ(a.ip)}};
    QVariantList points;
    if (step_ == T::Step::done)
        for (const auto& p : T::zusammenfassung(model_))
            points << QVariantMap{{"titel", pageQ(p.titel)}, {"ok", p.ok}, {"text", pageQ(p.text)}};
    const auto step = static_cast<int>(step_);
    const char* primary = step_ == T::Step::welcome ? "Los geht’s" : step_ == T::Step::done ? "Fertig" : "Weiter";
    return {{"schritt", step},
            {"indikator", indicator},
            {"titel", pageQ(k.titel)},
            {"text", pageQ(k.text)},
            {"verbund", model_.marke.verbund},
            {"eigenerName", pageQ(model_.eigenerName())},
            {"zusatz", pageQ(model_.marke.extra.value_or(""))},
            {"eigeneApp", pageQ(std::string(KelvaneAppInfo::rawValue(model_.eigeneApp)))},
            {"adressen", adressen},
            {"netzText", pageQ(model_.net().text)},
            {"netzSymbol", pageScoreSymbol(model_.net().score)},
            {"netzTone", pageScoreHue(model_.net().score)},
            {"punkte", points},
            {"hilfeText", pageQ(pageText("Hilfe:") + " " + model_.hilfeText())},
            {"hilfeLink", pageQ(model_.hilfeLink)},
            {"zurueckDa", step_ != T::Step::welcome},
            {"spaeterDa", step_ != T::Step::done},
            {"primaer", pageQ(pageText(primary))}};
}

void ConnectionsPageModel::shown(bool on)
{
    shown_ = std::max(0, shown_ + (on ? 1 : -1));
    if (shown_ > 0)
        refresh_->start();
    else
        refresh_->stop();
}

bool ConnectionsPageModel::passwordFits(const QString& text) const { return T::passwordFits(text.toStdString()); }

void ConnectionsPageModel::passwordSave(const QString& text)
{
    if (!T::passwordFits(text.toStdString())) return;
    passwordRefresh(text.toStdString());
}

void ConnectionsPageModel::passwordDelete() { passwordRefresh(std::nullopt); }

void ConnectionsPageModel::passwordRefresh(std::optional<std::string> value)
{
    saves_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    model_.applyPassword(std::move(value), [this, alive](std::optional<std::string> fehler) {
        if (alive.expired()) return;
        saves_ = false;
        passwordError_ = fehler;
        Q_EMIT changed();
        if (fehler) return;
        Q_EMIT passwordSaved();
        saved_ = true;
        Q_EMIT changed();
        model_.aktualisieren([this, alive] {
            if (alive.expired()) return;
            savedTimer_ = app_.clock().after(3.0, [this, alive] {
                if (alive.expired()) return;
                saved_ = false;
                Q_EMIT changed();
            });
        });
    });
}

void ConnectionsPageModel::pruefen()
{
    if (!model_.nowCheck || checks_) return;
    checks_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    model_.nowCheck([this, alive] {
        if (alive.expired()) return;
        model_.aktualisieren([this, alive] {
            if (alive.expired()) return;
            checks_ = false;
            Q_EMIT changed();
        });
    });
}

QString ConnectionsPageModel::openAddress(const QString& art)
{
    addressOpen_ = art.toStdString();
    addressError_.reset();
    Q_EMIT changed();
    auto kind = KelvaneAppInfo::fromRawValue(addressOpen_);
    return kind ? pageQ(model_.addressFromHand(*kind)) : QString();
}

void ConnectionsPageModel::addressAdopt(const QString& art, const QString& text)
{
    auto kind = KelvaneAppInfo::fromRawValue(art.toStdString());
    if (!kind) return;
    std::weak_ptr<bool> alive = alive_;
    auto then = [this, alive] {
        model_.aktualisieren([this, alive] {
            if (alive.expired()) return;
            addressOpen_.clear();
            Q_EMIT changed();
            Q_EMIT addressDone();
        });
    };
    if (!model_.addressSet) {
        addressError_.reset();
        then();
        return;
    }
    model_.addressSet(*kind, text.trimmed().toStdString(), [this, alive, then](std::optional<std::string> f) {
        if (alive.expired()) return;
        addressError_ = f;
        Q_EMIT changed();
        if (!f) then();
    });
}

std::string keyErrorText(const std::string& fehler)
{
    // Without a Secret Service (a desktop without a keyring, a kiosk) no save can work: the
    // technician needs the way to the file store, not the bare failure.
    if (fehler == "Schlüsselbund: Speichern hat nicht geklappt")
        return pageText(QT_TRANSLATE_NOOP(
            "Kelvane", "Kein Schlüsselbund erreichbar (Secret Service), der Schlüssel ist nicht gespeichert. Abhilfe: "
                       "das Programm mit KELVANELIVE_NO_KEYCHAIN=datei starten – dann liegen die Schlüssel in einer "
                       "Datei, die nur dieser Benutzer lesen kann. Der eingegebene Schlüssel bleibt im Feld."));
    return pageText(fehler.c_str());
}

bool ConnectionsPageModel::keyFits(const QString& text) const { return T::keyFits(text.toStdString()); }

void ConnectionsPageModel::keySave(const QString& idText, const QString& text)
{
    const std::string key = T::trimmed(text.toStdString());
    if (!T::keyFits(key)) return;
    const std::string id = idText.toStdString();
    std::weak_ptr<bool> alive = alive_;
    model_.keySet(id, key, [this, alive, id](std::optional<std::string> fehler) {
        if (alive.expired()) return;
        if (fehler)
            keyError_[id] = keyErrorText(*fehler);
        else
            keyError_.erase(id);
        Q_EMIT changed();
        if (fehler) return;
        change_[id] = false;
        Q_EMIT keySaved(QString::fromStdString(id));
        model_.aktualisieren([this, alive, id] {
            if (!alive.expired()) serviceTest(QString::fromStdString(id));
        });
    });
}

void ConnectionsPageModel::keyChange(const QString& id, bool an)
{
    change_[id.toStdString()] = an;
    Q_EMIT changed();
}

void ConnectionsPageModel::serviceTest(const QString& idText)
{
    const std::string id = idText.toStdString();
    model_.testSet(id, KelvaneServiceTest{KelvaneServiceTest::Kind::laeuft, ""});
    Q_EMIT changed();
    if (!model_.serviceTest) {
        model_.testSet(id, KelvaneServiceTest::fehler(pageText("nicht verfügbar")));
        Q_EMIT changed();
        return;
    }
    QPointer<KelvaneConnectionsModel> model(&model_);
    std::weak_ptr<bool> alive = alive_;
    model_.serviceTest(id, [this, model, alive, id](KelvaneServiceTest result) {
        if (!model) return;
        model->testSet(id, std::move(result));
        if (!alive.expired()) Q_EMIT changed();
    });
}

void ConnectionsPageModel::serviceShown(const QString& id)
{
    // Decided before the test starts: starting it replaces the list being read.
    bool testen = false;
    for (const auto& d : model_.dienste())
        if (d.id == id.toStdString() && d.gesetzt && d.test.art == KelvaneServiceTest::Kind::never) testen = true;
    if (testen) serviceTest(id);
}

void ConnectionsPageModel::claudeRun()
{
    if (claudeRunning_) return;
    claudeRunning_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    auto then = [this, alive] {
        if (alive.expired()) return;
        model_.aktualisieren([this, alive] {
            if (alive.expired()) return;
            claudeRunning_ = false;
            Q_EMIT changed();
        });
    };
    if (model_.claudeAction)
        model_.claudeAction(then);
    else
        then();
}

void ConnectionsPageModel::setupOpen()
{
    if (model_.setupOpen) model_.setupOpen();
}

void ConnectionsPageModel::open(const QString& url) { app_.platform().openURL(url.toStdString()); }

void ConnectionsPageModel::setupBegun()
{
    step_ = T::startStep(app_.arguments());
    Q_EMIT changed();
}

void ConnectionsPageModel::stepGo(int direction)
{
    if (auto target = T::next(step_, direction, !model_.shownApps.empty())) {
        step_ = *target;
        Q_EMIT changed();
    }
}

void ConnectionsPageModel::setupEnd(bool)
{
    app_.setSetupShow(false);
    app_.setupDoneRemember();
}

} // namespace kelvane
