#include "app/account/AccountView.hpp"

#include <QVariantList>

#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"

namespace kelvane {

namespace {

QString accountQ(const std::string& text) { return QString::fromStdString(text); }

QVariant accountRowVariant(const AccountTexts::VoiceRow& z)
{
    QVariantList eintraege;
    for (const auto& e : z.entries)
        eintraege.push_back(QVariantMap{{"label", accountQ(e.label)}, {"tag", accountQ(e.tag)}});
    return QVariantMap{{"sprache", accountQ(z.language)},
                       {"name", accountQ(z.name)},
                       {"klon", z.clone},
                       {"nurOnline", z.onlineOnly},
                       {"picker", z.picker},
                       {"eintraege", eintraege},
                       {"gewaehlt", z.chosen},
                       {"anzeige", accountQ(z.display)}};
}

} // namespace

AccountView::AccountView(AppModel& model, QObject* parent)
    : QObject(parent), model_(model),
      rows_([](const AccountTexts::VoiceRow& z) { return z.language; }, accountRowVariant, "zeile", this)
{
    connect(&model_, &AppModel::sessionLiveChanged, this, &AccountView::signInNew);
    connect(&model_, &AppModel::changeFailuresChanged, this, &AccountView::fehlerChanged);
    // The church edition has no account: nothing to ask.
    if (model_.kanzelfunk()) aktualisieren();
}

AccountView::~AccountView()
{
    if (timer_) timer_->cancel();
}

QVariantMap AccountView::status() const
{
    const auto z = withoutAccount() ? AccountTexts::statusWithoutAccount()
                                    : AccountTexts::statusRow(state_ ? state_->phase : AccountPhase::checking,
                                                              !(state_ && state_->unreachable));
    return {{"text", uiText(z.text)}, {"tone", accountQ(std::string(toString(z.tone)))}};
}

QVariantMap AccountView::signIn() const
{
    const auto a = AccountTexts::signIn(state_.value_or(AccountState{}));
    return {{"wartet", a.waiting}, {"knopfAktiv", a.buttonActive}, {"meldung", accountQ(a.notice)}};
}

QVariantMap AccountView::hinweis() const
{
    const auto h = AccountTexts::hinweis(state_ ? state_->senderHint : std::nullopt);
    return {{"zeigen", h.show}, {"titel", h.show ? uiText(h.title) : QString()}, {"text", accountQ(h.text)}};
}

QVariantMap AccountView::glossar() const
{
    const auto count = state_ ? state_->glossaryCount : std::nullopt;
    const auto standard = state_ ? state_->glossaryStandardCount : std::nullopt;
    return {{"anzahl", accountQ(AccountTexts::glossarAnzahl(count))},
            {"standardZeigen", AccountTexts::showStandard(standard)},
            {"standard", accountQ(AccountTexts::glossarAnzahl(standard))}};
}

QString AccountView::stimmeFehler() const
{
    return state_ && state_->voiceError ? accountQ(*state_->voiceError) : QString();
}

QString AccountView::fehler() const { return accountQ(model_.changeFailure("konto")); }

QVariantMap AccountView::logo(double size) const
{
    QVariantList bar;
    for (const auto& b : AccountTexts::logoBar(size))
        bar.push_back(QVariantMap{{"x", b.x}, {"y", b.y}, {"breite", b.width}, {"hoehe", b.height}});
    return {{"radius", AccountTexts::logoRadius(size)}, {"balken", bar}};
}

void AccountView::aktualisieren()
{
    if (timer_) timer_->cancel();
    timer_.reset();
    const std::uint64_t nr = ++query_;
    model_.call<std::optional<AccountState>>(
        [](AccountEngine& e) { return e.accountState(); },
        [this, nr](AppModel&, std::exception_ptr fehler, std::optional<AccountState> stand) {
            // An older answer that a newer request overtook changes nothing.
            if (nr != query_) return;
            if (!fehler) apply(std::move(stand));
            plan();
        });
}

void AccountView::beforeAction()
{
    // A reading already under way may predate the action; its answer is dropped.
    ++query_;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void AccountView::plan()
{
    if (timer_) timer_->cancel();
    timer_ = model_.clock().after(pacer, [this] { aktualisieren(); });
}

void AccountView::apply(std::optional<AccountState> stand)
{
    const bool first = !answered_;
    answered_ = true;
    if (stand == state_ && !first) return;
    const bool hintNew = (stand ? stand->senderHint : std::nullopt) != (state_ ? state_->senderHint : std::nullopt);
    state_ = std::move(stand);
    std::vector<AccountTexts::VoiceRow> rows;
    if (state_)
        for (const auto& s : state_->voices) rows.push_back(AccountTexts::voiceRow(s));
    rows_.assign(rows);
    Q_EMIT standChanged();
    if (hintNew) Q_EMIT hinweisChanged();
    signInNew();
}

void AccountView::signInNew()
{
    const bool zeigen = AccountTexts::signInShow(state_, model_.sessionLive());
    if (zeigen == signInShow_) return;
    signInShow_ = zeigen;
    Q_EMIT signInShowChanged();
}

void AccountView::made(AppModel& m, std::exception_ptr error)
{
    // What the account keeps (the sign-in, the voice per language) may not reach the disk: the
    // page says so and shows the account's state as it is.
    m.changeOutcome("konto", error);
    aktualisieren();
}

void AccountView::open(const std::string& path)
{
    model_.run([path](AccountEngine& e) { return e.accountOpen(path); });
}

void AccountView::pruefen()
{
    beforeAction();
    model_.run([](AccountEngine& e) { return e.accountCheck(); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

void AccountView::abmelden()
{
    beforeAction();
    model_.run([](AccountEngine& e) { return e.accountSignOut(); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

void AccountView::voiceChoose(const QString& sprache, const QString& choice)
{
    beforeAction();
    model_.run([sprache = sprache.toStdString(),
                choice = choice.toStdString()](AccountEngine& e) { return e.accountVoiceChoose(sprache, choice); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

void AccountView::imBrowserAnmelden()
{
    beforeAction();
    // The button is off at once, before the engine has the receiver running.
    if (state_ && !state_->busy) {
        state_->busy = true;
        Q_EMIT standChanged();
    }
    model_.run([](AccountEngine& e) { return e.accountSignIn(); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

void AccountView::browserAgainOpen()
{
    model_.run([](AccountEngine& e) { return e.accountBrowserAgainOpen(); });
}

void AccountView::abbrechen()
{
    beforeAction();
    // Back to the button at once; the engine's state follows.
    if (state_ && state_->browserURL) {
        state_->browserURL.reset();
        Q_EMIT standChanged();
    }
    model_.run([](AccountEngine& e) { return e.accountSignInCancel(); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

void AccountView::hintOK()
{
    beforeAction();
    if (state_ && state_->senderHint) {
        state_->senderHint.reset();
        Q_EMIT hinweisChanged();
    }
    model_.run([](AccountEngine& e) { return e.accountHintConfirm(); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

} // namespace kelvane
