/*
 * Keeps the GUI's copy of the speaker cards in step with the engine and turns clicks on the page
 * into engine calls. Loads come from showing the page, from a new cards version and from a
 * self-renewing timer; changes go out through answerCollect. Both raise cardsRequest_, and a
 * load's answer counts only while its number is still the latest, so a click overtakes the polls
 * under way. Answers mostly end in cardsApply, which takes over the state, fetches missing photos
 * and rebuilds the tiles through newShow. Engine callbacks hold a QPointer, because the page can
 * be gone before the answer arrives.
 */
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

// Seconds of rest between a poll's answer and the next poll, not a fixed period: if an answer
// takes 0.5 s, the cards are fetched about every 2 s.
constexpr double cardsPacer = 1.5;

// There is no default case, so a compiler can warn when a new kind is added; the card case leaves
// the switch and shares the last return.
QString tileKindName(SpeakerTile::Kind kind)
{
    switch (kind) {
    case SpeakerTile::Kind::automatic: return QStringLiteral("auto");
    case SpeakerTile::Kind::male: return QStringLiteral("mann");
    case SpeakerTile::Kind::female: return QStringLiteral("frau");
    case SpeakerTile::Kind::card: break;
    }
    return QStringLiteral("karte");
}

// The keys are the names by which a tile's fields are looked up, so renaming one here breaks its
// readers. The colour goes out as a name text, not as the palette index the tile holds.
QVariant tileData(const SpeakerTile& k)
{
    return QVariantMap{{"mode", QString::fromStdString(k.mode)},
                       {"kind", tileKindName(k.kind)},
                       {"name", k.name},
                       {"voice", k.voice},
                       {"row", k.row},
                       {"active", k.active},
                       {"highlight", k.highlight},
                       {"editable", k.editable},
                       {"initial", k.initial},
                       {"colour", speakerColour(k.colour).name()},
                       {"photo", k.photo}};
}

// A stored card photo, read and turned upright as the engine reads uploads; none when the file
// is gone or no picture.
std::optional<QImage> cardsPhotoRead(const std::filesystem::path& file)
{
    // Binary mode matters: in text mode some platforms translate line ends and would damage the
    // picture's bytes.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return speakerPictureRead(bytes);
}

// Blocks in the dialog until the user closes it. A cancelled dialog yields an empty path, which
// becomes none, and the editor then leaves its draft alone. The patterns list both letter cases
// because some platforms match them case-sensitively.
std::optional<std::string> cardsPictureChoose()
{
    const QString path = QFileDialog::getOpenFileName(
        nullptr, uiText(QT_TRANSLATE_NOOP("Kelvane", "Bild für den Sprecher (wird klein gespeichert)")), QString(),
        uiText(QT_TRANSLATE_NOOP("Kelvane", "Bilder")) + QStringLiteral(" (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

} // namespace

// Connects the page to its sources but asks the engine for no cards yet; that starts with
// shown(true). Tiles are keyed by their mode text, so two tiles must not share a mode.
SpeakerCardsPageModel::SpeakerCardsPageModel(AppModel& app, QObject* parent)
    : QObject(parent), app_(app), tiles_([](const SpeakerTile& k) { return k.mode; }, tileData, "record", this),
      pictureChooser_(cardsPictureChoose)
{
    const auto& args = app_.arguments();
    // May name a card that has not been loaded yet; until one with this id arrives, currentCard
    // falls back to the first card.
    chosen_ = commandLineValue(args, "--karte");
    startFile_ = commandLineValue(args, "--klon-datei");
    startAgreed_ = std::find(args.begin(), args.end(), "--klon-einverstanden") != args.end();
    cloneAllowed_ = !app_.kanzelfunk();
    // The account's voices come from the online-sending card's mirror of the engine's online
    // model, and go back through it.
    online_ = app_.onlineObject();
    accountView_ = app_.accountObject();
    AccountVoicesActions actions;
    actions.choose = [this](const std::string& id) { online_->speakerChoose(QString::fromStdString(id)); };
    actions.reload = [this](const std::string&) { online_->speakersReload(); };
    // Only this one path leads to the voice management; other paths open the account editing of
    // the online card.
    actions.open = [this](const std::string& path) {
        if (path == "bereich/stimmen")
            accountView_->manageVoices();
        else
            online_->inAccountEdit();
    };
    // A child of the page, so the actions that captured `this` go away together with it.
    account_ = new AccountVoices(std::move(actions), this);
    connect(account_, &AccountVoices::changed, this, &SpeakerCardsPageModel::changed);
    // The section follows the model's view itself: the card's texts and chips show only while
    // sending, and a speaker list or a choice made outside a broadcast changes neither.
    connect(online_, &PlatformCard::viewChanged, this, &SpeakerCardsPageModel::accountFollow);
    connect(accountView_, &AccountView::stateChanged, this, &SpeakerCardsPageModel::accountFollow);
    // A change while the page is hidden needs no load here, since the next showing loads anyway.
    connect(&app_, &AppModel::cardsVersionChanged, this, [this] {
        if (isShown()) load();
    });
    // Fills the tiles from the empty card list and the initial mode, so the bar has content before
    // the first answer.
    newShow();
}

// Made without a C++ parent, as the QML engine takes ownership. Without an AppModel the result is
// null.
SpeakerCardsPageModel* SpeakerCardsPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new SpeakerCardsPageModel(*app) : nullptr;
}

SpeakerCardsPageModel::~SpeakerCardsPageModel()
{
    // The sections read the page while they go.
    delete sample_;
    if (loopsTimer_) loopsTimer_->cancel();
}

// Created at the first read and the same object from then on, which is what lets the property be
// CONSTANT.
SampleEnrolment* SpeakerCardsPageModel::sample()
{
    if (!sample_) sample_ = new SampleEnrolment(app_, *this, this);
    return sample_;
}

// Counts the places that show the page and acts only when the count moves between zero and above.
// With two views it goes 0, 1, 2; when one hides, it drops to 1 and the loop runs on undisturbed.
// A surplus hide stays at 0, so the next show still counts as the first.
void SpeakerCardsPageModel::shown(bool on)
{
    const bool before = isShown();
    shown_ = std::max(0, shown_ + (on ? 1 : -1));
    if (before == isShown()) return;
    // The online card's mirror runs while the page shows, for the account voices section; only
    // the account's edition sends online.
    if (app_.kanzelfunk()) online_->setActive(isShown());
    // Cancelling the timer does not reach a poll whose answer is still on its way. The new round
    // number does: that answer no longer starts another pause, so hiding and showing quickly
    // cannot leave two loops running.
    ++loopsRound_;
    if (loopsTimer_) loopsTimer_->cancel();
    loopsTimer_.reset();
    Q_EMIT shownChanged();
    if (!isShown()) return;
    // Gives the page fresh cards at once; the loop's own first fetch comes only after a pause.
    load();
    loopNext(loopsRound_);
}

// Builds the state anew at each call, so fields of a view or sign-in that no longer exist fall
// back to their defaults instead of lingering. The token is present only while the account is
// signed in.
void SpeakerCardsPageModel::accountFollow()
{
    AccountVoicesState state;
    if (const auto& view = online_->view()) {
        state.online = view->path == PlatformPath::online;
        state.interpreter = view->interpreter;
        state.speakers = view->speaker;
        state.activeSpeaker = view->activeSpeaker;
    }
    if (const auto& account = accountView_->state(); account && account->phase == AccountPhase::signedIn)
        state.token = std::string();
    account_->setState(std::move(state));
}

void SpeakerCardsPageModel::load()
{
    // The number is taken before the call goes out and compared when the answer comes. If a load
    // gets 7 and a click raises the counter to 8, the answer to 7 is dropped. An error also leaves
    // the shown cards as they are.
    const std::uint64_t number = ++cardsRequest_;
    QPointer<SpeakerCardsPageModel> self(this);
    app_.call<std::optional<std::string>>(
        [](SpeakerEngine& engine) { return engine.speakerCards(); },
        [self, number](AppModel&, std::exception_ptr error, std::optional<std::string> data) {
            if (!self || error || number != self->cardsRequest_) return;
            self->cardsApply(data);
        });
}

// Arms a single pause, after which the fetch or the skipped fetch arms the next one. The round is
// handed along unchanged, so the chain ends as soon as shown() raises loopsRound_.
void SpeakerCardsPageModel::loopNext(std::uint64_t round)
{
    QPointer<SpeakerCardsPageModel> self(this);
    loopsTimer_ = app_.clock().after(cardsPacer, [self, round] {
        if (!self || round != self->loopsRound_) return;
        // A window out of sight (in the tray, minimised) asks nothing; the loop waits on.
        if (!self->app_.platform().visible()) return self->loopNext(round);
        // Counted only when a fetch really goes out, so skipping one for an invisible window does
        // not make another load's answer stale.
        const std::uint64_t number = ++self->cardsRequest_;
        self->app_.call<std::optional<std::string>>(
            [](SpeakerEngine& engine) { return engine.speakerCards(); },
            [self, round, number](AppModel&, std::exception_ptr error, std::optional<std::string> data) {
                if (!self) return;
                // Whether the data is fresh and whether the loop goes on are separate questions: a
                // failed or overtaken answer is discarded, yet the next pause must still begin or
                // polling would stop for good.
                if (!error && number == self->cardsRequest_) self->cardsApply(data);
                // The next pause starts when this answer is in, so the loop's fetches never overlap.
                if (round == self->loopsRound_) self->loopNext(round);
            });
    });
}

// Shared end of loads and most changes. An answer that cannot be read leaves the whole state
// untouched.
void SpeakerCardsPageModel::cardsApply(const std::optional<std::string>& data)
{
    auto answer = readSpeakerCardsAnswer(data);
    if (!answer) return;
    // Compared before the move, so that cardsChanged marks a real difference and does not fire at
    // each poll; changed is emitted either way through newShow.
    const bool newCards = answer->profiles != cards_;
    if (newCards) cards_ = std::move(answer->profiles);
    if (answer->mode) mode_ = *answer->mode;
    currentID_ = std::move(answer->currentID);
    currentName_ = std::move(answer->currentName);
    // Runs even when the cards are the same, because that is how a photo that failed earlier gets
    // another try.
    for (const auto& card : cards_)
        if (card.photo && !photos_.contains(*card.photo)) photoLoad(card);
    // The tiles are rebuilt before cardsChanged, so its listeners find them matching the new
    // cards.
    newShow();
    if (newCards) Q_EMIT cardsChanged();
}

// Leaves the mode and the current speaker alone, and an identical list causes no signal at all.
void SpeakerCardsPageModel::cardsAdopt(std::vector<SpeakerCardInfo> cards)
{
    if (cards == cards_) return;
    cards_ = std::move(cards);
    for (const auto& card : cards_)
        if (card.photo && !photos_.contains(*card.photo)) photoLoad(card);
    newShow();
    Q_EMIT cardsChanged();
}

// Fetches the picture behind one photo address once: an address already held or under way is
// skipped, so repeated polls do not pile up requests and cards sharing an address share the fetch.
// The caller must have checked that card.photo is set.
void SpeakerCardsPageModel::photoLoad(const SpeakerCardInfo& card)
{
    // Address and id are copied because the card lives in cards_, which another answer may replace
    // before this one comes.
    const std::string photoAddress = *card.photo;
    if (photos_.contains(photoAddress) || !photosInFlight_.insert(photoAddress).second) return;
    QPointer<SpeakerCardsPageModel> self(this);
    std::string id = card.id;
    app_.call<std::optional<QImage>>(
        [id](SpeakerEngine& engine) -> asio::awaitable<std::optional<QImage>> {
            std::string cardID = id;
            const auto file = co_await engine.speakerPhotoFile(std::move(cardID));
            if (!file) co_return std::nullopt;
            co_return cardsPhotoRead(*file);
        },
        [self, photoAddress](AppModel&, std::exception_ptr error, std::optional<QImage> image) {
            if (!self) return;
            // Must happen before the check for failure; otherwise a failed address would stay
            // marked as under way and never be asked for again.
            self->photosInFlight_.erase(photoAddress);
            // A photo not found or unreadable is asked for again with the next reply.
            if (error || !image) return;
            // Maps the engine's photo address to the one SpeakerPhotos gives out, which the tiles
            // use to show the picture.
            self->photos_[photoAddress] = SpeakerPhotos::shared().store(std::move(*image));
            self->newShow();
        });
}

// To be called after a change to the cards, the mode, the current id or the photos, as the tiles
// are derived from these four. It also serves as the plain notification for the properties bound
// to changed.
void SpeakerCardsPageModel::newShow()
{
    tiles_.assign(speakerTiles(cards_, mode_, currentID_, photos_));
    Q_EMIT changed();
}

QVariantList SpeakerCardsPageModel::hiddenCards() const
{
    QVariantList out;
    for (const SpeakerCardInfo* card : speakerHidden(cards_))
        out.push_back(
            QVariantMap{{"id", QString::fromStdString(card->id)}, {"name", QString::fromStdString(card->name)}});
    return out;
}

// The pointer leads into cards_ and is valid only until the list is replaced, so callers copy what
// they need before an engine call. If the chosen id is "b" and the cards are "a" and "c", the
// result is "a".
const SpeakerCardInfo* SpeakerCardsPageModel::currentCard() const
{
    if (chosen_)
        for (const auto& card : cards_)
            if (card.id == *chosen_) return &card;
    return cards_.empty() ? nullptr : &cards_.front();
}

QVariantMap SpeakerCardsPageModel::currentCardData() const
{
    const SpeakerCardInfo* card = currentCard();
    if (!card) return {};
    return {{"id", QString::fromStdString(card->id)}, {"name", QString::fromStdString(card->name)}};
}

QVariantMap SpeakerCardsPageModel::noticeData() const
{
    if (!notice_) return {};
    return {{"ok", notice_->ok}, {"text", QString::fromStdString(notice_->text)}};
}

void SpeakerCardsPageModel::setChosen(std::optional<std::string> id)
{
    if (chosen_ == id) return;
    chosen_ = std::move(id);
    Q_EMIT changed();
}

void SpeakerCardsPageModel::setNotice(std::optional<Notice> notice)
{
    if (notice_ == notice) return;
    notice_ = std::move(notice);
    Q_EMIT changed();
}

void SpeakerCardsPageModel::setWorking(bool working)
{
    if (working_ == working) return;
    working_ = working;
    Q_EMIT changed();
}

// The common way out for a change. It raises the request number first, so a load started before
// the change cannot overwrite its result, and folds an exception into an ordinary error answer, so
// `done` has one kind of failure to handle. If the page is gone, `done` is not called.
void SpeakerCardsPageModel::answerCollect(std::function<asio::awaitable<AppAnswer>(SpeakerEngine&)> op,
                                          std::function<void(SpeakerCardsPageModel&, AppAnswer)> done)
{
    changeBegins();
    QPointer<SpeakerCardsPageModel> self(this);
    app_.call<AppAnswer>(
        std::move(op), [self, done = std::move(done)](AppModel&, std::exception_ptr error, AppAnswer answer) {
            if (!self) return;
            // An operation answers a value or a text and never throws; one that does counts as refused.
            if (error)
                answer = AppAnswer::withError(uiText(QT_TRANSLATE_NOOP("Kelvane", "Nicht verfügbar")).toStdString());
            done(*self, std::move(answer));
        });
}

// Shows the new mode at once, before the engine has agreed. A refusal restores the mode remembered
// in `before` and shows the error; on success the mode in the engine's answer, if it gives one,
// takes precedence over the clicked one.
void SpeakerCardsPageModel::toggle(const QString& modeText)
{
    const std::string mode = modeText.toStdString();
    const std::string before = mode_;
    mode_ = mode;
    newShow();
    answerCollect([mode](SpeakerEngine& engine) { return engine.setSpeakerMode(mode); },
                  [before, mode](SpeakerCardsPageModel& pageModel, AppAnswer answer) {
                      if (answer.error) {
                          pageModel.mode_ = before;
                          pageModel.switchError_ = answer.error;
                          pageModel.newShow();
                          return;
                      }
                      pageModel.switchError_.reset();
                      pageModel.cardsApply(answer.data);
                      // Worked out after cardsApply so that it sees the cards of the answer; the
                      // newShow that follows is needed because cardsApply signalled before the
                      // hint was set.
                      pageModel.switchHint_ = speakerSwitchHint(mode, pageModel.cards_).toStdString();
                      pageModel.newShow();
                  });
}

// Unlike toggle, this changes nothing on screen until the engine answers, so a refusal has nothing
// to take back. An unknown id, or a card for which no request results, sends nothing.
void SpeakerCardsPageModel::visibleSet(const QString& idText, bool visible)
{
    const std::string id = idText.toStdString();
    auto it = std::find_if(cards_.begin(), cards_.end(), [&](const SpeakerCardInfo& k) { return k.id == id; });
    if (it == cards_.end()) return;
    auto request = speakerViewRequest(*it, visible);
    if (!request) return;
    answerCollect([request = *request](SpeakerEngine& engine) { return engine.speakerSave(request); },
                  [](SpeakerCardsPageModel& pageModel, AppAnswer answer) {
                      if (answer.error) {
                          pageModel.switchError_ = answer.error;
                          pageModel.newShow();
                          return;
                      }
                      pageModel.cardsApply(answer.data);
                  });
}

void SpeakerCardsPageModel::edit(const QString& idText)
{
    const std::string id = idText.toStdString();
    for (const auto& card : cards_)
        if (card.id == id) {
            editorOpen(speakerDraftOff(cards_, card, photos_));
            setChosen(id);
            return;
        }
}

void SpeakerCardsPageModel::createTile() { editorOpen(speakerDraftNew(cards_)); }

// Replaces an editor that is still open, so at most one is current. The save and remove closures
// go through a QPointer and do nothing once the page is gone.
void SpeakerCardsPageModel::editorOpen(SpeakerDraft draft)
{
    if (editor_) editor_->deleteLater();
    std::vector<SpeakerEditorModel::VoiceChoice> voices;
    for (auto& s : voicesList(draft.id)) voices.push_back({std::move(s.value), std::move(s.text)});
    QPointer<SpeakerCardsPageModel> self(this);
    SpeakerEditorModel::Action save = [self](SpeakerDraft e, Answer done) {
        if (self) self->cardSave(std::move(e), std::move(done));
    };
    // Stays empty for a new card, which has no id and nothing stored to delete.
    std::optional<SpeakerEditorModel::Action> remove;
    if (!draft.id.empty())
        remove = [self](SpeakerDraft e, Answer done) {
            if (self) self->cardDelete(std::move(e), std::move(done));
        };
    // The draft is moved away here, so its id has to be read before this line.
    editor_ = new SpeakerEditorModel(std::move(draft), std::move(voices), std::move(save), std::move(remove),
                                     pictureChooser_, this);
    connect(editor_, &SpeakerEditorModel::closeRequested, this, &SpeakerCardsPageModel::editorClose);
    Q_EMIT editorChanged();
}

// Reached from the editor's own closeRequested signal, whose code is still running at this point;
// hence deleteLater and not delete. A second call finds no editor and does nothing.
void SpeakerCardsPageModel::editorClose()
{
    if (!editor_) return;
    editor_->deleteLater();
    editor_ = nullptr;
    Q_EMIT editorChanged();
}

QString SpeakerCardsPageModel::initials(const QString& name) const { return speakerInitials(name); }

QString SpeakerCardsPageModel::colour(int index) const { return speakerColour(index).name(); }

// Saves the card first and its picture second, since a new card gets its id only with the engine's
// answer. The ids known beforehand reveal it: with "a" and "b" before and "a", "b", "c" in the
// answer, the new card is "c".
void SpeakerCardsPageModel::cardSave(SpeakerDraft draft, Answer done)
{
    std::set<std::string> before;
    for (const auto& card : cards_) before.insert(card.id);
    auto request = speakerStoreRequest(draft);
    if (!request) {
        done(uiText(QT_TRANSLATE_NOOP("Kelvane", "Nicht gespeichert")).toStdString());
        return;
    }
    // Mutable, because the callback moves the draft and `done` onwards to photoSend.
    answerCollect([request = *request](SpeakerEngine& engine) { return engine.speakerSave(request); },
                  [draft = std::move(draft), before = std::move(before),
                   done = std::move(done)](SpeakerCardsPageModel& pageModel, AppAnswer answer) mutable {
                      if (answer.error) return done(answer.error);
                      pageModel.cardsApply(answer.data);
                      // True for a draft without an id, that is, for a card just created;
                      // photoSend then makes it the chosen one.
                      const bool updated = draft.id.empty();
                      std::optional<std::string> id;
                      if (!updated)
                          id = draft.id;
                      else
                          for (const auto& card : pageModel.cards_)
                              if (before.empty() || !before.contains(card.id)) {
                                  id = card.id;
                                  break;
                              }
                      if (!id) return done(std::nullopt);
                      pageModel.photoSend(std::move(*id), std::move(draft), updated, std::move(done));
                  });
}

// Second step of a save. With neither a new picture nor a removal it reports success without
// asking the engine.
void SpeakerCardsPageModel::photoSend(std::string id, SpeakerDraft draft, bool updated, Answer done)
{
    auto finished = [id, updated](SpeakerCardsPageModel& pageModel, const Answer& done) {
        if (updated) pageModel.setChosen(id);
        done(std::nullopt);
    };
    if (!draft.newPicture && !draft.pictureRemove) return finished(*this, done);
    // None means removal here: without a new picture, only pictureRemove gets past the check
    // above.
    std::optional<std::string> image = std::move(draft.newPicture);
    answerCollect([id, image](SpeakerEngine& engine) { return engine.speakerPhoto(id, image); },
                  [finished, done = std::move(done)](SpeakerCardsPageModel& pageModel, AppAnswer answer) {
                      // The card itself is saved; only the picture failed.
                      if (answer.error) return done(answer.error);
                      pageModel.cardsApply(answer.data);
                      finished(pageModel, done);
                  });
}

void SpeakerCardsPageModel::cardDelete(SpeakerDraft draft, Answer done)
{
    const std::string id = draft.id;
    answerCollect([id](SpeakerEngine& engine) { return engine.speakerDelete(id); },
                  [id, done = std::move(done)](SpeakerCardsPageModel& pageModel, AppAnswer answer) {
                      if (answer.error) return done(answer.error);
                      pageModel.cardsApply(answer.data);
                      // Only a choice that still names the deleted card is cleared; one made
                      // meanwhile for another card stays.
                      if (pageModel.chosen_ == id) pageModel.setChosen(std::nullopt);
                      done(std::nullopt);
                  });
}

// Looks only among the current card's clones and keeps a copy, so the question survives a poll
// that replaces the cards.
void SpeakerCardsPageModel::cloneDeleteAsk(const QString& voiceIDText)
{
    const SpeakerCardInfo* card = currentCard();
    if (!card || !card->appClones) return;
    for (const auto& clone : *card->appClones)
        if (clone.voiceID == voiceIDText.toStdString()) {
            delete_ = clone;
            Q_EMIT changed();
            return;
        }
}

void SpeakerCardsPageModel::cloneDeleteConfirm()
{
    auto clone = std::move(delete_);
    // Moving out of an optional leaves it engaged, so without the reset the question would stay
    // open.
    delete_.reset();
    Q_EMIT changed();
    if (clone) deleteClonePermanently(std::move(*clone));
}

void SpeakerCardsPageModel::cloneDeleteCancel()
{
    if (!delete_) return;
    delete_.reset();
    Q_EMIT changed();
}

void SpeakerCardsPageModel::deleteClonePermanently(CloneInfo clone)
{
    const SpeakerCardInfo* card = currentCard();
    if (!card) return;
    // Copied because the card pointer may not outlive the call.
    const std::string id = card->id;
    setWorking(true);
    answerCollect([id, voice = clone.voiceID](SpeakerEngine& engine) { return engine.cloneDelete(id, voice); },
                  [](SpeakerCardsPageModel& pageModel, AppAnswer answer) {
                      // Comes before the error check, so the page stops showing work in both
                      // outcomes.
                      pageModel.setWorking(false);
                      if (answer.error) return pageModel.setNotice(Notice{false, *answer.error});
                      if (auto cards = readSpeakerCardsAnswer(answer.data))
                          pageModel.cardsAdopt(std::move(cards->profiles));
                      pageModel.setNotice(Notice{
                          true, uiText(QT_TRANSLATE_NOOP("Kelvane", "Geklonte Stimme gelöscht.")).toStdString()});
                  });
}

} // namespace kelvane
