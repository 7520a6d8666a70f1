#include "app/speakers/SampleEnrolment.hpp"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <cmath>
#include <cstdio>

#include "app/base/UiText.hpp"
#include "app/model/AppModel.hpp"
#include "app/speakers/SpeakerTexts.hpp"
#include "core/edition/Edition.hpp"

namespace kelvane {

namespace {

QString sampleTr(const char* text) { return QCoreApplication::translate("Kelvane", text); }
QString sampleQ(const std::string& text) { return QString::fromStdString(text); }

// Qt's dialog for one audio file; none when cancelled.
std::optional<std::string> sampleFileDialog()
{
    const QString path = QFileDialog::getOpenFileName(
        nullptr, sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Sample für die Sprecherkarte: 1–3 Minuten, nur diese Person")),
        QString(),
        sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Audio")) + " (*.wav *.mp3 *.m4a *.mp4 *.aac *.aif *.aiff *.flac *.ogg)");
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

// Halves away from zero, written with its sign when negative.
std::string sampleWhole(double value) { return std::to_string(static_cast<long long>(std::round(value))); }

// The running length is read from the engine this often while a recording runs and the page shows.
constexpr double recordingPacer = 0.5;

} // namespace

std::string recordingRunText(double sekunden)
{
    const auto whole = static_cast<long long>(std::floor(std::max(0.0, sekunden)));
    char time[32];
    std::snprintf(time, sizeof time, "%lld:%02lld", whole / 60, whole % 60);
    return sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnahme läuft · %1")).arg(QString::fromLatin1(time)).toStdString();
}

std::string sampleVerdictText(const SampleCheck& check)
{
    std::string parts =
        durationText(check.speechSeconds) + sampleTr(QT_TRANSLATE_NOOP("Kelvane", " Sprache")).toStdString();
    if (check.lufs) parts += " · " + sampleWhole(*check.lufs) + " LUFS";
    if (check.speechShare)
        parts += " · " + sampleWhole(*check.speechShare * 100) +
                 sampleTr(QT_TRANSLATE_NOOP("Kelvane", " % Rede")).toStdString();
    const char* head = check.ok ? QT_TRANSLATE_NOOP("Kelvane", "Sample passt · ")
                                : QT_TRANSLATE_NOOP("Kelvane", "Sample passt nicht · ");
    return sampleTr(head).toStdString() + parts;
}

SampleEnrolment::SampleEnrolment(AppModel& app, SpeakerCardsPageModel& pageModel, QObject* parent)
    : QObject(parent), app_(app), page_(pageModel)
{
    file_ = page_.startFile();
    agreed_ = page_.startAgreed();
    clone_ = page_.klonenErlaubt();
    connect(&page_, &SpeakerCardsPageModel::changed, this, &SampleEnrolment::pageChanged);
    connect(&page_, &SpeakerCardsPageModel::cardsChanged, this, &SampleEnrolment::pageChanged);
    connect(&page_, &SpeakerCardsPageModel::gezeigtChanged, this, [this] {
        if (recordingTimer_) recordingTimer_->cancel();
        recordingTimer_.reset();
        if (page_.gezeigt()) recordingAsk([](SpeakerEngine& e) { return e.sampleRecording(); });
    });
    pruefen();
    if (page_.gezeigt()) recordingAsk([](SpeakerEngine& e) { return e.sampleRecording(); });
}

SampleEnrolment::~SampleEnrolment()
{
    if (recordingTimer_) recordingTimer_->cancel();
}

std::string SampleEnrolment::schluessel() const
{
    const SpeakerCardInfo* card = page_.currentCard();
    return file_.value_or("") + "|" + (card ? card->id : "");
}

void SampleEnrolment::pageChanged()
{
    // The current card may have changed another way (the editor, a deletion): check again.
    if (checked_ != schluessel()) pruefen();
    Q_EMIT changed();
}

void SampleEnrolment::pruefen()
{
    checked_ = schluessel();
    const auto nummer = ++pruefNumber_;
    check_.reset();
    pruefError_.reset();
    checksJust_ = false;
    const SpeakerCardInfo* card = page_.currentCard();
    if (!file_ || !card) {
        Q_EMIT changed();
        return;
    }
    checksJust_ = true;
    Q_EMIT changed();
    const std::string id = card->id;
    const std::string path = *file_;
    QPointer<SampleEnrolment> self(this);
    app_.call<AppAnswer>([id, path](SpeakerEngine& e) { return e.cloneSampleCheck(id, path); },
                         [self, nummer](AppModel&, std::exception_ptr error, AppAnswer answer) {
                             // A check of a pair that is no longer shown is dropped.
                             if (!self || nummer != self->pruefNumber_) return;
                             self->checksJust_ = false;
                             if (error) answer = AppAnswer::withError("Prüfung fehlgeschlagen");
                             if (answer.error)
                                 self->pruefError_ = answer.error;
                             else if (auto check = checkAnswerRead(answer))
                                 self->check_ = check->check;
                             Q_EMIT self->changed();
                         });
}

void SampleEnrolment::cardChoose(const QString& id)
{
    const SpeakerCardInfo* card = page_.currentCard();
    if (card && card->id == id.toStdString()) return;
    file_.reset();
    agreed_ = false;
    page_.setNotice(std::nullopt);
    page_.setChosen(id.toStdString());
    if (checked_ != schluessel()) pruefen();
    Q_EMIT changed();
}

void SampleEnrolment::sampleChoose()
{
    auto path = fileChooser_ ? fileChooser_() : sampleFileDialog();
    if (path) setFile(std::move(path));
}

void SampleEnrolment::setFile(std::optional<std::string> path)
{
    page_.setNotice(std::nullopt);
    file_ = std::move(path);
    if (checked_ != schluessel()) pruefen();
    Q_EMIT changed();
}

void SampleEnrolment::setClone(bool on)
{
    if (!page_.klonenErlaubt() || on == clone_) return;
    clone_ = on;
    Q_EMIT changed();
}

void SampleEnrolment::setAgreed(bool on)
{
    if (on == agreed_) return;
    agreed_ = on;
    Q_EMIT changed();
}

bool SampleEnrolment::kannEinlernen() const
{
    if (!file_) return false;
    if (page_.arbeitet() || checksJust_) return false;
    if (!clone_) return true;
    if (!agreed_) return false;
    return check_ && check_->ok;
}

void SampleEnrolment::enrolmentStart()
{
    const SpeakerCardInfo* card = page_.currentCard();
    if (!file_ || !card || !kannEinlernen()) return;
    page_.setWorking(true);
    page_.setNotice(std::nullopt);
    const std::string id = card->id;
    const std::string path = *file_;
    const bool klonen = clone_;
    const bool agreed = agreed_;
    QPointer<SampleEnrolment> self(this);
    app_.call<AppAnswer>(
        [id, path, klonen, agreed](SpeakerEngine& e) { return e.voiceClone(id, path, klonen, agreed); },
        [self](AppModel&, std::exception_ptr error, AppAnswer answer) {
            if (!self) return;
            auto& s = *self;
            s.page_.setWorking(false);
            if (error) answer = AppAnswer::withError("Einlernen fehlgeschlagen");
            if (answer.error) {
                // The file and the consent stay for another try.
                s.page_.setNotice(SpeakerCardsPageModel::Notice{false, *answer.error});
                return;
            }
            const auto wasRead = readSpeakerCardsAnswer(answer);
            if (wasRead) s.page_.cardsAdopt(wasRead->profiles);
            if (!s.clone_) {
                // Dropping the file clears the message line, so the line comes after it.
                s.setFile(std::nullopt);
                s.page_.setNotice(SpeakerCardsPageModel::Notice{
                    true, sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Eingelernt.")).toStdString()});
            } else if (wasRead && wasRead->clone && wasRead->clone->ok) {
                s.setFile(std::nullopt);
                s.page_.setNotice(SpeakerCardsPageModel::Notice{
                    true,
                    sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Eingelernt und Stimme geklont – Hörprobe unten anhören."))
                        .toStdString()});
                s.agreed_ = false;
            } else {
                std::string reason = sampleTr(QT_TRANSLATE_NOOP("Kelvane", "unbekannter Fehler")).toStdString();
                if (wasRead && wasRead->clone && wasRead->clone->error) reason = *wasRead->clone->error;
                s.page_.setNotice(SpeakerCardsPageModel::Notice{
                    false,
                    sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Eingelernt, aber nicht geklont: ")).toStdString() + reason});
            }
            Q_EMIT s.changed();
        });
}

void SampleEnrolment::previewPlay(const QString& language)
{
    const SpeakerCardInfo* card = page_.currentCard();
    if (!card || probeRunning_ || card->elevenVoiceID.empty()) return;
    probeRunning_ = language.toStdString();
    Q_EMIT changed();
    const std::string voice = card->elevenVoiceID;
    const std::string code = *probeRunning_;
    QPointer<SampleEnrolment> self(this);
    app_.call<AppAnswer>([voice, code](SpeakerEngine& e) { return e.clonePreview(voice, code); },
                         [self](AppModel&, std::exception_ptr error, AppAnswer answer) {
                             if (!self) return;
                             self->probeRunning_.reset();
                             if (error) answer = AppAnswer::withError("Hörprobe fehlgeschlagen");
                             if (answer.error) {
                                 self->page_.setNotice(SpeakerCardsPageModel::Notice{false, *answer.error});
                             } else if (answer.data) {
                                 self->probe_ = *answer.data;
                                 if (!self->player_) self->player_ = makePulsePreviewPlayer();
                                 self->player_->playSample(self->probe_);
                                 Q_EMIT self->probeReady();
                             }
                             Q_EMIT self->changed();
                         });
}

void SampleEnrolment::recordingToggle()
{
    if (recordingWorking_ || !recording_) return;
    const bool laeuft = recording_->running;
    if (!laeuft && recording_->missingInput) return;
    recordingWorking_ = true;
    if (!laeuft) page_.setNotice(std::nullopt);
    Q_EMIT changed();
    if (laeuft)
        recordingAsk([](SpeakerEngine& e) { return e.stopSampleRecording(); });
    else
        recordingAsk([](SpeakerEngine& e) { return e.startSampleRecording(); }, true);
}

void SampleEnrolment::recordingAsk(std::function<boost::asio::awaitable<AppSampleRecording>(SpeakerEngine&)> op,
                                   bool start)
{
    const std::uint64_t nummer = ++recordingRequest_;
    QPointer<SampleEnrolment> self(this);
    app_.call<AppSampleRecording>(std::move(op),
                                  [self, nummer, start](AppModel&, std::exception_ptr error, AppSampleRecording state) {
                                      // A poll that a start or stop overtook says nothing new.
                                      if (!self || nummer != self->recordingRequest_) return;
                                      self->recordingWorking_ = false;
                                      if (error) {
                                          state = self->recording_.value_or(AppSampleRecording{});
                                          state.error = "Aufnahme fehlgeschlagen";
                                      }
                                      self->recordingApply(std::move(state), start);
                                  });
}

void SampleEnrolment::recordingApply(AppSampleRecording state, bool start)
{
    // A recording under way is this section's, also one found when the page came back.
    if (state.running) ownRecording_ = state.number;
    std::optional<std::string> newFile;
    if (!state.running && ownRecording_ && state.number == *ownRecording_) {
        if (state.file) {
            newFile = state.file->string();
            ownRecording_.reset();
        } else if (state.error) {
            page_.setNotice(SpeakerCardsPageModel::Notice{false, *state.error});
            ownRecording_.reset();
        }
    } else if (start && !state.running && state.error) {
        // A refused start: the recording before keeps its number.
        page_.setNotice(SpeakerCardsPageModel::Notice{false, *state.error});
    }
    recording_ = std::move(state);
    // The file of the recording is the sample as if it had been chosen: the check runs on it.
    if (newFile) setFile(std::move(newFile));
    recordingNext();
    Q_EMIT changed();
}

void SampleEnrolment::recordingNext()
{
    if (recordingTimer_) recordingTimer_->cancel();
    recordingTimer_.reset();
    // Written but not yet reported counts as running: the file is still to come.
    if (!page_.gezeigt() || !ownRecording_) return;
    QPointer<SampleEnrolment> self(this);
    recordingTimer_ = app_.clock().after(recordingPacer, [self] {
        if (!self || self->recordingWorking_) return;
        self->recordingAsk([](SpeakerEngine& e) { return e.sampleRecording(); });
    });
}

QVariantMap SampleEnrolment::enrolmentData() const
{
    const SpeakerCardInfo* card = page_.currentCard();
    if (!card) return {{"da", false}};
    QVariantList cards;
    int index = 0;
    for (const auto& k : page_.cards()) {
        if (k.id == card->id) index = cards.size();
        cards << QVariantMap{{"text", sampleQ(k.name)}, {"tag", sampleQ(k.id)}};
    }
    QString pruefArt = "keine";
    if (checksJust_)
        pruefArt = "laeuft";
    else if (pruefError_)
        pruefArt = "fehler";
    else if (check_)
        pruefArt = "ergebnis";
    QVariantList probleme, warnungen;
    if (check_) {
        for (const auto& p : check_->problems) probleme << sampleQ(p);
        for (const auto& w : check_->warnings) warnungen << sampleQ("⚠︎ " + w);
    }
    const auto& notice = page_.noticeValue();
    const std::string konto(Edition::accountBasis().host());
    const bool recording = recording_ && recording_->running;
    QString recordingText;
    if (recording)
        recordingText = sampleQ(recordingRunText(recording_->seconds));
    else if (ownRecording_)
        recordingText = sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnahme wird gespeichert …"));
    return {{"da", true},
            {"titel", sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Einlernen – %1")).arg(sampleQ(card->name))},
            {"cards", cards},
            {"cardIndex", index},
            {"datei", file_ ? QFileInfo(sampleQ(*file_)).fileName() : QString()},
            {"pruefArt", pruefArt},
            {"pruefFehler", sampleQ(pruefError_.value_or(""))},
            {"urteil", check_ ? sampleQ(sampleVerdictText(*check_)) : QString()},
            {"urteilOk", check_ && check_->ok},
            {"probleme", probleme},
            {"warnungen", warnungen},
            {"klonenErlaubt", page_.klonenErlaubt()},
            {"kontoDomain", sampleQ(konto)},
            {"klonen", clone_},
            {"einverstanden", agreed_},
            {"zustimmungZeigen", clone_ && file_.has_value()},
            {"kannEinlernen", kannEinlernen()},
            {"arbeitet", page_.arbeitet()},
            {"meldung", notice ? sampleQ(notice->text) : QString()},
            {"meldungOk", notice && notice->ok},
            {"aufnahmeLaeuft", recording},
            {"aufnahmeKnopf", recording ? sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnahme beenden"))
                                        : sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnehmen"))},
            {"aufnahmeAn", !recordingWorking_ && recording_ && (recording || !recording_->missingInput)},
            {"aufnahmeText", recordingText},
            // The engine's reason in German, said in the window's language.
            {"aufnahmeGrund", recording_ && !recording ? uiText(recording_->missingInput.value_or("")) : QString()},
            {"aufnahmeEingang", recording_ ? sampleQ(recording_->input) : QString()}};
}

QVariantMap SampleEnrolment::cloneData() const
{
    const SpeakerCardInfo* card = page_.currentCard();
    const std::vector<CloneInfo> clones = card && card->appClones ? *card->appClones : std::vector<CloneInfo>{};
    if (!card || (card->elevenVoiceID.empty() && clones.empty())) return {{"da", false}};
    QString zugewiesen = sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Geklonte Stimme"));
    for (const auto& k : clones)
        if (k.assigned) {
            zugewiesen = sampleQ(k.name);
            break;
        }
    QVariantList rows;
    for (const auto& k : clones) {
        const QString row = (k.assigned ? sampleTr(QT_TRANSLATE_NOOP("Kelvane", "zugewiesen"))
                                        : sampleTr(QT_TRANSLATE_NOOP("Kelvane", "nicht zugewiesen"))) +
                            sampleTr(QT_TRANSLATE_NOOP("Kelvane", " · angelegt %1 · %2 s Sample"))
                                .arg(datumText(sampleQ(k.createdAt)))
                                .arg(static_cast<long long>(std::round(k.sampleSeconds.value_or(0))));
        rows << QVariantMap{{"voiceID", sampleQ(k.voiceID)}, {"name", sampleQ(k.name)}, {"zeile", row}};
    }
    return {
        {"da", true},
        {"zugewiesenZeigen", !card->elevenVoiceID.empty()},
        {"zugewiesen", zugewiesen},
        {"einverstaendnis",
         card->cloneConsentAt
             ? sampleTr(QT_TRANSLATE_NOOP("Kelvane", "bestätigt am %1")).arg(datumText(sampleQ(*card->cloneConsentAt)))
             : QString()},
        {"probeLaeuft", sampleQ(probeRunning_.value_or(""))},
        {"klone", rows},
        {"arbeitet", page_.arbeitet()}};
}

} // namespace kelvane
