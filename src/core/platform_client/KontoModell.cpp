#include "core/platform_client/KontoModell.hpp"

#include <algorithm>
#include <map>

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>

#include "core/edition/Produkt.hpp"
#include "core/http/HTTPError.hpp"
#include "core/platform_client/AnmeldeEmpfaenger.hpp"
#include "core/platform_client/BrowserAnmeldung.hpp"
#include "core/platform_client/KontoGlossar.hpp"
#include "core/platform_client/KontoTranslator.hpp"
#include "core/platform_client/KontoWebLink.hpp"
#include "core/platform_client/PlattformJSON.hpp"
#include "core/secrets/SchluesselbundEinmalLeser.hpp"
#include "core/speakers/Pronunciation.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "core/util/OffThread.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

std::string kontoTrimmen(std::string_view text)
{
    const auto anfang = text.find_first_not_of(" \t\r\n\v\f");
    if (anfang == std::string_view::npos) return {};
    const auto ende = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(anfang, ende - anfang + 1));
}

std::string kontoFalscherZugang()
{
    return "Das ist kein App-Zugang. Er beginnt mit „" + std::string(Produkt::appZugangPraefix) +
           "“ – im Konto unter Profil › Zugänge › „Mac-App“ anlegen.";
}

std::string kontoHost(const boost::urls::url& basis)
{
    if (basis.host().empty()) return "dem Server";
    return std::string(basis.host());
}

} // namespace

std::shared_ptr<KontoModell> KontoModell::create(asio::any_io_executor strand, KontoModellOptionen optionen)
{
    return std::shared_ptr<KontoModell>(new KontoModell(std::move(strand), std::move(optionen)));
}

KontoModell::KontoModell(asio::any_io_executor strand, KontoModellOptionen optionen)
    : strand_(std::move(strand)), optionen_(std::move(optionen)), tasks_(strand_)
{
    if (!optionen_.uhr) optionen_.uhr = std::make_shared<SystemWaitingClock>();
}

KontoModell::~KontoModell() { tasks_.cancelAll(); }

template <class T> KontoModell::Task<T> KontoModell::imStrang(Task<T> task)
{
    return enterStrand(strand_, std::move(task));
}

std::string KontoModell::zustandText(Zustand zustand)
{
    switch (zustand) {
    case Zustand::pruefe: return "pruefe";
    case Zustand::abgemeldet: return "abgemeldet";
    case Zustand::angemeldet: return "angemeldet";
    }
    return "pruefe";
}

std::optional<std::string> KontoModell::env(const std::string& name) const
{
    if (!optionen_.umgebung) return std::nullopt;
    return optionen_.umgebung(name);
}

void KontoModell::log(const std::string& zeile) const
{
    if (optionen_.log) optionen_.log(zeile);
}

void KontoModell::beenden()
{
    beendet_ = true;
    senderBeobachter_.reset();
    if (empfaenger_) empfaenger_->stoppen();
    tasks_.cancelAll();
}

KontoModell::Task<void> KontoModell::starten() { return imStrang(shared_from_this()->startenImStrang()); }

KontoModell::Task<void> KontoModell::startenImStrang()
{
    if (!optionen_.kanzelfunk || gestartet_ || beendet_) co_return;
    gestartet_ = true;
    if (env("KF_TEST_ANMELDEN") == std::optional<std::string>("1")) {
        auto start = imBrowserAnmelden();
        co_await std::move(start);
    }
    std::weak_ptr<KontoModell> weak = weak_from_this();
    auto strand = strand_;
    senderBeobachter_ = NotificationCenter::defaultCenter().observe(
        std::string(SenderMeldung::notificationName), [weak, strand](const std::any& object) {
            const auto* meldung = std::any_cast<SenderMeldung>(&object);
            if (!meldung) return;
            asio::post(strand, [weak, m = *meldung] {
                if (auto self = weak.lock()) self->stand_.senderHinweis = m;
            });
        });
    tasks_.spawn(refreshLoop(weak), "Konto: Auffrischen");
}

KontoModell::Task<void> KontoModell::refreshLoop(std::weak_ptr<KontoModell> weak)
{
    for (;;) {
        WaitingClockPtr uhr;
        {
            auto self = weak.lock();
            if (!self) co_return;
            uhr = self->optionen_.uhr;
            auto lauf = self->pruefenImStrang();
            co_await std::move(lauf);
        }
        co_await uhr->wait(takt);
    }
}

KontoModell::Task<void> KontoModell::pruefen() { return imStrang(shared_from_this()->pruefenImStrang()); }

KontoModell::Task<void> KontoModell::pruefenImStrang()
{
    if (!optionen_.kanzelfunk) co_return;
    auto zugang = co_await zugangLesen();
    if (!zugang) {
        stand_.zustand = Zustand::abgemeldet;
        co_return;
    }
    co_await anmeldungAbschliessen(*zugang);
}

KontoModell::Task<void> KontoModell::anmeldungAbschliessen(std::string zugang)
{
    Produkt::setzeKontoZugang(zugang);
    if (stand_.zustand != Zustand::angemeldet) log("Konto: angemeldet");
    stand_.zustand = Zustand::angemeldet;
    co_await stimmenLaden(zugang);
    co_await glossarAbgleichen(zugang);
}

KontoModell::Task<std::optional<std::string>> KontoModell::zugangLesen()
{
    if (auto test = env("KF_TEST_ZUGANG"); test && !test->empty()) co_return test;
    if (!optionen_.speicher) co_return std::nullopt;
    if (!leser_) leser_ = std::make_shared<SchluesselbundEinmalLeser>(optionen_.speicher, dienst, std::string(konto));
    auto leser = leser_;
    auto lesen = [leser] { return leser->lesen(); };
    co_return co_await offThread(std::move(lesen));
}

KontoModell::Task<bool> KontoModell::zugangSpeichern(std::string token)
{
    auto speicher = optionen_.speicher;
    if (!speicher) co_return false;
    auto schreiben = [speicher, token = std::move(token)] { return speicher->replace(dienst, konto, etikett, token); };
    const bool ok = co_await offThread(std::move(schreiben));
    // A new item may be readable where a refused one was not.
    if (ok && leser_) leser_->entsperren();
    co_return ok;
}

KontoModell::Task<void> KontoModell::zugangLoeschen()
{
    auto speicher = optionen_.speicher;
    if (!speicher) co_return;
    auto loeschen = [speicher] { return speicher->removeAll(dienst); };
    const bool ok = co_await offThread(std::move(loeschen));
    (void)ok;
}

KontoModell::Task<void> KontoModell::zugangSetzen(std::string token)
{
    return imStrang(shared_from_this()->zugangSetzenImStrang(std::move(token)));
}

KontoModell::Task<void> KontoModell::zugangSetzenImStrang(std::string token)
{
    const std::string zugang = kontoTrimmen(token);
    if (!zugang.starts_with(Produkt::appZugangPraefix) || text::graphemeCount(zugang) <= 12) {
        stand_.meldung = kontoFalscherZugang();
        co_return;
    }
    stand_.arbeitet = true;
    const bool gespeichert = co_await zugangSpeichern(zugang);
    if (!gespeichert) {
        stand_.meldung = "Der Zugang konnte nicht im Schlüsselbund gespeichert werden.";
        stand_.arbeitet = browserLaeuft_;
        log("Konto: Zugang nicht gespeichert");
        co_return;
    }
    stand_.meldung.reset();
    co_await anmeldungAbschliessen(zugang);
    stand_.arbeitet = browserLaeuft_;
}

KontoModell::Task<void> KontoModell::abmelden() { return imStrang(shared_from_this()->abmeldenImStrang()); }

KontoModell::Task<void> KontoModell::abmeldenImStrang()
{
    auto zugang = co_await zugangLesen();
    if (zugang) {
        HTTPRequest request;
        request.method = "POST";
        request.url =
            std::string(BrowserAnmeldung::anhaengen(optionen_.basis, "api/v1/tokens/selbst/widerrufen").buffer());
        request.headers.add("Authorization", "Bearer " + *zugang);
        request.connectTimeout = std::chrono::seconds(8);
        request.idleTimeout = std::chrono::seconds(8);
        try {
            HTTPResponse antwort = co_await optionen_.http.fetch(request, 64 * 1024);
            (void)antwort;
        } catch (const client::HTTPError& e) {
            log(std::string("Konto: Widerruf nicht zugestellt (") + e.what() + ")");
        }
    }
    browserBeenden();
    stand_.browserURL.reset();
    co_await zugangLoeschen();
    Produkt::setzeKontoZugang(std::nullopt);
    stand_.stimmen.clear();
    stand_.glossarAnzahl.reset();
    stand_.glossarStandardAnzahl.reset();
    glossarStand_.clear();
    stand_.zustand = Zustand::abgemeldet;
    log("Konto: abgemeldet");
}

KontoModell::Task<void> KontoModell::oeffnen(std::string pfad)
{
    return imStrang(shared_from_this()->oeffnenImStrang(std::move(pfad)));
}

KontoModell::Task<void> KontoModell::oeffnenImStrang(std::string pfad)
{
    const std::string schlicht(BrowserAnmeldung::anhaengen(optionen_.basis, pfad).buffer());
    const std::string ziel = "/" + pfad;
    const auto zugang = Produkt::kontoZugang();
    std::string adresse = schlicht;
    if (KontoWebLink::zielErlaubt(ziel) && zugang) {
        auto link = co_await KontoWebLink::holen(optionen_.basis, *zugang, ziel, optionen_.http);
        if (link) adresse = std::string(link->buffer());
    }
    if (optionen_.browserOeffnen) optionen_.browserOeffnen(adresse);
}

KontoModell::Task<void> KontoModell::hinweisBestaetigen()
{
    auto self = shared_from_this();
    auto weg = [](std::shared_ptr<KontoModell> self) -> Task<void> {
        self->stand_.senderHinweis.reset();
        // Also without a notice: the bar's OK is the technician's word that the other device
        // has stopped, so the account translation may be asked again.
        KontoTranslator::freigeben();
        co_return;
    };
    return imStrang(weg(self));
}

KontoModell::Task<KontoModell::Stand> KontoModell::stand()
{
    auto self = shared_from_this();
    auto lesen = [](std::shared_ptr<KontoModell> self) -> Task<Stand> { co_return self->stand_; };
    return imStrang(lesen(self));
}

KontoModell::Task<std::optional<std::string>> KontoModell::abrufen(
    std::string pfad, std::string zugang, std::vector<std::pair<std::string, std::string>> query)
{
    boost::urls::url adresse = BrowserAnmeldung::anhaengen(optionen_.basis, pfad);
    for (const auto& [name, wert] : query) adresse.params().append({name, wert});
    HTTPRequest request;
    request.url = std::string(adresse.buffer());
    request.headers.add("Authorization", "Bearer " + zugang);
    request.headers.add("Accept", "application/json");
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    HTTPResponse antwort = co_await optionen_.http.fetch(request, 4 * 1024 * 1024);
    if (antwort.status != 200)
        throw client::HTTPError(client::HTTPError::Kind::protocol, "Antwort " + std::to_string(antwort.status));
    // A cut answer may still read as JSON (cut in trailing space): it is refused, not half used.
    if (antwort.truncated) throw client::HTTPError(client::HTTPError::Kind::protocol, "Antwort zu groß");
    const std::string body = kontoTrimmen(antwort.body);
    if (body == "null") co_return std::nullopt;
    co_return antwort.body;
}

KontoModell::Task<void> KontoModell::stimmenLaden(std::string zugang)
{
    std::optional<std::string> body;
    try {
        std::string pfad = "api/v1/stimmen/auswahl";
        auto abruf = abrufen(std::move(pfad), zugang, {});
        body = co_await std::move(abruf);
    } catch (const std::exception& e) {
        if (!stand_.unerreichbar) log(std::string("Konto: Stimmen nicht geladen (") + e.what() + ")");
        stand_.unerreichbar = true;
        co_return;
    }
    stand_.unerreichbar = false;
    if (!body) co_return;
    auto stimmen = KontoStimme::antwort(*body);
    if (!stimmen) co_return;
    stand_.stimmen = std::move(*stimmen);
}

KontoModell::Task<void> KontoModell::stimmeWaehlen(std::string sprache, std::string wahl)
{
    return imStrang(shared_from_this()->stimmeWaehlenImStrang(std::move(sprache), std::move(wahl)));
}

KontoModell::Task<void> KontoModell::stimmeWaehlenImStrang(std::string sprache, std::string wahl)
{
    const auto zugang = Produkt::kontoZugang();
    if (!zugang || wahl.empty()) co_return;
    stand_.stimmeFehler.reset();
    HTTPRequest request;
    request.method = "PUT";
    boost::urls::url adresse = BrowserAnmeldung::anhaengen(optionen_.basis, "api/v1/stimmen/auswahl");
    adresse.segments().push_back(sprache);
    request.url = std::string(adresse.buffer());
    request.headers.add("Authorization", "Bearer " + *zugang);
    request.headers.add("Content-Type", "application/json");
    request.body = plattform::schreiben(JSON{{"wahl", wahl}});
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    int status = 0;
    try {
        HTTPResponse antwort = co_await optionen_.http.fetch(request, 64 * 1024);
        status = antwort.status;
    } catch (const client::HTTPError&) {
        status = 0;
    }
    if (status == 409)
        stand_.stimmeFehler = "Diese Stimme ist noch nicht freigegeben.";
    else if (status == 403)
        stand_.stimmeFehler = "Dieser Computer darf die Stimme nicht ändern – bitte im Kundenbereich wählen.";
    else if (status != 200)
        stand_.stimmeFehler = "Stimme konnte nicht gespeichert werden (" + std::to_string(status) + ").";
    co_await stimmenLaden(*zugang);
}

KontoModell::Task<void> KontoModell::glossarAbgleichen(std::string zugang)
{
    KontoSitzungPtr sitzung = optionen_.sitzung ? optionen_.sitzung() : nullptr;
    if (!sitzung) co_return;
    const KontoSitzung::Sprachen sprachen = co_await sitzung->sprachen();
    KontoGlossar sammlung;
    int erfolge = 0;
    for (const auto& ziel : sprachen.ziele) {
        std::optional<std::string> body;
        try {
            std::string pfad = "api/v1/glossar/kontext";
            std::vector<std::pair<std::string, std::string>> query = {{"sprache", ziel}, {"quelle", sprachen.quelle}};
            // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
            auto abruf = abrufen(std::move(pfad), zugang, std::move(query));
            body = co_await std::move(abruf);
        } catch (const std::exception& e) {
            log("Konto: Glossar für " + ziel + " nicht geladen (" + e.what() + ")");
            continue;
        }
        if (!body) continue;
        if (!sammlung.kontextHinzu(ziel, *body)) {
            log("Konto: Glossar für " + ziel + " unlesbar");
            continue;
        }
        ++erfolge;
    }
    if (erfolge > 0) {
        std::map<std::string, Pronunciation::List> listen(sammlung.aussprache().begin(), sammlung.aussprache().end());
        KontoAussprache::setzen(listen);
    } else {
        std::optional<std::string> body;
        try {
            std::string pfad = "api/v1/glossar/begriffe";
            auto abruf = abrufen(std::move(pfad), zugang, {});
            body = co_await std::move(abruf);
        } catch (const std::exception& e) {
            log(std::string("Konto: Begriffsliste nicht geladen (") + e.what() + ")");
            co_return;
        }
        if (!body || !sammlung.begriffeHinzu(*body)) co_return;
    }
    std::vector<GlossaryEntry> neu = sammlung.eintraege();
    stand_.glossarAnzahl = static_cast<std::int64_t>(neu.size());
    stand_.glossarStandardAnzahl = static_cast<std::int64_t>(sammlung.standardAnzahl());
    if (neu == glossarStand_) co_return;
    glossarStand_ = neu;
    const std::vector<GlossaryEntry> lokal = co_await sitzung->glossary();
    auto zusammen = KontoGlossar::zusammenfuehren(lokal, neu);
    co_await sitzung->setGlossary(std::move(zusammen));
    log("Konto: " + std::to_string(neu.size()) + " Begriffe im Glossar");
}

KontoModell::Task<void> KontoModell::imBrowserAnmelden()
{
    auto self = shared_from_this();
    auto start = [](std::shared_ptr<KontoModell> self) -> Task<void> {
        self->browserBeenden();
        self->stand_.browserURL.reset();
        self->stand_.meldung.reset();
        const std::uint64_t lauf = ++self->browserLauf_;
        self->browserLaeuft_ = true;
        self->stand_.arbeitet = true;
        self->tasks_.spawn(self->browserAnmeldungAusfuehren(lauf), "Konto: Anmeldung im Browser");
        co_return;
    };
    return imStrang(start(self));
}

KontoModell::Task<void> KontoModell::browserAbbrechen()
{
    auto self = shared_from_this();
    auto ab = [](std::shared_ptr<KontoModell> self) -> Task<void> {
        self->browserBeenden();
        co_return;
    };
    return imStrang(ab(self));
}

KontoModell::Task<void> KontoModell::browserErneutOeffnen()
{
    auto self = shared_from_this();
    auto auf = [](std::shared_ptr<KontoModell> self) -> Task<void> {
        if (self->stand_.browserURL && self->optionen_.browserOeffnen)
            self->optionen_.browserOeffnen(*self->stand_.browserURL);
        co_return;
    };
    return imStrang(auf(self));
}

void KontoModell::browserBeenden()
{
    if (!browserLaeuft_) return;
    // A new number marks the running run as replaced; its receiver's wait returns nothing.
    ++browserLauf_;
    browserLaeuft_ = false;
    stand_.arbeitet = false;
    stand_.browserURL.reset();
    if (empfaenger_) empfaenger_->stoppen();
    empfaenger_.reset();
}

KontoModell::Task<void> KontoModell::browserFertig()
{
    auto self = shared_from_this();
    auto warte = [](std::shared_ptr<KontoModell> self) -> Task<void> {
        while (self->browserLaeuft_) {
            auto pause = self->optionen_.uhr->wait(0.01);
            co_await std::move(pause);
        }
    };
    return imStrang(warte(self));
}

KontoModell::Task<void> KontoModell::browserAnmeldungAusfuehren(std::uint64_t lauf)
{
    auto self = shared_from_this();
    const auto aktuell = [self, lauf] { return self->browserLauf_ == lauf && !self->beendet_; };
    // The closing steps, for this run only: a newer run keeps its indicators.
    const auto schliessen = [self, lauf] {
        if (self->browserLauf_ != lauf) return;
        self->browserLaeuft_ = false;
        if (self->empfaenger_) self->empfaenger_->stoppen();
        self->empfaenger_.reset();
        self->stand_.arbeitet = false;
        self->stand_.browserURL.reset();
    };

    const boost::urls::url basis = optionen_.basis;
    std::string verifier, state;
    try {
        verifier = BrowserAnmeldung::zufall();
        state = BrowserAnmeldung::zufall();
    } catch (const std::exception& e) {
        stand_.meldung = std::string("Die Anmeldung konnte nicht starten (") + e.what() + ").";
        schliessen();
        co_return;
    }
    const std::string challenge = BrowserAnmeldung::challenge(verifier);
    std::shared_ptr<AnmeldeEmpfaenger> empfaenger;
    try {
        empfaenger = AnmeldeEmpfaenger::starten(strand_, state);
    } catch (const std::exception& e) {
        stand_.meldung = std::string("Die Anmeldung konnte nicht starten (") + e.what() + ").";
        schliessen();
        co_return;
    }
    if (!aktuell()) {
        empfaenger->stoppen();
        co_return;
    }
    empfaenger_ = empfaenger;
    const std::string redirect = BrowserAnmeldung::redirect(empfaenger->port());
    std::string geraet = optionen_.geraetename.empty() ? "Mac" : optionen_.geraetename;
    const std::string seite(BrowserAnmeldung::anmeldeURL(basis, redirect, state, challenge,
                                                         geraet.substr(0, text::byteOffsetOfGrapheme(geraet, 100)))
                                .buffer());
    stand_.browserURL = seite;
    if (env("KF_TEST_ANMELDEN") == std::optional<std::string>("1") && optionen_.stderrZeile)
        optionen_.stderrZeile("KF-Anmeldeadresse: " + seite + "\n");
    if (!env("KF_KEIN_BROWSER") && optionen_.browserOeffnen) optionen_.browserOeffnen(seite);
    log("Konto: Anmeldung im Browser wartet");

    auto rueckruf = co_await empfaenger->warten(optionen_.browserZeit);
    if (!aktuell()) co_return;
    if (!rueckruf) {
        stand_.meldung = "Keine Rückmeldung aus dem Browser. Bitte noch einmal „Im Browser anmelden“ klicken.";
        schliessen();
        co_return;
    }
    bool ok = false;
    const auto antworten = [&]() -> Task<void> {
        const std::string fertig(BrowserAnmeldung::fertigURL(basis, ok).buffer());
        co_await empfaenger->abschliessen(fertig);
    };
    if (rueckruf->art == BrowserAnmeldung::Rueckruf::Art::fehler) {
        stand_.meldung = "Die Anmeldung im Browser wurde nicht abgeschlossen. Bitte noch einmal versuchen.";
        auto antwort = antworten();
        co_await std::move(antwort);
        schliessen();
        co_return;
    }

    HTTPRequest request;
    request.method = "POST";
    request.url = std::string(BrowserAnmeldung::anhaengen(basis, "api/v1/auth/app/token").buffer());
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Accept", "application/json");
    request.body = plattform::schreiben(
        JSON{{"code", rueckruf->text}, {"code_verifier", verifier}, {"state", state}, {"redirect", redirect}});
    request.connectTimeout = std::chrono::seconds(15);
    request.idleTimeout = std::chrono::seconds(15);
    for (int versuch = 0;; ++versuch) {
        std::optional<HTTPResponse> antwort;
        std::string fehler;
        try {
            antwort = co_await optionen_.http.fetch(request, 64 * 1024);
        } catch (const client::HTTPError& e) {
            fehler = e.what();
        } catch (const boost::system::system_error& e) {
            fehler = e.what();
        }
        if (!aktuell()) co_return;
        if (!antwort) {
            if (versuch < 2) {
                co_await optionen_.uhr->wait(2);
                continue;
            }
            stand_.meldung = "Keine Verbindung zu " + kontoHost(basis) + ": " + fehler;
            break;
        }
        std::optional<std::string> token;
        if (antwort->status == 200) {
            auto parsed = plattform::parse(antwort->body);
            if (parsed && parsed->is_object()) token = plattform::text(*parsed, "token");
        }
        if (token) {
            stand_.browserURL.reset();
            co_await zugangSetzenImStrang(*token);
            if (!aktuell()) co_return;
            ok = stand_.zustand == Zustand::angemeldet;
            break;
        }
        if (antwort->status >= 500 && versuch < 2) {
            co_await optionen_.uhr->wait(2);
            if (!aktuell()) co_return;
            continue;
        }
        std::optional<std::string> code, nachricht;
        if (auto parsed = plattform::parse(antwort->body); parsed && parsed->is_object()) {
            if (const JSON* f = plattform::objekt(*parsed, "fehler")) {
                code = plattform::text(*f, "code");
                if (code) nachricht = plattform::text(*f, "nachricht");
            }
        }
        stand_.meldung = BrowserAnmeldung::fehlerText(code, nachricht, antwort->status);
        break;
    }
    auto antwort = antworten();
    co_await std::move(antwort);
    schliessen();
}

} // namespace kelvane
