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

#include "app/speakers/SprecherEntwurf.hpp"

namespace kelvane {

class SprecherEditorModell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kommt von SprecherkartenPageModel.editor")
    Q_PROPERTY(QString titel READ titel CONSTANT)
    Q_PROPERTY(QString knopf READ knopf CONSTANT)
    Q_PROPERTY(bool neu READ neu CONSTANT)
    Q_PROPERTY(bool loeschbar READ loeschbar CONSTANT)
    Q_PROPERTY(QVariantList stimmen READ stimmen CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(int farbe READ farbe WRITE setFarbe NOTIFY changed)
    Q_PROPERTY(QString stimme READ stimme WRITE setStimme NOTIFY changed)
    Q_PROPERTY(int stimmeIndex READ stimmeIndex NOTIFY changed)
    Q_PROPERTY(bool sichtbar READ sichtbar WRITE setSichtbar NOTIFY changed)
    Q_PROPERTY(QString foto READ foto NOTIFY changed)
    Q_PROPERTY(QString fehler READ fehler NOTIFY changed)
    Q_PROPERTY(bool arbeitet READ arbeitet NOTIFY changed)
    Q_PROPERTY(bool loeschenFragen READ loeschenFragen WRITE setLoeschenFragen NOTIFY changed)
    Q_PROPERTY(QString loeschenTitel READ loeschenTitel NOTIFY changed)
    Q_PROPERTY(bool nameFokus READ nameFokus WRITE setNameFokus NOTIFY changed)

public:
    using Antwort = std::function<void(std::optional<std::string>)>;
    using Aktion = std::function<void(SprecherEntwurf, Antwort)>;
    struct Stimme {
        std::string wert;
        QString text;
    };

    // `loeschen` none: a card that cannot be deleted here (a new one). `bildWaehlen` answers the
    // chosen file's path, none when the chooser was cancelled.
    SprecherEditorModell(SprecherEntwurf entwurf, std::vector<Stimme> stimmen, Aktion speichern,
                         std::optional<Aktion> loeschen, std::function<std::optional<std::string>()> bildWaehlen,
                         QObject* parent = nullptr);

    const SprecherEntwurf& entwurf() const { return entwurf_; }
    QString titel() const;
    QString knopf() const;
    bool neu() const { return entwurf_.id.empty(); }
    bool loeschbar() const { return loeschen_.has_value() && !entwurf_.id.empty(); }
    QVariantList stimmen() const;
    QString name() const { return entwurf_.name; }
    int farbe() const { return entwurf_.farbe; }
    QString stimme() const { return QString::fromStdString(entwurf_.stimme); }
    int stimmeIndex() const;
    bool sichtbar() const { return entwurf_.sichtbar; }
    // The preview's picture; empty while none or while it is to be removed.
    QString foto() const;
    QString fehler() const { return QString::fromStdString(fehler_.value_or("")); }
    bool arbeitet() const { return arbeitet_; }
    bool loeschenFragen() const { return loeschenFragen_; }
    bool nameFokus() const { return nameFokus_; }

    void setName(const QString& name);
    void setFarbe(int farbe);
    void setStimme(const QString& stimme);
    void setSichtbar(bool sichtbar);
    void setLoeschenFragen(bool fragen);
    void setNameFokus(bool fokus);

    Q_INVOKABLE void bildWaehlen();
    // The picture of a file; a file that cannot be read or is no picture changes nothing.
    Q_INVOKABLE bool bildDatei(const QString& pfad);
    // The bytes as read from a file, for the tests and the chooser.
    bool bildSetzen(std::string bytes);
    Q_INVOKABLE void bildEntfernen();
    Q_INVOKABLE void speichern();
    Q_INVOKABLE void loeschen();
    Q_INVOKABLE void abbrechen();
    // The delete question's title with the name as typed now.
    QString loeschenTitel() const;

Q_SIGNALS:
    void changed();
    void schliessen();

private:
    void ausfuehren(const Aktion& aktion);

    SprecherEntwurf entwurf_;
    const std::vector<Stimme> stimmen_;
    const Aktion speichern_;
    const std::optional<Aktion> loeschen_;
    const std::function<std::optional<std::string>()> bildWaehlen_;
    std::optional<std::string> fehler_;
    bool arbeitet_ = false;
    bool loeschenFragen_ = false;
    bool nameFokus_ = false;
};

} // namespace kelvane
