#include "core/platform_client/PlatformModel.hpp"

#include <algorithm>
#include <cmath>

#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>

#include "core/edition/Edition.hpp"
#include "core/http/HTTPError.hpp"
#include "core/platform_client/AccountSpeakerBridge.hpp"
#include "core/platform_client/BrowserSignIn.hpp"
#include "core/platform_client/PlatformAudio.hpp"
#include "core/platform_client/PlatformJSON.hpp"
#include "core/platform_client/PlatformMessages.hpp"
#include "core/util/ErrorText.hpp"
#include "core/util/JSON.hpp"
#include "core/util/StrandEntry.hpp"

namespace kelvane {

namespace asio = boost::asio;

void SenderLink::setzen(WebSocketConnectionPtr connection)
{
    std::vector<Waiting> waiting;
    std::optional<std::uint16_t> ending;
    {
        std::lock_guard lock(mutex_);
        connection_ = connection;
        waiting.swap(waiting_);
        ending = end_;
    }
    for (auto& w : waiting) {
        if (w.binary)
            connection->binary(std::move(w.daten));
        else
            connection->text(std::move(w.daten));
    }
    if (ending) connection->schliessen(*ending);
}

void SenderLink::text(std::string daten)
{
    WebSocketConnectionPtr v;
    {
        std::lock_guard lock(mutex_);
        if (end_) return;
        ++sent_;
        if (!connection_) {
            waiting_.push_back({false, std::move(daten)});
            return;
        }
        v = connection_;
    }
    v->text(std::move(daten));
}

void SenderLink::binary(std::string daten)
{
    WebSocketConnectionPtr v;
    {
        std::lock_guard lock(mutex_);
        if (end_) return;
        ++sent_;
        if (!connection_) {
            waiting_.push_back({true, std::move(daten)});
            return;
        }
        v = connection_;
    }
    v->binary(std::move(daten));
}

void SenderLink::schliessen(std::uint16_t code)
{
    WebSocketConnectionPtr v;
    {
        std::lock_guard lock(mutex_);
        if (end_) return;
        end_ = code;
        v = connection_;
    }
    if (v) v->schliessen(code);
}

std::uint64_t SenderLink::sent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

void AudioBuffer::hinzu(std::span<const std::int16_t> samples, double rate)
{
    std::vector<std::string> blocks;
    SenderLinkPtr link;
    {
        std::lock_guard lock(mutex_);
        meter_.hinzu(samples);
        if (!link_) return;
        link = link_;
        blocks = blocker_.hinzu(samples, rate);
    }
    for (auto& block : blocks) link->binary(std::move(block));
}

double AudioBuffer::levelCollect()
{
    std::lock_guard lock(mutex_);
    return meter_.collect();
}

void AudioBuffer::connect(SenderLinkPtr link)
{
    std::lock_guard lock(mutex_);
    link_ = std::move(link);
    blocker_.leeren();
}

void AudioBuffer::disconnect()
{
    std::lock_guard lock(mutex_);
    link_.reset();
    blocker_.leeren();
}

bool AudioBuffer::connected() const
{
    std::lock_guard lock(mutex_);
    return link_ != nullptr;
}

std::string_view toString(PlatformModel::Path weg) { return weg == PlatformModel::Path::online ? "online" : "lokal"; }

// One listener of the platform's voice in one language, as a visitor's phone listens. Its loop
// runs on a strand of its own and holds the listener weakly.
class PlatformModel::Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(std::string code, std::function<Task<std::optional<std::string>>()> link, LiveSessionPortPtr sitzung,
             PlatformModelOptions const& optionen, asio::any_io_executor executor)
        : code_(std::move(code)), link_(std::move(link)), session_(std::move(sitzung)), http_(optionen.http),
          trustedCaPem_(optionen.trustedCaPem), clock_(optionen.uhr), strand_(asio::make_strand(executor)),
          tasks_(strand_)
    {
    }
    ~Listener() { tasks_.cancelAll(); }

    void starten() { tasks_.spawn(loop(weak_from_this(), clock_), "Online: Zuhören " + code_); }
    void beenden()
    {
        tasks_.cancelAll();
        std::lock_guard lock(mutex_);
        if (open_) open_->schliessen(1001);
    }

    static Task<void> loop(std::weak_ptr<Listener> weak, WaitingClockPtr uhr)
    {
        int fehler = 0;
        for (;;) {
            bool ton = false;
            {
                auto self = weak.lock();
                if (!self) co_return;
                auto run = self->onceListen();
                ton = co_await std::move(run);
            }
            fehler = ton ? 0 : fehler + 1;
            co_await uhr->wait(std::min(fehler + 1, 5));
        }
    }

    Task<bool> onceListen()
    {
        auto self = shared_from_this();
        auto adresse = co_await link_();
        if (!adresse) co_return false;
        auto parsed = boost::urls::parse_uri(*adresse);
        if (!parsed) co_return false;
        auto zugang = PlatformAudio::zugang(boost::urls::url(*parsed));
        if (!zugang) co_return false;
        auto ws = PlatformAudio::adresse(zugang->basis);
        if (!ws) co_return false;
        HTTPRequest request;
        request.method = "POST";
        request.url = std::string(BrowserSignIn::append(zugang->basis, "api/v1/live/besucher/zugang").buffer());
        request.headers.add("Content-Type", "application/json");
        JSON body = {{"slug", zugang->slug}};
        if (zugang->code) body["code"] = *zugang->code;
        request.body = platform::schreiben(body);
        request.connectTimeout = std::chrono::seconds(10);
        request.idleTimeout = std::chrono::seconds(10);
        std::optional<std::string> token;
        try {
            HTTPResponse antwort = co_await http_.fetch(request, 64 * 1024);
            if (antwort.status == 200 && !antwort.truncated)
                if (auto j = platform::parse(antwort.body); j && j->is_object()) token = platform::text(*j, "token");
        } catch (const client::HTTPError&) {
            co_return false;
        }
        if (!token) co_return false;
        WebSocketOptions optionen;
        optionen.trustedCaPem = trustedCaPem_;
        WebSocketConnectionPtr connection;
        try {
            connection = co_await WebSocketClient::open(std::string(ws->buffer()), optionen);
        } catch (const std::exception&) {
            co_return false;
        }
        {
            std::lock_guard lock(mutex_);
            open_ = connection;
        }
        connection->text(PlatformAudio::anmelden(*token));
        // 40 s without any message count as a failed receive: the watchdog closes the socket.
        auto counter = std::make_shared<std::uint64_t>(0);
        auto off = std::make_shared<bool>(false);
        tasks_.spawn(watchdog(connection, counter, off, clock_), "Online: Zuhören, Wachhund " + code_);
        bool greeted = false;
        bool ton = false;
        std::vector<float> samples;
        double rate = 0;
        for (;;) {
            auto message = co_await connection->received();
            ++*counter;
            if (!message) break;
            if (message->binary) {
                if (!PlatformAudio::rahmen(message->daten, rate, samples)) continue;
                auto weiter = session_->onlineAudio(code_, samples, rate);
                co_await std::move(weiter);
                ton = true;
                continue;
            }
            auto j = platform::parse(message->daten);
            if (!j || !j->is_object()) continue;
            const auto type = platform::text(*j, "type");
            if (!type) continue;
            if (*type == "hello" && !greeted) {
                connection->text(PlatformAudio::sprache(code_));
                connection->text(PlatformAudio::audioAn());
                greeted = true;
            } else if (*type == "ping") {
                connection->text(PlatformAudio::pong());
            } else if (*type == "fehler") {
                break;
            }
        }
        *off = true;
        connection->schliessen(1001);
        {
            std::lock_guard lock(mutex_);
            open_.reset();
        }
        co_return ton;
    }

    static Task<void> watchdog(WebSocketConnectionPtr connection, std::shared_ptr<std::uint64_t> counter,
                               std::shared_ptr<bool> off, WaitingClockPtr uhr)
    {
        std::uint64_t last = *counter;
        for (;;) {
            co_await uhr->wait(40);
            if (*off) co_return;
            if (*counter == last) {
                connection->schliessen(1001);
                co_return;
            }
            last = *counter;
        }
    }

    const std::string& code() const { return code_; }

private:
    std::string code_;
    std::function<Task<std::optional<std::string>>()> link_;
    LiveSessionPortPtr session_;
    HTTPClient http_;
    std::optional<std::string> trustedCaPem_;
    WaitingClockPtr clock_;
    asio::strand<asio::any_io_executor> strand_;
    TaskGroup tasks_;
    std::mutex mutex_;
    WebSocketConnectionPtr open_; // guarded by mutex_
};

std::shared_ptr<PlatformModel> PlatformModel::create(asio::any_io_executor strand, PlatformModelOptions optionen)
{
    return std::shared_ptr<PlatformModel>(new PlatformModel(std::move(strand), std::move(optionen)));
}

PlatformModel::PlatformModel(asio::any_io_executor strand, PlatformModelOptions optionen)
    : strand_(std::move(strand)), options_(std::move(optionen)), tasks_(strand_),
      linkTasks_(std::make_unique<TaskGroup>(strand_))
{
    if (!options_.uhr) options_.uhr = std::make_shared<SystemWaitingClock>();
    if (!options_.settings) options_.settings = std::make_shared<PlatformSettings>();
    if (!options_.basis) options_.basis = [] { return Edition::accountBasis(); };
    if (!options_.zugang) options_.zugang = [] { return Edition::accountAccess(); };
    const auto& e = *options_.settings;
    if (auto w = e.lesen(PlatformSettings::sendeweg); w && w->is_string() && w->get<std::string>() == "online")
        path_ = Path::online;
    if (auto a = e.lesen(PlatformSettings::scheduleAutostart); a && a->is_boolean())
        scheduleAutostart_ = a->get<bool>();
    if (auto t = e.lesen(PlatformSettings::tempoSetting); t && t->is_object())
        if (auto control = TempoSetting::lesen(&*t)) tempo_ = *control;
}

PlatformModel::~PlatformModel()
{
    tasks_.cancelAll();
    linkTasks_->cancelAll();
    for (auto& [code, h] : listener_) h->beenden();
}

template <class T> PlatformModel::Task<T> PlatformModel::inStrand(Task<T> task)
{
    return enterStrand(strand_, std::move(task));
}

void PlatformModel::log(const std::string& zeile) const
{
    if (options_.log) options_.log(zeile);
}

std::optional<std::string> PlatformModel::zugang() const { return options_.zugang(); }
boost::urls::url PlatformModel::basis() const { return options_.basis(); }
LiveSessionPortPtr PlatformModel::sitzung() const { return options_.sitzung ? options_.sitzung() : nullptr; }

bool PlatformModel::aktiv() const { return phase_.art != Phase::Kind::off && phase_.art != Phase::Kind::fehler; }

std::string PlatformModel::zustandText(const Phase& zustand)
{
    switch (zustand.art) {
    case Phase::Kind::disconnected: return "getrennt";
    case Phase::Kind::fehler: return "fehler";
    case Phase::Kind::off: return "aus";
    case Phase::Kind::connects: return "verbindet";
    case Phase::Kind::laeuft: return "laeuft";
    }
    return "aus";
}

void PlatformModel::beenden()
{
    ended_ = true;
    wanted_ = false;
    disconnect();
    tasks_.cancelAll();
    for (auto& [code, h] : listener_) h->beenden();
    listener_.clear();
}

void PlatformModel::sendText(const std::string& daten)
{
    if (link_) link_->text(daten);
}

// Send path, settings and the operator's commands.

PlatformModel::Task<void> PlatformModel::setPath(Path weg)
{
    auto self = shared_from_this();
    auto setzen = [](std::shared_ptr<PlatformModel> self, Path weg) -> Task<void> {
        self->setPathInStrand(weg);
        co_return;
    };
    return inStrand(setzen(self, weg));
}

void PlatformModel::setPathInStrand(Path weg)
{
    // Stored first: a choice that is not on disk is not taken (WriteError to the caller).
    options_.settings->schreiben(PlatformSettings::sendeweg, std::string(toString(weg)));
    path_ = weg;
    if (path_ == Path::online) accessPacerStartInStrand();
    schedulePacerStartInStrand();
}

PlatformModel::Task<void> PlatformModel::setScheduleAutostart(bool an)
{
    auto self = shared_from_this();
    auto setzen = [](std::shared_ptr<PlatformModel> self, bool an) -> Task<void> {
        self->options_.settings->schreiben(PlatformSettings::scheduleAutostart, an);
        self->scheduleAutostart_ = an;
        co_return;
    };
    return inStrand(setzen(self, an));
}

PlatformModel::Task<void> PlatformModel::starten()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        self->startInStrand();
        co_return;
    };
    return inStrand(los(self));
}

void PlatformModel::startInStrand()
{
    if (ended_) return;
    if (!zugang()) {
        notice_ = withoutAccountText;
        return;
    }
    if (aktiv()) return;
    notice_.reset();
    wanted_ = true;
    started_ = false;
    fallback_.connected();
    lastSentences_.clear();
    endBald_.reset();
    guard_.reset();
    extendedUntil_.reset();
    log("Online-Senden: startet");
    inputBind(true);
    connect();
    if (auto z = zugang())
        tasks_.spawn(
            [](std::weak_ptr<PlatformModel> weak, std::string zugang) -> Task<void> {
                auto self = weak.lock();
                if (!self) co_return;
                co_await self->speakerLaden(std::move(zugang));
            }(weak_from_this(), *z),
            "Online: Sprecher laden");
    accessPacerStartInStrand();
    outputPacerStart();
}

PlatformModel::Task<void> PlatformModel::stoppen()
{
    auto self = shared_from_this();
    auto halt = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        self->stopInStrand();
        co_return;
    };
    return inStrand(halt(self));
}

void PlatformModel::stopInStrand()
{
    wanted_ = false;
    SenderLinkPtr link = std::move(link_);
    link_.reset();
    disconnect();
    if (link) {
        // The stop message leaves before the close frame: both go through the link's one queue.
        link->text(PlatformMessages::stop());
        link->schliessen(1000);
    }
    phase_ = Phase::off();
    endBald_.reset();
    log("Online-Senden: gestoppt");
    inputBind(false);
}

PlatformModel::Task<void> PlatformModel::sessionStart()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        if (self->path_ == Path::online && !self->fallbackActive_) {
            if (!self->aktiv()) self->startInStrand();
            co_return;
        }
        if (auto s = self->sitzung()) co_await s->localStart();
    };
    return inStrand(los(self));
}

PlatformModel::Task<void> PlatformModel::verlaengern(int minutes)
{
    auto self = shared_from_this();
    auto more = [](std::shared_ptr<PlatformModel> self, int minutes) -> Task<void> {
        self->sendText(PlatformMessages::verlaengern(minutes));
        self->endBald_.reset();
        co_return;
    };
    return inStrand(more(self, minutes));
}

PlatformModel::Task<void> PlatformModel::torSet(GateMode modus)
{
    auto self = shared_from_this();
    auto setzen = [](std::shared_ptr<PlatformModel> self, GateMode modus) -> Task<void> {
        self->torSetInStrand(modus);
        co_return;
    };
    return inStrand(setzen(self, modus));
}

void PlatformModel::torSetInStrand(GateMode modus)
{
    gateMode_ = modus;
    sendText(PlatformMessages::tor(modus));
}

PlatformModel::Task<void> PlatformModel::tempoSet(TempoSetting tempo)
{
    auto self = shared_from_this();
    auto setzen = [](std::shared_ptr<PlatformModel> self, TempoSetting tempo) -> Task<void> {
        self->tempoSetInStrand(tempo);
        co_return;
    };
    return inStrand(setzen(self, tempo));
}

void PlatformModel::tempoSetInStrand(const TempoSetting& tempo)
{
    options_.settings->schreiben(PlatformSettings::tempoSetting,
                                 JSON{{"modus", tempo.modus == TempoSetting::Mode::manual ? "manuell" : "auto"},
                                      {"grund", std::string(toString(tempo.baseTempo))},
                                      {"beschleunigen", tempo.beschleunigen}});
    tempo_ = tempo;
    sendText(PlatformMessages::tempo(tempo));
}

PlatformModel::Task<void> PlatformModel::sprecherWaehlen(std::string id)
{
    auto self = shared_from_this();
    auto setzen = [](std::shared_ptr<PlatformModel> self, std::string id) -> Task<void> {
        self->speakerChooseInStrand(id);
        co_return;
    };
    return inStrand(setzen(self, std::move(id)));
}

void PlatformModel::speakerChooseInStrand(const std::string& id)
{
    activeSpeaker_ = id;
    sendText(PlatformMessages::sprecher(id));
}

PlatformModel::Task<void> PlatformModel::guardDiscard()
{
    auto self = shared_from_this();
    auto weg = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        self->guard_.reset();
        co_return;
    };
    return inStrand(weg(self));
}

// The live link and the audio input.

void PlatformModel::connect()
{
    if (ended_) return;
    const auto token = zugang();
    if (!token) return;
    auto adresse = PlatformMessages::adresse(basis());
    if (!adresse) return;
    disconnect();
    if (phase_.art != Phase::Kind::disconnected && phase_.art != Phase::Kind::laeuft) phase_ = Phase::connects();
    link_ = std::make_shared<SenderLink>();
    const std::uint64_t nr = linkNr_;
    auto weak = weak_from_this();
    // The receive is not cancelled with the link's other tasks: a cancelled read would close the
    // socket before the stop message and the close frame are out. It ends with the socket, and
    // its number keeps a stale one quiet.
    tasks_.spawn(received(weak, nr, std::string(adresse->buffer()), *token, link_), "Online: Empfang");
    linkTasks_->spawn(pingLoop(weak, nr, options_.uhr), "Online: Ping");
    linkTasks_->spawn(levelLoop(weak, nr, options_.uhr), "Online: Pegel");
}

void PlatformModel::disconnect()
{
    ++linkNr_;
    linkTasks_->cancelAll();
    if (link_) {
        link_->schliessen(1000);
        link_.reset();
    }
    audioBuffer_->disconnect();
}

PlatformModel::Task<void> PlatformModel::received(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                  std::string adresse, std::string zugang, SenderLinkPtr link)
{
    WebSocketOptions optionen;
    optionen.fields = {{"Authorization", "Bearer " + zugang}};
    optionen.zeitlimit = std::chrono::seconds(15);
    {
        auto self = weak.lock();
        if (!self) co_return;
        optionen.trustedCaPem = self->options_.trustedCaPem;
    }
    WebSocketConnectionPtr connection;
    try {
        connection = co_await WebSocketClient::open(adresse, optionen);
    } catch (const std::exception& e) {
        auto self = weak.lock();
        if (!self || self->linkNr_ != nr) co_return;
        self->log(std::string("Online-Senden: keine Verbindung (") + e.what() + ")");
        self->connectionLost();
        co_return;
    }
    link->setzen(connection);
    for (;;) {
        auto message = co_await connection->received();
        auto self = weak.lock();
        if (!self || self->linkNr_ != nr) co_return;
        if (!message) {
            self->log("Online-Senden: Verbindung verloren");
            self->connectionLost();
            co_return;
        }
        self->messageProcess(PlatformMessage::lesen(message->daten));
    }
}

PlatformModel::Task<void> PlatformModel::pingLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                  WaitingClockPtr uhr)
{
    for (;;) {
        co_await uhr->wait(pingPacer);
        auto self = weak.lock();
        if (!self || self->linkNr_ != nr || !self->link_) co_return;
        self->link_->text(PlatformMessages::ping());
    }
}

PlatformModel::Task<void> PlatformModel::levelLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                   WaitingClockPtr uhr)
{
    for (;;) {
        co_await uhr->wait(levelTickSeconds);
        auto self = weak.lock();
        if (!self || self->linkNr_ != nr || !self->link_) co_return;
        self->link_->text(PlatformMessages::pegel(self->audioBuffer_->levelCollect()));
    }
}

void PlatformModel::inputBind(bool an) { tasks_.spawn(inputSet(weak_from_this(), an), "Online: Eingang"); }

PlatformModel::Task<void> PlatformModel::inputSet(std::weak_ptr<PlatformModel> weak, bool an)
{
    LiveSessionPortPtr sitzung;
    AudioBufferPtr puffer;
    {
        auto self = weak.lock();
        if (!self) co_return;
        sitzung = self->sitzung();
        puffer = self->audioBuffer_;
    }
    if (!sitzung) co_return;
    if (an) {
        // The tap holds the buffer, not the model.
        LiveSessionPort::InputTap tap = [puffer](std::span<const std::int16_t> samples, double rate) {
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

void PlatformModel::stopSequence(Phase zustand)
{
    wanted_ = false;
    disconnect();
    phase_ = std::move(zustand);
    inputBind(false);
}

void PlatformModel::messageProcess(const PlatformMessage& message)
{
    using N = PlatformMessage;
    if (const auto* b = message.as<N::Ready>()) {
        interpreter_ = b->interpreter;
        attempts_ = 0;
        fallback_.connected();
        audioBuffer_->connect(link_);
        if (!b->laeuft) {
            startSend(true);
        } else if (started_) {
            phase_ = Phase::laeuft();
        } else {
            phase_ = Phase::fehler(otherDeviceText);
            wanted_ = false;
            disconnect();
            inputBind(false);
            log("Online-Senden: ein anderes Gerät sendet schon");
        }
        return;
    }
    if (const auto* s = message.as<N::Status>()) {
        status_ = s->status;
        if (s->status.tempo && *s->status.tempo != tempo_) tempo_ = *s->status.tempo;
        if (s->status.laeuft) {
            if (!started_) log("Online-Senden: Sendung läuft");
            started_ = true;
            phase_ = Phase::laeuft();
            activeSpeaker_ = s->status.speakerID;
            if (s->status.schedule && s->status.schedule->ende) extendedUntil_ = s->status.schedule->ende;
        } else if (started_) {
            log("Online-Senden: die Plattform hat die Sendung beendet");
            stopSequence(Phase::off());
        }
        return;
    }
    if (const auto* satz = message.as<N::Sentence>()) {
        lastSentences_.push_back({satz->sprache, satz->text});
        while (lastSentences_.size() > 6) lastSentences_.erase(lastSentences_.begin());
        return;
    }
    if (const auto* f = message.as<N::Error>()) {
        if (f->code == "ungueltig" && !started_ && !triedWithoutLanguages_) {
            triedWithoutLanguages_ = true;
            startSend(false);
            return;
        }
        if (started_ && f->code != "zugang") {
            notice_ = f->message;
            return;
        }
        log("Online-Senden: Fehler der Plattform (" + f->code + ")");
        stopSequence(Phase::fehler(f->message));
        return;
    }
    if (const auto* u = message.as<N::TakenOver>()) {
        log("Online-Senden: auf einem anderen Gerät übernommen");
        stopSequence(Phase::fehler(u->message));
        return;
    }
    if (const auto* w = message.as<N::Watchdog>()) {
        guard_ = std::make_pair(w->art, w->text);
        return;
    }
    if (const auto* z = message.as<N::Schedule>()) {
        if (z->meldung.art == "ende_bald") {
            endBald_ = z->meldung;
        } else if (z->meldung.art == "verlaengert") {
            endBald_.reset();
            extendedUntil_ = z->meldung.ende;
        }
        return;
    }
}

void PlatformModel::connectionLost()
{
    if (!wanted_ || ended_) return;
    const double jetzt = options_.uhr->now();
    fallback_.disconnected(jetzt);
    phase_ = Phase::disconnected(fallback_.disconnectedSince().value_or(jetzt));
    if (fallback_.shouldLocal(jetzt)) {
        activateFallback(fallbackText);
        return;
    }
    ++attempts_;
    const double wait = std::min(attempts_ + 1, 5);
    log("Online-Senden: neuer Versuch in " + std::to_string(static_cast<int>(wait)) + " s");
    tasks_.spawn(reconnect(weak_from_this(), wait, options_.uhr), "Online: neu verbinden");
}

PlatformModel::Task<void> PlatformModel::reconnect(std::weak_ptr<PlatformModel> weak, double wait, WaitingClockPtr uhr)
{
    co_await uhr->wait(wait);
    auto self = weak.lock();
    if (!self || !self->wanted_) co_return;
    self->connect();
}

void PlatformModel::activateFallback(const std::string& text)
{
    wanted_ = false;
    disconnect();
    phase_ = Phase::fehler(text);
    notice_ = text;
    log("Online-Senden: " + text);
    tasks_.spawn(
        [](std::weak_ptr<PlatformModel> weak) -> Task<void> {
            co_await inputSet(weak, false);
            auto self = weak.lock();
            if (!self) co_return;
            self->fallbackActive_ = true;
            auto starten = self->sessionStart();
            try {
                co_await std::move(starten);
            } catch (const std::exception& e) {
                self->log(std::string("Online-Senden: lokaler Start fehlgeschlagen (") + e.what() + ")");
            }
            self->fallbackActive_ = false;
        }(weak_from_this()),
        "Online: Rückfall");
}

void PlatformModel::startSend(bool withLanguages)
{
    if (withLanguages) triedWithoutLanguages_ = false;
    tasks_.spawn(startMessage(weak_from_this(), withLanguages), "Online: Start");
}

PlatformModel::Task<void> PlatformModel::startMessage(std::weak_ptr<PlatformModel> weak, bool withLanguages)
{
    auto self = weak.lock();
    if (!self) co_return;
    std::optional<ScheduleEvent> kandidat;
    if (self->event_) {
        const double jetzt = self->options_.uhr->now() + self->serverOffset_;
        if (self->event_->start <= jetzt + 600 && self->options_.uhr->now() + self->serverOffset_ < self->event_->ende)
            kandidat = self->event_;
    }
    std::optional<std::string> quelle;
    std::optional<std::vector<std::string>> ziele, audio;
    if (kandidat && withLanguages && !kandidat->targetLanguages.empty()) {
        if (kandidat->quelle) quelle = PlatformMessages::quellCode(*kandidat->quelle);
        ziele = kandidat->targetLanguages;
        audio = kandidat->audioLanguages;
        if (kandidat->sprecher && !kandidat->sprecher->empty()) self->activeSpeaker_ = *kandidat->sprecher;
    } else if (withLanguages) {
        if (auto sitzung = self->sitzung()) {
            auto lesen = sitzung->sprachen();
            self.reset();
            const LiveSessionPort::Languages sprachen = co_await std::move(lesen);
            self = weak.lock();
            if (!self) co_return;
            quelle = PlatformMessages::quellCode(sprachen.quelle);
            ziele = sprachen.ziele;
        }
    }
    self->startEvent_ = kandidat;
    if (self->link_)
        self->link_->text(PlatformMessages::start(quelle, ziele, self->activeSpeaker_, self->startEvent_, audio));
    if (self->startEvent_ && self->startEvent_->modus != self->gateMode_) self->gateMode_ = self->startEvent_->modus;
    self->torSetInStrand(self->gateMode_);
    if (auto t = self->options_.settings->lesen(PlatformSettings::tempoSetting); t && t->is_object())
        if (TempoSetting::lesen(&*t)) self->sendText(PlatformMessages::tempo(self->tempo_));
}

// Schedule and automatic start.

PlatformModel::Task<void> PlatformModel::schedulePacerStart()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        self->schedulePacerStartInStrand();
        co_return;
    };
    return inStrand(los(self));
}

void PlatformModel::schedulePacerStartInStrand()
{
    const std::uint64_t nr = ++scheduleNr_;
    if (path_ != Path::online) {
        event_.reset();
        return;
    }
    tasks_.spawn(scheduleLoop(weak_from_this(), nr, options_.uhr), "Online: Zeitplan");
}

PlatformModel::Task<void> PlatformModel::scheduleLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                      WaitingClockPtr uhr)
{
    for (;;) {
        {
            auto self = weak.lock();
            if (!self || self->scheduleNr_ != nr || self->path_ != Path::online) co_return;
            auto query = self->scheduleQueriesOnce();
            co_await std::move(query);
            if (self->scheduleNr_ != nr) co_return;
        }
        co_await uhr->wait(schedulePacer);
    }
}

PlatformModel::Task<void> PlatformModel::scheduleQueriesOnce()
{
    const auto token = zugang();
    if (!token) {
        event_.reset();
        co_return;
    }
    HTTPRequest request;
    request.url = std::string(BrowserSignIn::append(basis(), "api/v1/live/zeitplan/naechster").buffer());
    request.headers.add("Authorization", "Bearer " + *token);
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    HTTPResponse antwort;
    try {
        antwort = co_await options_.http.fetch(request, 256 * 1024);
    } catch (const client::HTTPError&) {
        co_return;
    }
    if (antwort.status != 200 || antwort.truncated) co_return;
    auto reading = ScheduleEvent::lesen(antwort.body, options_.uhr->now());
    if (!reading) co_return;
    if (reading->offset != serverOffset_) serverOffset_ = reading->offset;
    event_ = reading->event;
    autostartCheck(reading->laeuft);
}

void PlatformModel::autostartCheck(bool laeuft)
{
    if (!scheduleAutostart_ || !event_ || aktiv() || laeuft || fallbackActive_) return;
    const ScheduleEvent event = *event_;
    tasks_.spawn(
        [](std::weak_ptr<PlatformModel> weak, ScheduleEvent event) -> Task<void> {
            LiveSessionPortPtr sitzung;
            {
                auto self = weak.lock();
                if (!self) co_return;
                sitzung = self->sitzung();
            }
            bool local = false;
            if (sitzung) local = co_await sitzung->localRunning();
            auto self = weak.lock();
            if (!self || local) co_return;
            // Everything may have changed while the session answered.
            if (!self->scheduleAutostart_ || self->aktiv() || self->fallbackActive_ || !self->zugang()) co_return;
            if (!event.startDue(self->options_.uhr->now(), self->serverOffset_)) co_return;
            const std::string key = event.id + event.startText;
            if (!self->autoStarted_.insert(key).second) co_return;
            self->log("Zeitplan: „" + event.name + "“ startet automatisch (Plattformzeit " +
                      std::to_string(static_cast<long long>(std::llround(self->serverOffset_))) + " s voraus)");
            self->startInStrand();
        }(weak_from_this(), event),
        "Online: Autostart");
}

// Current listener link.

PlatformModel::Task<void> PlatformModel::accessPacerStart()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        self->accessPacerStartInStrand();
        co_return;
    };
    return inStrand(los(self));
}

void PlatformModel::accessPacerStartInStrand()
{
    const std::uint64_t nr = ++accessNr_;
    if (path_ != Path::online || !zugang()) return;
    tasks_.spawn(accessLoop(weak_from_this(), nr, options_.uhr), "Online: Zuhörer-Link");
}

PlatformModel::Task<void> PlatformModel::accessLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                    WaitingClockPtr uhr)
{
    for (;;) {
        double wait = 60;
        {
            auto self = weak.lock();
            if (!self || self->accessNr_ != nr || self->path_ != Path::online || !self->zugang()) co_return;
            auto query = self->accessQueriesOnce();
            wait = co_await std::move(query);
            if (self->accessNr_ != nr) co_return;
        }
        co_await uhr->wait(wait);
    }
}

PlatformModel::Task<double> PlatformModel::accessQueriesOnce()
{
    const auto token = zugang();
    if (!token) co_return 60.0;
    HTTPRequest request;
    request.url = std::string(BrowserSignIn::append(basis(), "api/v1/live/zugang/aktuell").buffer());
    request.headers.add("Authorization", "Bearer " + *token);
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    HTTPResponse antwort;
    try {
        antwort = co_await options_.http.fetch(request, 64 * 1024);
    } catch (const client::HTTPError&) {
        co_return 60.0;
    }
    if (antwort.status != 200 || antwort.truncated) co_return 60.0;
    auto j = platform::parse(antwort.body);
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
    if (!parsed || (parsed->scheme() != "https" && parsed->scheme() != "http")) co_return 60.0;
    listenersURL_ = link;
    listenersDisplay_ = anzeige;
    co_return std::min(std::max(neu, 15.0), 600.0);
}

// Platform speakers and the bridge to the local web API.

PlatformModel::Task<void> PlatformModel::bridgeConnect()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        std::weak_ptr<PlatformModel> weak = self;
        AccountSpeakerBridge::shared().setRead([weak]() -> Task<std::string> {
            auto model = weak.lock();
            if (!model) co_return std::string(AccountSpeakerBridge::local);
            auto lesen = model->speakerJSON();
            co_return co_await std::move(lesen);
        });
        AccountSpeakerBridge::shared().setChoose([weak](std::string id) -> Task<void> {
            auto model = weak.lock();
            if (!model) co_return;
            auto choose = model->sprecherWaehlen(std::move(id));
            co_await std::move(choose);
        });
        co_return;
    };
    return inStrand(los(self));
}

PlatformModel::Task<std::string> PlatformModel::speakerJSON()
{
    auto self = shared_from_this();
    auto lesen = [](std::shared_ptr<PlatformModel> self) -> Task<std::string> { co_return self->speakerJSONNow(); };
    return inStrand(lesen(self));
}

std::string PlatformModel::speakerJSONNow()
{
    const auto token = zugang();
    if (path_ == Path::online && token)
        tasks_.spawn(
            [](std::weak_ptr<PlatformModel> weak, std::string zugang) -> Task<void> {
                auto self = weak.lock();
                if (!self) co_return;
                co_await self->speakerLaden(std::move(zugang));
            }(weak_from_this(), *token),
            "Online: Sprecher laden");
    JSON liste = JSON::array();
    for (const auto& s : speaker_) {
        JSON o = {{"id", s.id}, {"name", s.name}};
        if (const std::string stimme = s.voiceText(); !stimme.empty()) o["stimmeName"] = stimme;
        if (s.farbe) o["farbe"] = *s.farbe;
        if (s.akzent == std::optional<std::string>("gb")) o["akzent"] = "gb";
        liste.push_back(std::move(o));
    }
    JSON antwort = {{"online", path_ == Path::online},
                    {"angemeldet", token.has_value()},
                    {"aktiv", activeSpeaker_},
                    {"dolmetscher", interpreter_},
                    {"laeuft", aktiv()},
                    {"konto", std::string(basis().buffer())},
                    {"sprecher", std::move(liste)}};
    return antwort.dump();
}

PlatformModel::Task<void> PlatformModel::speakerNewLaden()
{
    auto self = shared_from_this();
    auto laden = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        if (auto z = self->zugang()) co_await self->speakerLaden(*z);
    };
    return inStrand(laden(self));
}

PlatformModel::Task<void> PlatformModel::speakerLaden(std::string zugang)
{
    HTTPRequest request;
    request.url = std::string(BrowserSignIn::append(basis(), "api/v1/stimmen/sprecher").buffer());
    request.headers.add("Authorization", "Bearer " + zugang);
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    try {
        HTTPResponse antwort = co_await options_.http.fetch(request, 1024 * 1024);
        if (antwort.status == 200 && !antwort.truncated) speaker_ = PlatformSpeaker::liste(antwort.body);
    } catch (const client::HTTPError&) {
        // The list stays as it was.
        log("Online: Sprecherliste nicht geladen: " + errorText(std::current_exception()));
    }
}

// Listening as a visitor for the audio-interface outputs.

void PlatformModel::outputPacerStart()
{
    const std::uint64_t nr = ++outputNr_;
    tasks_.spawn(outputLoop(weak_from_this(), nr, options_.uhr), "Online: Ausgangssprachen");
}

PlatformModel::Task<void> PlatformModel::outputLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                    WaitingClockPtr uhr)
{
    const auto ende = [](std::shared_ptr<PlatformModel> self, LiveSessionPortPtr sitzung) -> Task<void> {
        for (auto& [code, h] : self->listener_) h->beenden();
        self->listener_.clear();
        if (self->outputAn_ && sitzung) {
            self->outputAn_ = false;
            co_await sitzung->setOnlineOutput(false);
        }
    };
    for (;;) {
        {
            auto self = weak.lock();
            if (!self) co_return;
            LiveSessionPortPtr sitzung = self->sitzung();
            if (self->outputNr_ != nr || self->ended_ || !sitzung) {
                if (self->outputNr_ == nr) {
                    auto ending = ende(self, sitzung);
                    co_await std::move(ending);
                }
                co_return;
            }
            const bool should = self->wanted_ && self->started_ && self->path_ == Path::online;
            if (should != self->outputAn_) {
                co_await sitzung->setOnlineOutput(should);
                self->outputAn_ = should;
                self->log(should ? "Online-Senden: Audio-Ausgänge spielen die Stimmen der Plattform"
                                 : "Online-Senden: Audio-Ausgänge spielen wieder die eigenen Stimmen");
            }
            std::set<std::string> wanted;
            if (self->outputAn_) {
                const auto sprachen = co_await sitzung->onlineOutputLanguages();
                wanted.insert(sprachen.begin(), sprachen.end());
            }
            if (self->outputNr_ != nr) co_return;
            for (auto it = self->listener_.begin(); it != self->listener_.end();) {
                if (wanted.contains(it->first)) {
                    ++it;
                    continue;
                }
                it->second->beenden();
                it = self->listener_.erase(it);
            }
            for (const auto& code : wanted) {
                if (self->listener_.contains(code)) continue;
                std::weak_ptr<PlatformModel> model = self;
                auto strand = self->strand_;
                std::function<Task<std::optional<std::string>>()> link =
                    [model, strand]() -> Task<std::optional<std::string>> {
                    auto lesen = [model]() -> Task<std::optional<std::string>> {
                        auto m = model.lock();
                        if (!m) co_return std::nullopt;
                        co_return m->listenersURL_;
                    };
                    auto run = enterStrand(strand, lesen());
                    co_return co_await std::move(run);
                };
                auto hoerer = std::make_shared<Listener>(code, std::move(link), sitzung, self->options_, self->strand_);
                self->listener_[code] = hoerer;
                hoerer->starten();
            }
            if (!self->wanted_ && self->listener_.empty() && !self->outputAn_) co_return;
        }
        co_await uhr->wait(2);
    }
}

std::vector<std::string> PlatformModel::listenerLanguages() const
{
    std::vector<std::string> out;
    for (const auto& [code, h] : listener_) out.push_back(code);
    return out;
}

PlatformModel::Task<JSON> PlatformModel::stateJSON()
{
    auto self = shared_from_this();
    auto lesen = [](std::shared_ptr<PlatformModel> self) -> Task<JSON> {
        JSON j = {{"weg", std::string(toString(self->path_))},
                  {"zustand", zustandText(self->phase_)},
                  {"aktiv", self->aktiv()},
                  {"zeitplanAutostart", self->scheduleAutostart_},
                  {"tor", std::string(toString(self->gateMode_))},
                  {"aktiverSprecher", self->activeSpeaker_},
                  {"dolmetscher", self->interpreter_},
                  {"serverVersatz", self->serverOffset_},
                  {"versuche", self->attempts_},
                  {"angemeldet", self->zugang().has_value()}};
        if (self->phase_.art == Phase::Kind::fehler) j["text"] = self->phase_.text;
        if (self->phase_.art == Phase::Kind::disconnected) j["getrenntSeit"] = self->phase_.seit;
        if (self->notice_) j["meldung"] = *self->notice_;
        if (self->listenersURL_) j["zuhoererURL"] = *self->listenersURL_;
        if (self->listenersDisplay_) j["zuhoererAnzeige"] = *self->listenersDisplay_;
        if (self->event_)
            j["termin"] = {{"id", self->event_->id},
                           {"name", self->event_->name},
                           {"startUhrzeit", self->event_->startTimeOfDay},
                           {"endeUhrzeit", self->event_->endTimeOfDay}};
        if (self->status_) j["hoererGesamt"] = self->status_->listenerTotal;
        JSON sentences = JSON::array();
        for (const auto& s : self->lastSentences_) sentences.push_back({{"sprache", s.sprache}, {"text", s.text}});
        j["letzteSaetze"] = std::move(sentences);
        if (self->guard_) j["waechter"] = {{"art", self->guard_->first}, {"text", self->guard_->second}};
        j["hoerer"] = self->listenerLanguages();
        co_return j;
    };
    return inStrand(lesen(self));
}

PlatformModel::Task<PlatformView> PlatformModel::view()
{
    auto self = shared_from_this();
    auto lesen = [](std::shared_ptr<PlatformModel> self) -> Task<PlatformView> {
        PlatformView a;
        a.weg = self->path_;
        a.zustand = self->phase_;
        a.aktiv = self->aktiv();
        a.status = self->status_;
        a.guard = self->guard_;
        a.endBald = self->endBald_;
        a.extendedUntil = self->extendedUntil_;
        a.event = self->event_;
        a.scheduleAutostart = self->scheduleAutostart_;
        a.gateMode = self->gateMode_;
        a.tempo = self->tempo_;
        a.lastSentences = self->lastSentences_;
        a.listenersURL = self->listenersURL_;
        a.listenersDisplay = self->listenersDisplay_;
        a.meldung = self->notice_;
        a.interpreter = self->interpreter_;
        a.sprecher = self->speaker_;
        a.activeSpeaker = self->activeSpeaker_;
        a.jetzt = self->options_.uhr ? self->options_.uhr->now() : 0;
        co_return a;
    };
    return inStrand(lesen(self));
}

} // namespace kelvane
