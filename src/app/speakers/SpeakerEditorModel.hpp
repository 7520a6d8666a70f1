#pragma once

// The card editor's sheet: the working copy, the error under the form, the busy flag while a
// save or delete runs, the delete question and the name field's focus. It never calls the
// engine: saving and deleting are the page's closures, which answer an error text or none, and
// the sheet closes exactly when they answer none. A failed save keeps the working copy as it is.
//
// Thread safety: a QObject of the GUI thread; the closures answer there.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtQml/qqmlregistration.h>

#include "app/speakers/SpeakerDraft.hpp"

namespace kelvane {

class SpeakerEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kommt von SpeakerCardsPageModel.editor")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString buttonText READ buttonText CONSTANT)
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(bool deletable READ deletable CONSTANT)
    Q_PROPERTY(QVariantList voices READ voices CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(int colour READ colour WRITE setColour NOTIFY changed)
    Q_PROPERTY(QString voice READ voice WRITE setVoice NOTIFY changed)
    Q_PROPERTY(int voiceIndex READ voiceIndex NOTIFY changed)
    Q_PROPERTY(bool cardVisible READ cardVisible WRITE setVisible NOTIFY changed)
    Q_PROPERTY(QString photo READ photo NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(bool deleteAsk READ deleteAsk WRITE setRemoveAsk NOTIFY changed)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY changed)
    Q_PROPERTY(bool nameFocus READ nameFocus WRITE setNameFocus NOTIFY changed)

public:
    using Answer = std::function<void(std::optional<std::string>)>;
    using Action = std::function<void(SpeakerDraft, Answer)>;
    struct VoiceChoice {
        std::string value;
        QString text;
    };

    // `remove` none: a card that cannot be deleted here (a new one). `pictureChoose` answers the
    // chosen file's path, none when the chooser was cancelled.
    SpeakerEditorModel(SpeakerDraft draft, std::vector<VoiceChoice> voices, Action save, std::optional<Action> remove,
                       std::function<std::optional<std::string>()> pictureChoose, QObject* parent = nullptr);

    const SpeakerDraft& draft() const { return draft_; }
    QString heading() const;
    QString buttonText() const;
    bool isNew() const { return draft_.id.empty(); }
    bool deletable() const { return delete_.has_value() && !draft_.id.empty(); }
    QVariantList voices() const;
    QString name() const { return draft_.name; }
    int colour() const { return draft_.colour; }
    QString voice() const { return QString::fromStdString(draft_.voice); }
    int voiceIndex() const;
    bool cardVisible() const { return draft_.visible; }
    // The preview's picture; empty while none or while it is to be removed.
    QString photo() const;
    QString error() const { return QString::fromStdString(error_.value_or("")); }
    bool working() const { return working_; }
    bool deleteAsk() const { return deleteAsk_; }
    bool nameFocus() const { return nameFocus_; }

    void setName(const QString& name);
    void setColour(int colour);
    void setVoice(const QString& voice);
    void setVisible(bool on);
    void setRemoveAsk(bool ask);
    void setNameFocus(bool on);

    Q_INVOKABLE void pictureChoose();
    // The picture of a file; a file that cannot be read or is no picture changes nothing.
    Q_INVOKABLE bool pictureFile(const QString& path);
    // The bytes as read from a file, for the tests and the chooser.
    bool pictureSet(std::string bytes);
    Q_INVOKABLE void pictureRemove();
    Q_INVOKABLE void save();
    Q_INVOKABLE void remove();
    Q_INVOKABLE void cancel();
    // The delete question's title with the name as typed now.
    QString deleteTitle() const;

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    void run(const Action& action);

    SpeakerDraft draft_;
    const std::vector<VoiceChoice> voices_;
    const Action save_;
    const std::optional<Action> delete_;
    const std::function<std::optional<std::string>()> pictureChoose_;
    std::optional<std::string> error_;
    bool working_ = false;
    bool deleteAsk_ = false;
    bool nameFocus_ = false;
};

} // namespace kelvane
