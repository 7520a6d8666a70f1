/*
 * Drives a broadcast to the platform from one strand: public calls enter it through imStrang, and
 * the ImStrang methods and loops do the work there. A start opens a socket in verbinden, the
 * platform's messages pass through empfangen into nachrichtVerarbeiten, and audio runs from the
 * session's input tap through TonPuffer into the current SenderLink. A lost link leads to a timed
 * reconnect or to the local session. Other loops fetch the schedule and the listener link and play
 * the platform's voices. The model's loops carry a number and quit once its counter has moved on.
 */
#include "core/platform_client/PlattformModell.hpp"

#include <algorithm>
#include <cmath>

#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>

#include "core/edition/Produkt.hpp"
#include "core/http/HTTPError.hpp"
#include "core/platform_client/BrowserAnmeldung.hpp"
#include "core/platform_client/KontoSprecherBruecke.hpp"
#include "core/platform_client/PlattformJSON.hpp"
#include "core/platform_client/PlattformNachrichten.hpp"
#include "core/platform_client/PlattformTon.hpp"
#include "core/util/ErrorText.hpp"
#include "core/util/JSON.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

namespace asio = boost::asio;

// Hands the opened socket to a link that may already have been used: whatever was queued before
// the opening goes out first, in its order, and a close requested in the meantime follows. The
// lists are swapped out under the lock, so the socket is called without holding it.
void SenderLink::setzen(WebSocketVerbindungPtr verbindung)
{
    std::vector<Wartend> wartend;
    std::optional<std::uint16_t> schluss;
    {
        std::lock_guard lock(mutex_);
        verbindung_ = verbindung;
        wartend.swap(wartend_);
        schluss = schluss_;
    }
    for (auto& w : wartend) {
        if (w.binaer)
            verbindung->binaer(std::move(w.daten));
        else
            verbindung->text(std::move(w.daten));
    }
    // This is how a stop pressed while the socket was still opening takes effect: the queued stop
    // message has just gone out, and now the remembered code closes the connection.
    if (schluss) verbindung->schliessen(*schluss);
}

void SenderLink::text(std::string daten)
{
    WebSocketVerbindungPtr v;
    {
        std::lock_guard lock(mutex_);
        // After a close nothing more is accepted, so a farewell message has to be passed in before
        // schliessen.
        if (schluss_) return;
        // Counts accepted messages, whether they are sent now or wait for the socket.
        ++gesendet_;
        if (!verbindung_) {
            wartend_.push_back({false, std::move(daten)});
            return;
        }
        v = verbindung_;
    }
    v->text(std::move(daten));
}

void SenderLink::binaer(std::string daten)
{
    WebSocketVerbindungPtr v;
    {
        std::lock_guard lock(mutex_);
        if (schluss_) return;
        ++gesendet_;
        if (!verbindung_) {
            // The flag keeps the kind of the message, so that setzen can later send it as a binary
            // frame and not as text.
            wartend_.push_back({true, std::move(daten)});
            return;
        }
        v = verbindung_;
    }
    v->binaer(std::move(daten));
}

void SenderLink::schliessen(std::uint16_t code)
{
    WebSocketVerbindungPtr v;
    {
        std::lock_guard lock(mutex_);
        // The first close code wins; later calls do nothing. Without a socket the code is only
        // noted, and setzen carries it out.
        if (schluss_) return;
        schluss_ = code;
        v = verbindung_;
    }
    if (v) v->schliessen(code);
}

std::uint64_t SenderLink::gesendet() const
{
    std::lock_guard lock(mutex_);
    return gesendet_;
}

// Takes the samples of the input tap. The level is measured even without a link, while blocks for
// sending are cut only when there is one. The finished blocks are sent after the lock is released,
// so the link's own lock is never taken inside this one.
void TonPuffer::hinzu(std::span<const std::int16_t> samples, double rate)
{
    std::vector<std::string> bloecke;
    SenderLinkPtr link;
    {
        std::lock_guard lock(mutex_);
        messer_.hinzu(samples);
        if (!link_) return;
        link = link_;
        bloecke = blocker_.hinzu(samples, rate);
    }
    for (auto& block : bloecke) link->binaer(std::move(block));
}

double TonPuffer::pegelAbholen()
{
    std::lock_guard lock(mutex_);
    return messer_.abholen();
}

// Called when the platform reports ready, not when the socket opens, so no audio goes out before
// that message. Emptying the block cutter keeps leftover samples of an earlier link out of the
// first block.
void TonPuffer::verbinden(SenderLinkPtr link)
{
    std::lock_guard lock(mutex_);
    link_ = std::move(link);
    blocker_.leeren();
}

void TonPuffer::trennen()
{
    std::lock_guard lock(mutex_);
    link_.reset();
    blocker_.leeren();
}

bool TonPuffer::verbunden() const
{
    std::lock_guard lock(mutex_);
    return link_ != nullptr;
}

std::string_view toString(PlattformModell::Weg weg) { return weg == PlattformModell::Weg::online ? "online" : "lokal"; }

// One listener of the platform's voice in one language, as a visitor's phone listens. Its loop
// runs on a strand of its own and holds the listener weakly.
class PlattformModell::Hoerer : public std::enable_shared_from_this<Hoerer> {
public:
    Hoerer(std::string code, std::function<Task<std::optional<std::string>>()> link, KontoSitzungPtr sitzung,
           PlattformModellOptionen const& optionen, asio::any_io_executor executor)
        : code_(std::move(code)), link_(std::move(link)), sitzung_(std::move(sitzung)), http_(optionen.http),
          trustedCaPem_(optionen.trustedCaPem), uhr_(optionen.uhr), strand_(asio::make_strand(executor)),
          tasks_(strand_)
    {
    }
    // The loop holds the listener weakly between its runs, so the destructor can run while the
    // loop is waiting, and it ends that wait here.
    ~Hoerer() { tasks_.cancelAll(); }

    void starten() { tasks_.spawn(schleife(weak_from_this(), uhr_), "Online: Zuhören " + code_); }
    // Called from the model's strand while the listener works on its own. Closing the open socket
    // makes a pending receive return, and the cancelled task group stops the loop from trying
    // again.
    void beenden()
    {
        tasks_.cancelAll();
        std::lock_guard lock(mutex_);
        if (offen_) offen_->schliessen(1001);
    }

    static Task<void> schleife(std::weak_ptr<Hoerer> weak, WaitingClockPtr uhr)
    {
        int fehler = 0;
        for (;;) {
            bool ton = false;
            {
                // The strong pointer lives only for the run and is dropped before the wait, so a
                // pause between attempts does not keep the listener alive.
                auto self = weak.lock();
                if (!self) co_return;
                auto lauf = self->einmalHoeren();
                ton = co_await std::move(lauf);
            }
            // A run that brought sound resets the count and is followed by a pause of 1 s. Failed
            // runs in a row wait 2, 3, 4 and then 5 s each time.
            fehler = ton ? 0 : fehler + 1;
            co_await uhr->wait(std::min(fehler + 1, 5));
        }
    }

    // One complete listening run: it takes the current listener link, exchanges its slug and
    // optional code for a token, opens the socket, logs in and passes audio frames to the session
    // until the connection ends. The result is true only if at least one frame reached the
    // session; the loop uses that to choose its next pause.
    Task<bool> einmalHoeren()
    {
        auto self = shared_from_this();
        // Fetched anew for each run, so a link that changed since the last attempt is used from
        // the next one on.
        auto adresse = co_await link_();
        if (!adresse) co_return false;
        auto parsed = boost::urls::parse_uri(*adresse);
        if (!parsed) co_return false;
        auto zugang = PlattformTon::zugang(boost::urls::url(*parsed));
        if (!zugang) co_return false;
        auto ws = PlattformTon::adresse(zugang->basis);
        if (!ws) co_return false;
        HTTPRequest request;
        request.method = "POST";
        request.url = std::string(BrowserAnmeldung::anhaengen(zugang->basis, "api/v1/live/besucher/zugang").buffer());
        request.headers.add("Content-Type", "application/json");
        JSON body = {{"slug", zugang->slug}};
        if (zugang->code) body["code"] = *zugang->code;
        request.body = plattform::schreiben(body);
        request.connectTimeout = std::chrono::seconds(10);
        request.idleTimeout = std::chrono::seconds(10);
        std::optional<std::string> token;
        try {
            HTTPResponse antwort = co_await http_.fetch(request, 64 * 1024);
            // A truncated body counts as no answer, as does one without a text "token"; both leave
            // the token empty and end the run below.
            if (antwort.status == 200 && !antwort.truncated)
                if (auto j = plattform::parse(antwort.body); j && j->is_object()) token = plattform::text(*j, "token");
        } catch (const client::HTTPError&) {
            co_return false;
        }
        if (!token) co_return false;
        WebSocketOptionen optionen;
        optionen.trustedCaPem = trustedCaPem_;
        WebSocketVerbindungPtr verbindung;
        try {
            verbindung = co_await WebSocketClient::oeffnen(std::string(ws->buffer()), optionen);
        } catch (const std::exception&) {
            co_return false;
        }
        {
            std::lock_guard lock(mutex_);
            // Published under the mutex, because beenden reads it from another strand in order to
            // close the socket.
            offen_ = verbindung;
        }
        verbindung->text(PlattformTon::anmelden(*token));
        // 40 s without any message count as a failed receive: the watchdog closes the socket.
        auto zaehler = std::make_shared<std::uint64_t>(0);
        // Counter and flag belong to this run alone. A watchdog left over from an earlier run
        // therefore sees its own flag set and cannot close the socket of a later run.
        auto aus = std::make_shared<bool>(false);
        tasks_.spawn(wachhund(verbindung, zaehler, aus, uhr_), "Online: Zuhören, Wachhund " + code_);
        bool begruesst = false;
        bool ton = false;
        std::vector<float> samples;
        double rate = 0;
        for (;;) {
            auto nachricht = co_await verbindung->empfangen();
            // Text, binary and unreadable messages alike count as a sign of life for the watchdog.
            ++*zaehler;
            if (!nachricht) break;
            if (nachricht->binaer) {
                // A frame that cannot be unpacked is skipped and does not count as sound. The
                // sample buffer and the rate are reused from frame to frame.
                if (!PlattformTon::rahmen(nachricht->daten, rate, samples)) continue;
                auto weiter = sitzung_->onlineTon(code_, samples, rate);
                co_await std::move(weiter);
                ton = true;
                continue;
            }
            auto j = plattform::parse(nachricht->daten);
            if (!j || !j->is_object()) continue;
            const auto type = plattform::text(*j, "type");
            if (!type) continue;
            // The language and the switch for sound are sent in answer to the first hello only; a
            // repeated hello does not send them again.
            if (*type == "hello" && !begruesst) {
                verbindung->text(PlattformTon::sprache(code_));
                verbindung->text(PlattformTon::tonAn());
                begruesst = true;
            } else if (*type == "ping") {
                verbindung->text(PlattformTon::pong());
            } else if (*type == "fehler") {
                break;
            }
        }
        *aus = true;
        // Reached by each way out of the loop, so the socket is also closed when the platform
        // reported an error and left it open.
        verbindung->schliessen(1001);
        {
            std::lock_guard lock(mutex_);
            offen_.reset();
        }
        co_return ton;
    }

    // Compares the message count at intervals of 40 s and closes the socket when a whole interval
    // brought nothing. With the last message at second 5, the check at 40 still sees a change and
    // the one at 80 closes. The close makes the pending receive in einmalHoeren return, which ends
    // the run. It holds no listener, only the socket and the shared counters.
    static Task<void> wachhund(WebSocketVerbindungPtr verbindung, std::shared_ptr<std::uint64_t> zaehler,
                               std::shared_ptr<bool> aus, WaitingClockPtr uhr)
    {
        std::uint64_t zuletzt = *zaehler;
        for (;;) {
            co_await uhr->wait(40);
            // Tested before the count: a finished run gets no more messages and would otherwise
            // look like a silent socket.
            if (*aus) co_return;
            if (*zaehler == zuletzt) {
                verbindung->schliessen(1001);
                co_return;
            }
            zuletzt = *zaehler;
        }
    }

    const std::string& code() const { return code_; }

private:
    std::string code_;
    std::function<Task<std::optional<std::string>>()> link_;
    KontoSitzungPtr sitzung_;
    HTTPClient http_;
    std::optional<std::string> trustedCaPem_;
    WaitingClockPtr uhr_;
    asio::strand<asio::any_io_executor> strand_;
    TaskGroup tasks_;
    // Needed because two strands touch offen_: the listener's own during a run and the model's in
    // beenden.
    std::mutex mutex_;
    WebSocketVerbindungPtr offen_; // guarded by mutex_
};

// The model hands out shared_from_this and weak_from_this throughout, which works only when a
// shared_ptr owns it. Nothing may be started in the constructor for the same reason, as the owner
// does not exist yet at that point.
std::shared_ptr<PlattformModell> PlattformModell::create(asio::any_io_executor strand, PlattformModellOptionen optionen)
{
    return std::shared_ptr<PlattformModell>(new PlattformModell(std::move(strand), std::move(optionen)));
}

PlattformModell::PlattformModell(asio::any_io_executor strand, PlattformModellOptionen optionen)
    : strand_(std::move(strand)), optionen_(std::move(optionen)), tasks_(strand_),
      linkTasks_(std::make_unique<TaskGroup>(strand_))
{
    // The defaults come first, since the settings are read from the store a few lines further down
    // and the loops use the clock without checking it.
    if (!optionen_.uhr) optionen_.uhr = std::make_shared<SystemWaitingClock>();
    if (!optionen_.einstellungen) optionen_.einstellungen = std::make_shared<PlattformEinstellungen>();
    if (!optionen_.basis) optionen_.basis = [] { return Produkt::kontoBasis(); };
    if (!optionen_.zugang) optionen_.zugang = [] { return Produkt::kontoZugang(); };
    const auto& e = *optionen_.einstellungen;
    // Stored values of the wrong kind are ignored and leave the member's initial value. Any text
    // other than "online" leaves the path as it was.
    if (auto w = e.lesen(PlattformEinstellungen::sendeweg); w && w->is_string() && w->get<std::string>() == "online")
        weg_ = Weg::online;
    if (auto a = e.lesen(PlattformEinstellungen::zeitplanAutostart); a && a->is_boolean())
        zeitplanAutostart_ = a->get<bool>();
    if (auto t = e.lesen(PlattformEinstellungen::tempoRegler); t && t->is_object())
        if (auto regler = TempoRegler::lesen(&*t)) tempo_ = *regler;
}

PlattformModell::~PlattformModell()
{
    tasks_.cancelAll();
    linkTasks_->cancelAll();
    for (auto& [code, h] : hoerer_) h->beenden();
}

// The public calls go through here, so their bodies run on the model's strand whichever thread
// called them. That is why the members need no lock of their own.
template <class T> PlattformModell::Task<T> PlattformModell::imStrang(Task<T> task)
{
    return enterStrand(strand_, std::move(task));
}

void PlattformModell::log(const std::string& zeile) const
{
    if (optionen_.log) optionen_.log(zeile);
}

std::optional<std::string> PlattformModell::zugang() const { return optionen_.zugang(); }
boost::urls::url PlattformModell::basis() const { return optionen_.basis(); }
KontoSitzungPtr PlattformModell::sitzung() const { return optionen_.sitzung ? optionen_.sitzung() : nullptr; }

// Connecting, running and disconnected all count as active. A start during a reconnect therefore
// does nothing, and the automatic start stays quiet while a lost link is being recovered.
bool PlattformModell::aktiv() const
{
    return zustand_.art != Zustand::Art::aus && zustand_.art != Zustand::Art::fehler;
}

std::string PlattformModell::zustandText(const Zustand& zustand)
{
    switch (zustand.art) {
    case Zustand::Art::getrennt: return "getrennt";
    case Zustand::Art::fehler: return "fehler";
    case Zustand::Art::aus: return "aus";
    case Zustand::Art::verbindet: return "verbindet";
    case Zustand::Art::laeuft: return "laeuft";
    }
    return "aus";
}

// Final, unlike stoppen: beendet_ is set first and never cleared, so later calls to
// startenImStrang and verbinden return at once. No stop message is sent to the platform here; the
// link is just closed.
void PlattformModell::beenden()
{
    beendet_ = true;
    gewollt_ = false;
    trennen();
    tasks_.cancelAll();
    for (auto& [code, h] : hoerer_) h->beenden();
    hoerer_.clear();
}

// Without a link the message is dropped. Gate, tempo and speaker are also kept in members, from
// which startNachricht takes them at the next start.
void PlattformModell::sendeText(const std::string& daten)
{
    if (link_) link_->text(daten);
}

// Send path, settings and the operator's commands.

PlattformModell::Task<void> PlattformModell::setWeg(Weg weg)
{
    auto self = shared_from_this();
    // The pointer and the value are parameters and not captures: parameters are copied into the
    // coroutine's frame, while captures would live in the lambda object, which is gone once this
    // method returns. The same form is used in the other public calls.
    auto setzen = [](std::shared_ptr<PlattformModell> self, Weg weg) -> Task<void> {
        self->setWegImStrang(weg);
        co_return;
    };
    return imStrang(setzen(self, weg));
}

void PlattformModell::setWegImStrang(Weg weg)
{
    // Stored first: a choice that is not on disk is not taken (WriteError to the caller).
    optionen_.einstellungen->schreiben(PlattformEinstellungen::sendeweg, std::string(toString(weg)));
    weg_ = weg;
    if (weg_ == Weg::online) zugangTaktStartenImStrang();
    // Runs for the local path too, because there it ends the running schedule loop through its
    // number and clears the event. The loop for the listener link needs no such call, as it checks
    // the path itself.
    zeitplanTaktStartenImStrang();
}

PlattformModell::Task<void> PlattformModell::setZeitplanAutostart(bool an)
{
    auto self = shared_from_this();
    auto setzen = [](std::shared_ptr<PlattformModell> self, bool an) -> Task<void> {
        self->optionen_.einstellungen->schreiben(PlattformEinstellungen::zeitplanAutostart, an);
        self->zeitplanAutostart_ = an;
        co_return;
    };
    return imStrang(setzen(self, an));
}

PlattformModell::Task<void> PlattformModell::starten()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlattformModell> self) -> Task<void> {
        self->startenImStrang();
        co_return;
    };
    return imStrang(los(self));
}

// Begins a new broadcast attempt and returns before anything is connected. Without platform access
// only a notice is set, and an active broadcast is left alone. What the previous broadcast left
// behind is cleared before verbinden, so the new link's first messages meet a fresh state.
void PlattformModell::startenImStrang()
{
    if (beendet_) return;
    if (!zugang()) {
        meldung_ = ohneKontoText;
        return;
    }
    if (aktiv()) return;
    meldung_.reset();
    // gewollt_ says that the operator wants to be on air and permits reconnects. gestartet_ says
    // that the platform has confirmed the broadcast as running, and is set only by a status
    // message.
    gewollt_ = true;
    gestartet_ = false;
    rueckfall_.verbunden();
    letzteSaetze_.clear();
    endeBald_.reset();
    waechter_.reset();
    verlaengertBis_.reset();
    log("Online-Senden: startet");
    eingangAnbinden(true);
    verbinden();
    if (auto z = zugang())
        tasks_.spawn(
            [](std::weak_ptr<PlattformModell> weak, std::string zugang) -> Task<void> {
                auto self = weak.lock();
                if (!self) co_return;
                co_await self->sprecherLaden(std::move(zugang));
            }(weak_from_this(), *z),
            "Online: Sprecher laden");
    zugangTaktStartenImStrang();
    ausgangTaktStarten();
}

PlattformModell::Task<void> PlattformModell::stoppen()
{
    auto self = shared_from_this();
    auto halt = [](std::shared_ptr<PlattformModell> self) -> Task<void> {
        self->stoppenImStrang();
        co_return;
    };
    return imStrang(halt(self));
}

// Ends the broadcast at the operator's wish. Clearing gewollt_ first keeps a reconnect that is
// still waiting from opening a new link.
void PlattformModell::stoppenImStrang()
{
    gewollt_ = false;
    // Taken out of the member before trennen, which would otherwise close it at once; a closed
    // link refuses the stop message that follows.
    SenderLinkPtr link = std::move(link_);
    link_.reset();
    trennen();
    if (link) {
        // The stop message leaves before the close frame: both go through the link's one queue.
        link->text(PlattformNachrichten::stopp());
        link->schliessen(1000);
    }
    zustand_ = Zustand::aus();
    endeBald_.reset();
    log("Online-Senden: gestoppt");
    eingangAnbinden(false);
}

PlattformModell::Task<void> PlattformModell::sessionStarten()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlattformModell> self) -> Task<void> {
        // During a fallback rueckfallAktiv_ sends the start to the local session although the
        // chosen path is still online. Without it the fallback would come straight back to online
        // sending.
        if (self->weg_ == Weg::online && !self->rueckfallAktiv_) {
            if (!self->aktiv()) self->startenImStrang();
            co_return;
        }
        if (auto s = self->sitzung()) co_await s->lokalStarten();
    };
    return imStrang(los(self));
}

PlattformModell::Task<void> PlattformModell::verlaengern(int minuten)
{
    auto self = shared_from_this();
    auto mehr = [](std::shared_ptr<PlattformModell> self, int minuten) -> Task<void> {
        self->sendeText(PlattformNachrichten::verlaengern(minuten));
        // The warning about the coming end goes at once, without waiting for the platform; the new
        // end time arrives later as a "verlaengert" message.
        self->endeBald_.reset();
        co_return;
    };
    return imStrang(mehr(self, minuten));
}

PlattformModell::Task<void> PlattformModell::torSetzen(TorModus modus)
{
    auto self = shared_from_this();
    auto setzen = [](std::shared_ptr<PlattformModell> self, TorModus modus) -> Task<void> {
        self->torSetzenImStrang(modus);
        co_return;
    };
    return imStrang(setzen(self, modus));
}

void PlattformModell::torSetzenImStrang(TorModus modus)
{
    torModus_ = modus;
    sendeText(PlattformNachrichten::tor(modus));
}

PlattformModell::Task<void> PlattformModell::tempoSetzen(TempoRegler tempo)
{
    auto self = shared_from_this();
    auto setzen = [](std::shared_ptr<PlattformModell> self, TempoRegler tempo) -> Task<void> {
        self->tempoSetzenImStrang(tempo);
        co_return;
    };
    return imStrang(setzen(self, tempo));
}

void PlattformModell::tempoSetzenImStrang(const TempoRegler& tempo)
{
    // Written before the member changes, so a failed write throws to the caller and leaves the old
    // tempo both here and at the platform.
    optionen_.einstellungen->schreiben(PlattformEinstellungen::tempoRegler,
                                       JSON{{"modus", tempo.modus == TempoRegler::Modus::manuell ? "manuell" : "auto"},
                                            {"grund", std::string(toString(tempo.grund))},
                                            {"beschleunigen", tempo.beschleunigen}});
    tempo_ = tempo;
    sendeText(PlattformNachrichten::tempo(tempo));
}

PlattformModell::Task<void> PlattformModell::sprecherWaehlen(std::string id)
{
    auto self = shared_from_this();
    auto setzen = [](std::shared_ptr<PlattformModell> self, std::string id) -> Task<void> {
        self->sprecherWaehlenImStrang(id);
        co_return;
    };
    return imStrang(setzen(self, std::move(id)));
}

void PlattformModell::sprecherWaehlenImStrang(const std::string& id)
{
    aktiverSprecher_ = id;
    sendeText(PlattformNachrichten::sprecher(id));
}

PlattformModell::Task<void> PlattformModell::waechterVerwerfen()
{
    auto self = shared_from_this();
    auto weg = [](std::shared_ptr<PlattformModell> self) -> Task<void> {
        self->waechter_.reset();
        co_return;
    };
    return imStrang(weg(self));
}

// The live link and the audio input.

void PlattformModell::verbinden()
{
    if (beendet_) return;
    const auto token = zugang();
    if (!token) return;
    auto adresse = PlattformNachrichten::adresse(basis());
    if (!adresse) return;
    // Must come before linkNr_ is read below, because it raises the number. Loops of the old link
    // then no longer match, while the new ones do.
    trennen();
    // A reconnect keeps showing "getrennt" with the start of the loss instead of flipping to
    // "verbindet" at each attempt.
    if (zustand_.art != Zustand::Art::getrennt && zustand_.art != Zustand::Art::laeuft) zustand_ = Zustand::verbindet();
    // Usable before there is a socket: messages sent from now on wait in it until empfangen passes
    // the connection in.
    link_ = std::make_shared<SenderLink>();
    const std::uint64_t nr = linkNr_;
    auto weak = weak_from_this();
    // The receive is not cancelled with the link's other tasks: a cancelled read would close the
    // socket before the stop message and the close frame are out. It ends with the socket, and
    // its number keeps a stale one quiet.
    tasks_.spawn(empfangen(weak, nr, std::string(adresse->buffer()), *token, link_), "Online: Empfang");
    linkTasks_->spawn(pingLoop(weak, nr, optionen_.uhr), "Online: Ping");
    linkTasks_->spawn(pegelLoop(weak, nr, optionen_.uhr), "Online: Pegel");
}

// Separates the model from its link in one step: stale loops are outdated by the number, ping and
// level are cancelled, the socket is closed and audio is no longer taken for it. May be called
// without a link.
void PlattformModell::trennen()
{
    ++linkNr_;
    linkTasks_->cancelAll();
    if (link_) {
        link_->schliessen(1000);
        link_.reset();
    }
    tonPuffer_->trennen();
}

// Opens the socket and then reads messages for one link. The model is locked anew after each wait,
// so an idle connection does not keep it alive, and the number is compared each time so that a
// replaced link changes nothing any more.
PlattformModell::Task<void> PlattformModell::empfangen(std::weak_ptr<PlattformModell> weak, std::uint64_t nr,
                                                       std::string adresse, std::string zugang, SenderLinkPtr link)
{
    WebSocketOptionen optionen;
    optionen.felder = {{"Authorization", "Bearer " + zugang}};
    optionen.zeitlimit = std::chrono::seconds(15);
    {
        auto self = weak.lock();
        if (!self) co_return;
        optionen.trustedCaPem = self->optionen_.trustedCaPem;
    }
    WebSocketVerbindungPtr verbindung;
    try {
        verbindung = co_await WebSocketClient::oeffnen(adresse, optionen);
    } catch (const std::exception& e) {
        auto self = weak.lock();
        if (!self || self->linkNr_ != nr) co_return;
        self->log(std::string("Online-Senden: keine Verbindung (") + e.what() + ")");
        self->verbindungVerloren();
        co_return;
    }
    // Done without comparing the number first. If the link was closed during the opening, this
    // call still sends what is queued and then closes the new socket; leaving early here would
    // lose the stop message.
    link->setzen(verbindung);
    for (;;) {
        auto nachricht = co_await verbindung->empfangen();
        auto self = weak.lock();
        if (!self || self->linkNr_ != nr) co_return;
        // An empty result means that the connection ended. An intended end does not get this far,
        // as trennen has raised the number by then.
        if (!nachricht) {
            self->log("Online-Senden: Verbindung verloren");
            self->verbindungVerloren();
            co_return;
        }
        self->nachrichtVerarbeiten(PlattformNachricht::lesen(nachricht->daten));
    }
}

PlattformModell::Task<void> PlattformModell::pingLoop(std::weak_ptr<PlattformModell> weak, std::uint64_t nr,
                                                      WaitingClockPtr uhr)
{
    for (;;) {
        co_await uhr->wait(pingTakt);
        auto self = weak.lock();
        // The wait comes first, so the first ping leaves one interval after connecting. The number
        // is tested after the wait because the link may have been replaced meanwhile.
        if (!self || self->linkNr_ != nr || !self->link_) co_return;
        self->link_->text(PlattformNachrichten::ping());
    }
}

PlattformModell::Task<void> PlattformModell::pegelLoop(std::weak_ptr<PlattformModell> weak, std::uint64_t nr,
                                                       WaitingClockPtr uhr)
{
    for (;;) {
        co_await uhr->wait(pegelTaktSekunden);
        auto self = weak.lock();
        if (!self || self->linkNr_ != nr || !self->link_) co_return;
        // Sent with or without audio flowing, since TonPuffer measures the input independently of
        // its link.
        self->link_->text(PlattformNachrichten::pegel(self->tonPuffer_->pegelAbholen()));
    }
}

void PlattformModell::eingangAnbinden(bool an) { tasks_.spawn(eingangSetzen(weak_from_this(), an), "Online: Eingang"); }

// Connects the session's input to the audio buffer or releases it, together with the hold on the
// input meter. The model is let go before the session is awaited, so a slow session cannot prolong
// its life.
PlattformModell::Task<void> PlattformModell::eingangSetzen(std::weak_ptr<PlattformModell> weak, bool an)
{
    KontoSitzungPtr sitzung;
    TonPufferPtr puffer;
    {
        auto self = weak.lock();
        if (!self) co_return;
        sitzung = self->sitzung();
        puffer = self->tonPuffer_;
    }
    if (!sitzung) co_return;
    if (an) {
        // The tap holds the buffer, not the model.
        KontoSitzung::EingangTap tap = [puffer](std::span<const std::int16_t> samples, double rate) {
            puffer->hinzu(samples, rate);
        };
        co_await sitzung->setInputTap(std::move(tap));
        co_await sitzung->setInputMeterHold("plattform", true, true);
    } else {
        co_await sitzung->setInputTap({});
        co_await sitzung->setInputMeterHold("plattform", false, true);
    }
}

// The platform's messages, the loss of the link and the fallback.

void PlattformModell::stopFolge(Zustand zustand)
{
    gewollt_ = false;
    trennen();
    zustand_ = std::move(zustand);
    eingangAnbinden(false);
}

void PlattformModell::nachrichtVerarbeiten(const PlattformNachricht& nachricht)
{
    using N = PlattformNachricht;
    // Ready after connecting. If nothing is running at the platform, the start is sent. If a
    // broadcast runs and this model had started it, the link was merely lost and sending simply
    // resumes. If one runs without having been started here, another device is sending and this
    // one withdraws with an error.
    if (const auto* b = nachricht.als<N::Bereit>()) {
        dolmetscher_ = b->dolmetscher;
        versuche_ = 0;
        rueckfall_.verbunden();
        // Audio may flow from here on, into the link that has just been reported ready.
        tonPuffer_->verbinden(link_);
        if (!b->laeuft) {
            startSenden(true);
        } else if (gestartet_) {
            zustand_ = Zustand::laeuft();
        } else {
            zustand_ = Zustand::fehler(anderesGeraetText);
            gewollt_ = false;
            trennen();
            eingangAnbinden(false);
            log("Online-Senden: ein anderes Gerät sendet schon");
        }
        return;
    }
    if (const auto* s = nachricht.als<N::Status>()) {
        status_ = s->status;
        // The platform's tempo is taken over in memory only; the stored setting stays the
        // operator's last choice.
        if (s->status.tempo && *s->status.tempo != tempo_) tempo_ = *s->status.tempo;
        if (s->status.laeuft) {
            if (!gestartet_) log("Online-Senden: Sendung läuft");
            gestartet_ = true;
            zustand_ = Zustand::laeuft();
            aktiverSprecher_ = s->status.sprecherID;
            if (s->status.zeitplan && s->status.zeitplan->ende) verlaengertBis_ = s->status.zeitplan->ende;
        } else if (gestartet_) {
            log("Online-Senden: die Plattform hat die Sendung beendet");
            stopFolge(Zustand::aus());
        }
        return;
    }
    if (const auto* satz = nachricht.als<N::Satz>()) {
        letzteSaetze_.push_back({satz->sprache, satz->text});
        while (letzteSaetze_.size() > 6) letzteSaetze_.erase(letzteSaetze_.begin());
        return;
    }
    if (const auto* f = nachricht.als<N::Fehler>()) {
        // A start refused as "ungueltig" is tried once more without languages. The flag limits
        // this to one attempt, and startSenden(true) clears it for the next regular start.
        if (f->code == "ungueltig" && !gestartet_ && !ohneSprachenVersucht_) {
            ohneSprachenVersucht_ = true;
            startSenden(false);
            return;
        }
        // Once the broadcast runs, an error is only shown as a notice and sending goes on. The
        // code "zugang" is the exception and ends it, as does an error before the start.
        if (gestartet_ && f->code != "zugang") {
            meldung_ = f->nachricht;
            return;
        }
        log("Online-Senden: Fehler der Plattform (" + f->code + ")");
        stopFolge(Zustand::fehler(f->nachricht));
        return;
    }
    if (const auto* u = nachricht.als<N::Uebernommen>()) {
        log("Online-Senden: auf einem anderen Gerät übernommen");
        stopFolge(Zustand::fehler(u->nachricht));
        return;
    }
    if (const auto* w = nachricht.als<N::Waechter>()) {
        waechter_ = std::make_pair(w->art, w->text);
        return;
    }
    if (const auto* z = nachricht.als<N::Zeitplan>()) {
        if (z->meldung.art == "ende_bald") {
            endeBald_ = z->meldung;
        } else if (z->meldung.art == "verlaengert") {
            endeBald_.reset();
            // Replaces the end time even when the message carries none, unlike a status, which
            // only overwrites it with an actual value.
            verlaengertBis_ = z->meldung.ende;
        }
        return;
    }
}

// Decides between another attempt and the local session. Does nothing when the broadcast is no
// longer wanted, so a stop is never answered with a reconnect.
void PlattformModell::verbindungVerloren()
{
    if (!gewollt_ || beendet_) return;
    const double jetzt = optionen_.uhr->now();
    rueckfall_.getrennt(jetzt);
    zustand_ = Zustand::getrennt(rueckfall_.getrenntSeit().value_or(jetzt));
    // rueckfall_ knows how long the link has been gone and says when to give up; no further
    // attempt is scheduled after that.
    if (rueckfall_.sollLokal(jetzt)) {
        rueckfallAktivieren(rueckfallText);
        return;
    }
    ++versuche_;
    // The first attempt comes after 2 s, then 3 and 4 s, and from the fourth on after 5 s each. A
    // ready message sets the count back to 0.
    const double warten = std::min(versuche_ + 1, 5);
    log("Online-Senden: neuer Versuch in " + std::to_string(static_cast<int>(warten)) + " s");
    tasks_.spawn(wiederVerbinden(weak_from_this(), warten, optionen_.uhr), "Online: neu verbinden");
}

PlattformModell::Task<void> PlattformModell::wiederVerbinden(std::weak_ptr<PlattformModell> weak, double warten,
                                                             WaitingClockPtr uhr)
{
    co_await uhr->wait(warten);
    auto self = weak.lock();
    // A stop during the wait has cleared gewollt_, and then nothing is connected.
    if (!self || !self->gewollt_) co_return;
    self->verbinden();
}

// Gives up online sending and starts the local session in its place. State and notice both carry
// the reason; the notice stays visible until the next online start clears it.
void PlattformModell::rueckfallAktivieren(const std::string& text)
{
    gewollt_ = false;
    trennen();
    zustand_ = Zustand::fehler(text);
    meldung_ = text;
    log("Online-Senden: " + text);
    tasks_.spawn(
        [](std::weak_ptr<PlattformModell> weak) -> Task<void> {
            // Awaited directly and not through eingangAnbinden, so the input is released before
            // the local session starts.
            co_await eingangSetzen(weak, false);
            auto self = weak.lock();
            if (!self) co_return;
            // Set only around the local start. It steers sessionStarten to the session and holds
            // back the automatic start, which could otherwise go online in between.
            self->rueckfallAktiv_ = true;
            auto starten = self->sessionStarten();
            try {
                co_await std::move(starten);
            } catch (const std::exception& e) {
                self->log(std::string("Online-Senden: lokaler Start fehlgeschlagen (") + e.what() + ")");
            }
            self->rueckfallAktiv_ = false;
        }(weak_from_this()),
        "Online: Rückfall");
}

void PlattformModell::startSenden(bool mitSprachen)
{
    if (mitSprachen) ohneSprachenVersucht_ = false;
    tasks_.spawn(startNachricht(weak_from_this(), mitSprachen), "Online: Start");
}

// Puts together the start message and then sends gate and tempo after it. Languages come from a
// scheduled event if one fits, otherwise from the session; with mitSprachen false they are left
// out, while a fitting event is still named.
PlattformModell::Task<void> PlattformModell::startNachricht(std::weak_ptr<PlattformModell> weak, bool mitSprachen)
{
    auto self = weak.lock();
    if (!self) co_return;
    std::optional<ZeitplanTermin> kandidat;
    if (self->termin_) {
        // Platform time is the own clock plus serverVersatz_. With the clock at 1000 and an offset
        // of 30 it is 1030, so an event starting at 1630 or earlier fits, provided that it ends
        // after 1030. Starting up to ten minutes early thus still belongs to the event.
        const double jetzt = self->optionen_.uhr->now() + self->serverVersatz_;
        if (self->termin_->start <= jetzt + 600 &&
            self->optionen_.uhr->now() + self->serverVersatz_ < self->termin_->ende)
            kandidat = self->termin_;
    }
    std::optional<std::string> quelle;
    std::optional<std::vector<std::string>> ziele, audio;
    // An event without target languages does not qualify as a source for them, and the session's
    // own settings are used instead.
    if (kandidat && mitSprachen && !kandidat->zielsprachen.empty()) {
        if (kandidat->quelle) quelle = PlattformNachrichten::quellCode(*kandidat->quelle);
        ziele = kandidat->zielsprachen;
        audio = kandidat->audioSprachen;
        if (kandidat->sprecher && !kandidat->sprecher->empty()) self->aktiverSprecher_ = *kandidat->sprecher;
    } else if (mitSprachen) {
        if (auto sitzung = self->sitzung()) {
            auto lesen = sitzung->sprachen();
            // Dropped while the session answers, so the wait does not keep the model alive; it
            // must be locked and tested again before any member is used.
            self.reset();
            const KontoSitzung::Sprachen sprachen = co_await std::move(lesen);
            self = weak.lock();
            if (!self) co_return;
            quelle = PlattformNachrichten::quellCode(sprachen.quelle);
            ziele = sprachen.ziele;
        }
    }
    self->startTermin_ = kandidat;
    if (self->link_)
        self->link_->text(
            PlattformNachrichten::start(quelle, ziele, self->aktiverSprecher_, self->startTermin_, audio));
    // The event's gate mode replaces the operator's and stays in force after it. It is sent by the
    // next line, which follows the start message on the same link.
    if (self->startTermin_ && self->startTermin_->modus != self->torModus_) self->torModus_ = self->startTermin_->modus;
    self->torSetzenImStrang(self->torModus_);
    if (auto t = self->optionen_.einstellungen->lesen(PlattformEinstellungen::tempoRegler); t && t->is_object())
        if (TempoRegler::lesen(&*t)) self->sendeText(PlattformNachrichten::tempo(self->tempo_));
}

// Schedule and automatic start.

PlattformModell::Task<void> PlattformModell::zeitplanTaktStarten()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlattformModell> self) -> Task<void> {
        self->zeitplanTaktStartenImStrang();
        co_return;
    };
    return imStrang(los(self));
}

void PlattformModell::zeitplanTaktStartenImStrang()
{
    // Raised before the path is tested, so the call ends an older loop in both cases and at most
    // one loop stays current.
    const std::uint64_t nr = ++zeitplanNr_;
    if (weg_ != Weg::online) {
        termin_.reset();
        return;
    }
    tasks_.spawn(zeitplanLoop(weak_from_this(), nr, optionen_.uhr), "Online: Zeitplan");
}

PlattformModell::Task<void> PlattformModell::zeitplanLoop(std::weak_ptr<PlattformModell> weak, std::uint64_t nr,
                                                          WaitingClockPtr uhr)
{
    for (;;) {
        {
            auto self = weak.lock();
            if (!self || self->zeitplanNr_ != nr || self->weg_ != Weg::online) co_return;
            auto abfrage = self->zeitplanAbfragenEinmal();
            co_await std::move(abfrage);
            // The path or the loop may have changed during the request. The model is released at
            // the end of this block and not held during the pause.
            if (self->zeitplanNr_ != nr) co_return;
        }
        co_await uhr->wait(zeitplanTakt);
    }
}

// Asks for the next scheduled event. Missing access clears the known event, while a failed,
// truncated or unreadable answer keeps it, so a short outage does not lose a planned start. The
// caller must hold the model, since members are used after the request.
PlattformModell::Task<void> PlattformModell::zeitplanAbfragenEinmal()
{
    const auto token = zugang();
    if (!token) {
        termin_.reset();
        co_return;
    }
    HTTPRequest request;
    request.url = std::string(BrowserAnmeldung::anhaengen(basis(), "api/v1/live/zeitplan/naechster").buffer());
    request.headers.add("Authorization", "Bearer " + *token);
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    HTTPResponse antwort;
    try {
        antwort = co_await optionen_.http.fetch(request, 256 * 1024);
    } catch (const client::HTTPError&) {
        co_return;
    }
    if (antwort.status != 200 || antwort.truncated) co_return;
    // The own clock is passed in so that the result can state how far the platform's time is from
    // it.
    auto lesung = ZeitplanTermin::lesen(antwort.body, optionen_.uhr->now());
    if (!lesung) co_return;
    if (lesung->versatz != serverVersatz_) serverVersatz_ = lesung->versatz;
    // A readable answer replaces the event even when it names none.
    termin_ = lesung->termin;
    autostartPruefen(lesung->laeuft);
}

// Called after each successful schedule query, so the check repeats until the event is due. The
// quick test here avoids asking the session for nothing; the decision is made in the spawned task.
// An already running broadcast, at the platform or from here, rules out a start.
void PlattformModell::autostartPruefen(bool laeuft)
{
    if (!zeitplanAutostart_ || !termin_ || aktiv() || laeuft || rueckfallAktiv_) return;
    const ZeitplanTermin termin = *termin_;
    tasks_.spawn(
        [](std::weak_ptr<PlattformModell> weak, ZeitplanTermin termin) -> Task<void> {
            KontoSitzungPtr sitzung;
            {
                auto self = weak.lock();
                if (!self) co_return;
                sitzung = self->sitzung();
            }
            bool lokal = false;
            // A running local session is not interrupted: the automatic start gives way to it.
            if (sitzung) lokal = co_await sitzung->lokalLaeuft();
            auto self = weak.lock();
            if (!self || lokal) co_return;
            // Everything may have changed while the session answered.
            if (!self->zeitplanAutostart_ || self->aktiv() || self->rueckfallAktiv_ || !self->zugang()) co_return;
            if (!termin.startFaellig(self->optionen_.uhr->now(), self->serverVersatz_)) co_return;
            const std::string key = termin.id + termin.startText;
            // Event id and start text together mark one occurrence, which is started once only.
            // After a manual stop the next query therefore does not start it again, while a
            // changed start text counts as new. The entry is made after the due test, as an early
            // check would otherwise use up the occurrence.
            if (!self->autoGestartet_.insert(key).second) co_return;
            self->log("Zeitplan: „" + termin.name + "“ startet automatisch (Plattformzeit " +
                      std::to_string(static_cast<long long>(std::llround(self->serverVersatz_))) + " s voraus)");
            self->startenImStrang();
        }(weak_from_this(), termin),
        "Online: Autostart");
}

// Current listener link.

PlattformModell::Task<void> PlattformModell::zugangTaktStarten()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlattformModell> self) -> Task<void> {
        self->zugangTaktStartenImStrang();
        co_return;
    };
    return imStrang(los(self));
}

void PlattformModell::zugangTaktStartenImStrang()
{
    // Raised even when the next line returns, so an older loop ends as well if access is gone.
    const std::uint64_t nr = ++zugangNr_;
    if (weg_ != Weg::online || !zugang()) return;
    tasks_.spawn(zugangLoop(weak_from_this(), nr, optionen_.uhr), "Online: Zuhörer-Link");
}

PlattformModell::Task<void> PlattformModell::zugangLoop(std::weak_ptr<PlattformModell> weak, std::uint64_t nr,
                                                        WaitingClockPtr uhr)
{
    for (;;) {
        double warten = 60;
        {
            auto self = weak.lock();
            if (!self || self->zugangNr_ != nr || self->weg_ != Weg::online || !self->zugang()) co_return;
            auto abfrage = self->zugangAbfragenEinmal();
            warten = co_await std::move(abfrage);
            if (self->zugangNr_ != nr) co_return;
        }
        co_await uhr->wait(warten);
    }
}

// Fetches the listener link and returns the seconds until the next query. A failure of any kind
// returns 60 and leaves the known link in place, because both members are set only after the whole
// reply has been checked.
PlattformModell::Task<double> PlattformModell::zugangAbfragenEinmal()
{
    const auto token = zugang();
    if (!token) co_return 60.0;
    HTTPRequest request;
    request.url = std::string(BrowserAnmeldung::anhaengen(basis(), "api/v1/live/zugang/aktuell").buffer());
    request.headers.add("Authorization", "Bearer " + *token);
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    HTTPResponse antwort;
    try {
        antwort = co_await optionen_.http.fetch(request, 64 * 1024);
    } catch (const client::HTTPError&) {
        co_return 60.0;
    }
    if (antwort.status != 200 || antwort.truncated) co_return 60.0;
    auto j = plattform::parse(antwort.body);
    if (!j || !j->is_object()) co_return 60.0;
    // Strict: a key of the wrong kind makes the reply unreadable.
    const auto url = j->find("url");
    if (url == j->end() || !url->is_string()) co_return 60.0;
    std::optional<std::string> anzeige;
    if (const auto a = j->find("anzeigeUrl"); a != j->end() && !a->is_null()) {
        if (!a->is_string()) co_return 60.0;
        anzeige = a->get<std::string>();
    }
    double neu = 60;
    if (const auto n = j->find("neuAbfragenSek"); n != j->end() && !n->is_null()) {
        if (!n->is_number()) co_return 60.0;
        neu = n->get<double>();
    }
    const std::string link = url->get<std::string>();
    auto parsed = boost::urls::parse_absolute_uri(link);
    // Only web addresses are accepted; another scheme counts as a failed query.
    if (!parsed || (parsed->scheme() != "https" && parsed->scheme() != "http")) co_return 60.0;
    zuhoererURL_ = link;
    zuhoererAnzeige_ = anzeige;
    // The platform's wish is kept between 15 s and 10 minutes: 5 becomes 15, 3600 becomes 600, and
    // a missing value stays at 60.
    co_return std::min(std::max(neu, 15.0), 600.0);
}

// Platform speakers and the bridge to the local web API.

PlattformModell::Task<void> PlattformModell::brueckeVerbinden()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlattformModell> self) -> Task<void> {
        std::weak_ptr<PlattformModell> weak = self;
        KontoSprecherBruecke::shared().setLesen([weak]() -> Task<std::string> {
            auto modell = weak.lock();
            if (!modell) co_return std::string(KontoSprecherBruecke::lokal);
            auto lesen = modell->sprecherJSON();
            co_return co_await std::move(lesen);
        });
        KontoSprecherBruecke::shared().setWaehlen([weak](std::string id) -> Task<void> {
            auto modell = weak.lock();
            if (!modell) co_return;
            auto waehlen = modell->sprecherWaehlen(std::move(id));
            co_await std::move(waehlen);
        });
        co_return;
    };
    return imStrang(los(self));
}

PlattformModell::Task<std::string> PlattformModell::sprecherJSON()
{
    auto self = shared_from_this();
    auto lesen = [](std::shared_ptr<PlattformModell> self) -> Task<std::string> {
        co_return self->sprecherJSONJetzt();
    };
    return imStrang(lesen(self));
}

// Answers at once from the speaker list in memory. The reload started here runs afterwards, so its
// result shows in the next answer and not in this one.
std::string PlattformModell::sprecherJSONJetzt()
{
    const auto token = zugang();
    if (weg_ == Weg::online && token)
        tasks_.spawn(
            [](std::weak_ptr<PlattformModell> weak, std::string zugang) -> Task<void> {
                auto self = weak.lock();
                if (!self) co_return;
                co_await self->sprecherLaden(std::move(zugang));
            }(weak_from_this(), *token),
            "Online: Sprecher laden");
    JSON liste = JSON::array();
    for (const auto& s : sprecher_) {
        JSON o = {{"id", s.id}, {"name", s.name}};
        if (const std::string stimme = s.stimmeText(); !stimme.empty()) o["stimmeName"] = stimme;
        if (s.farbe) o["farbe"] = *s.farbe;
        if (s.akzent == std::optional<std::string>("gb")) o["akzent"] = "gb";
        liste.push_back(std::move(o));
    }
    JSON antwort = {{"online", weg_ == Weg::online},
                    {"angemeldet", token.has_value()},
                    {"aktiv", aktiverSprecher_},
                    {"dolmetscher", dolmetscher_},
                    {"laeuft", aktiv()},
                    {"konto", std::string(basis().buffer())},
                    {"sprecher", std::move(liste)}};
    return antwort.dump();
}

PlattformModell::Task<void> PlattformModell::sprecherNeuLaden()
{
    auto self = shared_from_this();
    auto laden = [](std::shared_ptr<PlattformModell> self) -> Task<void> {
        if (auto z = self->zugang()) co_await self->sprecherLaden(*z);
    };
    return imStrang(laden(self));
}

// Replaces the speaker list after a complete answer with status 200; any other status leaves it.
// It works on members across the request, so the caller has to keep a shared_ptr to the model
// until it is done, as the callers here do.
PlattformModell::Task<void> PlattformModell::sprecherLaden(std::string zugang)
{
    HTTPRequest request;
    request.url = std::string(BrowserAnmeldung::anhaengen(basis(), "api/v1/stimmen/sprecher").buffer());
    request.headers.add("Authorization", "Bearer " + zugang);
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    try {
        HTTPResponse antwort = co_await optionen_.http.fetch(request, 1024 * 1024);
        if (antwort.status == 200 && !antwort.truncated) sprecher_ = PlattformSprecher::liste(antwort.body);
    } catch (const client::HTTPError&) {
        // The list stays as it was.
        log("Online: Sprecherliste nicht geladen: " + errorText(std::current_exception()));
    }
}

// Listening as a visitor for the audio-interface outputs.

void PlattformModell::ausgangTaktStarten()
{
    const std::uint64_t nr = ++ausgangNr_;
    tasks_.spawn(ausgangLoop(weak_from_this(), nr, optionen_.uhr), "Online: Ausgangssprachen");
}

// Every 2 s brings the audio outputs and the set of listeners into line with the state of the
// broadcast. Comparing wanted with actual, rather than reacting to events, also picks up languages
// that the session adds or drops while on air.
PlattformModell::Task<void> PlattformModell::ausgangLoop(std::weak_ptr<PlattformModell> weak, std::uint64_t nr,
                                                         WaitingClockPtr uhr)
{
    const auto ende = [](std::shared_ptr<PlattformModell> self, KontoSitzungPtr sitzung) -> Task<void> {
        for (auto& [code, h] : self->hoerer_) h->beenden();
        self->hoerer_.clear();
        if (self->ausgangAn_ && sitzung) {
            self->ausgangAn_ = false;
            co_await sitzung->setOnlineAusgang(false);
        }
    };
    for (;;) {
        {
            auto self = weak.lock();
            if (!self) co_return;
            KontoSitzungPtr sitzung = self->sitzung();
            if (self->ausgangNr_ != nr || self->beendet_ || !sitzung) {
                // Clean-up is left to the current loop. One that has been replaced just leaves,
                // because the listeners now belong to its successor.
                if (self->ausgangNr_ == nr) {
                    auto schluss = ende(self, sitzung);
                    co_await std::move(schluss);
                }
                co_return;
            }
            // The session's own voices stay on the outputs until the platform has confirmed the
            // broadcast, so merely connecting does not change them.
            const bool soll = self->gewollt_ && self->gestartet_ && self->weg_ == Weg::online;
            if (soll != self->ausgangAn_) {
                co_await sitzung->setOnlineAusgang(soll);
                // Set after the session has switched; if that call throws, the flag still tells
                // the real state.
                self->ausgangAn_ = soll;
                self->log(soll ? "Online-Senden: Audio-Ausgänge spielen die Stimmen der Plattform"
                               : "Online-Senden: Audio-Ausgänge spielen wieder die eigenen Stimmen");
            }
            std::set<std::string> gewollt;
            if (self->ausgangAn_) {
                const auto sprachen = co_await sitzung->onlineAusgangSprachen();
                gewollt.insert(sprachen.begin(), sprachen.end());
            }
            // The calls to the session may have let a newer loop start, and only one loop may
            // change the listeners.
            if (self->ausgangNr_ != nr) co_return;
            // With de and en running and en and fr wanted, de is ended here, en goes on without a
            // break, and fr is started below.
            for (auto it = self->hoerer_.begin(); it != self->hoerer_.end();) {
                if (gewollt.contains(it->first)) {
                    ++it;
                    continue;
                }
                it->second->beenden();
                it = self->hoerer_.erase(it);
            }
            for (const auto& code : gewollt) {
                if (self->hoerer_.contains(code)) continue;
                std::weak_ptr<PlattformModell> modell = self;
                auto strand = self->strand_;
                // The listener calls this from its own strand, whereas zuhoererURL_ belongs to the
                // model's. The read therefore enters the model's strand, and the weak pointer lets
                // the model go while listeners still exist; they then get no link.
                std::function<Task<std::optional<std::string>>()> link =
                    [modell, strand]() -> Task<std::optional<std::string>> {
                    auto lesen = [modell]() -> Task<std::optional<std::string>> {
                        auto m = modell.lock();
                        if (!m) co_return std::nullopt;
                        co_return m->zuhoererURL_;
                    };
                    auto lauf = enterStrand(strand, lesen());
                    co_return co_await std::move(lauf);
                };
                auto hoerer = std::make_shared<Hoerer>(code, std::move(link), sitzung, self->optionen_, self->strand_);
                self->hoerer_[code] = hoerer;
                hoerer->starten();
            }
            // After a stop one more pass is needed: it switches the outputs back, finds no wanted
            // language and ends the listeners. Only then does the loop finish; during a broadcast
            // it goes on even without listeners.
            if (!self->gewollt_ && self->hoerer_.empty() && !self->ausgangAn_) co_return;
        }
        co_await uhr->wait(2);
    }
}

// Reads the listener table without a lock, so it may be called on the model's strand only, as
// standJSON does.
std::vector<std::string> PlattformModell::hoererSprachen() const
{
    std::vector<std::string> out;
    for (const auto& [code, h] : hoerer_) out.push_back(code);
    return out;
}

// Gathers the state as JSON in one uninterrupted step on the strand, so the values belong to the
// same moment. Optional parts appear as keys only when they are set: "text" comes with an error
// alone and "getrenntSeit" with a lost link alone.
PlattformModell::Task<JSON> PlattformModell::standJSON()
{
    auto self = shared_from_this();
    auto lesen = [](std::shared_ptr<PlattformModell> self) -> Task<JSON> {
        JSON j = {{"weg", std::string(toString(self->weg_))},
                  {"zustand", zustandText(self->zustand_)},
                  {"aktiv", self->aktiv()},
                  {"zeitplanAutostart", self->zeitplanAutostart_},
                  {"tor", std::string(toString(self->torModus_))},
                  {"aktiverSprecher", self->aktiverSprecher_},
                  {"dolmetscher", self->dolmetscher_},
                  {"serverVersatz", self->serverVersatz_},
                  {"versuche", self->versuche_},
                  {"angemeldet", self->zugang().has_value()}};
        if (self->zustand_.art == Zustand::Art::fehler) j["text"] = self->zustand_.text;
        if (self->zustand_.art == Zustand::Art::getrennt) j["getrenntSeit"] = self->zustand_.seit;
        if (self->meldung_) j["meldung"] = *self->meldung_;
        if (self->zuhoererURL_) j["zuhoererURL"] = *self->zuhoererURL_;
        if (self->zuhoererAnzeige_) j["zuhoererAnzeige"] = *self->zuhoererAnzeige_;
        if (self->termin_)
            j["termin"] = {{"id", self->termin_->id},
                           {"name", self->termin_->name},
                           {"startUhrzeit", self->termin_->startUhrzeit},
                           {"endeUhrzeit", self->termin_->endeUhrzeit}};
        if (self->status_) j["hoererGesamt"] = self->status_->hoererGesamt;
        JSON saetze = JSON::array();
        for (const auto& s : self->letzteSaetze_) saetze.push_back({{"sprache", s.sprache}, {"text", s.text}});
        j["letzteSaetze"] = std::move(saetze);
        if (self->waechter_) j["waechter"] = {{"art", self->waechter_->first}, {"text", self->waechter_->second}};
        j["hoerer"] = self->hoererSprachen();
        co_return j;
    };
    return imStrang(lesen(self));
}

// Copies the members for the view without suspending in between, so a message from the platform
// cannot change half of them. The result shares nothing that the model goes on changing, and the
// view may read it on another thread.
PlattformModell::Task<PlattformAnsicht> PlattformModell::ansicht()
{
    auto self = shared_from_this();
    auto lesen = [](std::shared_ptr<PlattformModell> self) -> Task<PlattformAnsicht> {
        PlattformAnsicht a;
        a.weg = self->weg_;
        a.zustand = self->zustand_;
        a.aktiv = self->aktiv();
        a.status = self->status_;
        a.waechter = self->waechter_;
        a.endeBald = self->endeBald_;
        a.verlaengertBis = self->verlaengertBis_;
        a.termin = self->termin_;
        a.zeitplanAutostart = self->zeitplanAutostart_;
        a.torModus = self->torModus_;
        a.tempo = self->tempo_;
        a.letzteSaetze = self->letzteSaetze_;
        a.zuhoererURL = self->zuhoererURL_;
        a.zuhoererAnzeige = self->zuhoererAnzeige_;
        a.meldung = self->meldung_;
        a.dolmetscher = self->dolmetscher_;
        a.sprecher = self->sprecher_;
        a.aktiverSprecher = self->aktiverSprecher_;
        a.jetzt = self->optionen_.uhr ? self->optionen_.uhr->now() : 0;
        co_return a;
    };
    return imStrang(lesen(self));
}

} // namespace kelvane
