#pragma once

// The speaker cards page: the cards as the engine last reported them, the speaker mode and who
// speaks now, the loaded card photos, the "Wer spricht?" bar, the card editor and the deletion
// of a voice clone. While the page shows, it loads the cards at once, after every undo or redo
// (AppModel::cardsVersion) and 1.5 s after each answer; a hidden page, or one in a window out
// of sight, asks nothing. An answer
// of a load that a newer card request overtook is dropped, so a slow poll never brings back
// the state before a click. Every change is sent to the engine and its answer replaces the
// cards; a refused switch puts the earlier choice back.
//
// Thread safety: a QObject of the GUI thread; engine answers come back there.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QtQml/qqmlregistration.h>
#include <boost/asio/awaitable.hpp>

#include "app/model/RecordListModel.hpp"
#include "app/speakers/AccountVoices.hpp"
#include "app/speakers/SpeakerCardsAnswer.hpp"
#include "app/speakers/SpeakerEditorModel.hpp"
#include "app/speakers/SpeakerStrip.hpp"
#include "core/pipeline/TimerClock.hpp"

class QJSEngine;
class QQmlEngine;

namespace kelvane {

class AppModel;
class SpeakerEngine;
class AccountView;
class PlatformCard;
class SampleEnrolment;

class SpeakerCardsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* tiles READ tilesModel CONSTANT)
    Q_PROPERTY(QVariantList hiddenCards READ hiddenCards NOTIFY changed)
    Q_PROPERTY(int cardsCount READ cardsCount NOTIFY changed)
    Q_PROPERTY(QString headExtra READ headExtra NOTIFY changed)
    Q_PROPERTY(QString switchHint READ switchHint NOTIFY changed)
    Q_PROPERTY(QString switchError READ switchError NOTIFY changed)
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QVariantMap currentCard READ currentCardData NOTIFY changed)
    Q_PROPERTY(QVariantMap notice READ noticeData NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(QString cloneDeleteName READ cloneDeleteName NOTIFY changed)
    Q_PROPERTY(kelvane::SpeakerEditorModel* editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(kelvane::AccountVoices* accountVoices READ accountVoices CONSTANT)
    // The sample, enrolment and clone sections, made on first use.
    Q_PROPERTY(kelvane::SampleEnrolment* sample READ sample CONSTANT)
    Q_MOC_INCLUDE("app/speakers/SampleEnrolment.hpp")

public:
    using Answer = std::function<void(std::optional<std::string>)>;

    SpeakerCardsPageModel(AppModel& app, QObject* parent = nullptr);
    // The page's model in `engine`, made when a page first asks: for the engine's AppModel;
    // the engine owns it.
    static SpeakerCardsPageModel* create(QQmlEngine* engine, QJSEngine*);
    ~SpeakerCardsPageModel() override;

    // The page came on screen or left it (counted: a scene may show it twice).
    Q_INVOKABLE void shown(bool on);
    bool isShown() const { return shown_ > 0; }

    // The bar.
    Q_INVOKABLE void toggle(const QString& mode);
    Q_INVOKABLE void visibleSet(const QString& id, bool visible);
    Q_INVOKABLE void edit(const QString& id);
    Q_INVOKABLE void createTile();
    Q_INVOKABLE void editorClose();
    // The badge's initial and palette colour, for the editor's live preview.
    Q_INVOKABLE QString initials(const QString& name) const;
    Q_INVOKABLE QString colour(int index) const;

    // A clone's delete button asks first; only the confirmation deletes.
    Q_INVOKABLE void cloneDeleteAsk(const QString& voiceID);
    Q_INVOKABLE void cloneDeleteConfirm();
    Q_INVOKABLE void cloneDeleteCancel();

    // The page's state, for the sections of the sample check and enrolment as well.
    const std::vector<SpeakerCardInfo>& cards() const { return cards_; }
    const std::string& modeValue() const { return mode_; }
    const std::optional<std::string>& currentCardID() const { return currentID_; }
    const std::optional<std::string>& currentCardName() const { return currentName_; }
    const std::optional<std::string>& chosen() const { return chosen_; }
    void setChosen(std::optional<std::string> id);
    // The card `chosen` names, else the first; none without cards.
    const SpeakerCardInfo* currentCard() const;
    // Takes over only the card list (the enrolment's answer).
    void cardsAdopt(std::vector<SpeakerCardInfo> cards);
    struct Notice {
        bool ok = false;
        std::string text;
        bool operator==(const Notice&) const = default;
    };
    const std::optional<Notice>& noticeValue() const { return notice_; }
    void setNotice(std::optional<Notice> notice);
    bool working() const { return working_; }
    void setWorking(bool working);
    // The command line's presets: --klon-datei, --klon-einverstanden; and whether this edition
    // may make clones itself.
    const std::optional<std::string>& startFile() const { return startFile_; }
    bool startAgreed() const { return startAgreed_; }
    bool cloneAllowed() const { return cloneAllowed_; }
    const SpeakerPhotoAddresses& photos() const { return photos_; }
    const std::vector<SpeakerTile>& tileRows() const { return tiles_.rows(); }
    const std::optional<CloneInfo>& cloneDelete() const { return delete_; }
    const std::optional<std::string>& switchHintValue() const { return switchHint_; }
    const std::optional<std::string>& switchErrorValue() const { return switchError_; }

    // Applies a cards reply: the cards when they differ, the mode when given, who speaks now
    // always; photos not loaded yet are fetched.
    void cardsApply(const std::optional<std::string>& data);
    std::vector<SpeakerVoiceChoice> voicesList(const std::string& id) const { return speakerVoicesList(cards_, id); }
    // The editor's closures: `done` gets none on success, else the text to show.
    void cardSave(SpeakerDraft draft, Answer done);
    void cardDelete(SpeakerDraft draft, Answer done);
    void deleteClonePermanently(CloneInfo clone);
    // The picture chooser of the editor (the tests set their own).
    void setPictureChooser(std::function<std::optional<std::string>()> chooser)
    {
        pictureChooser_ = std::move(chooser);
    }

    SpeakerEditorModel* editor() const { return editor_; }
    AccountVoices* accountVoices() const { return account_; }
    SampleEnrolment* sample();
    QVariantList hiddenCards() const;
    int cardsCount() const { return static_cast<int>(cards_.size()); }
    QString headExtra() const { return speakerHeadExtra(mode_, currentName_); }
    QString switchHint() const { return QString::fromStdString(switchHint_.value_or("")); }
    QString switchError() const { return QString::fromStdString(switchError_.value_or("")); }
    QString mode() const { return QString::fromStdString(mode_); }
    QVariantMap currentCardData() const;
    QVariantMap noticeData() const;
    QString cloneDeleteName() const { return delete_ ? QString::fromStdString(delete_->name) : QString(); }
    // Engine calls of the card list so far (for the figures).
    std::uint64_t cardsRequests() const { return cardsRequest_; }

Q_SIGNALS:
    void changed();
    void editorChanged();
    void cardsChanged();
    // The page came on screen or left it.
    void shownChanged();

private:
    void load();
    void accountFollow();
    void loopNext(std::uint64_t round);
    // A change goes out: loads still under way are from before it and are dropped.
    void changeBegins() { ++cardsRequest_; }
    void photoLoad(const SpeakerCardInfo& card);
    void newShow();
    void editorOpen(SpeakerDraft draft);
    void answerCollect(std::function<boost::asio::awaitable<AppAnswer>(SpeakerEngine&)> op,
                       std::function<void(SpeakerCardsPageModel&, AppAnswer)> done);
    void photoSend(std::string id, SpeakerDraft draft, bool updated, Answer done);
    QObject* tilesModel() { return &tiles_; }

    AppModel& app_;
    std::vector<SpeakerCardInfo> cards_;
    std::string mode_ = "auto";
    std::optional<std::string> currentID_;
    std::optional<std::string> currentName_;
    std::optional<std::string> chosen_;
    SpeakerPhotoAddresses photos_;
    std::set<std::string> photosInFlight_;
    std::optional<std::string> switchHint_;
    std::optional<std::string> switchError_;
    std::optional<Notice> notice_;
    bool working_ = false;
    std::optional<CloneInfo> delete_;
    std::optional<std::string> startFile_;
    bool startAgreed_ = false;
    bool cloneAllowed_ = true;

    RecordListModel<SpeakerTile> tiles_;
    SpeakerEditorModel* editor_ = nullptr;
    AccountVoices* account_ = nullptr;
    SampleEnrolment* sample_ = nullptr;
    PlatformCard* online_ = nullptr;
    AccountView* accountView_ = nullptr;
    std::function<std::optional<std::string>()> pictureChooser_;

    int shown_ = 0;
    // Raised at each show and hide: a reload timer of an earlier showing never fires again.
    std::uint64_t loopsRound_ = 0;
    ClockTimerPtr loopsTimer_;
    // The latest request of the card list; a load answer with another number is dropped.
    std::uint64_t cardsRequest_ = 0;
};

} // namespace kelvane
