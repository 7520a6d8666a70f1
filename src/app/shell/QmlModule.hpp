#pragma once

// The window's QML module "Kelvane" (src/app/qml) as C++ sees it. The shell's objects are the
// module's singletons AppModel, Navigation, Shell and Sprache for the engine they are bound to,
// so a window and a test each show their own; the page models are types the QML tools know
// by name, so qmllint and the QML compiler check every property a page reads of them.
//
// Thread safety: the GUI thread only.

#include <QObject>
#include <QString>
#include <QUrl>

#include <QtQml/qqml.h>

#include "app/account/KontoAnsicht.hpp"
#include "app/audio/InputPageModel.hpp"
#include "app/audio/InterfaceOutputModel.hpp"
#include "app/connections/VerbindungenSeite.hpp"
#include "app/model/AppModel.hpp"
#include "app/online/PlattformKarte.hpp"
#include "app/qr/QRBilder.hpp"
#include "app/qr/QRSeite.hpp"
#include "app/shell/AppSprache.hpp"
#include "app/shell/LogFilterModel.hpp"
#include "app/shell/Navigation.hpp"
#include "app/shell/ShellController.hpp"
#include "app/speakerpicture/AusschnittFlaeche.hpp"
#include "app/speakerpicture/VideoSprecherSeite.hpp"
#include "app/speakers/SampleEinlernen.hpp"
#include "app/speakers/SprecherkartenSeite.hpp"
#include "app/status/LivePageModel.hpp"
#include "app/status/StatusPageModel.hpp"

class QJSEngine;
class QQmlEngine;

namespace kelvane {

// The objects behind the singletons; one left null is no singleton in that engine.
struct QmlShellObjects {
    AppModel* model = nullptr;
    Navigation* navigation = nullptr;
    ShellController* shell = nullptr;
    AppSpracheModell* sprache = nullptr;
};

// Readies `engine` for the module: where it finds the module, our symbol images, and `objects`
// as its singletons. Before the first component of the module loads.
void prepareQmlEngine(QQmlEngine& engine, const QmlShellObjects& objects);

// A file of the module in the resources: "pages/LivePage.qml" is
// "qrc:/qt/qml/Kelvane/pages/LivePage.qml".
QUrl qmlModuleURL(const QString& path);
// The same file as the resource system names it (":/qt/qml/Kelvane/…").
QString qmlModuleResource(const QString& path);

namespace qml {

struct AppModelSingleton {
    Q_GADGET
    QML_FOREIGN(kelvane::AppModel)
    QML_NAMED_ELEMENT(AppModel)
    QML_SINGLETON

public:
    static AppModel* create(QQmlEngine* engine, QJSEngine*);
};

struct NavigationSingleton {
    Q_GADGET
    QML_FOREIGN(kelvane::Navigation)
    QML_NAMED_ELEMENT(Navigation)
    QML_SINGLETON

public:
    static Navigation* create(QQmlEngine* engine, QJSEngine*);
};

struct ShellSingleton {
    Q_GADGET
    QML_FOREIGN(kelvane::ShellController)
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON

public:
    static ShellController* create(QQmlEngine* engine, QJSEngine*);
};

struct SpracheSingleton {
    Q_GADGET
    QML_FOREIGN(kelvane::AppSpracheModell)
    QML_NAMED_ELEMENT(Sprache)
    QML_SINGLETON

public:
    static AppSpracheModell* create(QQmlEngine* engine, QJSEngine*);
};

// The models the pages reach through AppModel; they come only from it.
struct LivePageModelType {
    Q_GADGET
    QML_FOREIGN(kelvane::LivePageModel)
    QML_NAMED_ELEMENT(LivePageModel)
    QML_UNCREATABLE("kommt von AppModel.livePage")
};

struct StatusPageModelType {
    Q_GADGET
    QML_FOREIGN(kelvane::StatusPageModel)
    QML_NAMED_ELEMENT(StatusPageModel)
    QML_UNCREATABLE("kommt von AppModel.statusPage")
};

struct KontoAnsichtType {
    Q_GADGET
    QML_FOREIGN(kelvane::KontoAnsicht)
    QML_NAMED_ELEMENT(KontoAnsicht)
    QML_UNCREATABLE("kommt von AppModel.konto")
};

struct PlattformKarteType {
    Q_GADGET
    QML_FOREIGN(kelvane::PlattformKarte)
    QML_NAMED_ELEMENT(PlattformKarteModell)
    QML_UNCREATABLE("kommt von AppModel.online")
};

struct InputPageModelType {
    Q_GADGET
    QML_FOREIGN(kelvane::InputPageModel)
    QML_NAMED_ELEMENT(InputPageModel)
    QML_UNCREATABLE("kommt von AppModel.inputPage")
};

struct InterfaceOutputModelType {
    Q_GADGET
    QML_FOREIGN(kelvane::InterfaceOutputModel)
    QML_NAMED_ELEMENT(InterfaceOutputModel)
    QML_UNCREATABLE("kommt von AppModel.interfaceOutput")
};

struct VerbindungenSeiteType {
    Q_GADGET
    QML_FOREIGN(kelvane::VerbindungenSeite)
    QML_NAMED_ELEMENT(VerbindungenSeite)
    QML_UNCREATABLE("kommt von AppModel.verbindungenSeite")
};

struct QRSeiteType {
    Q_GADGET
    QML_FOREIGN(kelvane::QRSeite)
    QML_NAMED_ELEMENT(QRSeite)
    QML_UNCREATABLE("kommt von AppModel.qrSeite")
};

// The QR code and the A4 notice, painted as the PDF and the printout are.
struct QRCodeType {
    Q_GADGET
    QML_FOREIGN(kelvane::QRCodeBild)
    QML_NAMED_ELEMENT(QRCode)
};

struct QRAushangType {
    Q_GADGET
    QML_FOREIGN(kelvane::QRAushangBild)
    QML_NAMED_ELEMENT(QRAushang)
};

struct VideoSprecherSeiteType {
    Q_GADGET
    QML_FOREIGN(kelvane::VideoSprecherSeite)
    QML_NAMED_ELEMENT(VideoSprecherSeite)
    QML_UNCREATABLE("kommt von AppModel.videoSprecherSeite")
};

// The crop editor's surface, made by the page.
struct AusschnittFlaecheType {
    Q_GADGET
    QML_FOREIGN(kelvane::AusschnittFlaeche)
    QML_NAMED_ELEMENT(AusschnittFlaeche)
};

struct SampleEinlernenType {
    Q_GADGET
    QML_FOREIGN(kelvane::SampleEinlernen)
    QML_NAMED_ELEMENT(SampleEinlernen)
    QML_UNCREATABLE("kommt von AppModel.sampleEinlernen")
};

struct SprecherkartenSeiteType {
    Q_GADGET
    QML_FOREIGN(kelvane::SprecherkartenSeite)
    QML_NAMED_ELEMENT(SprecherkartenSeite)
    QML_UNCREATABLE("kommt von AppModel.sprecherkarten")
};

struct SprecherEditorModellType {
    Q_GADGET
    QML_FOREIGN(kelvane::SprecherEditorModell)
    QML_NAMED_ELEMENT(SprecherEditorModell)
    QML_UNCREATABLE("kommt von SprecherkartenSeite.editor")
};

struct KontoStimmenType {
    Q_GADGET
    QML_FOREIGN(kelvane::KontoStimmen)
    QML_NAMED_ELEMENT(KontoStimmen)
    QML_UNCREATABLE("kommt von SprecherkartenSeite.konto")
};

// The log view's filter, made by the view itself.
struct LogFilterModelType {
    Q_GADGET
    QML_FOREIGN(kelvane::LogFilterModel)
    QML_NAMED_ELEMENT(LogFilterModel)
};

} // namespace qml
} // namespace kelvane
