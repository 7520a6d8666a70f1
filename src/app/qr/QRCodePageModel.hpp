#pragma once

// What the QR page binds to: the address in the code and as text, the address choice with its
// two stored flags, the hints, the copy and print actions and the notice's preview inputs. It
// follows the app model's status and addresses and the account's listener link, and sends
// changed() only when what the page shows is different, so a status stream that repeats itself
// redraws nothing.
//
// Thread safety: a QObject of the GUI thread, like the app model it reads.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QtQml/qqmlregistration.h>

#include "app/qr/QRAnsicht.hpp"
#include "core/pipeline/TimerClock.hpp"

class QJSEngine;
class QPrinter;
class QQmlEngine;

namespace kelvane {

class AppModel;
class PlattformKarte;
struct PlattformAnsicht;

class QRCodePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool auswahlDa READ auswahlDa NOTIFY changed)
    Q_PROPERTY(int modus READ modus WRITE setModus NOTIFY changed)
    Q_PROPERTY(QString adresse READ adresse NOTIFY changed)
    Q_PROPERTY(bool adresseGueltig READ adresseGueltig NOTIFY changed)
    // {da, text, farbton}
    Q_PROPERTY(QVariantMap ipHinweis READ ipHinweis NOTIFY changed)
    Q_PROPERTY(QVariantMap gastZeile READ gastZeile NOTIFY changed)
    Q_PROPERTY(bool onlineAus READ onlineAus NOTIFY changed)
    Q_PROPERTY(QString kopierenText READ kopierenText NOTIFY changed)
    Q_PROPERTY(bool druckbar READ druckbar NOTIFY changed)
    Q_PROPERTY(QString druckHinweis READ druckHinweis NOTIFY changed)
    // The notice's Wi-Fi line as typed; empty in online mode.
    Q_PROPERTY(QString aushangWifi READ aushangWifi NOTIFY changed)
    Q_PROPERTY(bool aushangOnline READ aushangOnline NOTIFY changed)
    Q_PROPERTY(QString wlanName READ wlanName WRITE setWlanName NOTIFY changed)
    Q_PROPERTY(QString wlanPlatzhalter READ wlanPlatzhalter NOTIFY changed)

public:
    static constexpr double kopiertSekunden = 1.5;

    // `online`, when given, brings the account's listener link (kontoLink).
    QRCodePageModel(AppModel& app, PlattformKarte* online, QObject* parent = nullptr);
    // The page's model in `engine`, made when the page first asks: for the engine's AppModel,
    // following its online-sending card; the engine owns it.
    static QRCodePageModel* create(QQmlEngine* engine, QJSEngine*);
    // The account's listener link while the service is sent online through it.
    static std::optional<std::string> kontoLink(const std::optional<PlattformAnsicht>& online);

    const QRAnsicht& ansicht() const { return ansicht_; }
    bool auswahlDa() const { return ansicht_.auswahlDa; }
    int modus() const { return static_cast<int>(ansicht_.modus); }
    QString adresse() const { return QString::fromStdString(ansicht_.adresse); }
    bool adresseGueltig() const { return ansicht_.adresseGueltig; }
    QVariantMap ipHinweis() const;
    QVariantMap gastZeile() const;
    bool onlineAus() const { return ansicht_.onlineAus; }
    QString kopierenText() const { return QString::fromStdString(ansicht_.kopierenText); }
    bool druckbar() const { return ansicht_.druckbar; }
    QString druckHinweis() const { return QString::fromStdString(ansicht_.druckHinweis); }
    QString aushangWifi() const { return QString::fromStdString(ansicht_.aushangWifi.value_or("")); }
    bool aushangOnline() const { return ansicht_.aushangOnline; }
    QString wlanName() const { return QString::fromStdString(eingaben_.wlanName); }
    QString wlanPlatzhalter() const { return QString::fromStdString(ansicht_.wlanPlatzhalter); }
    // How often the page was told to redraw, for the tests of the calm.
    std::uint64_t meldungen() const { return meldungen_; }

    // The account's listener link while the service is sent online (send path online and a link
    // known), else none; whoever owns the online-sending model keeps it current.
    void setKontoLink(std::optional<std::string> link);

    // 0 name, 1 IP address, 2 online; another number changes nothing.
    Q_INVOKABLE void setModus(int modus);
    Q_INVOKABLE void setWlanName(const QString& name);
    Q_INVOKABLE void kopieren();
    // The notice through the print dialog, or into druckDatei without one.
    Q_INVOKABLE void drucken();
    Q_INVOKABLE void einschalten();

    // Set: printing writes this PDF file and shows no dialog (KELVANELIVE_DRUCK_PDF).
    std::optional<std::string> druckDatei;
    // The print dialog; true to print. Tests replace it.
    std::function<bool(QPrinter&)> druckDialog;

Q_SIGNALS:
    void changed();

private:
    void neu();

    AppModel& app_;
    QREingaben eingaben_;
    QRAnsicht ansicht_;
    std::uint64_t meldungen_ = 0;
    int kopiertOffen_ = 0;
    std::vector<ClockTimerPtr> kopiertTimer_;
};

} // namespace kelvane
