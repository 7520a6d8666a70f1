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
                       {"unter", uiText(e.below)},
                       {"detail", uiText(e.detail.value_or(""))},
                       {"hilfe", uiText(e.help.value_or(""))},
                       {"gewaehlt", e.chosen},
                       {"aktiv", e.active}};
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
    QVariantList verlaengern;
    for (auto n : k.extend) verlaengern.push_back(static_cast<int>(n));
    // Peer texts (the platform's messages, names, sentences) go out as they are; the card shows
    // them as plain text. The card's own texts are looked up in the interface language, also
    // those it composes around a peer's name ("Geplant: …"), whose name stays as it is.
    return {{"online", k.online},
            {"aktiv", k.active},
            {"wegAenderbar", k.pathChangeable},
            {"zustandZeigen", k.showPhase},
            {"zustandText", k.phaseKind == PlatformPhase::Kind::error ? cardQ(k.phaseText) : uiText(k.phaseText)},
            {"zustandSymbol", cardQ(k.phaseSymbol)},
            {"zustandTone", cardQ(std::string(toString(k.phaseTone)))},
            {"zustandFett", k.phaseBold},
            {"waechterZeigen", k.showWatchdog},
            {"waechterText", cardQ(k.watchdogText)},
            {"waechterBeenden", k.endWatchdog},
            {"endeBaldZeigen", k.showEndingSoon},
            {"endeBaldText", uiText(k.endingSoonText)},
            {"verlaengern", verlaengern},
            {"planZeile", uiText(k.planRow)},
            {"terminZeigen", k.showEvent},
            {"terminText", uiText(k.eventText)},
            {"autostart", k.autostart},
            {"sprachenZeigen", k.showLanguages},
            {"sprachenZeile", uiTexts(k.languages).join(" \u00b7 ")},
            {"hinweise", cardTexts(k.hints)},
            {"plaetzeZeigen", k.showSeats},
            {"plaetzeText", uiText(k.seatsText)},
            {"nurTextZeile", uiText(k.textOnlyRow)},
            {"tor", cardQ(k.tor)},
            {"tempoModus", cardQ(k.tempoMode)},
            {"tempoGrund", cardQ(k.tempoReason)},
            {"beschleunigen", k.speedUp},
            {"saetze", cardTexts(k.sentences)},
            {"linkZeigen", k.showLink},
            {"linkText", cardQ(k.linkText)},
            {"meldung", cardQ(k.notice)},
            {"fehler", cardQ(model_.changeFailure("plattform"))},
            {"startAktiv", k.startActive},
            {"startGrund", k.startReason.empty() ? QString() : uiText(k.startReason)}};
}

void PlatformCard::setActive(bool active)
{
    // The status page's card and the QR page both follow the model, and a page that comes may
    // say so before the one that goes: it polls while any of them is shown.
    shownBy_ = std::max(0, shownBy_ + (active ? 1 : -1));
    if ((shownBy_ > 0) == active_) return;
    active_ = shownBy_ > 0;
    if (active_) {
        aktualisieren();
        return;
    }
    ++query_;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void PlatformCard::aktualisieren()
{
    if (timer_) timer_->cancel();
    timer_.reset();
    const std::uint64_t nr = ++query_;
    model_.call<std::optional<PlatformView>>(
        [](OnlineEngine& e) { return e.onlineView(); },
        [this, nr](AppModel&, std::exception_ptr fehler, std::optional<PlatformView> view) {
            if (nr != query_) return;
            if (!fehler) apply(std::move(view));
            if (active_) plan();
        });
}

void PlatformCard::plan()
{
    if (timer_) timer_->cancel();
    timer_ = model_.clock().after(pacer, [this] { aktualisieren(); });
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
    const bool warDa = view_.has_value();
    view_ = std::move(view);
    if (warDa != view_.has_value()) Q_EMIT presentChanged();
    Q_EMIT viewChanged();
    newDraw();
}

void PlatformCard::newDraw()
{
    if (!view_) return;
    auto k = PlatformCardTexts::card(*view_, model_.sessionLive(), account_.signedOut(), setup_.timeOfDay);
    chips_.assign(view_->active ? PlatformCardTexts::eintraege(*view_) : std::vector<PlatformCardTexts::Entry>{});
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
        aktualisieren();
    });
}

void PlatformCard::pathSet(const QString& path)
{
    if (path != "lokal" && path != "online") return;
    const PlatformPath w = path == "online" ? PlatformPath::online : PlatformPath::local;
    action([w](OnlineEngine& e) { return e.onlinePathSet(w); });
}

void PlatformCard::autostartSet(bool an)
{
    action([an](OnlineEngine& e) { return e.onlineAutostartSet(an); });
}

void PlatformCard::starten()
{
    action([](OnlineEngine& e) { return e.onlineStarten(); });
}

void PlatformCard::stoppen()
{
    action([](OnlineEngine& e) { return e.onlineStop(); });
}

void PlatformCard::verlaengern(int minutes)
{
    action([minutes](OnlineEngine& e) { return e.onlineExtend(minutes); });
}

void PlatformCard::guardDiscard()
{
    action([](OnlineEngine& e) { return e.onlineGuardDiscard(); });
}

void PlatformCard::torSet(const QString& modus)
{
    const auto m = gateModeFromString(modus.toStdString());
    if (!m) return;
    action([m = *m](OnlineEngine& e) { return e.onlineTorSet(m); });
}

void PlatformCard::tempoSend(TempoSetting tempo)
{
    action([tempo](OnlineEngine& e) { return e.onlineTempoSet(tempo); });
}

void PlatformCard::tempoModeSet(const QString& modus)
{
    const auto m = tempoModeFromString(modus.toStdString());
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

void PlatformCard::speedUpSet(bool an)
{
    if (!view_) return;
    TempoSetting t = view_->tempo;
    t.speedUp = an;
    tempoSend(t);
}

void PlatformCard::sprecherWaehlen(const QString& id)
{
    action([id = id.toStdString()](OnlineEngine& e) { return e.onlineSpeakerChoose(id); });
}

void PlatformCard::speakerNewLaden()
{
    action([](OnlineEngine& e) { return e.onlineSpeakerNewLaden(); });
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
