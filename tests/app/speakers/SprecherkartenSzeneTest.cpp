// The speaker cards page drawn as the technician sees it, over the demonstration engine: in each
// speaker mode, with a refused switch, a hidden card, the editor open (also after a refused
// save) and with the account's voices while sending online. Each picture is
// saved (the folder in KELVANE_SCREENSHOTS, else "screenshots" in the working folder) and
// checked by its visible texts.

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>

#include "app/shell/QmlModule.hpp"
#include "app/speakers/SprecherkartenSeite.hpp"
#include "app/support/DemoPageScene.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

void kartenRuhen()
{
    for (int i = 0; i < 40; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

QStringList kartenTexte(QQuickView& view)
{
    kartenRuhen();
    QStringList out;
    visibleTexts(view.rootObject(), out);
    // The editor and the dialogs lie in the window's overlay, outside the page's items.
    if (auto* window = view.contentItem()) visibleTexts(window, out);
    return out;
}

void kartenFoto(QQuickView& view, const QString& name, const QStringList& expected)
{
    const QString joined = kartenTexte(view).join("\n");
    for (const auto& e : expected) EXPECT_TRUE(joined.contains(e)) << e.toStdString() << " in\n" << joined.toStdString();
    const QString folder = qEnvironmentVariableIsSet("KELVANE_SCREENSHOTS") ? qEnvironmentVariable("KELVANE_SCREENSHOTS")
                                                                            : QDir::current().filePath("screenshots");
    QDir().mkpath(folder);
    const QImage picture = view.grabWindow();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + ".png")));
}

std::unique_ptr<QQuickView> kartenSeiteZeigen(AppModel* model, Navigation* navigation, ShellController* shell, QSize size)
{
    auto view = std::make_unique<QQuickView>();
    prepareQmlEngine(*view->engine(), {model, navigation, shell, nullptr});
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    view->setSource(qmlModuleURL("pages/KartenPage.qml"));
    EXPECT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->show();
    kartenRuhen();
    return view;
}

// A face-like test picture: a coloured disc on a background, as PNG bytes.
std::string kartenTestbild(QColor hinten, QColor vorne)
{
    QImage bild(640, 480, QImage::Format_RGB888);
    bild.fill(hinten);
    QPainter maler(&bild);
    maler.setBrush(vorne);
    maler.setPen(Qt::NoPen);
    maler.drawEllipse(QPointF(320, 220), 150, 180);
    maler.end();
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return png.toStdString();
}

struct SprecherkartenSzene : DemoPageScene {
    SprecherkartenSeite& seite() { return *model->sprecherkartenObject(); }
};

TEST_F(SprecherkartenSzene, TheBarInEachModeAndTheEditor)
{
    view = kartenSeiteZeigen(model.get(), navigation.get(), shell.get(), {900, 1000});
    ASSERT_TRUE(until([&] { return seite().karten().size() == 2; }));
    kartenFoto(*view, "karten-automatisch",
               {"Wer spricht?", "Automatisch", "spricht gerade", "Finn Adler", "Ute Kern", "Mann spricht", "Frau spricht",
                "Sprecher anlegen", "2 Karten", "· erkannt: Ute Kern", "von Automatik erkannt"});

    seite().umschalten("male");
    ASSERT_TRUE(until([&] { return seite().umschaltHinweis() != ""; }));
    kartenFoto(*view, "karten-mann", {"Ab jetzt: Mann spricht", "App schaltet selbst um"});

    seite().umschalten("finn-adler");
    ASSERT_TRUE(until([&] { return seite().umschaltHinweis().contains("Finn Adler"); }));
    kartenFoto(*view, "karten-karte", {"Ab jetzt: Finn Adler", "· Finn Adler"});

    seite().umschalten("gibtsnicht");
    ASSERT_TRUE(until([&] { return seite().umschaltFehler() != ""; }));
    EXPECT_EQ(seite().modusWert(), "finn-adler");
    kartenFoto(*view, "karten-fehler", {"Sprecher unbekannt"});

    seite().sichtbarSetzen("ute-kern", false);
    ASSERT_TRUE(until([&] { return seite().ausgeblendet().size() == 1; }));
    kartenFoto(*view, "karten-ausgeblendet", {"Ausgeblendet:", "Ute Kern"});
    seite().sichtbarSetzen("ute-kern", true);
    ASSERT_TRUE(until([&] { return seite().ausgeblendet().isEmpty(); }));

    seite().bearbeiten("ute-kern");
    ASSERT_TRUE(seite().editor());
    kartenRuhen();
    kartenFoto(*view, "karten-editor", {"Sprecher bearbeiten", "Ute Kern", "Frauenstimme (Standard)", "Speichern",
                                        "Sprecher löschen", "Ohne Bild: Anfangsbuchstabe"});
    // The demo refuses photos: the editor keeps the edits and shows the engine's text.
    auto* editor = seite().editor();
    ASSERT_TRUE(editor->bildSetzen(kartenTestbild(QColor("#d8c8b0"), QColor("#b07850"))));
    editor->setName("Ute K.");
    editor->speichern();
    ASSERT_TRUE(until([&] { return editor->fehler() != ""; }));
    kartenFoto(*view, "karten-editor-fehler", {"In der Demo gibt es keine Fotos.", "Bild entfernen"});
    EXPECT_EQ(editor->name(), "Ute K.");
    editor->abbrechen();
    ASSERT_TRUE(until([&] { return seite().editor() == nullptr; }));

    seite().anlegen();
    kartenRuhen();
    kartenFoto(*view, "karten-neu", {"Neuer Sprecher", "Anlegen", "Männerstimme (Standard)"});
    seite().editorSchliessen();
}

TEST_F(SprecherkartenSzene, TheAccountsVoicesWhileSendingOnline)
{
    view = kartenSeiteZeigen(model.get(), navigation.get(), shell.get(), {900, 800});
    ASSERT_TRUE(until([&] { return seite().karten().size() == 2; }));
    KontoStimmenStand stand;
    stand.online = true;
    stand.dolmetscher = true;
    PlattformSprecher pastor;
    pastor.id = "p1";
    pastor.name = "Pastor Walther";
    pastor.stimmeName = "Daniel";
    PlattformSprecher gast;
    gast.id = "p2";
    gast.name = "Gast aus London";
    gast.akzent = "gb";
    stand.sprecher = {pastor, gast};
    stand.aktiverSprecher = "p1";
    seite().konto()->setStand(stand);
    kartenFoto(*view, "karten-konto",
               {"Stimmen im Konto", "Automatisch · Dolmetscher", "Pastor Walther", "Daniel", "Britisch",
                "Im Konto bearbeiten", "Lokaler Notbetrieb (Sendeweg Lokal)"});
    const QString joined = kartenTexte(*view).join("\n");
    EXPECT_FALSE(joined.contains("Mann spricht"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
