#include "app/connections/VerbindungenPageModel.hpp"

#include <QCoreApplication>
#include <QPointer>

#include "app/account/KontoAnsicht.hpp"
#include "app/model/AppModel.hpp"
#include "app/shell/UiText.hpp"
#include "core/edition/Produkt.hpp"

namespace kelvane {

namespace T = VerbindungenTexte;

namespace {

QString seiteQ(const std::string& text) { return QString::fromStdString(text); }
QString seiteFarbton(Farbton farbton) { return seiteQ(std::string(toString(farbton))); }
std::string seiteText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

QString seiteBewertungSymbol(KelvaneNetzStand::Bewertung b)
{
    using B = KelvaneNetzStand::Bewertung;
    switch (b) {
    case B::ok: return "checkmark.circle.fill";
    case B::warnung: return "exclamationmark.triangle.fill";
    case B::fehler: return "xmark.octagon.fill";
    case B::unbekannt: return "info.circle";
    }
    return "info.circle";
}

QString seiteBewertungFarbton(KelvaneNetzStand::Bewertung b)
{
    using B = KelvaneNetzStand::Bewertung;
    switch (b) {
    case B::ok: return "green";
    case B::warnung: return "orange";
    case B::fehler: return "red";
    case B::unbekannt: return "secondary";
    }
    return "secondary";
}

} // namespace

VerbindungenPageModel::VerbindungenPageModel(AppModel& app, KelvaneVerbindungenModell& modell, KontoAnsicht* konto,
                                             QObject* parent)
    : QObject(parent), app_(app), modell_(modell),
      aktualisierung_(std::make_unique<KelvaneAktualisierung>(modell, app.clockPtr(), 2.0))
{
    for (auto signal : {&KelvaneVerbindungenModell::changed, &KelvaneVerbindungenModell::passwortGesetztChanged,
                        &KelvaneVerbindungenModell::appsChanged, &KelvaneVerbindungenModell::diensteChanged,
                        &KelvaneVerbindungenModell::claudeChanged, &KelvaneVerbindungenModell::netzChanged,
                        &KelvaneVerbindungenModell::appsHinweisChanged})
        connect(&modell, signal, this, &VerbindungenPageModel::changed);
    // The Bonjour switch is off while the server is.
    connect(&app, &AppModel::serverRunningChanged, this, &VerbindungenPageModel::changed);
    connect(&app, &AppModel::changeFailuresChanged, this, &VerbindungenPageModel::changed);
    if (!konto) return;
    QPointer<KontoAnsicht> kontoZeiger = konto;
    auto folgen = [this, kontoZeiger] {
        const bool angemeldet =
            kontoZeiger && kontoZeiger->stand() && kontoZeiger->stand()->zustand == KontoZustand::angemeldet;
        setKonto(angemeldet, std::nullopt);
    };
    connect(konto, &KontoAnsicht::standChanged, this, folgen);
    folgen();
    kontoOeffnen = [kontoZeiger](const std::string& pfad) {
        if (kontoZeiger) kontoZeiger->oeffnen(pfad);
    };
}

VerbindungenPageModel* VerbindungenPageModel::create(QQmlEngine* engine, QJSEngine*)
{
    AppModel* app = AppModel::create(engine, nullptr);
    return app ? new VerbindungenPageModel(*app, app->verbindungen(), app->kontoObject()) : nullptr;
}

VerbindungenPageModel::~VerbindungenPageModel()
{
    if (netzwerkPrueft_) netzwerkGezeigt(false, false);
}

bool VerbindungenPageModel::kanzelfunk() const { return app_.kanzelfunk(); }

QVariantMap VerbindungenPageModel::erweitert() const
{
    return {{"bonjour", bonjour_},
            {"bonjourAn", app_.serverRunning()},
            {"bonjourFehler", QString::fromStdString(app_.changeFailure("bonjour"))}};
}

QVariantMap VerbindungenPageModel::konto() const
{
    const QString name = kontoGemeinde_ && !kontoGemeinde_->empty() ? seiteQ(*kontoGemeinde_) : QStringLiteral("–");
    return {{"angemeldet", kontoAngemeldet_},
            {"zeile", kontoAngemeldet_ ? seiteQ(seiteText("Angemeldet:")) + " " + name
                                       : seiteQ(seiteText("Noch nicht angemeldet"))},
            {"symbol", kontoAngemeldet_ ? "checkmark.circle.fill" : "exclamationmark.circle.fill"},
            {"farbton", kontoAngemeldet_ ? "green" : "orange"}};
}

void VerbindungenPageModel::setKonto(bool angemeldet, std::optional<std::string> gemeinde)
{
    if (angemeldet == kontoAngemeldet_ && gemeinde == kontoGemeinde_) return;
    kontoAngemeldet_ = angemeldet;
    kontoGemeinde_ = std::move(gemeinde);
    Q_EMIT changed();
}

void VerbindungenPageModel::kundenbereichOeffnen()
{
    if (!kontoAngemeldet_) return;
    if (kontoOeffnen) {
        kontoOeffnen("bereich");
        return;
    }
    auto url = Produkt::kontoBasis();
    url.segments().push_back("bereich");
    app_.platform().openURL(std::string(url.buffer()));
}

void VerbindungenPageModel::bonjourLesen()
{
    // A later read or a switch the user set wins over an answer still under way.
    const auto lesung = ++bonjourLesung_;
    std::weak_ptr<bool> alive = alive_;
    app_.call<std::optional<AppZentraleStand>>(
        [](KopplungEngine& e) { return e.zentraleStand(); },
        [this, alive, lesung](AppModel&, std::exception_ptr error, std::optional<AppZentraleStand> stand) {
            if (alive.expired() || lesung != bonjourLesung_) return;
            const bool an = error || !stand ? true : stand->bonjour;
            if (an == bonjour_) return;
            bonjour_ = an;
            Q_EMIT changed();
        });
}

void VerbindungenPageModel::bonjourSetzen(bool an)
{
    ++bonjourLesung_;
    if (an != bonjour_) {
        bonjour_ = an;
        Q_EMIT changed();
    }
    // The page shows what the user set, until a failure: then why, and the hub's state again.
    std::weak_ptr<bool> alive = alive_;
    app_.run([an](KopplungEngine& e) { return e.zentraleBonjour(an); },
             [this, alive](AppModel& m, std::exception_ptr error) {
                 if (m.changeOutcome("bonjour", error) && !alive.expired()) bonjourLesen();
             });
}

void VerbindungenPageModel::netzwerkGezeigt(bool on, bool pruefen)
{
    if (netzwerkPrueft_) {
        QObject::disconnect(netzwerkVerbindung_);
        netzwerkPrueft_ = false;
        app_.addresses().stop();
    }
    if (!on || !pruefen) return;
    netzwerkPrueft_ = true;
    netzwerkVerbindung_ =
        connect(&app_, &AppModel::addressesChanged, this, [this] { app_.addresses().run(app_.addressConfig()); });
    app_.addresses().run(app_.addressConfig());
}

QVariantMap VerbindungenPageModel::passwort() const
{
    const auto st =
        T::passwortStatus(passwortFehler_, gespeichert_, modell_.passwortProblem(), modell_.passwortGesetzt());
    return {{"gesetzt", modell_.passwortGesetzt()},
            {"platzhalter", seiteQ(T::passwortPlatzhalter(modell_.passwortGesetzt()))},
            {"statusText", seiteQ(st.text)},
            {"statusFarbton", seiteFarbton(st.farbton)},
            {"statusSymbol", seiteQ(st.symbol)},
            {"speichert", speichert_},
            {"fuss", seiteQ(T::passwortFuss(modell_.marke.verbund))}};
}

QVariantMap VerbindungenPageModel::apps() const
{
    QVariantList zeilen;
    for (const auto& a : modell_.appZeilen()) {
        const auto z = T::appZeile(a);
        zeilen << QVariantMap{{"id", seiteQ(z.id)},
                              {"art", seiteQ(std::string(KelvaneAppInfo::rawValue(z.app)))},
                              {"name", seiteQ(z.name)},
                              {"zusatz", seiteQ(z.zusatz.value_or(""))},
                              {"symbol", seiteQ(z.symbol)},
                              {"farbe", seiteQ(z.farbe)},
                              {"adresszeile", seiteQ(z.adresszeile)},
                              // The hub's own words for an app's fault are interface text.
                              {"detailzeile", uiText(z.detailzeile.value_or(""))},
                              {"marke", seiteQ(z.marke)},
                              {"markeFarbton", seiteFarbton(z.markeFarbton)},
                              {"betont", z.betont},
                              {"tooltip", seiteQ(z.tooltip)}};
    }
    return {{"da", !modell_.angezeigteApps.empty()},
            {"hinweis", seiteQ(modell_.appsHinweis().value_or(""))},
            {"fuss", seiteQ(T::appsFuss(modell_.passwortGesetzt()))},
            {"zeilen", zeilen},
            {"pruefenDa", static_cast<bool>(modell_.jetztPruefen)},
            {"prueft", prueft_},
            {"pruefenAn", !prueft_ && modell_.passwortGesetzt()},
            {"adresseDa", static_cast<bool>(modell_.adresseSetzen)}};
}

QVariantList VerbindungenPageModel::dienste() const
{
    QVariantList out;
    for (const auto& d : modell_.dienste()) {
        auto it = aendern_.find(d.id);
        const auto z = T::dienstZeile(d, it != aendern_.end() && it->second);
        auto fehler = schluesselFehler_.find(d.id);
        out << QVariantMap{{"id", seiteQ(d.id)},
                           {"symbol", seiteQ(d.symbol)},
                           {"farbe", seiteQ(d.farbe)},
                           {"titel", seiteQ(z.titel)},
                           {"hinweis", seiteQ(d.hinweis.value_or(""))},
                           {"zustandArt", seiteQ(z.zustandArt)},
                           {"marke", seiteQ(z.marke)},
                           {"markeFarbton", seiteFarbton(z.markeFarbton)},
                           {"betont", z.betont},
                           {"tooltip", seiteQ(z.tooltip)},
                           {"testen", z.testen},
                           {"testLaeuft", d.test.art == KelvaneDienstTest::Art::laeuft},
                           {"aendernKnopf", z.aendernKnopf},
                           {"aendern", it != aendern_.end() && it->second},
                           {"editor", z.editor},
                           {"platzhalter", seiteQ(d.platzhalter)},
                           {"zugang", uiText("Schlüssel für " + d.name)},
                           {"link", seiteQ(d.link.value_or(""))},
                           {"linkText", seiteQ(z.linkText)},
                           {"fehler", fehler == schluesselFehler_.end() ? QString() : seiteQ(fehler->second)}};
    }
    return out;
}

QVariantMap VerbindungenPageModel::claude() const
{
    const auto& c = modell_.claude();
    if (!c) return {{"da", false}};
    return {{"da", true},
            {"text", seiteQ(c->text)},
            {"farbton", c->verbunden ? "green" : "grey"},
            {"detail", seiteQ(c->detail.value_or(""))},
            {"knopf", c->knopf && modell_.claudeAktion ? seiteQ(*c->knopf) : QString()},
            {"laeuft", claudeLaeuft_},
            {"link", seiteQ(c->link.value_or(""))},
            {"linkTitel", seiteQ(c->linkTitel.value_or(seiteText("Anleitung")))}};
}

QVariantMap VerbindungenPageModel::fuss() const
{
    return {{"einrichtungDa", static_cast<bool>(modell_.einrichtungOeffnen)}, {"hilfeLink", seiteQ(modell_.hilfeLink)}};
}

QVariantMap VerbindungenPageModel::einrichtung() const
{
    const bool appsGezeigt = !modell_.angezeigteApps.empty();
    QVariantList indikator;
    for (auto s : T::sichtbareSchritte(appsGezeigt))
        indikator << QVariantMap{{"titel", seiteQ(T::titel(s))},
                                 {"erreicht", static_cast<int>(s) <= static_cast<int>(schritt_)},
                                 {"aktuell", s == schritt_},
                                 {"zugang", seiteQ(T::schrittZugang(s, s == schritt_))}};
    const bool kf = app_.kanzelfunk();
    const auto k = kf ? T::kopf(schritt_, modell_, seiteText("Konto"),
                                seiteText("Stimmen und Glossar kommen aus dem Konto deiner Gemeinde."))
                      : T::kopf(schritt_, modell_, seiteText("Claude und ElevenLabs"),
                                seiteText("Claude übersetzt, ElevenLabs spricht. Schlüssel einfügen und „Testen“ – das "
                                          "kostet nichts."));
    QVariantList adressen;
    for (const auto& a : modell_.netz().adressen)
        adressen << QVariantMap{{"name", seiteQ(a.name)}, {"ip", seiteQ(a.ip)}};
    QVariantList punkte;
    if (schritt_ == T::Schritt::fertig)
        for (const auto& p : T::zusammenfassung(modell_))
            punkte << QVariantMap{{"titel", seiteQ(p.titel)}, {"ok", p.ok}, {"text", seiteQ(p.text)}};
    const auto schritt = static_cast<int>(schritt_);
    const char* primaer = schritt_ == T::Schritt::willkommen ? "Los geht’s"
                          : schritt_ == T::Schritt::fertig   ? "Fertig"
                                                             : "Weiter";
    return {{"schritt", schritt},
            {"indikator", indikator},
            {"titel", seiteQ(k.titel)},
            {"text", seiteQ(k.text)},
            {"verbund", modell_.marke.verbund},
            {"eigenerName", seiteQ(modell_.eigenerName())},
            {"zusatz", seiteQ(modell_.marke.zusatz.value_or(""))},
            {"eigeneApp", seiteQ(std::string(KelvaneAppInfo::rawValue(modell_.eigeneApp)))},
            {"adressen", adressen},
            {"netzText", seiteQ(modell_.netz().text)},
            {"netzSymbol", seiteBewertungSymbol(modell_.netz().bewertung)},
            {"netzFarbton", seiteBewertungFarbton(modell_.netz().bewertung)},
            {"punkte", punkte},
            {"hilfeText", seiteQ(seiteText("Hilfe:") + " " + modell_.hilfeText())},
            {"hilfeLink", seiteQ(modell_.hilfeLink)},
            {"zurueckDa", schritt_ != T::Schritt::willkommen},
            {"spaeterDa", schritt_ != T::Schritt::fertig},
            {"primaer", seiteQ(seiteText(primaer))}};
}

void VerbindungenPageModel::shown(bool on)
{
    gezeigt_ = std::max(0, gezeigt_ + (on ? 1 : -1));
    if (gezeigt_ > 0)
        aktualisierung_->start();
    else
        aktualisierung_->stop();
}

bool VerbindungenPageModel::passwortPasst(const QString& text) const { return T::passwortPasst(text.toStdString()); }

void VerbindungenPageModel::passwortSpeichern(const QString& text)
{
    if (!T::passwortPasst(text.toStdString())) return;
    passwortAktualisieren(text.toStdString());
}

void VerbindungenPageModel::passwortLoeschen() { passwortAktualisieren(std::nullopt); }

void VerbindungenPageModel::passwortAktualisieren(std::optional<std::string> wert)
{
    speichert_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    modell_.passwortSetzen(std::move(wert), [this, alive](std::optional<std::string> fehler) {
        if (alive.expired()) return;
        speichert_ = false;
        passwortFehler_ = fehler;
        Q_EMIT changed();
        if (fehler) return;
        Q_EMIT passwortGespeichert();
        gespeichert_ = true;
        Q_EMIT changed();
        modell_.aktualisieren([this, alive] {
            if (alive.expired()) return;
            gespeichertTimer_ = app_.clock().after(3.0, [this, alive] {
                if (alive.expired()) return;
                gespeichert_ = false;
                Q_EMIT changed();
            });
        });
    });
}

void VerbindungenPageModel::pruefen()
{
    if (!modell_.jetztPruefen || prueft_) return;
    prueft_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    modell_.jetztPruefen([this, alive] {
        if (alive.expired()) return;
        modell_.aktualisieren([this, alive] {
            if (alive.expired()) return;
            prueft_ = false;
            Q_EMIT changed();
        });
    });
}

QString VerbindungenPageModel::adresseOeffnen(const QString& art)
{
    adresseOffen_ = art.toStdString();
    adresseFehler_.reset();
    Q_EMIT changed();
    auto kind = KelvaneAppInfo::fromRawValue(adresseOffen_);
    return kind ? seiteQ(modell_.adresseVonHand(*kind)) : QString();
}

void VerbindungenPageModel::adresseUebernehmen(const QString& art, const QString& text)
{
    auto kind = KelvaneAppInfo::fromRawValue(art.toStdString());
    if (!kind) return;
    std::weak_ptr<bool> alive = alive_;
    auto danach = [this, alive] {
        modell_.aktualisieren([this, alive] {
            if (alive.expired()) return;
            adresseOffen_.clear();
            Q_EMIT changed();
            Q_EMIT adresseFertig();
        });
    };
    if (!modell_.adresseSetzen) {
        adresseFehler_.reset();
        danach();
        return;
    }
    modell_.adresseSetzen(*kind, text.trimmed().toStdString(), [this, alive, danach](std::optional<std::string> f) {
        if (alive.expired()) return;
        adresseFehler_ = f;
        Q_EMIT changed();
        if (!f) danach();
    });
}

std::string schluesselFehlerText(const std::string& fehler)
{
    // Without a Secret Service (a desktop without a keyring, a kiosk) no save can work: the
    // technician needs the way to the file store, not the bare failure.
    if (fehler == "Schlüsselbund: Speichern hat nicht geklappt")
        return seiteText(QT_TRANSLATE_NOOP(
            "Kelvane", "Kein Schlüsselbund erreichbar (Secret Service), der Schlüssel ist nicht gespeichert. Abhilfe: "
                       "das Programm mit KELVANELIVE_NO_KEYCHAIN=datei starten – dann liegen die Schlüssel in einer "
                       "Datei, die nur dieser Benutzer lesen kann. Der eingegebene Schlüssel bleibt im Feld."));
    return seiteText(fehler.c_str());
}

bool VerbindungenPageModel::schluesselPasst(const QString& text) const
{
    return T::schluesselPasst(text.toStdString());
}

void VerbindungenPageModel::schluesselSpeichern(const QString& idText, const QString& text)
{
    const std::string key = T::trimmed(text.toStdString());
    if (!T::schluesselPasst(key)) return;
    const std::string id = idText.toStdString();
    std::weak_ptr<bool> alive = alive_;
    modell_.schluesselSetzen(id, key, [this, alive, id](std::optional<std::string> fehler) {
        if (alive.expired()) return;
        if (fehler)
            schluesselFehler_[id] = schluesselFehlerText(*fehler);
        else
            schluesselFehler_.erase(id);
        Q_EMIT changed();
        if (fehler) return;
        aendern_[id] = false;
        Q_EMIT schluesselGespeichert(QString::fromStdString(id));
        modell_.aktualisieren([this, alive, id] {
            if (!alive.expired()) dienstTesten(QString::fromStdString(id));
        });
    });
}

void VerbindungenPageModel::schluesselAendern(const QString& id, bool an)
{
    aendern_[id.toStdString()] = an;
    Q_EMIT changed();
}

void VerbindungenPageModel::dienstTesten(const QString& idText)
{
    const std::string id = idText.toStdString();
    modell_.testSetzen(id, KelvaneDienstTest{KelvaneDienstTest::Art::laeuft, ""});
    Q_EMIT changed();
    if (!modell_.dienstTesten) {
        modell_.testSetzen(id, KelvaneDienstTest::fehler(seiteText("nicht verfügbar")));
        Q_EMIT changed();
        return;
    }
    QPointer<KelvaneVerbindungenModell> modell(&modell_);
    std::weak_ptr<bool> alive = alive_;
    modell_.dienstTesten(id, [this, modell, alive, id](KelvaneDienstTest ergebnis) {
        if (!modell) return;
        modell->testSetzen(id, std::move(ergebnis));
        if (!alive.expired()) Q_EMIT changed();
    });
}

void VerbindungenPageModel::dienstGezeigt(const QString& id)
{
    // Decided before the test starts: starting it replaces the list being read.
    bool testen = false;
    for (const auto& d : modell_.dienste())
        if (d.id == id.toStdString() && d.gesetzt && d.test.art == KelvaneDienstTest::Art::nie) testen = true;
    if (testen) dienstTesten(id);
}

void VerbindungenPageModel::claudeAusfuehren()
{
    if (claudeLaeuft_) return;
    claudeLaeuft_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    auto danach = [this, alive] {
        if (alive.expired()) return;
        modell_.aktualisieren([this, alive] {
            if (alive.expired()) return;
            claudeLaeuft_ = false;
            Q_EMIT changed();
        });
    };
    if (modell_.claudeAktion)
        modell_.claudeAktion(danach);
    else
        danach();
}

void VerbindungenPageModel::einrichtungOeffnen()
{
    if (modell_.einrichtungOeffnen) modell_.einrichtungOeffnen();
}

void VerbindungenPageModel::oeffnen(const QString& url) { app_.platform().openURL(url.toStdString()); }

void VerbindungenPageModel::einrichtungBegonnen()
{
    schritt_ = T::startSchritt(app_.arguments());
    Q_EMIT changed();
}

void VerbindungenPageModel::schrittGehen(int richtung)
{
    if (auto ziel = T::weiter(schritt_, richtung, !modell_.angezeigteApps.empty())) {
        schritt_ = *ziel;
        Q_EMIT changed();
    }
}

void VerbindungenPageModel::einrichtungBeenden(bool)
{
    app_.setEinrichtungZeigen(false);
    app_.einrichtungErledigtMerken();
}

} // namespace kelvane
