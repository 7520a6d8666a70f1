/*
 * Keeps the sample and clone sections of the cards page in step with the engine. Calls to the
 * engine go through `app_.call`; their answers land in this object's fields, and `changed` then
 * makes QML read `enrolmentData` and `cloneData` anew. A new file or card passes through
 * `checkKey` and `runCheck`, and `canEnrol` combines that result with the consent and the busy
 * flags before `enrolmentStart` may send anything. A finished recording enters by `setFile`, the
 * same door as a chosen file. Answers may arrive late, so callbacks hold a QPointer, and checks
 * and recording requests also carry a number.
 */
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

// The context must be the same "Kelvane" that the QT_TRANSLATE_NOOP marks carry, or the lookup
// finds no entry and returns the source text.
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
    // UTF-8 from here on; `sampleQ` turns it back for display, so umlauts in a path survive the
    // round trip.
    return path.toStdString();
}

// Halves away from zero, written with its sign when negative.
std::string sampleWhole(double value) { return std::to_string(static_cast<long long>(std::round(value))); }

// The running length is read from the engine this often while a recording runs and the page shows.
constexpr double recordingPacer = 0.5;

} // namespace

// Minutes are not folded into hours: 102.9 s gives "1:42" and 3725 s gives "62:05".
std::string recordingRunText(double seconds)
{
    // Negative lengths count as 0. Rounding down keeps the display from showing a second that has
    // not fully passed.
    const auto whole = static_cast<long long>(std::floor(std::max(0.0, seconds)));
    char time[32];
    std::snprintf(time, sizeof time, "%lld:%02lld", whole / 60, whole % 60);
    return sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnahme läuft · %1")).arg(QString::fromLatin1(time)).toStdString();
}

std::string sampleVerdictText(const SampleCheck& check)
{
    std::string parts =
        durationText(check.speechSeconds) + sampleTr(QT_TRANSLATE_NOOP("Kelvane", " Sprache")).toStdString();
    // A missing measurement drops its part together with the separator; a value of -18.6 is
    // written as -19.
    if (check.lufs) parts += " · " + sampleWhole(*check.lufs) + " LUFS";
    // The share is a fraction, so 0.934 becomes 93 before the percent text.
    if (check.speechShare)
        parts += " · " + sampleWhole(*check.speechShare * 100) +
                 sampleTr(QT_TRANSLATE_NOOP("Kelvane", " % Rede")).toStdString();
    // The macro only marks the literal for extraction and yields it unchanged; the translation
    // happens in the `sampleTr` call below.
    const char* head = check.ok ? QT_TRANSLATE_NOOP("Kelvane", "Sample passt · ")
                                : QT_TRANSLATE_NOOP("Kelvane", "Sample passt nicht · ");
    return sampleTr(head).toStdString() + parts;
}

// Takes the starting file, consent and clone option from the page, then listens to it. The page
// and the model are held by reference and must outlive this object.
SampleEnrolment::SampleEnrolment(AppModel& app, SpeakerCardsPageModel& pageModel, QObject* parent)
    : QObject(parent), app_(app), page_(pageModel)
{
    file_ = page_.startFile();
    agreed_ = page_.startAgreed();
    clone_ = page_.cloneAllowed();
    connect(&page_, &SpeakerCardsPageModel::changed, this, &SampleEnrolment::pageChanged);
    connect(&page_, &SpeakerCardsPageModel::cardsChanged, this, &SampleEnrolment::pageChanged);
    // Polling is tied to the visible page: hiding it cancels the timer but sends no stop to the
    // engine. On return one question is asked, and its answer restarts the polling through
    // `recordingApply` if a recording is under way.
    connect(&page_, &SpeakerCardsPageModel::shownChanged, this, [this] {
        if (recordingTimer_) recordingTimer_->cancel();
        recordingTimer_.reset();
        if (page_.isShown()) recordingAsk([](SpeakerEngine& e) { return e.sampleRecording(); });
    });
    // A start file may already be set, and no signal has announced it, so the first check is begun
    // by hand.
    runCheck();
    // `shownChanged` reports later changes only; a page already on screen needs its first question
    // here, since `recordingToggle` does nothing until a state is known.
    if (page_.isShown()) recordingAsk([](SpeakerEngine& e) { return e.sampleRecording(); });
}

SampleEnrolment::~SampleEnrolment()
{
    if (recordingTimer_) recordingTimer_->cancel();
}

// Identifies the pair a check belongs to: file "/a.wav" with card "k1" gives "/a.wav|k1". With
// neither it is "|", which still differs from the unset `checked_` before the first check.
std::string SampleEnrolment::checkKey() const
{
    const SpeakerCardInfo* card = page_.currentCard();
    return file_.value_or("") + "|" + (card ? card->id : "");
}

void SampleEnrolment::pageChanged()
{
    // The current card may have changed another way (the editor, a deletion): check again.
    if (checked_ != checkKey()) runCheck();
    // Sent even when the pair is the same, because `enrolmentData` also shows the page's cards,
    // notice and busy flag.
    Q_EMIT changed();
}

// Starts over for the current pair: clears the old result, then asks the engine if both a file and
// a card exist.
void SampleEnrolment::runCheck()
{
    // Stored before any signal goes out, so a listener that leads back to `pageChanged` finds the
    // pair already handled and starts no second check.
    checked_ = checkKey();
    // Counted up before the early return too: when the file is dropped, an answer still on its way
    // for the old pair no longer matches.
    const auto number = ++checkNumber_;
    check_.reset();
    checkError_.reset();
    checksJust_ = false;
    const SpeakerCardInfo* card = page_.currentCard();
    if (!file_ || !card) {
        Q_EMIT changed();
        return;
    }
    // Holds `canEnrol` at false until the answer for this number is in.
    checksJust_ = true;
    Q_EMIT changed();
    // Copies, because the card pointer belongs to the page and its list may be replaced before the
    // call runs.
    const std::string id = card->id;
    const std::string path = *file_;
    QPointer<SampleEnrolment> self(this);
    app_.call<AppAnswer>([id, path](SpeakerEngine& e) { return e.cloneSampleCheck(id, path); },
                         [self, number](AppModel&, std::exception_ptr error, AppAnswer answer) {
                             // A check of a pair that is no longer shown is dropped.
                             if (!self || number != self->checkNumber_) return;
                             self->checksJust_ = false;
                             if (error) answer = AppAnswer::withError("Prüfung fehlgeschlagen");
                             // An answer that carries no error but cannot be read as a check sets
                             // neither field: `enrolmentData` then reports "keine", and enrolling
                             // with a clone stays blocked.
                             if (answer.error)
                                 self->checkError_ = answer.error;
                             else if (auto check = checkAnswerRead(answer))
                                 self->check_ = check->check;
                             Q_EMIT self->changed();
                         });
}

void SampleEnrolment::cardChoose(const QString& id)
{
    const SpeakerCardInfo* card = page_.currentCard();
    // Picking the current card again must not cost the user the file and the consent.
    if (card && card->id == id.toStdString()) return;
    // File and consent go before the card changes. If `setChosen` signals at once, `pageChanged`
    // would otherwise check the old speaker's file against the new card.
    file_.reset();
    agreed_ = false;
    page_.setNotice(std::nullopt);
    page_.setChosen(id.toStdString());
    // Skipped when `pageChanged` has already run the check for the new pair.
    if (checked_ != checkKey()) runCheck();
    Q_EMIT changed();
}

void SampleEnrolment::sampleChoose()
{
    auto path = fileChooser_ ? fileChooser_() : sampleFileDialog();
    // A cancelled dialog leaves the earlier file, its check and the notice as they were.
    if (path) setFile(std::move(path));
}

// Common entry for a chosen, a recorded and a dropped sample (nullopt). It leaves the consent
// alone; callers that want it withdrawn do so themselves.
void SampleEnrolment::setFile(std::optional<std::string> path)
{
    page_.setNotice(std::nullopt);
    file_ = std::move(path);
    if (checked_ != checkKey()) runCheck();
    Q_EMIT changed();
}

void SampleEnrolment::setClone(bool on)
{
    // An unchanged value sends no signal, so a control that writes back what it has just read does
    // not loop.
    if (!page_.cloneAllowed() || on == clone_) return;
    clone_ = on;
    Q_EMIT changed();
}

void SampleEnrolment::setAgreed(bool on)
{
    if (on == agreed_) return;
    agreed_ = on;
    Q_EMIT changed();
}

// The verdict and the consent matter for cloning alone. With a check that came back not ok,
// `clone_` false still gives true, while `clone_` true gives false. A check still running blocks
// both ways.
bool SampleEnrolment::canEnrol() const
{
    if (!file_) return false;
    if (page_.working() || checksJust_) return false;
    if (!clone_) return true;
    if (!agreed_) return false;
    return check_ && check_->ok;
}

void SampleEnrolment::enrolmentStart()
{
    const SpeakerCardInfo* card = page_.currentCard();
    // Asked again here because QML can call this whatever the button shows; `canEnrol` does not
    // look at the card, hence the separate test.
    if (!file_ || !card || !canEnrol()) return;
    // Set before the call, so a second start is refused by `canEnrol` while this one is pending.
    page_.setWorking(true);
    page_.setNotice(std::nullopt);
    const std::string id = card->id;
    const std::string path = *file_;
    // Option and consent are frozen now; toggling them during the run does not alter what is sent.
    const bool cloning = clone_;
    const bool agreed = agreed_;
    QPointer<SampleEnrolment> self(this);
    app_.call<AppAnswer>(
        [id, path, cloning, agreed](SpeakerEngine& e) { return e.voiceClone(id, path, cloning, agreed); },
        [self](AppModel&, std::exception_ptr error, AppAnswer answer) {
            if (!self) return;
            auto& s = *self;
            // Released before the outcome is looked at, so the early return on an error cannot
            // leave the page busy.
            s.page_.setWorking(false);
            if (error) answer = AppAnswer::withError("Einlernen fehlgeschlagen");
            if (answer.error) {
                // The file and the consent stay for another try.
                s.page_.setNotice(SpeakerCardsPageModel::Notice{false, *answer.error});
                return;
            }
            const auto wasRead = readSpeakerCardsAnswer(answer);
            // The cards are adopted even if the clone failed, since the enrolment itself went
            // through and the card has changed.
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
                // The consent covered this clone; the next one needs a fresh tick.
                s.agreed_ = false;
            } else {
                // Stands when the engine gave no reason or its data could not be read. File and
                // consent are kept here, so the user can try again.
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
    // One listening sample at a time, and none for a card without an assigned voice.
    if (!card || previewRunning_ || card->elevenVoiceID.empty()) return;
    // Doubles as the busy flag and as the language that `cloneData` reports to the page.
    previewRunning_ = language.toStdString();
    Q_EMIT changed();
    const std::string voice = card->elevenVoiceID;
    const std::string code = *previewRunning_;
    QPointer<SampleEnrolment> self(this);
    app_.call<AppAnswer>([voice, code](SpeakerEngine& e) { return e.clonePreview(voice, code); },
                         [self](AppModel&, std::exception_ptr error, AppAnswer answer) {
                             if (!self) return;
                             // Cleared whatever the outcome, or a failed request would block later
                             // ones.
                             self->previewRunning_.reset();
                             if (error) answer = AppAnswer::withError("Hörprobe fehlgeschlagen");
                             if (answer.error) {
                                 self->page_.setNotice(SpeakerCardsPageModel::Notice{false, *answer.error});
                             } else if (answer.data) {
                                 // Stored before playing and before `probeReady`, whose listeners
                                 // fetch the bytes through `probe()`.
                                 self->probe_ = *answer.data;
                                 // Made on first need; a player given through `setPlayer` is kept.
                                 if (!self->player_) self->player_ = makePulsePreviewPlayer();
                                 self->player_->playSample(self->probe_);
                                 Q_EMIT self->probeReady();
                             }
                             Q_EMIT self->changed();
                         });
}

void SampleEnrolment::recordingToggle()
{
    // Nothing can be toggled until the engine has reported a state, or while a start or stop is
    // unanswered.
    if (recordingWorking_ || !recording_) return;
    const bool running = recording_->running;
    // A missing input prevents a start only; a running recording can still be stopped.
    if (!running && recording_->missingInput) return;
    recordingWorking_ = true;
    if (!running) page_.setNotice(std::nullopt);
    Q_EMIT changed();
    if (running)
        recordingAsk([](SpeakerEngine& e) { return e.stopSampleRecording(); });
    else
        recordingAsk([](SpeakerEngine& e) { return e.startSampleRecording(); }, true);
}

void SampleEnrolment::recordingAsk(std::function<boost::asio::awaitable<AppSampleRecording>(SpeakerEngine&)> op,
                                   bool start)
{
    // Polls, starts and stops share one counter, so the latest request wins. If poll 7 is out when
    // stop 8 is sent, answer 7 is dropped and `recordingWorking_` holds until 8 arrives.
    const std::uint64_t number = ++recordingRequest_;
    QPointer<SampleEnrolment> self(this);
    app_.call<AppSampleRecording>(std::move(op),
                                  [self, number, start](AppModel&, std::exception_ptr error, AppSampleRecording state) {
                                      // A poll that a start or stop overtook says nothing new.
                                      if (!self || number != self->recordingRequest_) return;
                                      self->recordingWorking_ = false;
                                      if (error) {
                                          // Builds on the last known state, so a failed poll does
                                          // not make a running recording look finished.
                                          state = self->recording_.value_or(AppSampleRecording{});
                                          state.error = "Aufnahme fehlgeschlagen";
                                      }
                                      self->recordingApply(std::move(state), start);
                                  });
}

// Follows one recording to its end. Number 4 running sets `ownRecording_` to 4; stopped without
// file or error keeps it, so polling goes on; the report with the file passes it to `setFile` and
// clears the number.
void SampleEnrolment::recordingApply(AppSampleRecording state, bool start)
{
    // A recording under way is this section's, also one found when the page came back.
    if (state.running) ownRecording_ = state.number;
    std::optional<std::string> newFile;
    if (!state.running && ownRecording_ && state.number == *ownRecording_) {
        if (state.file) {
            newFile = state.file->string();
            // Clearing the number makes the file count once: a later report of the same recording
            // does not replace a sample chosen since.
            ownRecording_.reset();
        } else if (state.error) {
            page_.setNotice(SpeakerCardsPageModel::Notice{false, *state.error});
            ownRecording_.reset();
        }
    } else if (start && !state.running && state.error) {
        // A refused start: the recording before keeps its number.
        page_.setNotice(SpeakerCardsPageModel::Notice{false, *state.error});
    }
    // Moved only after file and error have been read from it, and before `setFile`, whose signals
    // let the page read the new state.
    recording_ = std::move(state);
    // The file of the recording is the sample as if it had been chosen: the check runs on it.
    if (newFile) setFile(std::move(newFile));
    // Comes after `ownRecording_` is settled, which decides whether another poll is due.
    recordingNext();
    Q_EMIT changed();
}

void SampleEnrolment::recordingNext()
{
    // The earlier timer goes first, so repeated answers do not pile up polls.
    if (recordingTimer_) recordingTimer_->cancel();
    recordingTimer_.reset();
    // Written but not yet reported counts as running: the file is still to come.
    if (!page_.isShown() || !ownRecording_) return;
    QPointer<SampleEnrolment> self(this);
    recordingTimer_ = app_.clock().after(recordingPacer, [self] {
        // A poll sent now would take a higher number and cause the pending start or stop answer to
        // be dropped. That answer calls `recordingNext` itself, so polling resumes.
        if (!self || self->recordingWorking_) return;
        self->recordingAsk([](SpeakerEngine& e) { return e.sampleRecording(); });
    });
}

QVariantMap SampleEnrolment::enrolmentData() const
{
    const SpeakerCardInfo* card = page_.currentCard();
    if (!card) return {{"present", false}};
    QVariantList cards;
    int index = 0;
    for (const auto& k : page_.cards()) {
        // The size before appending is this card's position: with two entries already in the list,
        // the index is 2.
        if (k.id == card->id) index = cards.size();
        cards << QVariantMap{{"text", sampleQ(k.name)}, {"tag", sampleQ(k.id)}};
    }
    // A running check outranks an error, and an error outranks a result.
    QString checkKind = "keine";
    if (checksJust_)
        checkKind = "laeuft";
    else if (checkError_)
        checkKind = "fehler";
    else if (check_)
        checkKind = "ergebnis";
    QVariantList problems, warnings;
    if (check_) {
        for (const auto& p : check_->problems) problems << sampleQ(p);
        for (const auto& w : check_->warnings) warnings << sampleQ("⚠︎ " + w);
    }
    const auto& notice = page_.noticeValue();
    const std::string accountHost(Edition::accountBasis().host());
    // `recordEnabled` below mirrors the guards of `recordingToggle`, so the button is active just
    // when a press would act.
    const bool recording = recording_ && recording_->running;
    QString recordingText;
    if (recording)
        recordingText = sampleQ(recordingRunText(recording_->seconds));
    else if (ownRecording_)
        recordingText = sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnahme wird gespeichert …"));
    return {{"present", true},
            {"heading", sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Einlernen – %1")).arg(sampleQ(card->name))},
            {"cards", cards},
            {"cardIndex", index},
            {"fileName", file_ ? QFileInfo(sampleQ(*file_)).fileName() : QString()},
            {"checkKind", checkKind},
            {"checkError", sampleQ(checkError_.value_or(""))},
            {"verdict", check_ ? sampleQ(sampleVerdictText(*check_)) : QString()},
            {"verdictOk", check_ && check_->ok},
            {"problems", problems},
            {"warnings", warnings},
            {"cloneAllowed", page_.cloneAllowed()},
            {"accountDomain", sampleQ(accountHost)},
            {"cloning", clone_},
            {"agreed", agreed_},
            {"consentShown", clone_ && file_.has_value()},
            {"canEnrol", canEnrol()},
            {"working", page_.working()},
            {"notice", notice ? sampleQ(notice->text) : QString()},
            {"noticeOk", notice && notice->ok},
            {"recording", recording},
            {"recordButton", recording ? sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnahme beenden"))
                                       : sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Aufnehmen"))},
            {"recordEnabled", !recordingWorking_ && recording_ && (recording || !recording_->missingInput)},
            {"recordingText", recordingText},
            // The engine's reason in German, said in the window's language.
            {"recordReason", recording_ && !recording ? uiText(recording_->missingInput.value_or("")) : QString()},
            {"recordInput", recording_ ? sampleQ(recording_->input) : QString()}};
}

QVariantMap SampleEnrolment::cloneData() const
{
    const SpeakerCardInfo* card = page_.currentCard();
    // Absent clones are treated like an empty list here; the record itself keeps the two apart.
    const std::vector<CloneInfo> clones = card && card->appClones ? *card->appClones : std::vector<CloneInfo>{};
    if (!card || (card->elevenVoiceID.empty() && clones.empty())) return {{"present", false}};
    // Stays when the assigned voice is not among the clones listed for the card.
    QString assignedName = sampleTr(QT_TRANSLATE_NOOP("Kelvane", "Geklonte Stimme"));
    for (const auto& k : clones)
        if (k.assigned) {
            assignedName = sampleQ(k.name);
            break;
        }
    QVariantList rows;
    for (const auto& k : clones) {
        // The order of the `arg` calls matters: each fills the lowest marker left, first the date,
        // then the seconds. 95.6 s shows as 96, an unknown length as 0.
        const QString row = (k.assigned ? sampleTr(QT_TRANSLATE_NOOP("Kelvane", "zugewiesen"))
                                        : sampleTr(QT_TRANSLATE_NOOP("Kelvane", "nicht zugewiesen"))) +
                            sampleTr(QT_TRANSLATE_NOOP("Kelvane", " · angelegt %1 · %2 s Sample"))
                                .arg(dateText(sampleQ(k.createdAt)))
                                .arg(static_cast<long long>(std::round(k.sampleSeconds.value_or(0))));
        rows << QVariantMap{{"voiceID", sampleQ(k.voiceID)}, {"name", sampleQ(k.name)}, {"row", row}};
    }
    return {
        {"present", true},
        {"assignedShown", !card->elevenVoiceID.empty()},
        {"assigned", assignedName},
        {"consent",
         card->cloneConsentAt
             ? sampleTr(QT_TRANSLATE_NOOP("Kelvane", "bestätigt am %1")).arg(dateText(sampleQ(*card->cloneConsentAt)))
             : QString()},
        {"previewRunning", sampleQ(previewRunning_.value_or(""))},
        {"cloneRows", rows},
        {"working", page_.working()}};
}

} // namespace kelvane
