/*
 * Holds the working copy of one card while it is edited and runs the save and delete closures on
 * it. The setters announce only real changes; speichern() and loeschen() go through ausfuehren(),
 * which keeps the model busy until the closure answers. An answer without an error text asks for
 * the sheet to close, while an error leaves it open with the copy untouched.
 */
#include "app/speakers/SprecherEditorModell.hpp"

#include <QFile>
#include <QPointer>
#include <QVariantMap>

#include "app/shell/UiText.hpp"
#include "app/speakers/SprecherFotos.hpp"
#include "app/speakers/SprecherGesicht.hpp"

namespace kelvane {

// nameFokus_ reads the member entwurf_, since the parameter has been moved from by then; entwurf_
// must therefore be declared before it. A card without an id starts with the focus in the name
// field.
SprecherEditorModell::SprecherEditorModell(SprecherEntwurf entwurf, std::vector<Stimme> stimmen, Aktion speichern,
                                           std::optional<Aktion> loeschen,
                                           std::function<std::optional<std::string>()> bildWaehlen, QObject* parent)
    : QObject(parent), entwurf_(std::move(entwurf)), stimmen_(std::move(stimmen)), speichern_(std::move(speichern)),
      loeschen_(std::move(loeschen)), bildWaehlen_(std::move(bildWaehlen)), nameFokus_(entwurf_.id.empty())
{
}

QString SprecherEditorModell::titel() const
{
    return neu() ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Neuer Sprecher"))
                 : uiText(QT_TRANSLATE_NOOP("Kelvane", "Sprecher bearbeiten"));
}

QString SprecherEditorModell::knopf() const
{
    return neu() ? uiText(QT_TRANSLATE_NOOP("Kelvane", "Anlegen")) : uiText(QT_TRANSLATE_NOOP("Kelvane", "Speichern"));
}

QVariantList SprecherEditorModell::stimmen() const
{
    QVariantList out;
    for (const auto& s : stimmen_)
        out.push_back(QVariantMap{{"wert", QString::fromStdString(s.wert)}, {"text", s.text}});
    return out;
}

int SprecherEditorModell::stimmeIndex() const
{
    for (std::size_t i = 0; i < stimmen_.size(); ++i)
        if (stimmen_[i].wert == entwurf_.stimme) return static_cast<int>(i);
    // No entry matches the draft's voice.
    return -1;
}

QString SprecherEditorModell::foto() const
{
    // The draft keeps its address while a removal is pending; only the flag hides the picture.
    if (entwurf_.bildEntfernen || !entwurf_.foto) return {};
    return *entwurf_.foto;
}

void SprecherEditorModell::setName(const QString& name)
{
    // Stops a two-way binding from echoing the same value back and forth.
    if (entwurf_.name == name) return;
    entwurf_.name = name;
    Q_EMIT changed();
}

void SprecherEditorModell::setFarbe(int farbe)
{
    if (entwurf_.farbe == farbe) return;
    entwurf_.farbe = farbe;
    Q_EMIT changed();
}

void SprecherEditorModell::setStimme(const QString& stimme)
{
    if (entwurf_.stimme == stimme.toStdString()) return;
    entwurf_.stimme = stimme.toStdString();
    Q_EMIT changed();
}

void SprecherEditorModell::setSichtbar(bool sichtbar)
{
    if (entwurf_.sichtbar == sichtbar) return;
    entwurf_.sichtbar = sichtbar;
    Q_EMIT changed();
}

void SprecherEditorModell::setLoeschenFragen(bool fragen)
{
    if (loeschenFragen_ == fragen) return;
    loeschenFragen_ = fragen;
    Q_EMIT changed();
}

void SprecherEditorModell::setNameFokus(bool fokus)
{
    if (nameFokus_ == fokus) return;
    nameFokus_ = fokus;
    Q_EMIT changed();
}

void SprecherEditorModell::bildWaehlen()
{
    // Calling an empty std::function would throw.
    if (!bildWaehlen_) return;
    const auto pfad = bildWaehlen_();
    if (pfad) bildDatei(QString::fromStdString(*pfad));
}

bool SprecherEditorModell::bildDatei(const QString& pfad)
{
    QFile file(pfad);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    return bildSetzen(bytes.toStdString());
}

bool SprecherEditorModell::bildSetzen(std::string bytes)
{
    // Decoded before anything is touched, so a failed read leaves the draft as it was.
    auto bild = sprecherBildLesen(bytes);
    if (!bild) return false;
    entwurf_.foto = SprecherFotos::shared().ablegen(std::move(*bild));
    // The draft keeps the bytes as read, while the preview shows the reduced picture. They may be
    // moved only now, after decoding.
    entwurf_.neuesBild = std::move(bytes);
    // A newly chosen picture cancels an earlier removal, just as bildEntfernen() drops a chosen
    // picture.
    entwurf_.bildEntfernen = false;
    Q_EMIT changed();
    return true;
}

void SprecherEditorModell::bildEntfernen()
{
    entwurf_.bildEntfernen = true;
    entwurf_.neuesBild.reset();
    Q_EMIT changed();
}

void SprecherEditorModell::speichern()
{
    // A name of blanks alone is refused before the closure runs, so the model never turns busy for
    // it.
    if (sprecherNameGetrimmt(entwurf_.name).isEmpty()) {
        nameFokus_ = true;
        fehler_ = uiText(QT_TRANSLATE_NOOP("Kelvane", "Bitte einen Namen eingeben.")).toStdString();
        Q_EMIT changed();
        return;
    }
    ausfuehren(speichern_);
}

void SprecherEditorModell::loeschen()
{
    loeschenFragen_ = false;
    if (loeschen_) ausfuehren(*loeschen_);
    // Needed for the closed question even when there is no delete closure to run.
    Q_EMIT changed();
}

void SprecherEditorModell::ausfuehren(const Aktion& aktion)
{
    if (!aktion) return;
    // Set before the call because the closure may answer at once; set afterwards, it would
    // overwrite the answer's false and leave the model busy.
    arbeitet_ = true;
    Q_EMIT changed();
    // Turns null when the model is destroyed, so an answer that comes after that is dropped.
    QPointer<SprecherEditorModell> self(this);
    // The copy as it is now: what the user changes while the call runs is not part of it.
    aktion(entwurf_, [self](std::optional<std::string> antwort) {
        if (!self) return;
        // Replaces any earlier message, including the request for a name; none clears it.
        self->fehler_ = std::move(antwort);
        self->arbeitet_ = false;
        Q_EMIT self->changed();
        if (!self->fehler_) Q_EMIT self->schliessen();
    });
}

void SprecherEditorModell::abbrechen() { Q_EMIT schliessen(); }

QString SprecherEditorModell::loeschenTitel() const
{
    return uiText(QT_TRANSLATE_NOOP("Kelvane", "„%1“ löschen?")).arg(entwurf_.name);
}

} // namespace kelvane
