#include "app/account/AccountView.hpp"

#include <QVariantList>

#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"

namespace kelvane {

namespace {

QString accountQ(const std::string& text) { return QString::fromStdString(text); }

QVariant accountRowVariant(const AccountTexts::VoiceRow& z)
{
    QVariantList entries;
    for (const auto& e : z.entries)
        entries.push_back(QVariantMap{{"label", accountQ(e.label)}, {"tag", accountQ(e.tag)}});
    return QVariantMap{{"language", accountQ(z.language)},
                       {"name", accountQ(z.name)},
                       {"clone", z.clone},
                       {"onlineOnly", z.onlineOnly},
                       {"picker", z.picker},
                       {"entries", entries},
                       {"chosen", z.chosen},
                       {"display", accountQ(z.display)}};
}

} // namespace

AccountView::AccountView(AppModel& model, QObject* parent)
    : QObject(parent), model_(model),
      rows_([](const AccountTexts::VoiceRow& z) { return z.language; }, accountRowVariant, "voice", this)
{
    connect(&model_, &AppModel::sessionLiveChanged, this, &AccountView::signInNew);
    connect(&model_, &AppModel::changeFailuresChanged, this, &AccountView::errorChanged);
    // The church edition has no account: nothing to ask.
    if (model_.kanzelfunk()) refresh();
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
    return {{"waiting", a.waiting}, {"buttonActive", a.buttonActive}, {"notice", accountQ(a.notice)}};
}

QVariantMap AccountView::notice() const
{
    const auto h = AccountTexts::notice(state_ ? state_->senderHint : std::nullopt);
    return {{"show", h.show}, {"title", h.show ? uiText(h.title) : QString()}, {"text", accountQ(h.text)}};
}

QVariantMap AccountView::glossary() const
{
    const auto count = state_ ? state_->glossaryCount : std::nullopt;
    const auto standard = state_ ? state_->glossaryStandardCount : std::nullopt;
    return {{"count", accountQ(AccountTexts::glossaryCountText(count))},
            {"showStandard", AccountTexts::showStandard(standard)},
            {"standard", accountQ(AccountTexts::glossaryCountText(standard))}};
}

QString AccountView::voiceError() const
{
    return state_ && state_->voiceError ? accountQ(*state_->voiceError) : QString();
}

QString AccountView::error() const { return accountQ(model_.changeFailure("konto")); }

QVariantMap AccountView::logo(double size) const
{
    QVariantList bar;
    for (const auto& b : AccountTexts::logoBar(size))
        bar.push_back(QVariantMap{{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}});
    return {{"radius", AccountTexts::logoRadius(size)}, {"bars", bar}};
}

void AccountView::refresh()
{
    if (timer_) timer_->cancel();
    timer_.reset();
    const std::uint64_t nr = ++query_;
    model_.call<std::optional<AccountState>>(
        [](AccountEngine& e) { return e.accountState(); },
        [this, nr](AppModel&, std::exception_ptr error, std::optional<AccountState> state) {
            // An older answer that a newer request overtook changes nothing.
            if (nr != query_) return;
            if (!error) apply(std::move(state));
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
    timer_ = model_.clock().after(pacer, [this] { refresh(); });
}

void AccountView::apply(std::optional<AccountState> state)
{
    const bool first = !answered_;
    answered_ = true;
    if (state == state_ && !first) return;
    const bool hintNew = (state ? state->senderHint : std::nullopt) != (state_ ? state_->senderHint : std::nullopt);
    state_ = std::move(state);
    std::vector<AccountTexts::VoiceRow> rows;
    if (state_)
        for (const auto& s : state_->voices) rows.push_back(AccountTexts::voiceRow(s));
    rows_.assign(rows);
    Q_EMIT stateChanged();
    if (hintNew) Q_EMIT noticeChanged();
    signInNew();
}

void AccountView::signInNew()
{
    const bool show = AccountTexts::signInShow(state_, model_.sessionLive());
    if (show == signInShow_) return;
    signInShow_ = show;
    Q_EMIT signInShowChanged();
}

void AccountView::made(AppModel& m, std::exception_ptr error)
{
    // What the account keeps (the sign-in, the voice per language) may not reach the disk: the
    // page says so and shows the account's state as it is.
    m.changeOutcome("konto", error);
    refresh();
}

void AccountView::open(const std::string& path)
{
    model_.run([path](AccountEngine& e) { return e.accountOpen(path); });
}

void AccountView::check()
{
    beforeAction();
    model_.run([](AccountEngine& e) { return e.accountCheck(); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

void AccountView::signOut()
{
    beforeAction();
    model_.run([](AccountEngine& e) { return e.accountSignOut(); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

void AccountView::voiceChoose(const QString& language, const QString& choice)
{
    beforeAction();
    model_.run([language = language.toStdString(),
                choice = choice.toStdString()](AccountEngine& e) { return e.accountVoiceChoose(language, choice); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

void AccountView::signInInBrowser()
{
    beforeAction();
    // The button is off at once, before the engine has the receiver running.
    if (state_ && !state_->busy) {
        state_->busy = true;
        Q_EMIT stateChanged();
    }
    model_.run([](AccountEngine& e) { return e.accountSignIn(); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

void AccountView::browserAgainOpen()
{
    model_.run([](AccountEngine& e) { return e.accountBrowserAgainOpen(); });
}

void AccountView::cancelSignIn()
{
    beforeAction();
    // Back to the button at once; the engine's state follows.
    if (state_ && state_->browserURL) {
        state_->browserURL.reset();
        Q_EMIT stateChanged();
    }
    model_.run([](AccountEngine& e) { return e.accountSignInCancel(); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

void AccountView::hintOK()
{
    beforeAction();
    if (state_ && state_->senderHint) {
        state_->senderHint.reset();
        Q_EMIT noticeChanged();
    }
    model_.run([](AccountEngine& e) { return e.accountHintConfirm(); },
               [this](AppModel& m, std::exception_ptr error) { made(m, error); });
}

} // namespace kelvane
