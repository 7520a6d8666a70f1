/*
 * Gathers the inputs of the QR page, has the view computed from them and tells QML only when that
 * view differs. Every source of change, from addresses and account link to mode, Wi-Fi name and
 * copy label, updates the stored inputs or settings and then goes through redraw. The actions copy
 * and print read the finished view, so they use exactly the address that the page shows.
 */
#include "app/qr/QRCodePageModel.hpp"

#include <QPrintDialog>
#include <QPrinter>
#include <cstdlib>

#include "app/model/AppModel.hpp"
#include "app/online/PlatformCard.hpp"
#include "app/qr/QRPoster.hpp"

namespace kelvane {

namespace {

// Both cases carry the same three keys, so the page can read text and tone without asking first
// whether the row exists.
QVariantMap qrRowMap(const std::optional<QRRow>& z)
{
    if (!z) return {{"da", false}, {"text", QString()}, {"tone", "secondary"}};
    return {{"da", true}, {"text", QString::fromStdString(z->text)}, {"tone", QString::fromUtf8(toString(z->tone))}};
}

bool qrPrintDialog(QPrinter& printer)
{
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(QString::fromUtf8(QRPoster::jobTitle));
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

QRCodePageModel::QRCodePageModel(AppModel& app, PlatformCard* online, QObject* parent)
    : QObject(parent), printDialog(&qrPrintDialog), app_(app)
{
    // An empty variable counts as unset, so the dialog stays in use.
    if (const char* file = std::getenv("KELVANELIVE_DRUCK_PDF"); file && *file) printFile = file;
    inputs_.kanzelfunk = app.kanzelfunk();
    // Read from the settings once; later changes come through setWifiName, and redraw does not
    // read the name again.
    inputs_.wifiName = QRModeStore::wifiName(app.defaults());
    // The status, the public address, the port and the address hint all come as addressesChanged.
    connect(&app, &AppModel::addressesChanged, this, &QRCodePageModel::redraw);
    // Runs before the card is consulted, so the model has a complete view even without one.
    redraw();
    if (!online) return;
    // While the service is sent online through the account, its listener link is the address.
    auto follow = [this, online] { setAccountLink(accountLink(online->view())); };
    // With this as the context object Qt drops the connection when the model goes, so the lambda
    // cannot run on a dead pointer.
    connect(online, &PlatformCard::viewChanged, this, follow);
    follow();
}

QRCodePageModel* QRCodePageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new QRCodePageModel(*app, app->onlineObject()) : nullptr;
}

std::optional<std::string> QRCodePageModel::accountLink(const std::optional<PlatformView>& online)
{
    if (!online || online->path != PlatformPath::online || !online->listenersURL) return std::nullopt;
    return online->listenersURL;
}

QVariantMap QRCodePageModel::ipHint() const { return qrRowMap(view_.ipHint); }
QVariantMap QRCodePageModel::guestRow() const { return qrRowMap(view_.guestRow); }

void QRCodePageModel::redraw()
{
    const auto& d = app_.defaults();
    inputs_.useOnline = QRModeStore::useOnline(d);
    inputs_.useIP = QRModeStore::useIP(d);
    inputs_.online = app_.status().online;
    inputs_.guest = app_.status().guestNet;
    inputs_.serverURL = app_.serverURL();
    inputs_.localNetworkURL = app_.localNetworkURL();
    inputs_.copied = copiedOpen_ > 0;
    auto next = QRView::off(inputs_);
    // The first call passes even if the computed view equals the default one, because notices_ is
    // still 0.
    if (next == view_ && notices_ > 0) return;
    view_ = std::move(next);
    ++notices_;
    Q_EMIT changed();
}

void QRCodePageModel::setAccountLink(std::optional<std::string> link)
{
    if (link == inputs_.accountLink) return;
    inputs_.accountLink = std::move(link);
    redraw();
}

void QRCodePageModel::setMode(int mode)
{
    // Checked before the cast, so only 0, 1 and 2 reach the store as a mode.
    if (mode < 0 || mode > 2) return;
    QRModeStore::write(app_.defaults(), static_cast<QRMode>(mode));
    redraw();
}

void QRCodePageModel::setWifiName(const QString& name)
{
    const std::string text = name.toStdString();
    if (text == inputs_.wifiName) return;
    inputs_.wifiName = text;
    QRModeStore::setWifiName(app_.defaults(), text);
    redraw();
}

void QRCodePageModel::copy()
{
    app_.platform().copyText(view_.address);
    ++copiedOpen_;
    redraw();
    // Each click resets the label 1.5 s after itself; an earlier one is not cancelled.
    QPointer<QRCodePageModel> self(this);
    copiedTimer_.push_back(app_.clock().after(copiedSeconds, [self] {
        // The clock may fire after the model has been destroyed; the QPointer is null then and the
        // callback does nothing.
        if (!self) return;
        self->copiedOpen_ = 0;
        self->redraw();
    }));
}

void QRCodePageModel::print()
{
    // Guards the action itself, so a call that does not come from the button cannot print a
    // blocked address either.
    if (!view_.printable) return;
    const QRPoster poster{view_.address, view_.posterWifi, view_.posterOnline};
    QPrinter printer(QPrinter::HighResolution);
    // The page is set before the dialog opens, so the dialog starts from the notice's format and
    // the user's choice there stays in force.
    QRPoster::setUp(printer);
    if (printFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(*printFile));
    } else if (!printDialog || !printDialog(printer)) {
        return;
    }
    // A printer that cannot start leaves nothing to tell: the dialog showed its own errors.
    poster.print(printer);
}

void QRCodePageModel::switchOn() { app_.setOnlineAccess(true); }

} // namespace kelvane
