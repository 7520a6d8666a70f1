#include "app/qr/QRCodePageModel.hpp"

#include <QPrintDialog>
#include <QPrinter>
#include <cstdlib>

#include "app/model/AppModel.hpp"
#include "app/online/PlattformKarte.hpp"
#include "app/qr/QRAushang.hpp"

namespace kelvane {

namespace {

QVariantMap qrZeileMap(const std::optional<QRZeile>& z)
{
    if (!z) return {{"da", false}, {"text", QString()}, {"farbton", "secondary"}};
    return {
        {"da", true}, {"text", QString::fromStdString(z->text)}, {"farbton", QString::fromUtf8(toString(z->farbton))}};
}

bool qrDruckDialog(QPrinter& printer)
{
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(QString::fromUtf8(QRAushang::jobTitel));
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

QRCodePageModel::QRCodePageModel(AppModel& app, PlattformKarte* online, QObject* parent)
    : QObject(parent), druckDialog(&qrDruckDialog), app_(app)
{
    if (const char* datei = std::getenv("KELVANELIVE_DRUCK_PDF"); datei && *datei) druckDatei = datei;
    eingaben_.kanzelfunk = app.kanzelfunk();
    eingaben_.wlanName = QRModusSpeicher::wlanName(app.defaults());
    // The status, the public address, the port and the address hint all come as addressesChanged.
    connect(&app, &AppModel::addressesChanged, this, &QRCodePageModel::neu);
    neu();
    if (!online) return;
    // While the service is sent online through the account, its listener link is the address.
    auto folgen = [this, online] { setKontoLink(kontoLink(online->ansicht())); };
    connect(online, &PlattformKarte::ansichtChanged, this, folgen);
    folgen();
}

QRCodePageModel* QRCodePageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new QRCodePageModel(*app, app->onlineObject()) : nullptr;
}

std::optional<std::string> QRCodePageModel::kontoLink(const std::optional<PlattformAnsicht>& online)
{
    if (!online || online->weg != PlattformWeg::online || !online->zuhoererURL) return std::nullopt;
    return online->zuhoererURL;
}

QVariantMap QRCodePageModel::ipHinweis() const { return qrZeileMap(ansicht_.ipHinweis); }
QVariantMap QRCodePageModel::gastZeile() const { return qrZeileMap(ansicht_.gastZeile); }

void QRCodePageModel::neu()
{
    const auto& d = app_.defaults();
    eingaben_.useOnline = QRModusSpeicher::useOnline(d);
    eingaben_.useIP = QRModusSpeicher::useIP(d);
    eingaben_.online = app_.status().online;
    eingaben_.gast = app_.status().guestNet;
    eingaben_.serverURL = app_.serverURL();
    eingaben_.localNetworkURL = app_.localNetworkURL();
    eingaben_.kopiert = kopiertOffen_ > 0;
    auto next = QRAnsicht::aus(eingaben_);
    if (next == ansicht_ && meldungen_ > 0) return;
    ansicht_ = std::move(next);
    ++meldungen_;
    Q_EMIT changed();
}

void QRCodePageModel::setKontoLink(std::optional<std::string> link)
{
    if (link == eingaben_.kontoLink) return;
    eingaben_.kontoLink = std::move(link);
    neu();
}

void QRCodePageModel::setModus(int modus)
{
    if (modus < 0 || modus > 2) return;
    QRModusSpeicher::setzen(app_.defaults(), static_cast<QRModus>(modus));
    neu();
}

void QRCodePageModel::setWlanName(const QString& name)
{
    const std::string text = name.toStdString();
    if (text == eingaben_.wlanName) return;
    eingaben_.wlanName = text;
    QRModusSpeicher::setWlanName(app_.defaults(), text);
    neu();
}

void QRCodePageModel::kopieren()
{
    app_.platform().copyText(ansicht_.adresse);
    ++kopiertOffen_;
    neu();
    // Each click resets the label 1.5 s after itself; an earlier one is not cancelled.
    QPointer<QRCodePageModel> self(this);
    kopiertTimer_.push_back(app_.clock().after(kopiertSekunden, [self] {
        if (!self) return;
        self->kopiertOffen_ = 0;
        self->neu();
    }));
}

void QRCodePageModel::drucken()
{
    if (!ansicht_.druckbar) return;
    const QRAushang aushang{ansicht_.adresse, ansicht_.aushangWifi, ansicht_.aushangOnline};
    QPrinter printer(QPrinter::HighResolution);
    QRAushang::einrichten(printer);
    if (druckDatei) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(*druckDatei));
    } else if (!druckDialog || !druckDialog(printer)) {
        return;
    }
    // A printer that cannot start leaves nothing to tell: the dialog showed its own errors.
    aushang.drucken(printer);
}

void QRCodePageModel::einschalten() { app_.setOnlineAccess(true); }

} // namespace kelvane
