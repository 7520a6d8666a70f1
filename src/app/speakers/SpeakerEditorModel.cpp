/*
 * Holds the draft of one card while the user edits it and hands copies of it to the save and
 * remove actions it was given. The simple setters touch only the editor's own state and signal
 * real differences, so nothing reaches the engine before save or remove. Both pass through run,
 * which asks to be closed on success and keeps the editor open with the error text on failure.
 */
#include "app/speakers/SpeakerEditorModel.hpp"

#include <QFile>
#include <QPointer>
#include <QVariantMap>

#include "app/base/UiText.hpp"
#include "app/speakers/SpeakerFace.hpp"
#include "app/speakers/SpeakerPhotos.hpp"

namespace kelvane {

// The focus flag reads draft_, not the parameter, which has been moved from by then; a new card
// starts with the cursor in the name.
SpeakerEditorModel::SpeakerEditorModel(SpeakerDraft draft, std::vector<VoiceChoice> voices, Action save,
                                       std::optional<Action> remove,
                                       std::function<std::optional<std::string>()> pictureChoose, QObject* parent)
    : QObject(parent), draft_(std::move(draft)), voices_(std::move(voices)), save_(std::move(save)),
      delete_(std::move(remove)), pictureChoose_(std::move(pictureChoose)), nameFocus_(draft_.id.empty())
{
}

QString SpeakerEditorModel::heading() const
{
    return isNew() ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Neuer Sprecher"))
                   : uiText(QT_TRANSLATE_NOOP("Kelvane", "Sprecher bearbeiten"));
}

QString SpeakerEditorModel::buttonText() const
{
    return isNew() ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Anlegen"))
                   : uiText(QT_TRANSLATE_NOOP("Kelvane", "Speichern"));
}

QVariantList SpeakerEditorModel::voices() const
{
    QVariantList out;
    for (const auto& s : voices_)
        out.push_back(QVariantMap{{"value", QString::fromStdString(s.value)}, {"text", s.text}});
    return out;
}

// Yields -1, no selection, when the draft's voice is not among those offered.
int SpeakerEditorModel::voiceIndex() const
{
    for (std::size_t i = 0; i < voices_.size(); ++i)
        if (voices_[i].value == draft_.voice) return static_cast<int>(i);
    return -1;
}

// A removal hides the picture here although the draft still holds its address.
QString SpeakerEditorModel::photo() const
{
    if (draft_.pictureRemove || !draft_.photo) return {};
    return *draft_.photo;
}

void SpeakerEditorModel::setName(const QString& name)
{
    if (draft_.name == name) return;
    draft_.name = name;
    Q_EMIT changed();
}

void SpeakerEditorModel::setColour(int colour)
{
    if (draft_.colour == colour) return;
    draft_.colour = colour;
    Q_EMIT changed();
}

void SpeakerEditorModel::setVoice(const QString& voice)
{
    if (draft_.voice == voice.toStdString()) return;
    draft_.voice = voice.toStdString();
    Q_EMIT changed();
}

void SpeakerEditorModel::setVisible(bool shown)
{
    if (draft_.visible == shown) return;
    draft_.visible = shown;
    Q_EMIT changed();
}

void SpeakerEditorModel::setRemoveAsk(bool ask)
{
    if (deleteAsk_ == ask) return;
    deleteAsk_ = ask;
    Q_EMIT changed();
}

void SpeakerEditorModel::setNameFocus(bool focus)
{
    if (nameFocus_ == focus) return;
    nameFocus_ = focus;
    Q_EMIT changed();
}

void SpeakerEditorModel::pictureChoose()
{
    if (!pictureChoose_) return;
    const auto path = pictureChoose_();
    if (path) pictureFile(QString::fromStdString(*path));
}

bool SpeakerEditorModel::pictureFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    return pictureSet(bytes.toStdString());
}

// Decodes first, so a file that is no picture leaves the draft as it was. The undecoded bytes are
// what gets saved; the decoded image serves the preview. A new picture also cancels an earlier
// removal.
bool SpeakerEditorModel::pictureSet(std::string bytes)
{
    auto picture = speakerPictureRead(bytes);
    if (!picture) return false;
    draft_.photo = SpeakerPhotos::shared().store(std::move(*picture));
    draft_.newPicture = std::move(bytes);
    draft_.pictureRemove = false;
    Q_EMIT changed();
    return true;
}

void SpeakerEditorModel::pictureRemove()
{
    draft_.pictureRemove = true;
    // A picture chosen earlier must go, because photoSend would otherwise upload it instead of
    // removing the old one.
    draft_.newPicture.reset();
    Q_EMIT changed();
}

// Trims only for the check: a name of three spaces is refused, while the draft keeps the text as
// typed.
void SpeakerEditorModel::save()
{
    if (speakerNameTrimmed(draft_.name).isEmpty()) {
        nameFocus_ = true;
        error_ = uiText(QT_TRANSLATE_NOOP("Kelvane", "Bitte einen Namen eingeben.")).toStdString();
        Q_EMIT changed();
        return;
    }
    run(save_);
}

void SpeakerEditorModel::remove()
{
    deleteAsk_ = false;
    if (delete_) run(*delete_);
    // Needed for a card without a remove action too, where run does not signal that the question
    // has closed.
    Q_EMIT changed();
}

void SpeakerEditorModel::run(const Action& action)
{
    if (!action) return;
    // Set before the action starts, because the answer can come within the call itself, as when
    // cardSave gets no request to send.
    working_ = true;
    Q_EMIT changed();
    QPointer<SpeakerEditorModel> self(this);
    // The copy as it is now: what the user changes while the call runs is not part of it.
    action(draft_, [self](std::optional<std::string> answer) {
        if (!self) return;
        // An answer without text also clears the error of an earlier attempt.
        self->error_ = std::move(answer);
        self->working_ = false;
        Q_EMIT self->changed();
        if (!self->error_) Q_EMIT self->closeRequested();
    });
}

void SpeakerEditorModel::cancel() { Q_EMIT closeRequested(); }

QString SpeakerEditorModel::deleteTitle() const
{
    // Uses the name as currently typed, which may differ from the stored one.
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "„%1“ löschen?")).arg(draft_.name);
}

} // namespace kelvane
