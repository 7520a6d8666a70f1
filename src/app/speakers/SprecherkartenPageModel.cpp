/*
 * Drives the speaker cards page: it fetches the cards while a view shows them, keeps them with the
 * mode and the recognised speaker, and sends each change to the engine. Answers arrive later
 * through callbacks that hold the page by QPointer, and most pass through kartenAnwenden, which
 * updates the state, asks for missing photos and rebuilds the tiles. Two counters keep late
 * results out: kartenAnfrage_ numbers the fetches so that an overtaken reply is dropped, and
 * schleifenRunde_ ends a loop whose showing is over. The editor works through closures that lead
 * back to the save and delete methods here.
 */
#include "app/speakers/SprecherkartenPageModel.hpp"

#include <QFileDialog>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/account/KontoAnsicht.hpp"
#include "app/model/AppModel.hpp"
#include "app/online/PlattformKarte.hpp"
#include "app/shell/AppShell.hpp"
#include "app/shell/UiText.hpp"
#include "app/speakers/SampleEinlernen.hpp"
#include "app/speakers/SprecherFotos.hpp"
#include "app/speakers/SprecherGesicht.hpp"
#include "core/edition/Produkt.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// The pause between an answer and the loop's next fetch, not a fixed beat: a slow answer moves the
// next one back.
constexpr double kartenTakt = 1.5;

// The names the view receives for the kinds of tile. Card leaves the switch by break, so it shares
// the final return with any value outside the enum.
QString kachelArtName(SprecherKachel::Art art)
{
    switch (art) {
    case SprecherKachel::Art::automatisch: return QStringLiteral("auto");
    case SprecherKachel::Art::mann: return QStringLiteral("mann");
    case SprecherKachel::Art::frau: return QStringLiteral("frau");
    case SprecherKachel::Art::karte: break;
    }
    return QStringLiteral("karte");
}

// Flattens a tile into Qt types for the view. The colour index is resolved here, so the view gets
// a name such as "#2f4bc6" for index 0 and needs no palette.
QVariant kachelDaten(const SprecherKachel& k)
{
    return QVariantMap{{"modus", QString::fromStdString(k.modus)},
                       {"art", kachelArtName(k.art)},
                       {"name", k.name},
                       {"stimme", k.stimme},
                       {"zeile", k.zeile},
                       {"aktiv", k.aktiv},
                       {"hervorheben", k.hervorheben},
                       {"bearbeitbar", k.bearbeitbar},
                       {"initiale", k.initiale},
                       {"farbe", sprecherFarbe(k.farbe).name()},
                       {"foto", k.foto}};
}

// A stored card photo, read and turned upright as the engine reads uploads; none when the file
// is gone or no picture.
std::optional<QImage> kartenFotoLesen(const std::filesystem::path& datei)
{
    // Binary mode matters on Windows, where text mode would change line end bytes and spoil the
    // picture.
    std::ifstream in(datei, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return sprecherBildLesen(bytes);
}

// Blocks in the file dialog until it is closed; an empty path means it was cancelled and becomes
// none.
std::optional<std::string> kartenBildWaehlen()
{
    const QString pfad = QFileDialog::getOpenFileName(
        nullptr, uiText(QT_TRANSLATE_NOOP("Kelvane", "Bild für den Sprecher (wird klein gespeichert)")), QString(),
        uiText(QT_TRANSLATE_NOOP("Kelvane", "Bilder")) + QStringLiteral(" (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
    if (pfad.isEmpty()) return std::nullopt;
    return pfad.toStdString();
}

} // namespace

// The tile model uses the mode as each tile's key, which is why a card's mode is its id. The
// account objects are fetched before the closures and connections that use them are set up. The
// page starts without cards, so the first build gives just the three fixed tiles.
SprecherkartenPageModel::SprecherkartenPageModel(AppModel& app, QObject* parent)
    : QObject(parent), app_(app),
      kacheln_([](const SprecherKachel& k) { return k.modus; }, kachelDaten, "kachel", this),
      bildWaehler_(kartenBildWaehlen)
{
    // The card named on the command line may not be loaded yet; until it is, aktuelleKarte falls
    // back on the first one.
    const auto& args = app_.arguments();
    gewaehlt_ = commandLineValue(args, "--karte");
    startDatei_ = commandLineValue(args, "--klon-datei");
    startEinverstanden_ = std::find(args.begin(), args.end(), "--klon-einverstanden") != args.end();
    klonenErlaubt_ = !app_.kanzelfunk();
    // The account's voices come from the online-sending card's mirror of the engine's online
    // model, and go back through it.
    online_ = app_.onlineObject();
    kontoAnsicht_ = app_.kontoObject();
    KontoStimmenAktionen aktionen;
    // These closures capture the bare page, which is sound only because the section is the page's
    // child and goes with it.
    aktionen.waehlen = [this](const std::string& id) { online_->sprecherWaehlen(QString::fromStdString(id)); };
    aktionen.laden = [this](const std::string&) { online_->sprecherNeuLaden(); };
    aktionen.oeffnen = [this](const std::string& pfad) {
        if (pfad == "bereich/stimmen")
            kontoAnsicht_->stimmenVerwalten();
        else
            online_->imKontoBearbeiten();
    };
    konto_ = new KontoStimmen(std::move(aktionen), this);
    connect(konto_, &KontoStimmen::changed, this, &SprecherkartenPageModel::changed);
    // The section follows the model's view itself: the card's texts and chips show only while
    // sending, and a speaker list or a choice made outside a broadcast changes neither.
    connect(online_, &PlattformKarte::ansichtChanged, this, &SprecherkartenPageModel::kontoFolgen);
    connect(kontoAnsicht_, &KontoAnsicht::standChanged, this, &SprecherkartenPageModel::kontoFolgen);
    // A change while no view shows the page is not fetched, since shown loads the cards anyway
    // when the page appears.
    connect(&app_, &AppModel::kartenVersionChanged, this, [this] {
        if (gezeigt()) laden();
    });
    neuZeigen();
}

// Answers null without an AppModel. The page gets no QObject parent here, so whoever calls this
// has to own it.
SprecherkartenPageModel* SprecherkartenPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new SprecherkartenPageModel(*app) : nullptr;
}

// Children left to the QObject base class would be destroyed only after the page's own members,
// too late for a section that still reads them. Deleting a section that was never created is
// harmless, as the pointer is null then.
SprecherkartenPageModel::~SprecherkartenPageModel()
{
    // The sections read the page while they go.
    delete sample_;
    if (schleifenTimer_) schleifenTimer_->cancel();
}

// Created on first use and then kept, so state in the section survives switching views.
SampleEinlernen* SprecherkartenPageModel::sample()
{
    if (!sample_) sample_ = new SampleEinlernen(app_, *this, this);
    return sample_;
}

// Counts the views that show the page, and only the step between none and one has an effect: 0 to
// 1 starts the loop, 1 to 2 and back do nothing, 1 to 0 stops it. The count does not go below
// zero, so a surplus "off" cannot swallow the next "on".
void SprecherkartenPageModel::shown(bool on)
{
    const bool vorher = gezeigt();
    gezeigt_ = std::max(0, gezeigt_ + (on ? 1 : -1));
    if (vorher == gezeigt()) return;
    // The online card's mirror runs while the page shows, for the account voices section; only
    // the account's edition sends online.
    if (app_.kanzelfunk()) online_->setActive(gezeigt());
    // The new round goes first: cancelling the timer does not reach a fetch already under way, and
    // its answer must find an old round number so that it does not start a second loop.
    ++schleifenRunde_;
    if (schleifenTimer_) schleifenTimer_->cancel();
    schleifenTimer_.reset();
    Q_EMIT gezeigtChanged();
    if (!gezeigt()) return;
    // Loads at once, because the loop begins with its pause.
    laden();
    schleifeWeiter(schleifenRunde_);
}

// Builds the section's state afresh from both sources each time, so nothing stays behind when the
// online view goes away: without one the online fields keep their defaults. The access field is
// filled only while the account is signed in.
void SprecherkartenPageModel::kontoFolgen()
{
    KontoStimmenStand stand;
    if (const auto& ansicht = online_->ansicht()) {
        stand.online = ansicht->weg == PlattformWeg::online;
        stand.dolmetscher = ansicht->dolmetscher;
        stand.sprecher = ansicht->sprecher;
        stand.aktiverSprecher = ansicht->aktiverSprecher;
    }
    if (const auto& konto = kontoAnsicht_->stand(); konto && konto->zustand == KontoZustand::angemeldet)
        stand.zugang = std::string();
    konto_->setStand(std::move(stand));
}

void SprecherkartenPageModel::laden()
{
    // Shares its counter with the loop's fetches, so only the newest request counts: if this is
    // number 4 and the loop sends 5 before the answer is in, the answer to 4 is dropped.
    const std::uint64_t nummer = ++kartenAnfrage_;
    QPointer<SprecherkartenPageModel> self(this);
    app_.call<std::optional<std::string>>(
        [](SprecherEngine& engine) { return engine.sprecherkarten(); },
        [self, nummer](AppModel&, std::exception_ptr error, std::optional<std::string> daten) {
            if (!self || error || nummer != self->kartenAnfrage_) return;
            self->kartenAnwenden(daten);
        });
}

// Each call arms one timer, and its callback arms the next. The round is passed along and compared
// after the pause and again after the answer, as the page may have been hidden and shown in
// between.
void SprecherkartenPageModel::schleifeWeiter(std::uint64_t runde)
{
    QPointer<SprecherkartenPageModel> self(this);
    schleifenTimer_ = app_.clock().after(kartenTakt, [self, runde] {
        if (!self || runde != self->schleifenRunde_) return;
        // A window out of sight (in the tray, minimised) asks nothing; the loop waits on.
        if (!self->app_.platform().visible()) return self->schleifeWeiter(runde);
        const std::uint64_t nummer = ++self->kartenAnfrage_;
        self->app_.call<std::optional<std::string>>(
            [](SprecherEngine& engine) { return engine.sprecherkarten(); },
            [self, runde, nummer](AppModel&, std::exception_ptr error, std::optional<std::string> daten) {
                if (!self) return;
                // A failed or overtaken answer is not applied, yet the loop carries on after it.
                if (!error && nummer == self->kartenAnfrage_) self->kartenAnwenden(daten);
                // The next pause starts when this answer is in, so the loop's fetches never overlap.
                if (runde == self->schleifenRunde_) self->schleifeWeiter(runde);
            });
    });
}

// Takes over a whole reply; one that cannot be read changes nothing. A missing mode keeps the
// present one, while a missing current speaker clears the old one, since that means nobody is
// recognised now.
void SprecherkartenPageModel::kartenAnwenden(const std::optional<std::string>& daten)
{
    auto antwort = kartenAntwortLesen(daten);
    if (!antwort) return;
    // Compared before the move, because the vector is emptied by it. The result decides on
    // kartenChanged, which is sent last, when tiles and state already agree.
    const bool neueKarten = antwort->profiles != karten_;
    if (neueKarten) karten_ = std::move(antwort->profiles);
    if (antwort->mode) modus_ = *antwort->mode;
    aktuellID_ = std::move(antwort->currentID);
    aktuellName_ = std::move(antwort->currentName);
    for (const auto& karte : karten_)
        if (karte.photo && !fotos_.contains(*karte.photo)) fotoLaden(karte);
    neuZeigen();
    if (neueKarten) Q_EMIT kartenChanged();
}

// For answers of which only the cards are wanted: mode and recognised speaker stay as they are. An
// equal list ends here, without signals.
void SprecherkartenPageModel::kartenUebernehmen(std::vector<KarteInfo> karten)
{
    if (karten == karten_) return;
    karten_ = std::move(karten);
    for (const auto& karte : karten_)
        if (karte.photo && !fotos_.contains(*karte.photo)) fotoLaden(karte);
    neuZeigen();
    Q_EMIT kartenChanged();
}

void SprecherkartenPageModel::fotoLaden(const KarteInfo& karte)
{
    const std::string foto = *karte.photo;
    // One request per photo at a time: the loop's replies name the same photo again while it is
    // still on its way, and the insert fails then. The key is the card's photo value and not its
    // id, so a changed value is loaded anew.
    if (fotos_.contains(foto) || !fotosUnterwegs_.insert(foto).second) return;
    QPointer<SprecherkartenPageModel> self(this);
    std::string id = karte.id;
    app_.call<std::optional<QImage>>(
        [id](SprecherEngine& engine) -> asio::awaitable<std::optional<QImage>> {
            // Captures belong to the lambda object and not to the coroutine's frame; the local
            // copy gives the call a string that the frame itself holds.
            std::string karteID = id;
            const auto datei = co_await engine.sprecherFotoDatei(std::move(karteID));
            if (!datei) co_return std::nullopt;
            co_return kartenFotoLesen(*datei);
        },
        [self, foto](AppModel&, std::exception_ptr error, std::optional<QImage> bild) {
            if (!self) return;
            // Cleared before the result is looked at. Left in the set after a failure, the photo
            // would never be asked for again.
            self->fotosUnterwegs_.erase(foto);
            // A photo not found or unreadable is asked for again with the next reply.
            if (error || !bild) return;
            self->fotos_[foto] = SprecherFotos::shared().ablegen(std::move(*bild));
            self->neuZeigen();
        });
}

// Every change to cards, mode or photos ends here, so the tiles are rebuilt before changed tells
// the view to read the other properties.
void SprecherkartenPageModel::neuZeigen()
{
    kacheln_.assign(sprecherKacheln(karten_, modus_, aktuellID_, fotos_));
    Q_EMIT changed();
}

QVariantList SprecherkartenPageModel::ausgeblendet() const
{
    QVariantList out;
    for (const KarteInfo* karte : sprecherAusgeblendet(karten_))
        out.push_back(
            QVariantMap{{"id", QString::fromStdString(karte->id)}, {"name", QString::fromStdString(karte->name)}});
    return out;
}

// Null only when there are no cards. A chosen id that is not in the list falls back on the first
// card without being forgotten. The pointer leads into karten_ and must not be kept across a call
// that replaces the cards.
const KarteInfo* SprecherkartenPageModel::aktuelleKarte() const
{
    if (gewaehlt_)
        for (const auto& karte : karten_)
            if (karte.id == *gewaehlt_) return &karte;
    return karten_.empty() ? nullptr : &karten_.front();
}

QVariantMap SprecherkartenPageModel::aktuelleKarteDaten() const
{
    const KarteInfo* karte = aktuelleKarte();
    if (!karte) return {};
    return {{"id", QString::fromStdString(karte->id)}, {"name", QString::fromStdString(karte->name)}};
}

QVariantMap SprecherkartenPageModel::meldungDaten() const
{
    if (!meldung_) return {};
    return {{"ok", meldung_->ok}, {"text", QString::fromStdString(meldung_->text)}};
}

// An equal value sends no signal, as in the two setters below, so a view that writes back what it
// has just read causes no round of updates.
void SprecherkartenPageModel::setGewaehlt(std::optional<std::string> id)
{
    if (gewaehlt_ == id) return;
    gewaehlt_ = std::move(id);
    Q_EMIT changed();
}

void SprecherkartenPageModel::setMeldung(std::optional<Meldung> meldung)
{
    if (meldung_ == meldung) return;
    meldung_ = std::move(meldung);
    Q_EMIT changed();
}

void SprecherkartenPageModel::setArbeitet(bool arbeitet)
{
    if (arbeitet_ == arbeitet) return;
    arbeitet_ = arbeitet;
    Q_EMIT changed();
}

// The common way for every change sent to the engine. An exception is turned into an answer with
// an error text, so the callbacks have a single kind of failure to check. Once the page is gone,
// done is not called at all.
void SprecherkartenPageModel::antwortAbholen(std::function<asio::awaitable<AppAntwort>(SprecherEngine&)> op,
                                             std::function<void(SprecherkartenPageModel&, AppAntwort)> done)
{
    aenderungBeginnt();
    QPointer<SprecherkartenPageModel> self(this);
    app_.call<AppAntwort>(
        std::move(op), [self, done = std::move(done)](AppModel&, std::exception_ptr error, AppAntwort antwort) {
            if (!self) return;
            // An operation answers a value or a text and never throws; one that does counts as refused.
            if (error)
                antwort = AppAntwort::mitFehler(uiText(QT_TRANSLATE_NOOP("Kelvane", "Nicht verfügbar")).toStdString());
            done(*self, std::move(antwort));
        });
}

// Marks the new tile at once and asks the engine afterwards. A refusal puts back the mode from
// before the click and stores the error text for display.
void SprecherkartenPageModel::umschalten(const QString& modusText)
{
    const std::string modus = modusText.toStdString();
    const std::string vorher = modus_;
    modus_ = modus;
    neuZeigen();
    antwortAbholen([modus](SprecherEngine& engine) { return engine.sprecherWaehlen(modus); },
                   [vorher, modus](SprecherkartenPageModel& seite, AppAntwort antwort) {
                       if (antwort.fehler) {
                           seite.modus_ = vorher;
                           seite.umschaltFehler_ = antwort.fehler;
                           seite.neuZeigen();
                           return;
                       }
                       seite.umschaltFehler_.reset();
                       // The cards come before the notice, which looks up the name in the new
                       // list. kartenAnwenden has already sent changed by then, or returned early
                       // on an unreadable reply, so the page is shown once more for the notice.
                       seite.kartenAnwenden(antwort.daten);
                       seite.umschaltHinweis_ = sprecherWechselHinweis(modus, seite.karten_).toStdString();
                       seite.neuZeigen();
                   });
}

// An id without a card, or a card that cannot be encoded, sends nothing. The tile changes only
// with the engine's reply, unlike the mode in umschalten.
void SprecherkartenPageModel::sichtbarSetzen(const QString& idText, bool sichtbar)
{
    const std::string id = idText.toStdString();
    auto it = std::find_if(karten_.begin(), karten_.end(), [&](const KarteInfo& k) { return k.id == id; });
    if (it == karten_.end()) return;
    auto anfrage = sprecherSichtAnfrage(*it, sichtbar);
    if (!anfrage) return;
    antwortAbholen([anfrage = *anfrage](SprecherEngine& engine) { return engine.sprecherSpeichern(anfrage); },
                   [](SprecherkartenPageModel& seite, AppAntwort antwort) {
                       if (antwort.fehler) {
                           seite.umschaltFehler_ = antwort.fehler;
                           seite.neuZeigen();
                           return;
                       }
                       seite.kartenAnwenden(antwort.daten);
                   });
}

// Opens the editor on a copy, so a reply that replaces the cards meanwhile does not touch what is
// being typed. An unknown id neither opens an editor nor changes the choice.
void SprecherkartenPageModel::bearbeiten(const QString& idText)
{
    const std::string id = idText.toStdString();
    for (const auto& karte : karten_)
        if (karte.id == id) {
            editorOeffnen(sprecherEntwurfAus(karten_, karte, fotos_));
            setGewaehlt(id);
            return;
        }
}

void SprecherkartenPageModel::anlegen() { editorOeffnen(sprecherEntwurfNeu(karten_)); }

// Replaces an open editor. The old one is deleted later and not at once, because the view stays
// bound to it until editorChanged.
void SprecherkartenPageModel::editorOeffnen(SprecherEntwurf entwurf)
{
    if (editor_) editor_->deleteLater();
    std::vector<SprecherEditorModell::Stimme> stimmen;
    // The voice list, like the test for deleting below, needs the id and therefore has to come
    // before the working copy is moved into the editor.
    for (auto& s : stimmenListe(entwurf.id)) stimmen.push_back({std::move(s.wert), std::move(s.text)});
    QPointer<SprecherkartenPageModel> self(this);
    SprecherEditorModell::Aktion speichern = [self](SprecherEntwurf e, Antwort done) {
        if (self) self->karteSpeichern(std::move(e), std::move(done));
    };
    std::optional<SprecherEditorModell::Aktion> loeschen;
    // A new card has nothing to delete; without this closure the editor's loeschbar is false.
    if (!entwurf.id.empty())
        loeschen = [self](SprecherEntwurf e, Antwort done) {
            if (self) self->karteLoeschen(std::move(e), std::move(done));
        };
    editor_ = new SprecherEditorModell(std::move(entwurf), std::move(stimmen), std::move(speichern),
                                       std::move(loeschen), bildWaehler_, this);
    connect(editor_, &SprecherEditorModell::schliessen, this, &SprecherkartenPageModel::editorSchliessen);
    Q_EMIT editorChanged();
}

// Runs out of the editor's own signal, so deleting it directly would destroy the object while it
// is still sending. The pointer is cleared before editorChanged, so the view reads null.
void SprecherkartenPageModel::editorSchliessen()
{
    if (!editor_) return;
    editor_->deleteLater();
    editor_ = nullptr;
    Q_EMIT editorChanged();
}

QString SprecherkartenPageModel::initiale(const QString& name) const { return sprecherInitiale(name); }

QString SprecherkartenPageModel::farbe(int index) const { return sprecherFarbe(index).name(); }

// Saves in two steps, first the card and then its picture, because the picture needs the card's id
// and a new card has one only after the reply. The editor hears the outcome through done: an error
// text keeps it open, none closes it.
void SprecherkartenPageModel::karteSpeichern(SprecherEntwurf entwurf, Antwort done)
{
    std::set<std::string> vorher;
    // The ids from before the save show which card is new: with a and b before and a, b and c in
    // the reply, the new card is c.
    for (const auto& karte : karten_) vorher.insert(karte.id);
    auto anfrage = sprecherSpeicherAnfrage(entwurf);
    if (!anfrage) {
        done(uiText(QT_TRANSLATE_NOOP("Kelvane", "Nicht gespeichert")).toStdString());
        return;
    }
    antwortAbholen([anfrage = *anfrage](SprecherEngine& engine) { return engine.sprecherSpeichern(anfrage); },
                   [entwurf = std::move(entwurf), vorher = std::move(vorher),
                    done = std::move(done)](SprecherkartenPageModel& seite, AppAntwort antwort) mutable {
                       // After a refused save the picture is not sent and the cards stay as they
                       // are.
                       if (antwort.fehler) return done(antwort.fehler);
                       seite.kartenAnwenden(antwort.daten);
                       const bool neu = entwurf.id.empty();
                       std::optional<std::string> id;
                       if (!neu)
                           id = entwurf.id;
                       else
                           for (const auto& karte : seite.karten_)
                               if (vorher.empty() || !vorher.contains(karte.id)) {
                                   id = karte.id;
                                   break;
                               }
                       if (!id) return done(std::nullopt);
                       seite.fotoSenden(std::move(*id), std::move(entwurf), neu, std::move(done));
                   });
}

// Second step of a save. The new picture, if there is one, wins over the wish to remove the old
// one. A new card is chosen only here at the end; an existing one was already chosen when
// bearbeiten opened it.
void SprecherkartenPageModel::fotoSenden(std::string id, SprecherEntwurf entwurf, bool neu, Antwort done)
{
    auto fertig = [id, neu](SprecherkartenPageModel& seite, const Antwort& done) {
        if (neu) seite.setGewaehlt(id);
        done(std::nullopt);
    };
    // With the picture untouched there is nothing to send, and the save finishes within this call.
    if (!entwurf.neuesBild && !entwurf.bildEntfernen) return fertig(*this, done);
    // None from here on means that the picture is to be removed, as the check above let only that
    // case through without a new one.
    std::optional<std::string> bild = std::move(entwurf.neuesBild);
    antwortAbholen([id, bild](SprecherEngine& engine) { return engine.sprecherFoto(id, bild); },
                   [fertig, done = std::move(done)](SprecherkartenPageModel& seite, AppAntwort antwort) {
                       // The card itself is saved; only the picture failed.
                       if (antwort.fehler) return done(antwort.fehler);
                       seite.kartenAnwenden(antwort.daten);
                       fertig(seite, done);
                   });
}

void SprecherkartenPageModel::karteLoeschen(SprecherEntwurf entwurf, Antwort done)
{
    const std::string id = entwurf.id;
    antwortAbholen([id](SprecherEngine& engine) { return engine.sprecherLoeschen(id); },
                   [id, done = std::move(done)](SprecherkartenPageModel& seite, AppAntwort antwort) {
                       if (antwort.fehler) return done(antwort.fehler);
                       seite.kartenAnwenden(antwort.daten);
                       // Only the deleted card's own choice is cleared, and aktuelleKarte then
                       // answers the first card. Another chosen card stays chosen.
                       if (seite.gewaehlt_ == id) seite.setGewaehlt(std::nullopt);
                       done(std::nullopt);
                   });
}

// Keeps a copy of the clone, so the open question does not depend on the card list, which the loop
// may replace meanwhile. An unknown voice id opens no question.
void SprecherkartenPageModel::klonLoeschenFragen(const QString& voiceIDText)
{
    const KarteInfo* karte = aktuelleKarte();
    if (!karte || !karte->appClones) return;
    for (const auto& klon : *karte->appClones)
        if (klon.voiceID == voiceIDText.toStdString()) {
            loeschen_ = klon;
            Q_EMIT changed();
            return;
        }
}

void SprecherkartenPageModel::klonLoeschenBestaetigen()
{
    auto klon = std::move(loeschen_);
    // Moving from an optional leaves it engaged, so it needs the reset to close the question. That
    // happens before the request goes out, and a second confirmation finds nothing to delete.
    loeschen_.reset();
    Q_EMIT changed();
    if (klon) klonEndgueltigLoeschen(std::move(*klon));
}

void SprecherkartenPageModel::klonLoeschenAbbrechen()
{
    if (!loeschen_) return;
    loeschen_.reset();
    Q_EMIT changed();
}

// The busy flag is set before the request and taken back first thing in the answer, so it falls
// after a refusal as well as after success.
void SprecherkartenPageModel::klonEndgueltigLoeschen(KlonInfo klon)
{
    const KarteInfo* karte = aktuelleKarte();
    if (!karte) return;
    const std::string id = karte->id;
    setArbeitet(true);
    antwortAbholen([id, stimme = klon.voiceID](SprecherEngine& engine) { return engine.klonLoeschen(id, stimme); },
                   [](SprecherkartenPageModel& seite, AppAntwort antwort) {
                       seite.setArbeitet(false);
                       if (antwort.fehler) return seite.setMeldung(Meldung{false, *antwort.fehler});
                       // Of this reply only the cards are used, so mode and recognised speaker are
                       // left alone.
                       if (auto karten = kartenAntwortLesen(antwort.daten))
                           seite.kartenUebernehmen(std::move(karten->profiles));
                       seite.setMeldung(Meldung{
                           true, uiText(QT_TRANSLATE_NOOP("Kelvane", "Geklonte Stimme gelöscht.")).toStdString()});
                   });
}

} // namespace kelvane
