#pragma once

// What the live page binds to: the app model's session, scene, partial text, sentences and
// delay turned into finished texts and colours (LiveTexts), and the page's actions. It keeps
// no state of its own besides the rows, which follow the model's sentences by their number.
//
// Thread safety: a QObject of the GUI thread, like the app model it reads.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <string>
#include <vector>

#include <QtQml/qqmlregistration.h>

#include "app/base/LiveTexts.hpp"
#include "app/model/AppModel.hpp"
#include "app/model/RecordListModel.hpp"

namespace kelvane {

class LivePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap bar READ bar NOTIFY barChanged)
    Q_PROPERTY(int sceneIndex READ sceneIndex NOTIFY barChanged)
    Q_PROPERTY(QStringList sceneLabels READ sceneLabels CONSTANT)
    Q_PROPERTY(QString sourceLine READ sourceLine NOTIFY sourceChanged)
    Q_PROPERTY(QString listHeader READ listHeader NOTIFY sourceChanged)
    Q_PROPERTY(QString partialText READ partialText NOTIFY partialChanged)
    Q_PROPERTY(bool partialItalic READ partialItalic NOTIFY partialChanged)
    Q_PROPERTY(QVariantList controlChoices READ controlChoices NOTIFY controlChanged)
    Q_PROPERTY(int controlIndex READ controlIndex NOTIFY controlChanged)
    Q_PROPERTY(QString meanDelay READ meanDelay NOTIFY meanDelayChanged)
    Q_PROPERTY(bool hasSentences READ hasSentences NOTIFY sentencesChanged)
    Q_PROPERTY(qint64 lastSeq READ lastSeq NOTIFY sentencesChanged)
    Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
    Q_PROPERTY(bool endAsk READ endAsk NOTIFY endAskChanged)
    // What failed and is not mended (a microphone pulled out, a store not written), as the
    // status page lists it.
    Q_PROPERTY(QStringList hints READ hints NOTIFY hintsChanged)

public:
    explicit LivePageModel(AppModel& model, QObject* parent = nullptr);
    // The page's model in `engine`, made when a page first asks: for the engine's AppModel;
    // the engine owns it.
    static LivePageModel* create(QQmlEngine* engine, QJSEngine*);

    using Rows = RecordListModel<LiveTexts::SentenceRowView>;
    const Rows& rows() const { return rows_; }
    const LiveTexts::ControlBar& controlBar() const { return bar_; }
    const std::vector<LiveTexts::Choice>& choices() const { return choices_; }

    QVariantMap bar() const;
    QStringList hints() const;
    int sceneIndex() const;
    QStringList sceneLabels() const;
    QString sourceLine() const;
    QString listHeader() const;
    // What is being heard as it came; the fixed texts in its place (italic) in the interface language.
    QString partialText() const;
    bool partialItalic() const { return partial_.italic; }
    QVariantList controlChoices() const;
    int controlIndex() const;
    QString meanDelay() const { return QString::fromStdString(meanDelay_); }
    bool hasSentences() const { return !model_.sentences().empty(); }
    qint64 lastSeq() const { return model_.sentences().empty() ? -1 : model_.sentences().back().seq; }

    // Within this time after "Beenden" took the place of "Start" (a start of one's own, a
    // resumed service), a click on it is the tail of the click that started: no end.
    static constexpr double stopLock = 1.0;
    // The stored "Nicht mehr fragen" of the question before the end.
    static constexpr const char* withoutQuestionKey = "frage.sitzungBeenden.aus";

    Q_INVOKABLE void start() { model_.startSession(); }
    Q_INVOKABLE void pause() { model_.pauseSession(); }
    Q_INVOKABLE void resume() { model_.resumeSession(); }
    // "Beenden": ends a live service only after the question (unless the technician turned it
    // off), and never within stopLock of the button's change.
    Q_INVOKABLE void stop();
    // Start, or Weiter while paused: the one key for getting the service going.
    Q_INVOKABLE void startOrResume();
    // Pause, or Weiter while paused.
    Q_INVOKABLE void togglePause();
    bool endAsk() const { return endAsk_; }
    Q_INVOKABLE void endConfirm(bool notMoreAsk);
    Q_INVOKABLE void endCancel();
    Q_INVOKABLE void chooseScene(int index);
    Q_INVOKABLE void chooseControl(int index);
    Q_INVOKABLE void clear() { model_.clearSentences(); }

    static QVariantMap rowVariant(const LiveTexts::SentenceRowView& row);
    static NumberFormat localeFormat();

Q_SIGNALS:
    void barChanged();
    void sourceChanged();
    void partialChanged();
    void controlChanged();
    void meanDelayChanged();
    void sentencesChanged();
    void endAskChanged();
    void hintsChanged();

private:
    std::vector<std::string> hints_;
    // Why the running service recognises nothing, from the status.
    std::optional<std::string> recognitionProblem() const;
    void updateBar();
    void updatePartial();
    void updateChoices();
    void updateMeanDelay();
    void updateRows();
    QObject* rowsObject() { return &rows_; }

    AppModel& model_;
    Rows rows_;
    LiveTexts::ControlBar bar_;
    LiveTexts::PartialLine partial_;
    std::vector<LiveTexts::Choice> choices_;
    std::string meanDelay_;
    // What recognises the sermon, from the status; empty before the first service.
    std::string recognizerName_;
    // When "Beenden" last came on screen; the question before the end is open.
    double stopVisibleSince_ = 0;
    bool endAsk_ = false;
};

} // namespace kelvane
