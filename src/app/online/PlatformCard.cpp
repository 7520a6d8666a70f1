#include "app/online/PlatformCard.hpp"

#include <QDateTime>
#include <QLocale>
#include <QVariantList>
#include <algorithm>

#include "app/account/AccountView.hpp"
#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"
#include "core/edition/Edition.hpp"

namespace kelvane {

namespace {

QString cardQ(const std::string& text) { return QString::fromStdString(text); }

QVariant cardChipVariant(const PlatformCardTexts::Entry& e)
{
    // The two automatic choices are the card's own; the others are the account's speakers.
    const bool own = e.id == PlatformSpeaker::automatic || e.id == PlatformSpeaker::interpreter;
    return QVariantMap{{"id", cardQ(e.id)},
                       {"name", own ? uiText(e.name) : cardQ(e.name)},
                       {"below", uiText(e.below)},
                       {"detail", uiText(e.detail.value_or(""))},
                       {"help", uiText(e.help.value_or(""))},
                       {"chosen", e.chosen},
                       {"active", e.active}};
}

std::string cardTimeOfDay(double seconds)
{
    const QTime clockTime = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds)).time();
    return QLocale().toString(clockTime, QLocale::ShortFormat).toStdString();
}

QVariantList cardTexts(const std::vector<std::string>& texts)
{
    QVariantList out;
    for (const auto& t : texts) out.push_back(cardQ(t));
    return out;
}

} // namespace

PlatformCard::PlatformCard(AppModel& model, AccountView& account, PlatformCardSetup setup, QObject* parent)
    : QObject(parent), model_(model), account_(account), setup_(std::move(setup)),
      chips_([](const PlatformCardTexts::Entry& e) { return e.id; }, cardChipVariant, "chip", this)
{
    if (!setup_.timeOfDay) setup_.timeOfDay = cardTimeOfDay;
    connect(&model_, &AppModel::sessionLiveChanged, this, &PlatformCard::newDraw);
    connect(&account_, &AccountView::stateChanged, this, &PlatformCard::newDraw);
    connect(&model_, &AppModel::changeFailuresChanged, this, &PlatformCard::cardChanged);
}

PlatformCard::~PlatformCard()
{
    if (timer_) timer_->cancel();
}

QVariantMap PlatformCard::card() const
{
    const auto& k = card_;
    QVariantList extend;
    for (auto n : k.extend) extend.push_back(static_cast<int>(n));
    // Peer texts (the platform's messages, names, sentences) go out as they are; the card shows
    // them as plain text. The card's own texts are looked up in the interface language, also
    // those it composes around a peer's name ("Geplant: …"), whose name stays as it is.
    return {{"online", k.online},
            {"active", k.active},
            {"pathChangeable", k.pathChangeable},
            {"showPhase", k.showPhase},
            {"phaseText", k.phaseKind == PlatformPhase::Kind::error ? cardQ(k.phaseText) : uiText(k.phaseText)},
            {"phaseSymbol", cardQ(k.phaseSymbol)},
            {"phaseTone", cardQ(std::string(toString(k.phaseTone)))},
            {"phaseBold", k.phaseBold},
            {"showWatchdog", k.showWatchdog},
            {"watchdogText", cardQ(k.watchdogText)},
            {"endWatchdog", k.endWatchdog},
            {"showEndingSoon", k.showEndingSoon},
            {"endingSoonText", uiText(k.endingSoonText)},
            {"extend", extend},
            {"planRow", uiText(k.planRow)},
            {"showEvent", k.showEvent},
            {"eventText", uiText(k.eventText)},
            {"autostart", k.autostart},
            {"showLanguages", k.showLanguages},
            {"languagesRow", uiTexts(k.languages).join(" \u00b7 ")},
            {"hints", cardTexts(k.hints)},
            {"showSeats", k.showSeats},
            {"seatsText", uiText(k.seatsText)},
            {"textOnlyRow", uiText(k.textOnlyRow)},
            {"gate", cardQ(k.gate)},
            {"tempoMode", cardQ(k.tempoMode)},
            {"tempoReason", cardQ(k.tempoReason)},
            {"speedUp", k.speedUp},
            {"sentences", cardTexts(k.sentences)},
            {"showLink", k.showLink},
            {"linkText", cardQ(k.linkText)},
            {"notice", cardQ(k.notice)},
            {"error", cardQ(model_.changeFailure("plattform"))},
            {"startActive", k.startActive},
            {"startReason", k.startReason.empty() ? QString() : uiText(k.startReason)}};
}

void PlatformCard::setActive(bool active)
{
    // The status page's card and the QR page both follow the model, and a page that comes may
    // say so before the one that goes: it polls while any of them is shown.
    shownBy_ = std::max(0, shownBy_ + (active ? 1 : -1));
    if ((shownBy_ > 0) == active_) return;
    active_ = shownBy_ > 0;
    if (active_) {
        refresh();
        return;
    }
    ++query_;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void PlatformCard::refresh()
{
    if (timer_) timer_->cancel();
    timer_.reset();
    const std::uint64_t nr = ++query_;
    model_.call<std::optional<PlatformView>>(
        [](OnlineEngine& e) { return e.onlineView(); },
        [this, nr](AppModel&, std::exception_ptr error, std::optional<PlatformView> view) {
            if (nr != query_) return;
            if (!error) apply(std::move(view));
            if (active_) plan();
        });
}

void PlatformCard::plan()
{
    if (timer_) timer_->cancel();
    timer_ = model_.clock().after(pacer, [this] { refresh(); });
}

void PlatformCard::beforeAction()
{
    ++query_;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void PlatformCard::apply(std::optional<PlatformView> view)
{
    if (view == view_) return;
    const bool wasPresent = view_.has_value();
    view_ = std::move(view);
    if (wasPresent != view_.has_value()) Q_EMIT presentChanged();
    Q_EMIT viewChanged();
    newDraw();
}

void PlatformCard::newDraw()
{
    if (!view_) return;
    auto k = PlatformCardTexts::card(*view_, model_.sessionLive(), account_.signedOut(), setup_.timeOfDay);
    chips_.assign(view_->active ? PlatformCardTexts::entries(*view_) : std::vector<PlatformCardTexts::Entry>{});
    if (k == card_) return;
    card_ = std::move(k);
    Q_EMIT cardChanged();
}

void PlatformCard::action(std::function<boost::asio::awaitable<void>(OnlineEngine&)> op)
{
    beforeAction();
    // The card reads the platform's state again either way; a choice that did not take (its
    // settings not on disk) is said on the card, whose controls then show what is stored.
    model_.run(std::move(op), [this](AppModel& m, std::exception_ptr error) {
        m.changeOutcome("plattform", error);
        refresh();
    });
}

void PlatformCard::pathSet(const QString& path)
{
    if (path != "lokal" && path != "online") return;
    const PlatformPath w = path == "online" ? PlatformPath::online : PlatformPath::local;
    action([w](OnlineEngine& e) { return e.onlinePathSet(w); });
}

void PlatformCard::autostartSet(bool on)
{
    action([on](OnlineEngine& e) { return e.onlineAutostartSet(on); });
}

void PlatformCard::start()
{
    action([](OnlineEngine& e) { return e.onlineStart(); });
}

void PlatformCard::stop()
{
    action([](OnlineEngine& e) { return e.onlineStop(); });
}

void PlatformCard::extend(int minutes)
{
    action([minutes](OnlineEngine& e) { return e.onlineExtend(minutes); });
}

void PlatformCard::guardDiscard()
{
    action([](OnlineEngine& e) { return e.onlineGuardDiscard(); });
}

void PlatformCard::gateSet(const QString& mode)
{
    const auto m = gateModeFromString(mode.toStdString());
    if (!m) return;
    action([m = *m](OnlineEngine& e) { return e.onlineGateSet(m); });
}

void PlatformCard::tempoSend(TempoSetting tempo)
{
    action([tempo](OnlineEngine& e) { return e.onlineTempoSet(tempo); });
}

void PlatformCard::tempoModeSet(const QString& mode)
{
    const auto m = tempoModeFromString(mode.toStdString());
    if (!m || !view_) return;
    TempoSetting t = view_->tempo;
    t.mode = *m;
    tempoSend(t);
}

void PlatformCard::tempoReasonSet(const QString& baseTempo)
{
    const auto g = baseTempoFromString(baseTempo.toStdString());
    if (!g || !view_) return;
    TempoSetting t = view_->tempo;
    t.baseTempo = *g;
    tempoSend(t);
}

void PlatformCard::speedUpSet(bool on)
{
    if (!view_) return;
    TempoSetting t = view_->tempo;
    t.speedUp = on;
    tempoSend(t);
}

void PlatformCard::speakerChoose(const QString& id)
{
    action([id = id.toStdString()](OnlineEngine& e) { return e.onlineSpeakerChoose(id); });
}

void PlatformCard::speakersReload()
{
    action([](OnlineEngine& e) { return e.onlineSpeakersReload(); });
}

void PlatformCard::inAccountEdit()
{
    const std::string basis =
        setup_.accountBasis ? *setup_.accountBasis : std::string(Edition::accountBasis().buffer());
    model_.platform().openURL(PlatformCardTexts::speakerEditor(basis));
}

void PlatformCard::linkCopy()
{
    if (view_ && view_->listenersURL) model_.platform().copyText(*view_->listenersURL);
}

} // namespace kelvane
