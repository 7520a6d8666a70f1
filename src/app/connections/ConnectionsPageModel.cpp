/*
 * Feeds the connections page and the setup assistant: the getters build maps for QML from the
 * shared connections model and from the page's own flags, and the actions carry the user's input
 * back to that model or to the engine. One signal, changed, reports both the model's changes and
 * the page's own. Saves and checks answer later through callbacks, which hold a weak pointer to
 * alive_ and test it before touching the page. Most actions follow one path: set a flag, signal,
 * wait for the answer, refresh the model, clear the flag, signal again.
 */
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

// Converts from UTF-8 and looks nothing up; a text that still needs its English has to pass
// through pageText or uiText first.
QString pageQ(const std::string& text) { return QString::fromStdString(text); }
QString pageHue(Tone tone) { return pageQ(std::string(toString(tone))); }
// Looks up the exact key and returns it unchanged when there is no entry. Patterns with
// placeholders are not tried here, so a composed text needs uiText instead.
std::string pageText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

// The switch has no default, so a compiler can warn when a new score is not handled; the return
// behind it catches a value outside the enumerators.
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

// Goes with pageScoreSymbol: assistantView sends both for the same score, a warning for example as
// the triangle in orange. A new score needs an entry in each.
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

// Wires the page to its sources. refresh_ is only built here; shown() starts and stops it. A null
// account is accepted: accountOpen then stays unset and customerAreaOpen falls back to the browser
// address.
ConnectionsPageModel::ConnectionsPageModel(AppModel& app, KelvaneConnectionsModel& model, AccountView* account,
                                           QObject* parent)
    : QObject(parent), app_(app), model_(model), refresh_(std::make_unique<KelvaneRefresh>(model, app.clockPtr(), 2.0))
{
    // The braced list has a single element type, so only signals with the same parameters fit in
    // it; one with other parameters needs its own connect.
    for (auto signal : {&KelvaneConnectionsModel::changed, &KelvaneConnectionsModel::passwordSetChanged,
                        &KelvaneConnectionsModel::appsChanged, &KelvaneConnectionsModel::servicesChanged,
                        &KelvaneConnectionsModel::claudeChanged, &KelvaneConnectionsModel::netChanged,
                        &KelvaneConnectionsModel::appsHintChanged})
        connect(&model, signal, this, &ConnectionsPageModel::changed);
    // The Bonjour switch is off while the server is.
    connect(&app, &AppModel::serverRunningChanged, this, &ConnectionsPageModel::changed);
    // advanced() shows the failure text of the Bonjour switch, which the app model keeps; without
    // this connection the page would not learn that it came or went.
    connect(&app, &AppModel::changeFailuresChanged, this, &ConnectionsPageModel::changed);
    if (!account) return;
    // The lambdas below can be called after the account object is gone. QPointer turns null then,
    // where a plain pointer would dangle.
    QPointer<AccountView> accountPointer = account;
    auto follow = [this, accountPointer] {
        // All three conditions have to hold; a missing account or a state not yet known counts as
        // signed out.
        const bool signedIn =
            accountPointer && accountPointer->state() && accountPointer->state()->phase == AccountPhase::signedIn;
        // No congregation name is passed on this path, so account() puts a dash in its place.
        setAccount(signedIn, std::nullopt);
    };
    connect(account, &AccountView::stateChanged, this, follow);
    // stateChanged tells only of later changes, so the present state is read once by hand.
    follow();
    accountOpen = [accountPointer](const std::string& path) {
        if (accountPointer) accountPointer->open(path);
    };
}

// Returns null when there is no app model. Otherwise connections() makes the shared model on first
// use, and the page keeps references to it and to the app, so both have to outlive the page.
ConnectionsPageModel* ConnectionsPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new ConnectionsPageModel(*app, app->connections(), app->accountObject()) : nullptr;
}

ConnectionsPageModel::~ConnectionsPageModel()
{
    // The address check belongs to the app and would go on without the page. The condition keeps a
    // page that started none from stopping it.
    if (networkChecks_) networkShown(false, false);
}

bool ConnectionsPageModel::kanzelfunk() const { return app_.kanzelfunk(); }

// bonjour_ is the page's own copy of the switch, set by bonjourRead and bonjourSet. The name
// "bonjour" has to match the one bonjourSet gives to changeOutcome, or the error text stays empty.
QVariantMap ConnectionsPageModel::advanced() const
{
    return {{"bonjour", bonjour_},
            {"bonjourEnabled", app_.serverRunning()},
            {"bonjourError", QString::fromStdString(app_.changeFailure("bonjour"))}};
}

QVariantMap ConnectionsPageModel::account() const
{
    // An empty name is treated like a missing one: signed in without a name reads "Angemeldet: –".
    const QString name =
        accountCongregation_ && !accountCongregation_->empty() ? pageQ(*accountCongregation_) : QStringLiteral("–");
    return {{"signedIn", accountSignedIn_},
            {"line",
             accountSignedIn_ ? pageQ(pageText("Angemeldet:")) + " " + name : pageQ(pageText("Noch nicht angemeldet"))},
            {"symbol", accountSignedIn_ ? "checkmark.circle.fill" : "exclamationmark.circle.fill"},
            {"tone", accountSignedIn_ ? "green" : "orange"}};
}

void ConnectionsPageModel::setAccount(bool signedIn, std::optional<std::string> congregation)
{
    // Skips the signal when nothing changed. A missing name and an empty one are different values
    // here, so going from one to the other does signal, though both show the dash.
    if (signedIn == accountSignedIn_ && congregation == accountCongregation_) return;
    accountSignedIn_ = signedIn;
    accountCongregation_ = std::move(congregation);
    Q_EMIT changed();
}

void ConnectionsPageModel::customerAreaOpen()
{
    if (!accountSignedIn_) return;
    if (accountOpen) {
        accountOpen("bereich");
        return;
    }
    // A copy, so the segment added below does not change the basis itself: a path "/a" becomes
    // "/a/bereich" for this call alone.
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
        [this, alive, reading](AppModel&, std::exception_ptr error, std::optional<AppCouplingHubState> state) {
            // The order matters: comparing the counter reads a member, which is allowed only while
            // the page exists. With reads 1 and 2 under way the counter stands at 2, so answer 1
            // is dropped whenever it arrives.
            if (alive.expired() || reading != bonjourReading_) return;
            // With an error or without a state the switch shows as on.
            const bool an = error || !state ? true : state->bonjour;
            if (an == bonjour_) return;
            bonjour_ = an;
            Q_EMIT changed();
        });
}

void ConnectionsPageModel::bonjourSet(bool an)
{
    // Makes an answer under way stale: a read numbered 4 finds the counter at 5 and is dropped, so
    // it cannot flip the switch back. It has to count even when the value stays the same.
    ++bonjourReading_;
    if (an != bonjour_) {
        bonjour_ = an;
        Q_EMIT changed();
    }
    // The page shows what the user set, until a failure: then why, and the hub's state again.
    std::weak_ptr<bool> alive = alive_;
    app_.run([an](CouplingEngine& e) { return e.hubBonjour(an); },
             [this, alive](AppModel& m, std::exception_ptr error) {
                 // changeOutcome comes first and goes through m, so the app model learns the
                 // outcome even when the page is gone. With the two operands swapped, a closed
                 // page would leave the failure unrecorded.
                 if (m.changeOutcome("bonjour", error) && !alive.expired()) bonjourRead();
             });
}

// Ends a running check before it decides about a new one, so repeated calls never stack
// connections. Only on and check together start one; every other combination leaves the check
// stopped.
void ConnectionsPageModel::networkShown(bool on, bool check)
{
    if (networkChecks_) {
        QObject::disconnect(networkConnection_);
        networkChecks_ = false;
        app_.addresses().stop();
    }
    if (!on || !check) return;
    networkChecks_ = true;
    // The configuration is fetched anew on each change instead of being captured, so a check runs
    // with the addresses of that moment.
    networkConnection_ =
        connect(&app_, &AppModel::addressesChanged, this, [this] { app_.addresses().run(app_.addressConfig()); });
    // The signal covers later changes only; this call gives the first result.
    app_.addresses().run(app_.addressConfig());
}

// Joins the page's own progress (error, saved, saving) with what the model knows. passwordStatus
// gets the error of the last save apart from the model's standing problem, so it can tell the two
// apart.
QVariantMap ConnectionsPageModel::password() const
{
    const auto st = T::passwordStatus(passwordError_, saved_, model_.passwordProblem(), model_.passwordSet());
    return {{"isSet", model_.passwordSet()},
            {"placeholder", pageQ(T::passwordPlaceholder(model_.passwordSet()))},
            {"statusText", pageQ(st.text)},
            {"statusTone", pageHue(st.tone)},
            {"statusSymbol", pageQ(st.symbol)},
            {"saving", saves_},
            {"footer", pageQ(T::passwordFooter(model_.brand.family))}};
}

QVariantMap ConnectionsPageModel::apps() const
{
    QVariantList rows;
    for (const auto& a : model_.appRows()) {
        const auto z = T::appRow(a);
        rows << QVariantMap{{"id", pageQ(z.id)},
                            {"art", pageQ(std::string(KelvaneAppInfo::rawValue(z.app)))},
                            {"name", pageQ(z.name)},
                            {"extra", pageQ(z.extra.value_or(""))},
                            {"symbol", pageQ(z.symbol)},
                            {"colour", pageQ(z.colour)},
                            {"addressLine", pageQ(z.addressLine)},
                            // The hub's own words for an app's fault are interface text.
                            {"detailLine", uiText(z.detailLine.value_or(""))},
                            {"brand", pageQ(z.brand)},
                            {"brandTone", pageHue(z.brandTone)},
                            {"emphasised", z.emphasised},
                            {"tooltip", pageQ(z.tooltip)}};
    }
    // A callback nobody has set reads as false, and its control is reported as not shown. The
    // check also needs a password and waits for the one under way.
    return {{"shown", !model_.shownApps.empty()},
            {"hint", pageQ(model_.appsHint().value_or(""))},
            {"footer", pageQ(T::appsFooter(model_.passwordSet()))},
            {"rows", rows},
            {"checkShown", static_cast<bool>(model_.nowCheck)},
            {"checking", checks_},
            {"checkEnabled", !checks_ && model_.passwordSet()},
            {"addressShown", static_cast<bool>(model_.addressSet)}};
}

QVariantList ConnectionsPageModel::services() const
{
    QVariantList out;
    for (const auto& d : model_.services()) {
        // find instead of the index operator, which would insert an entry and cannot be used in a
        // const method. No entry means the same as false: the key is not being changed.
        auto it = change_.find(d.id);
        const auto z = T::serviceRow(d, it != change_.end() && it->second);
        auto error = keyError_.find(d.id);
        // "Schlüssel für " with the name behind it is matched by the pattern "Schlüssel für %1" in
        // UiPattern.cpp; a new wording here needs the same change there. The name itself is not
        // looked up.
        out << QVariantMap{{"id", pageQ(d.id)},
                           {"symbol", pageQ(d.symbol)},
                           {"colour", pageQ(d.colour)},
                           {"title", pageQ(z.title)},
                           {"hint", pageQ(d.hint.value_or(""))},
                           {"phaseKind", pageQ(z.phaseKind)},
                           {"brand", pageQ(z.brand)},
                           {"brandTone", pageHue(z.brandTone)},
                           {"emphasised", z.emphasised},
                           {"tooltip", pageQ(z.tooltip)},
                           {"test", z.test},
                           {"testRunning", d.test.art == KelvaneServiceTest::Kind::running},
                           {"changeButton", z.changeButton},
                           {"changing", it != change_.end() && it->second},
                           {"editor", z.editor},
                           {"placeholder", pageQ(d.placeholder)},
                           {"accessibleName", uiText("Schlüssel für " + d.name)},
                           {"link", pageQ(d.link.value_or(""))},
                           {"linkText", pageQ(z.linkText)},
                           {"error", error == keyError_.end() ? QString() : pageQ(error->second)}};
    }
    return out;
}

QVariantMap ConnectionsPageModel::claude() const
{
    const auto& c = model_.claude();
    // Without a Claude state the map holds this one entry, so the view has to ask for "shown"
    // before it reads any other.
    if (!c) return {{"shown", false}};
    // The button's label is passed only when there is also an action behind it; a label alone
    // gives an empty text.
    return {{"shown", true},
            {"text", pageQ(c->text)},
            {"tone", c->connected ? "green" : "grey"},
            {"detail", pageQ(c->detail.value_or(""))},
            {"button", c->button && model_.claudeAction ? pageQ(*c->button) : QString()},
            {"running", claudeRunning_},
            {"link", pageQ(c->link.value_or(""))},
            {"linkTitle", pageQ(c->linkTitle.value_or(pageText("Anleitung")))}};
}

QVariantMap ConnectionsPageModel::footer() const
{
    return {{"setupShown", static_cast<bool>(model_.setupOpen)}, {"helpLink", pageQ(model_.helpLink)}};
}

// Builds the whole assistant for the current step in one map, so each change of step_ needs a
// changed signal to reach the view.
QVariantMap ConnectionsPageModel::assistantView() const
{
    const bool appsShown = !model_.shownApps.empty();
    QVariantList indicator;
    // "reached" compares the numbers of the steps, so the enumerators have to stay in the order
    // the assistant walks through them. At step 2 the steps 0 to 2 are reached and 2 alone is
    // current.
    for (auto s : T::visibleSteps(appsShown))
        indicator << QVariantMap{{"title", pageQ(T::title(s))},
                                 {"reached", static_cast<int>(s) <= static_cast<int>(step_)},
                                 {"current", s == step_},
                                 {"accessibleName", pageQ(T::stepAccess(s, s == step_))}};
    const bool kf = app_.kanzelfunk();
    const auto k = kf ? T::head(step_, model_, pageText("Konto"),
                                pageText("Stimmen und Glossar kommen aus dem Konto deiner Gemeinde."))
                      : T::head(step_, model_, pageText("Claude und ElevenLabs"),
                                pageText("Claude übersetzt, ElevenLabs spricht. Schlüssel einfügen und „Testen“ – das "
                                         "kostet nichts."));
    QVariantList addresses;
    for (const auto& a : model_.net().addresses) addresses << QVariantMap{{"name", pageQ(a.name)}, {"ip", pageQ(a.ip)}};
    QVariantList points;
    // The summary is built for the last step only; before that the list stays empty.
    if (step_ == T::Step::done)
        for (const auto& p : T::summary(model_))
            points << QVariantMap{{"title", pageQ(p.title)}, {"ok", p.ok}, {"text", pageQ(p.text)}};
    const auto step = static_cast<int>(step_);
    // Holds the German key, looked up further down. The first step has no way back and the last
    // none for "later", in keeping with the button's text.
    const char* primary = step_ == T::Step::welcome ? "Los geht’s" : step_ == T::Step::done ? "Fertig" : "Weiter";
    return {{"step", step},
            {"indicator", indicator},
            {"title", pageQ(k.title)},
            {"text", pageQ(k.text)},
            {"family", model_.brand.family},
            {"ownName", pageQ(model_.ownName())},
            {"extra", pageQ(model_.brand.extra.value_or(""))},
            {"ownApp", pageQ(std::string(KelvaneAppInfo::rawValue(model_.ownApp)))},
            {"addresses", addresses},
            {"netText", pageQ(model_.net().text)},
            {"netSymbol", pageScoreSymbol(model_.net().score)},
            {"netTone", pageScoreHue(model_.net().score)},
            {"points", points},
            {"helpText", pageQ(pageText("Hilfe:") + " " + model_.helpText())},
            {"helpLink", pageQ(model_.helpLink)},
            {"backShown", step_ != T::Step::welcome},
            {"laterShown", step_ != T::Step::done},
            {"primary", pageQ(pageText(primary))}};
}

void ConnectionsPageModel::shown(bool on)
{
    // Counts the views that show the page: on, on, off gives 1 and the refresh goes on; the next
    // off gives 0 and stops it. The lower bound keeps a surplus off from making the next on end at
    // 0. start() is also called while the refresh is already running, so it has to bear
    // repetition.
    shown_ = std::max(0, shown_ + (on ? 1 : -1));
    if (shown_ > 0)
        refresh_->start();
    else
        refresh_->stop();
}

bool ConnectionsPageModel::passwordFits(const QString& text) const { return T::passwordFits(text.toStdString()); }

void ConnectionsPageModel::passwordSave(const QString& text)
{
    // Checked again here, since the view can call this without asking passwordFits; an unsuitable
    // text is dropped without a message.
    if (!T::passwordFits(text.toStdString())) return;
    passwordRefresh(text.toStdString());
}

// No value means delete. It takes the same path as a save, including the passwordSaved signal and
// the saved notice.
void ConnectionsPageModel::passwordDelete() { passwordRefresh(std::nullopt); }

void ConnectionsPageModel::passwordRefresh(std::optional<std::string> value)
{
    saves_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    model_.applyPassword(std::move(value), [this, alive](std::optional<std::string> error) {
        if (alive.expired()) return;
        saves_ = false;
        // Taken over on success too, which clears the error of an earlier attempt.
        passwordError_ = error;
        Q_EMIT changed();
        if (error) return;
        Q_EMIT passwordSaved();
        saved_ = true;
        Q_EMIT changed();
        // The saved notice lasts through this refresh and then for the timer's span, which starts
        // only once the refresh has answered. The page may go away during either wait, hence the
        // test in each callback.
        model_.refresh([this, alive] {
            if (alive.expired()) return;
            savedTimer_ = app_.clock().after(3.0, [this, alive] {
                if (alive.expired()) return;
                saved_ = false;
                Q_EMIT changed();
            });
        });
    });
}

void ConnectionsPageModel::check()
{
    // One check at a time; a second press has no effect.
    if (!model_.nowCheck || checks_) return;
    checks_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    model_.nowCheck([this, alive] {
        if (alive.expired()) return;
        // checks_ stays set until the refreshed rows are in, so the button does not come back
        // while the old result is still on show.
        model_.refresh([this, alive] {
            if (alive.expired()) return;
            checks_ = false;
            Q_EMIT changed();
        });
    });
}

QString ConnectionsPageModel::openAddress(const QString& art)
{
    // Remembers the name as given, even one that fromRawValue does not know; the field then starts
    // empty. An error from the previous address is cleared with it.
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
    // Uses the page without testing alive first, so its callers must have done so: one runs
    // directly in this method, the other right after its own test.
    auto then = [this, alive] {
        model_.refresh([this, alive] {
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
        // On a failure addressOpen_ keeps its value and the message stands beside it; only success
        // goes on to refresh and addressDone.
        addressError_ = f;
        Q_EMIT changed();
        if (!f) then();
    });
}

std::string keyErrorText(const std::string& error)
{
    // Without a Secret Service (a desktop without a keyring, a kiosk) no save can work: the
    // technician needs the way to the file store, not the bare failure.
    if (error == "Schlüsselbund: Speichern hat nicht geklappt")
        return pageText(QT_TRANSLATE_NOOP(
            "Kelvane", "Kein Schlüsselbund erreichbar (Secret Service), der Schlüssel ist nicht gespeichert. Abhilfe: "
                       "das Programm mit KELVANELIVE_NO_KEYCHAIN=datei starten – dann liegen die Schlüssel in einer "
                       "Datei, die nur dieser Benutzer lesen kann. Der eingegebene Schlüssel bleibt im Feld."));
    return pageText(error.c_str());
}

bool ConnectionsPageModel::keyFits(const QString& text) const { return T::keyFits(text.toStdString()); }

void ConnectionsPageModel::keySave(const QString& idText, const QString& text)
{
    // The check and the save both use the trimmed key, so blanks picked up while copying are not
    // stored.
    const std::string key = T::trimmed(text.toStdString());
    if (!T::keyFits(key)) return;
    const std::string id = idText.toStdString();
    std::weak_ptr<bool> alive = alive_;
    model_.keySet(id, key, [this, alive, id](std::optional<std::string> error) {
        if (alive.expired()) return;
        // Errors are kept per service: a failed save leaves the messages of the other rows alone,
        // and a later success removes this one.
        if (error)
            keyError_[id] = keyErrorText(*error);
        else
            keyError_.erase(id);
        Q_EMIT changed();
        if (error) return;
        // Only after a successful save; on an error the method has already returned and the
        // service stays in its changing state.
        change_[id] = false;
        Q_EMIT keySaved(QString::fromStdString(id));
        // The test waits for the refresh, and the id is captured by value because the caller's
        // text is gone by then.
        model_.refresh([this, alive, id] {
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
    // Set before the callback is looked at, so the row shows the test at once; each way out below
    // replaces it with a result.
    model_.testSet(id, KelvaneServiceTest{KelvaneServiceTest::Kind::running, ""});
    Q_EMIT changed();
    if (!model_.serviceTest) {
        model_.testSet(id, KelvaneServiceTest::error(pageText("nicht verfügbar")));
        Q_EMIT changed();
        return;
    }
    // The result belongs to the model, not to the page. The model is therefore guarded on its own:
    // if the page is closed during a test, the result is still stored and only the signal is left
    // out.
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
    bool test = false;
    // Only a key that is set and was never tested starts a test. serviceTest moves the service out
    // of "never", so showing it again does not repeat the test as long as the model keeps the
    // result.
    for (const auto& d : model_.services())
        if (d.id == id.toStdString() && d.isSet && d.test.art == KelvaneServiceTest::Kind::never) test = true;
    if (test) serviceTest(id);
}

void ConnectionsPageModel::claudeRun()
{
    if (claudeRunning_) return;
    claudeRunning_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    // Both branches below end here, with or without an action, so claudeRunning_ is cleared either
    // way once the refresh has answered. The action may answer late, so alive is tested before
    // model_ is used.
    auto then = [this, alive] {
        if (alive.expired()) return;
        model_.refresh([this, alive] {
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
    // The arguments of the program decide the first step, so each start of the setup begins there
    // and not where an earlier one was left.
    step_ = T::startStep(app_.arguments());
    Q_EMIT changed();
}

void ConnectionsPageModel::stepGo(int direction)
{
    // The last argument lets next() leave out the apps step when no apps are shown, in line with
    // the steps assistantView lists. Without a target in that direction the step stays and nothing
    // is signalled.
    if (auto target = T::next(step_, direction, !model_.shownApps.empty())) {
        step_ = *target;
        Q_EMIT changed();
    }
}

// Whatever the flag says, the setup is hidden and remembered as done, so leaving early counts the
// same as finishing.
void ConnectionsPageModel::setupEnd(bool)
{
    app_.setSetupShow(false);
    app_.setupDoneRemember();
}

} // namespace kelvane
