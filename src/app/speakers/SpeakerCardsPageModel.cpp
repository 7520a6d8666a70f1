#include "app/speakers/SpeakerCardsPageModel.hpp"

#include <QFileDialog>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/account/AccountView.hpp"
#include "app/base/AppShell.hpp"
#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"
#include "app/online/PlatformCard.hpp"
#include "app/speakers/SampleEnrolment.hpp"
#include "app/speakers/SpeakerFace.hpp"
#include "app/speakers/SpeakerPhotos.hpp"
#include "core/edition/Edition.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr double cardsPacer = 1.5;

QString tileKindName(SpeakerTile::Kind art)
{
    switch (art) {
    case SpeakerTile::Kind::automatic: return QStringLiteral("auto");
    case SpeakerTile::Kind::mann: return QStringLiteral("mann");
    case SpeakerTile::Kind::frau: return QStringLiteral("frau");
    case SpeakerTile::Kind::karte: break;
    }
    return QStringLiteral("karte");
}

QVariant tileData(const SpeakerTile& k)
{
    return QVariantMap{{"modus", QString::fromStdString(k.modus)},
                       {"art", tileKindName(k.art)},
                       {"name", k.name},
                       {"stimme", k.stimme},
                       {"zeile", k.zeile},
                       {"aktiv", k.aktiv},
                       {"hervorheben", k.hervorheben},
                       {"bearbeitbar", k.bearbeitbar},
                       {"initiale", k.initiale},
                       {"farbe", speakerColour(k.farbe).name()},
                       {"foto", k.foto}};
}

// A stored card photo, read and turned upright as the engine reads uploads; none when the file
// is gone or no picture.
std::optional<QImage> cardsPhotoRead(const std::filesystem::path& datei)
{
    std::ifstream in(datei, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return speakerPictureRead(bytes);
}

std::optional<std::string> cardsPictureChoose()
{
    const QString pfad = QFileDialog::getOpenFileName(
        nullptr, uiText(QT_TRANSLATE_NOOP("Kelvane", "Bild für den Sprecher (wird klein gespeichert)")), QString(),
        uiText(QT_TRANSLATE_NOOP("Kelvane", "Bilder")) + QStringLiteral(" (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
    if (pfad.isEmpty()) return std::nullopt;
    return pfad.toStdString();
}

} // namespace

SprecherkartenPageModel::SprecherkartenPageModel(AppModel& app, QObject* parent)
    : QObject(parent), app_(app), tiles_([](const SpeakerTile& k) { return k.modus; }, tileData, "kachel", this),
      pictureChooser_(cardsPictureChoose)
{
    const auto& args = app_.arguments();
    chosen_ = commandLineValue(args, "--karte");
    startFile_ = commandLineValue(args, "--klon-datei");
    startAgreed_ = std::find(args.begin(), args.end(), "--klon-einverstanden") != args.end();
    cloneAllowed_ = !app_.kanzelfunk();
    // The account's voices come from the online-sending card's mirror of the engine's online
    // model, and go back through it.
    online_ = app_.onlineObject();
    accountView_ = app_.accountObject();
    AccountVoicesActions actions;
    actions.choose = [this](const std::string& id) { online_->sprecherWaehlen(QString::fromStdString(id)); };
    actions.laden = [this](const std::string&) { online_->speakerNewLaden(); };
    actions.open = [this](const std::string& pfad) {
        if (pfad == "bereich/stimmen")
            accountView_->stimmenVerwalten();
        else
            online_->inAccountEdit();
    };
    account_ = new AccountVoices(std::move(actions), this);
    connect(account_, &AccountVoices::changed, this, &SprecherkartenPageModel::changed);
    // The section follows the model's view itself: the card's texts and chips show only while
    // sending, and a speaker list or a choice made outside a broadcast changes neither.
    connect(online_, &PlatformCard::viewChanged, this, &SprecherkartenPageModel::accountFollow);
    connect(accountView_, &AccountView::standChanged, this, &SprecherkartenPageModel::accountFollow);
    connect(&app_, &AppModel::cardsVersionChanged, this, [this] {
        if (gezeigt()) laden();
    });
    newShow();
}

SprecherkartenPageModel* SprecherkartenPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new SprecherkartenPageModel(*app) : nullptr;
}

SprecherkartenPageModel::~SprecherkartenPageModel()
{
    // The sections read the page while they go.
    delete sample_;
    if (loopsTimer_) loopsTimer_->cancel();
}

SampleEnrolment* SprecherkartenPageModel::sample()
{
    if (!sample_) sample_ = new SampleEnrolment(app_, *this, this);
    return sample_;
}

void SprecherkartenPageModel::shown(bool on)
{
    const bool vorher = gezeigt();
    shown_ = std::max(0, shown_ + (on ? 1 : -1));
    if (vorher == gezeigt()) return;
    // The online card's mirror runs while the page shows, for the account voices section; only
    // the account's edition sends online.
    if (app_.kanzelfunk()) online_->setActive(gezeigt());
    ++loopsRound_;
    if (loopsTimer_) loopsTimer_->cancel();
    loopsTimer_.reset();
    Q_EMIT gezeigtChanged();
    if (!gezeigt()) return;
    laden();
    loopNext(loopsRound_);
}

void SprecherkartenPageModel::accountFollow()
{
    AccountVoicesState stand;
    if (const auto& view = online_->view()) {
        stand.online = view->weg == PlatformPath::online;
        stand.interpreter = view->interpreter;
        stand.sprecher = view->sprecher;
        stand.activeSpeaker = view->activeSpeaker;
    }
    if (const auto& konto = accountView_->stand(); konto && konto->zustand == AccountPhase::angemeldet)
        stand.zugang = std::string();
    account_->setState(std::move(stand));
}

void SprecherkartenPageModel::laden()
{
    const std::uint64_t nummer = ++cardsRequest_;
    QPointer<SprecherkartenPageModel> self(this);
    app_.call<std::optional<std::string>>(
        [](SpeakerEngine& engine) { return engine.speakerCards(); },
        [self, nummer](AppModel&, std::exception_ptr error, std::optional<std::string> daten) {
            if (!self || error || nummer != self->cardsRequest_) return;
            self->cardsApply(daten);
        });
}

void SprecherkartenPageModel::loopNext(std::uint64_t round)
{
    QPointer<SprecherkartenPageModel> self(this);
    loopsTimer_ = app_.clock().after(cardsPacer, [self, round] {
        if (!self || round != self->loopsRound_) return;
        // A window out of sight (in the tray, minimised) asks nothing; the loop waits on.
        if (!self->app_.platform().visible()) return self->loopNext(round);
        const std::uint64_t nummer = ++self->cardsRequest_;
        self->app_.call<std::optional<std::string>>(
            [](SpeakerEngine& engine) { return engine.speakerCards(); },
            [self, round, nummer](AppModel&, std::exception_ptr error, std::optional<std::string> daten) {
                if (!self) return;
                if (!error && nummer == self->cardsRequest_) self->cardsApply(daten);
                // The next pause starts when this answer is in, so the loop's fetches never overlap.
                if (round == self->loopsRound_) self->loopNext(round);
            });
    });
}

void SprecherkartenPageModel::cardsApply(const std::optional<std::string>& daten)
{
    auto antwort = readSpeakerCardsAnswer(daten);
    if (!antwort) return;
    const bool newCards = antwort->profiles != cards_;
    if (newCards) cards_ = std::move(antwort->profiles);
    if (antwort->mode) mode_ = *antwort->mode;
    currentID_ = std::move(antwort->currentID);
    currentName_ = std::move(antwort->currentName);
    for (const auto& karte : cards_)
        if (karte.photo && !photos_.contains(*karte.photo)) photoLaden(karte);
    newShow();
    if (newCards) Q_EMIT kartenChanged();
}

void SprecherkartenPageModel::cardsAdopt(std::vector<SpeakerCardInfo> karten)
{
    if (karten == cards_) return;
    cards_ = std::move(karten);
    for (const auto& karte : cards_)
        if (karte.photo && !photos_.contains(*karte.photo)) photoLaden(karte);
    newShow();
    Q_EMIT kartenChanged();
}

void SprecherkartenPageModel::photoLaden(const SpeakerCardInfo& karte)
{
    const std::string foto = *karte.photo;
    if (photos_.contains(foto) || !photosInFlight_.insert(foto).second) return;
    QPointer<SprecherkartenPageModel> self(this);
    std::string id = karte.id;
    app_.call<std::optional<QImage>>(
        [id](SpeakerEngine& engine) -> asio::awaitable<std::optional<QImage>> {
            std::string cardID = id;
            const auto datei = co_await engine.sprecherFotoDatei(std::move(cardID));
            if (!datei) co_return std::nullopt;
            co_return cardsPhotoRead(*datei);
        },
        [self, foto](AppModel&, std::exception_ptr error, std::optional<QImage> bild) {
            if (!self) return;
            self->photosInFlight_.erase(foto);
            // A photo not found or unreadable is asked for again with the next reply.
            if (error || !bild) return;
            self->photos_[foto] = SpeakerPhotos::shared().store(std::move(*bild));
            self->newShow();
        });
}

void SprecherkartenPageModel::newShow()
{
    tiles_.assign(speakerTiles(cards_, mode_, currentID_, photos_));
    Q_EMIT changed();
}

QVariantList SprecherkartenPageModel::ausgeblendet() const
{
    QVariantList out;
    for (const SpeakerCardInfo* karte : speakerHidden(cards_))
        out.push_back(
            QVariantMap{{"id", QString::fromStdString(karte->id)}, {"name", QString::fromStdString(karte->name)}});
    return out;
}

const SpeakerCardInfo* SprecherkartenPageModel::currentCard() const
{
    if (chosen_)
        for (const auto& karte : cards_)
            if (karte.id == *chosen_) return &karte;
    return cards_.empty() ? nullptr : &cards_.front();
}

QVariantMap SprecherkartenPageModel::currentCardData() const
{
    const SpeakerCardInfo* karte = currentCard();
    if (!karte) return {};
    return {{"id", QString::fromStdString(karte->id)}, {"name", QString::fromStdString(karte->name)}};
}

QVariantMap SprecherkartenPageModel::noticeData() const
{
    if (!notice_) return {};
    return {{"ok", notice_->ok}, {"text", QString::fromStdString(notice_->text)}};
}

void SprecherkartenPageModel::setChosen(std::optional<std::string> id)
{
    if (chosen_ == id) return;
    chosen_ = std::move(id);
    Q_EMIT changed();
}

void SprecherkartenPageModel::setNotice(std::optional<Meldung> meldung)
{
    if (notice_ == meldung) return;
    notice_ = std::move(meldung);
    Q_EMIT changed();
}

void SprecherkartenPageModel::setWorking(bool arbeitet)
{
    if (working_ == arbeitet) return;
    working_ = arbeitet;
    Q_EMIT changed();
}

void SprecherkartenPageModel::answerCollect(std::function<asio::awaitable<AppAnswer>(SpeakerEngine&)> op,
                                            std::function<void(SprecherkartenPageModel&, AppAnswer)> done)
{
    changeBegins();
    QPointer<SprecherkartenPageModel> self(this);
    app_.call<AppAnswer>(
        std::move(op), [self, done = std::move(done)](AppModel&, std::exception_ptr error, AppAnswer antwort) {
            if (!self) return;
            // An operation answers a value or a text and never throws; one that does counts as refused.
            if (error)
                antwort = AppAnswer::withError(uiText(QT_TRANSLATE_NOOP("Kelvane", "Nicht verfügbar")).toStdString());
            done(*self, std::move(antwort));
        });
}

void SprecherkartenPageModel::toggle(const QString& modeText)
{
    const std::string modus = modeText.toStdString();
    const std::string vorher = mode_;
    mode_ = modus;
    newShow();
    answerCollect([modus](SpeakerEngine& engine) { return engine.sprecherWaehlen(modus); },
                  [vorher, modus](SprecherkartenPageModel& seite, AppAnswer antwort) {
                      if (antwort.fehler) {
                          seite.mode_ = vorher;
                          seite.umschaltError_ = antwort.fehler;
                          seite.newShow();
                          return;
                      }
                      seite.umschaltError_.reset();
                      seite.cardsApply(antwort.daten);
                      seite.umschaltHint_ = speakerSwitchHint(modus, seite.cards_).toStdString();
                      seite.newShow();
                  });
}

void SprecherkartenPageModel::visibleSet(const QString& idText, bool sichtbar)
{
    const std::string id = idText.toStdString();
    auto it = std::find_if(cards_.begin(), cards_.end(), [&](const SpeakerCardInfo& k) { return k.id == id; });
    if (it == cards_.end()) return;
    auto anfrage = speakerViewRequest(*it, sichtbar);
    if (!anfrage) return;
    answerCollect([anfrage = *anfrage](SpeakerEngine& engine) { return engine.speakerSave(anfrage); },
                  [](SprecherkartenPageModel& seite, AppAnswer antwort) {
                      if (antwort.fehler) {
                          seite.umschaltError_ = antwort.fehler;
                          seite.newShow();
                          return;
                      }
                      seite.cardsApply(antwort.daten);
                  });
}

void SprecherkartenPageModel::edit(const QString& idText)
{
    const std::string id = idText.toStdString();
    for (const auto& karte : cards_)
        if (karte.id == id) {
            editorOpen(speakerDraftOff(cards_, karte, photos_));
            setChosen(id);
            return;
        }
}

void SprecherkartenPageModel::anlegen() { editorOpen(speakerDraftNew(cards_)); }

void SprecherkartenPageModel::editorOpen(SpeakerDraft draft)
{
    if (editor_) editor_->deleteLater();
    std::vector<SpeakerEditorModel::Stimme> stimmen;
    for (auto& s : voicesList(draft.id)) stimmen.push_back({std::move(s.wert), std::move(s.text)});
    QPointer<SprecherkartenPageModel> self(this);
    SpeakerEditorModel::Aktion speichern = [self](SpeakerDraft e, Antwort done) {
        if (self) self->cardSave(std::move(e), std::move(done));
    };
    std::optional<SpeakerEditorModel::Aktion> remove;
    if (!draft.id.empty())
        remove = [self](SpeakerDraft e, Antwort done) {
            if (self) self->cardDelete(std::move(e), std::move(done));
        };
    editor_ = new SpeakerEditorModel(std::move(draft), std::move(stimmen), std::move(speichern), std::move(remove),
                                     pictureChooser_, this);
    connect(editor_, &SpeakerEditorModel::schliessen, this, &SprecherkartenPageModel::editorClose);
    Q_EMIT editorChanged();
}

void SprecherkartenPageModel::editorClose()
{
    if (!editor_) return;
    editor_->deleteLater();
    editor_ = nullptr;
    Q_EMIT editorChanged();
}

QString SprecherkartenPageModel::initiale(const QString& name) const { return speakerInitials(name); }

QString SprecherkartenPageModel::farbe(int index) const { return speakerColour(index).name(); }

void SprecherkartenPageModel::cardSave(SpeakerDraft draft, Antwort done)
{
    std::set<std::string> vorher;
    for (const auto& karte : cards_) vorher.insert(karte.id);
    auto anfrage = speakerStoreRequest(draft);
    if (!anfrage) {
        done(uiText(QT_TRANSLATE_NOOP("Kelvane", "Nicht gespeichert")).toStdString());
        return;
    }
    answerCollect([anfrage = *anfrage](SpeakerEngine& engine) { return engine.speakerSave(anfrage); },
                  [draft = std::move(draft), vorher = std::move(vorher),
                   done = std::move(done)](SprecherkartenPageModel& seite, AppAnswer antwort) mutable {
                      if (antwort.fehler) return done(antwort.fehler);
                      seite.cardsApply(antwort.daten);
                      const bool neu = draft.id.empty();
                      std::optional<std::string> id;
                      if (!neu)
                          id = draft.id;
                      else
                          for (const auto& karte : seite.cards_)
                              if (vorher.empty() || !vorher.contains(karte.id)) {
                                  id = karte.id;
                                  break;
                              }
                      if (!id) return done(std::nullopt);
                      seite.photoSend(std::move(*id), std::move(draft), neu, std::move(done));
                  });
}

void SprecherkartenPageModel::photoSend(std::string id, SpeakerDraft draft, bool neu, Antwort done)
{
    auto fertig = [id, neu](SprecherkartenPageModel& seite, const Antwort& done) {
        if (neu) seite.setChosen(id);
        done(std::nullopt);
    };
    if (!draft.newPicture && !draft.pictureRemove) return fertig(*this, done);
    std::optional<std::string> bild = std::move(draft.newPicture);
    answerCollect([id, bild](SpeakerEngine& engine) { return engine.speakerPhoto(id, bild); },
                  [fertig, done = std::move(done)](SprecherkartenPageModel& seite, AppAnswer antwort) {
                      // The card itself is saved; only the picture failed.
                      if (antwort.fehler) return done(antwort.fehler);
                      seite.cardsApply(antwort.daten);
                      fertig(seite, done);
                  });
}

void SprecherkartenPageModel::cardDelete(SpeakerDraft draft, Antwort done)
{
    const std::string id = draft.id;
    answerCollect([id](SpeakerEngine& engine) { return engine.speakerDelete(id); },
                  [id, done = std::move(done)](SprecherkartenPageModel& seite, AppAnswer antwort) {
                      if (antwort.fehler) return done(antwort.fehler);
                      seite.cardsApply(antwort.daten);
                      if (seite.chosen_ == id) seite.setChosen(std::nullopt);
                      done(std::nullopt);
                  });
}

void SprecherkartenPageModel::cloneDeleteAsk(const QString& voiceIDText)
{
    const SpeakerCardInfo* karte = currentCard();
    if (!karte || !karte->appClones) return;
    for (const auto& klon : *karte->appClones)
        if (klon.voiceID == voiceIDText.toStdString()) {
            delete_ = klon;
            Q_EMIT changed();
            return;
        }
}

void SprecherkartenPageModel::cloneDeleteConfirm()
{
    auto klon = std::move(delete_);
    delete_.reset();
    Q_EMIT changed();
    if (klon) deleteClonePermanently(std::move(*klon));
}

void SprecherkartenPageModel::cloneDeleteCancel()
{
    if (!delete_) return;
    delete_.reset();
    Q_EMIT changed();
}

void SprecherkartenPageModel::deleteClonePermanently(CloneInfo klon)
{
    const SpeakerCardInfo* karte = currentCard();
    if (!karte) return;
    const std::string id = karte->id;
    setWorking(true);
    answerCollect([id, stimme = klon.voiceID](SpeakerEngine& engine) { return engine.cloneDelete(id, stimme); },
                  [](SprecherkartenPageModel& seite, AppAnswer antwort) {
                      seite.setWorking(false);
                      if (antwort.fehler) return seite.setNotice(Meldung{false, *antwort.fehler});
                      if (auto karten = readSpeakerCardsAnswer(antwort.daten))
                          seite.cardsAdopt(std::move(karten->profiles));
                      seite.setNotice(Meldung{
                          true, uiText(QT_TRANSLATE_NOOP("Kelvane", "Geklonte Stimme gelöscht.")).toStdString()});
                  });
}

} // namespace kelvane
