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

#include "app/qr/QRView.hpp"
#include "core/pipeline/TimerClock.hpp"

class QJSEngine;
class QPrinter;
class QQmlEngine;

namespace kelvane {

class AppModel;
class PlatformCard;
struct PlatformView;

class QRCodePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool choiceDa READ choiceDa NOTIFY changed)
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(bool addressValid READ addressValid NOTIFY changed)
    // {da, text, tone}
    Q_PROPERTY(QVariantMap ipHint READ ipHint NOTIFY changed)
    Q_PROPERTY(QVariantMap guestRow READ guestRow NOTIFY changed)
    Q_PROPERTY(bool onlineOff READ onlineOff NOTIFY changed)
    Q_PROPERTY(QString copyText READ copyText NOTIFY changed)
    Q_PROPERTY(bool printable READ printable NOTIFY changed)
    Q_PROPERTY(QString printHint READ printHint NOTIFY changed)
    // The notice's Wi-Fi line as typed; empty in online mode.
    Q_PROPERTY(QString posterWifi READ posterWifi NOTIFY changed)
    Q_PROPERTY(bool posterOnline READ posterOnline NOTIFY changed)
    Q_PROPERTY(QString wifiName READ wifiName WRITE setWifiName NOTIFY changed)
    Q_PROPERTY(QString wifiPlaceholder READ wifiPlaceholder NOTIFY changed)

public:
    static constexpr double copiedSeconds = 1.5;

    // `online`, when given, brings the account's listener link (accountLink).
    QRCodePageModel(AppModel& app, PlatformCard* online, QObject* parent = nullptr);
    // The page's model in `engine`, made when the page first asks: for the engine's AppModel,
    // following its online-sending card; the engine owns it.
    static QRCodePageModel* create(QQmlEngine* engine, QJSEngine*);
    // The account's listener link while the service is sent online through it.
    static std::optional<std::string> accountLink(const std::optional<PlatformView>& online);

    const QRView& view() const { return view_; }
    bool choiceDa() const { return view_.choiceDa; }
    int mode() const { return static_cast<int>(view_.mode); }
    QString address() const { return QString::fromStdString(view_.address); }
    bool addressValid() const { return view_.addressValid; }
    QVariantMap ipHint() const;
    QVariantMap guestRow() const;
    bool onlineOff() const { return view_.onlineOff; }
    QString copyText() const { return QString::fromStdString(view_.copyText); }
    bool printable() const { return view_.printable; }
    QString printHint() const { return QString::fromStdString(view_.printHint); }
    QString posterWifi() const { return QString::fromStdString(view_.posterWifi.value_or("")); }
    bool posterOnline() const { return view_.posterOnline; }
    QString wifiName() const { return QString::fromStdString(inputs_.wifiName); }
    QString wifiPlaceholder() const { return QString::fromStdString(view_.wifiPlaceholder); }
    // How often the page was told to redraw, for the tests of the calm.
    std::uint64_t notices() const { return notices_; }

    // The account's listener link while the service is sent online (send path online and a link
    // known), else none; whoever owns the online-sending model keeps it current.
    void setAccountLink(std::optional<std::string> link);

    // 0 name, 1 IP address, 2 online; another number changes nothing.
    Q_INVOKABLE void setMode(int mode);
    Q_INVOKABLE void setWifiName(const QString& name);
    Q_INVOKABLE void copy();
    // The notice through the print dialog, or into printFile without one.
    Q_INVOKABLE void print();
    Q_INVOKABLE void switchOn();

    // Set: printing writes this PDF file and shows no dialog (KELVANELIVE_DRUCK_PDF).
    std::optional<std::string> printFile;
    // The print dialog; true to print. Tests replace it.
    std::function<bool(QPrinter&)> printDialog;

Q_SIGNALS:
    void changed();

private:
    void redraw();

    AppModel& app_;
    QRInputs inputs_;
    QRView view_;
    std::uint64_t notices_ = 0;
    int copiedOpen_ = 0;
    std::vector<ClockTimerPtr> copiedTimer_;
};

} // namespace kelvane
