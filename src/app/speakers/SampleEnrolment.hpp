#pragma once

// The speaker cards page's sections for the current card's sample and clones: the sample file
// and the engine's check of it, the option to clone the voice as well with the speaker's
// consent, the enrolment, the listening samples of the assigned voice and the list of the
// clones the application made. The card list, the chosen card, the result line and the busy
// flag are the cards page's (SpeakerCardsPageModel); the file, the check and the consent live here.
//
// The check runs whenever the pair (file, card) changes and at first; an answer for a pair that
// is no longer the current one is dropped. An enrolment sends `cloning` and `agreed` as
// they are when it starts.
//
// A sample may also be recorded live from the session's input through the engine: the state
// is read when the page comes on screen and every 0.5 s while a recording runs and the page
// shows; the file of the recording this section started becomes `file` as if it had been
// chosen. A listening sample that arrives goes to the player, which plays it to its end.
//
// Thread safety: a QObject of the GUI thread; engine answers come back there.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QtQml/qqmlregistration.h>
#include <boost/asio/awaitable.hpp>

#include "app/speakers/CheckAnswer.hpp"
#include "app/speakers/PreviewPlayer.hpp"
#include "app/speakers/SpeakerCardsPageModel.hpp"
#include "core/pipeline/TimerClock.hpp"
#include "engine/window/SpeakerEngine.hpp"

namespace kelvane {

class AppModel;
class SpeakerEngine;

// The check's verdict line: "Sample passt · 1:36 min Sprache · −19 LUFS · 93 % Rede".
std::string sampleVerdictText(const SampleCheck& check);
// The line beside the record button while it records: "Aufnahme läuft · 0:42".
std::string recordingRunText(double seconds);

class SampleEnrolment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kommt von SpeakerCardsPageModel.sample")
    Q_PROPERTY(QVariantMap enrolment READ enrolmentData NOTIFY changed)
    Q_PROPERTY(QVariantMap clones READ cloneData NOTIFY changed)

public:
    SampleEnrolment(AppModel& app, SpeakerCardsPageModel& pageModel, QObject* parent = nullptr);
    ~SampleEnrolment() override;

    // The card picker of the section: another card clears file, check and consent.
    Q_INVOKABLE void cardChoose(const QString& id);
    // Qt's file dialog (or the tests' chooser); a chosen file clears the result line.
    Q_INVOKABLE void sampleChoose();
    void setFileChooser(std::function<std::optional<std::string>()> chooser) { fileChooser_ = std::move(chooser); }
    void setFile(std::optional<std::string> path);
    Q_INVOKABLE void setClone(bool on);
    Q_INVOKABLE void setAgreed(bool on);
    Q_INVOKABLE void enrolmentStart();
    // "de" or "en".
    Q_INVOKABLE void previewPlay(const QString& language);
    // The player of the listening samples (the tests set their own); the default output when none is set.
    void setPlayer(PreviewPlayerPtr player) { player_ = std::move(player); }
    // The record button: starts a recording, or stops the one running.
    Q_INVOKABLE void recordingToggle();
    const std::optional<AppSampleRecording>& recording() const { return recording_; }
    bool recordingWorking() const { return recordingWorking_; }

    bool canEnrol() const;
    const std::optional<std::string>& file() const { return file_; }
    const std::optional<SampleCheck>& checkRow() const { return check_; }
    const std::optional<std::string>& checkError() const { return checkError_; }
    bool checksJust() const { return checksJust_; }
    bool cloning() const { return clone_; }
    bool agreed() const { return agreed_; }
    const std::optional<std::string>& previewRunning() const { return previewRunning_; }
    // The last listening sample's audio; handed to the player of the window.
    const std::string& probe() const { return probe_; }

    QVariantMap enrolmentData() const;
    QVariantMap cloneData() const;

Q_SIGNALS:
    void changed();
    // A listening sample arrived (its bytes in probe()).
    void probeReady();

private:
    std::string checkKey() const;
    void runCheck();
    void pageChanged();
    // `start`: the answer of a start, whose refusal is shown.
    void recordingAsk(std::function<boost::asio::awaitable<AppSampleRecording>(SpeakerEngine&)> op, bool start = false);
    void recordingApply(AppSampleRecording state, bool start);
    void recordingNext();

    AppModel& app_;
    SpeakerCardsPageModel& page_;
    std::function<std::optional<std::string>()> fileChooser_;
    std::optional<std::string> file_;
    std::optional<SampleCheck> check_;
    std::optional<std::string> checkError_;
    bool checksJust_ = false;
    bool clone_ = true;
    bool agreed_ = false;
    std::optional<std::string> previewRunning_;
    std::string probe_;
    // The (file, card) pair the last check ran for, and its number.
    std::optional<std::string> checked_;
    std::uint64_t checkNumber_ = 0;
    // Made at the first listening sample, kept while the section lives: it ends what plays
    // when the next sample comes.
    PreviewPlayerPtr player_;

    // The recording as the engine last reported it; the number of the one this section
    // started, until its file or failure is taken; the latest request (an older answer is
    // dropped); a start or stop under way.
    std::optional<AppSampleRecording> recording_;
    std::optional<std::uint64_t> ownRecording_;
    std::uint64_t recordingRequest_ = 0;
    bool recordingWorking_ = false;
    ClockTimerPtr recordingTimer_;
};

} // namespace kelvane
