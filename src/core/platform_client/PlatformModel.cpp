/*
 * Keeps one broadcast to the platform alive over a WebSocket and, while it runs, plays the
 * platform's translated voices back to the local outputs. State belongs to one strand: commands
 * enter it through inStrand, and background loops run there holding the model weakly. Starting
 * opens a numbered link. The platform's ready message connects the audio and triggers the start
 * message, and a running status confirms the broadcast. A lost link is retried with growing waits
 * until the fallback rule hands over to the local session. Separate polling loops fetch the
 * schedule, the listener link and the wanted output languages, and each ends once its number is
 * outdated.
 */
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

// Hands the opened socket to a link that may already have been used. What was queued before goes
// out in queue order, then a close that was asked for in the meantime. The queue is swapped out
// under the lock and sent after it is released, so the connection is not called with mutex_ held.
void SenderLink::attach(WebSocketConnectionPtr connection)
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
            connection->binary(std::move(w.payload));
        else
            connection->text(std::move(w.payload));
    }
    if (ending) connection->sendClose(*ending);
}

void SenderLink::text(std::string payload)
{
    WebSocketConnectionPtr v;
    {
        std::lock_guard lock(mutex_);
        // Once a close code is recorded, later payloads are dropped and not counted. A stop
        // message therefore has to be passed in before sendClose.
        if (end_) return;
        // Counts what the link has accepted, including payloads that still wait for a socket, so
        // it is not a count of bytes or messages on the wire.
        ++sent_;
        if (!connection_) {
            waiting_.push_back({false, std::move(payload)});
            return;
        }
        v = connection_;
    }
    v->text(std::move(payload));
}

void SenderLink::binary(std::string payload)
{
    WebSocketConnectionPtr v;
    {
        std::lock_guard lock(mutex_);
        if (end_) return;
        ++sent_;
        if (!connection_) {
            waiting_.push_back({true, std::move(payload)});
            return;
        }
        v = connection_;
    }
    v->binary(std::move(payload));
}

// The first close code wins and later calls do nothing. Without a socket the code is only
// remembered, and attach sends it after the queued payloads.
void SenderLink::sendClose(std::uint16_t code)
{
    WebSocketConnectionPtr v;
    {
        std::lock_guard lock(mutex_);
        if (end_) return;
        end_ = code;
        v = connection_;
    }
    if (v) v->sendClose(code);
}

std::uint64_t SenderLink::sent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

// Takes samples from the input tap. The meter is fed before the link is tested, so the level is
// measured even while no audio is sent. Finished blocks are cut under the lock but sent after it,
// which keeps this mutex and the link's own from being held together.
void AudioBuffer::push(std::span<const std::int16_t> samples, double rate)
{
    std::vector<std::string> blocks;
    SenderLinkPtr link;
    {
        std::lock_guard lock(mutex_);
        meter_.push(samples);
        if (!link_) return;
        link = link_;
        blocks = blocker_.push(samples, rate);
    }
    for (auto& block : blocks) link->binary(std::move(block));
}

double AudioBuffer::levelCollect()
{
    std::lock_guard lock(mutex_);
    return meter_.collect();
}

// From here on push forwards audio. The blocker is emptied on connect and on disconnect, so
// samples left from an earlier link or rate are not joined to the first block of the new one.
void AudioBuffer::connect(SenderLinkPtr link)
{
    std::lock_guard lock(mutex_);
    link_ = std::move(link);
    blocker_.discard();
}

void AudioBuffer::disconnect()
{
    std::lock_guard lock(mutex_);
    link_.reset();
    blocker_.discard();
}

bool AudioBuffer::connected() const
{
    std::lock_guard lock(mutex_);
    return link_ != nullptr;
}

// These words are also the stored setting. The constructor compares with "online", so changing
// that word would make a stored online choice read as the default path.
std::string_view toString(PlatformModel::Path path) { return path == PlatformModel::Path::online ? "online" : "lokal"; }

// One listener of the platform's voice in one language, as a visitor's phone listens. Its loop
// runs on a strand of its own and holds the listener weakly.
class PlatformModel::Listener : public std::enable_shared_from_this<Listener> {
public:
    // Copies what it needs out of the options, so a running listener does not refer back to the
    // model's members. The listener link comes through a callback because it can change between
    // two connections.
    Listener(std::string code, std::function<Task<std::optional<std::string>>()> link, LiveSessionPortPtr session,
             PlatformModelOptions const& options, asio::any_io_executor executor)
        : code_(std::move(code)), link_(std::move(link)), session_(std::move(session)), http_(options.http),
          trustedCaPem_(options.trustedCaPem), clock_(options.clock), strand_(asio::make_strand(executor)),
          tasks_(strand_)
    {
    }
    ~Listener() { tasks_.cancelAll(); }

    void launch() { tasks_.spawn(loop(weak_from_this(), clock_), "Online: Zuhören " + code_); }
    // Must be called before a listener is dropped. While a pass is running, the loop itself holds
    // a strong pointer, so erasing the map entry alone would not end it. The lock is needed
    // because the model calls this while open_ is set and cleared from the listener's own tasks.
    void shutDown()
    {
        tasks_.cancelAll();
        std::lock_guard lock(mutex_);
        if (open_) open_->sendClose(1001);
    }

    // Repeats onceListen for as long as the listener exists. The strong pointer is confined to the
    // inner block, so during the wait between two passes nothing here keeps the listener alive.
    static Task<void> loop(std::weak_ptr<Listener> weak, WaitingClockPtr clock)
    {
        int error = 0;
        for (;;) {
            bool sound = false;
            {
                auto self = weak.lock();
                if (!self) co_return;
                auto run = self->onceListen();
                sound = co_await std::move(run);
            }
            // A pass that played sound resets the count. Failures in a row wait 2, 3, 4 and then 5
            // seconds; after a pass with sound the wait is 1 second.
            error = sound ? 0 : error + 1;
            co_await clock->wait(std::min(error + 1, 5));
        }
    }

    // One complete listening connection: listener link, visitor token by POST, WebSocket, sign-in,
    // then messages until the socket ends. Returns true when at least one audio frame reached the
    // session, which is what the loop uses to reset its waits. Failures before the message loop
    // that are handled here return false and leave the retry to the loop.
    Task<bool> onceListen()
    {
        auto self = shared_from_this();
        auto address = co_await link_();
        // The link is empty until the model has fetched it once. That counts as an ordinary failed
        // pass, so a listener may be started before the link is known.
        if (!address) co_return false;
        auto parsed = boost::urls::parse_uri(*address);
        if (!parsed) co_return false;
        auto access = PlatformAudio::access(boost::urls::url(*parsed));
        if (!access) co_return false;
        auto ws = PlatformAudio::address(access->basis);
        if (!ws) co_return false;
        HTTPRequest request;
        request.method = "POST";
        request.url = std::string(BrowserSignIn::append(access->basis, "api/v1/live/besucher/zugang").buffer());
        request.headers.add("Content-Type", "application/json");
        JSON body = {{"slug", access->slug}};
        if (access->code) body["code"] = *access->code;
        request.body = platform::write(body);
        request.connectTimeout = std::chrono::seconds(10);
        request.idleTimeout = std::chrono::seconds(10);
        std::optional<std::string> token;
        try {
            HTTPResponse response = co_await http_.fetch(request, 64 * 1024);
            // A reply cut off at the 64 KiB limit is treated like a failed one, since half a JSON
            // body could not be read reliably. Without a token the pass ends below.
            if (response.status == 200 && !response.truncated)
                if (auto j = platform::parse(response.body); j && j->is_object()) token = platform::text(*j, "token");
        } catch (const client::HTTPError&) {
            co_return false;
        }
        if (!token) co_return false;
        WebSocketOptions options;
        options.trustedCaPem = trustedCaPem_;
        WebSocketConnectionPtr connection;
        try {
            connection = co_await WebSocketClient::open(std::string(ws->buffer()), options);
        } catch (const std::exception&) {
            co_return false;
        }
        {
            // Makes the socket reachable for shutDown, which can then end a receive that is
            // waiting in this coroutine.
            std::lock_guard lock(mutex_);
            open_ = connection;
        }
        connection->text(PlatformAudio::signIn(*token));
        // 40 s without any message count as a failed receive: the watchdog closes the socket.
        auto counter = std::make_shared<std::uint64_t>(0);
        // Counter and flag live on the heap because the watchdog may still be in its wait when
        // this pass has returned. The flag then tells it to leave without touching the old
        // connection. Both tasks belong to tasks_ on one strand, so plain integers and bools are
        // enough.
        auto off = std::make_shared<bool>(false);
        tasks_.spawn(watchdog(connection, counter, off, clock_), "Online: Zuhören, Wachhund " + code_);
        bool greeted = false;
        bool sound = false;
        std::vector<float> samples;
        double rate = 0;
        for (;;) {
            auto message = co_await connection->received();
            // Counted before the message is looked at, so pings and unreadable messages also prove
            // to the watchdog that the connection is alive.
            ++*counter;
            if (!message) break;
            if (message->binary) {
                // A frame that cannot be decoded is skipped and the connection stays. It does not
                // set sound, so a pass with nothing but bad frames still counts as failed.
                if (!PlatformAudio::decodeFrame(message->payload, rate, samples)) continue;
                auto sending = session_->onlineAudio(code_, samples, rate);
                // The next message is read only after the session has taken these samples, so
                // samples can be reused for the next frame.
                co_await std::move(sending);
                sound = true;
                continue;
            }
            auto j = platform::parse(message->payload);
            if (!j || !j->is_object()) continue;
            const auto type = platform::text(*j, "type");
            if (!type) continue;
            // The language and the request for audio wait for the platform's hello and are sent
            // once per connection, even if hello is repeated.
            if (*type == "hello" && !greeted) {
                connection->text(PlatformAudio::language(code_));
                connection->text(PlatformAudio::audioAn());
                greeted = true;
            } else if (*type == "ping") {
                connection->text(PlatformAudio::pong());
            } else if (*type == "fehler") {
                break;
            }
        }
        *off = true;
        connection->sendClose(1001);
        {
            std::lock_guard lock(mutex_);
            open_.reset();
        }
        co_return sound;
    }

    // Compares the message count every 40 seconds and closes the socket when it has not moved,
    // which ends the receive in onceListen. The silence before a close depends on where it falls
    // between two checks: with the last message at second 1, the check at 40 sees a change and the
    // one at 80 closes, after 79 seconds.
    static Task<void> watchdog(WebSocketConnectionPtr connection, std::shared_ptr<std::uint64_t> counter,
                               std::shared_ptr<bool> off, WaitingClockPtr clock)
    {
        std::uint64_t last = *counter;
        for (;;) {
            co_await clock->wait(40);
            if (*off) co_return;
            if (*counter == last) {
                connection->sendClose(1001);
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
    // Has to stand before tasks_: members are initialised in order of declaration, and tasks_ is
    // built from this strand.
    asio::strand<asio::any_io_executor> strand_;
    TaskGroup tasks_;
    std::mutex mutex_;
    WebSocketConnectionPtr open_; // guarded by mutex_
};

// The methods rely on shared_from_this and weak_from_this, so a model must be owned by a
// shared_ptr from the start. Without such an owner the weak pointers given to the loops would be
// empty and the loops would end at their first lock.
std::shared_ptr<PlatformModel> PlatformModel::create(asio::any_io_executor strand, PlatformModelOptions options)
{
    return std::shared_ptr<PlatformModel>(new PlatformModel(std::move(strand), std::move(options)));
}

PlatformModel::PlatformModel(asio::any_io_executor strand, PlatformModelOptions options)
    : strand_(std::move(strand)), options_(std::move(options)), tasks_(strand_),
      linkTasks_(std::make_unique<TaskGroup>(strand_))
{
    // Clock, settings, basis and access get defaults here, so the rest of the code calls them
    // without a test. The session and log callbacks may stay empty and are tested where they are
    // used.
    if (!options_.clock) options_.clock = std::make_shared<SystemWaitingClock>();
    if (!options_.settings) options_.settings = std::make_shared<PlatformSettings>();
    if (!options_.basis) options_.basis = [] { return Edition::accountBasis(); };
    if (!options_.access) options_.access = [] { return Edition::accountAccess(); };
    const auto& e = *options_.settings;
    // A stored value that is missing or of the wrong kind leaves the member's default in place.
    // The same holds for the two settings read below.
    if (auto w = e.read(PlatformSettings::sendeweg); w && w->is_string() && w->get<std::string>() == "online")
        path_ = Path::online;
    if (auto a = e.read(PlatformSettings::scheduleAutostart); a && a->is_boolean()) scheduleAutostart_ = a->get<bool>();
    if (auto t = e.read(PlatformSettings::tempoSetting); t && t->is_object())
        if (auto control = TempoSetting::read(&*t)) tempo_ = *control;
}

PlatformModel::~PlatformModel()
{
    tasks_.cancelAll();
    linkTasks_->cancelAll();
    for (auto& [code, h] : listener_) h->shutDown();
}

// The entry for commands from other threads. Methods whose names end in InStrand expect to be on
// the strand already and change the members directly; tasks_ and linkTasks_ are built on the same
// strand, so their coroutines may do so too.
template <class T> PlatformModel::Task<T> PlatformModel::inStrand(Task<T> task)
{
    return enterStrand(strand_, std::move(task));
}

void PlatformModel::log(const std::string& line) const
{
    if (options_.log) options_.log(line);
}

std::optional<std::string> PlatformModel::access() const { return options_.access(); }
boost::urls::url PlatformModel::basis() const { return options_.basis(); }
LiveSessionPortPtr PlatformModel::session() const { return options_.session ? options_.session() : nullptr; }

// A lost link that is being retried counts as active. This keeps a second start or an automatic
// start from opening another broadcast during an outage.
bool PlatformModel::active() const { return phase_.art != Phase::Kind::off && phase_.art != Phase::Kind::error; }

std::string PlatformModel::phaseText(const Phase& phase)
{
    switch (phase.art) {
    case Phase::Kind::disconnected: return "getrennt";
    case Phase::Kind::error: return "fehler";
    case Phase::Kind::off: return "aus";
    case Phase::Kind::connects: return "verbindet";
    case Phase::Kind::running: return "laeuft";
    }
    return "aus";
}

// Final end of the model: nothing here clears ended_ again, and startInStrand, connect and
// connectionLost return once it is set. The socket gets a close frame but no stop message, unlike
// in stopInStrand. It works directly on the members and does not enter the strand itself.
void PlatformModel::shutDown()
{
    ended_ = true;
    wanted_ = false;
    disconnect();
    tasks_.cancelAll();
    for (auto& [code, h] : listener_) h->shutDown();
    listener_.clear();
}

// Without a link the message is dropped, with no error. With a link whose socket is still opening
// it is queued. Settings made while offline are not lost by this, because startMessage sends
// speaker, gate mode and a stored tempo again.
void PlatformModel::sendText(const std::string& payload)
{
    if (link_) link_->text(payload);
}

// Send path, settings and the operator's commands.

PlatformModel::Task<void> PlatformModel::setPath(Path path)
{
    auto self = shared_from_this();
    // The lambda captures nothing on purpose. A coroutine keeps its parameters in its frame but
    // reaches captures through the lambda object, which is gone when this method returns. So self
    // and the value must be passed as parameters; the other commands follow the same pattern.
    auto attach = [](std::shared_ptr<PlatformModel> self, Path path) -> Task<void> {
        self->setPathInStrand(path);
        co_return;
    };
    return inStrand(attach(self, path));
}

void PlatformModel::setPathInStrand(Path path)
{
    // Stored first: a choice that is not on disk is not taken (WriteError to the caller).
    options_.settings->write(PlatformSettings::sendeweg, std::string(toString(path)));
    path_ = path;
    if (path_ == Path::online) accessPacerStartInStrand();
    // Called for both paths. For online it starts a new schedule loop; for local it clears the
    // event and raises the number, so that a loop still running ends at its next check.
    schedulePacerStartInStrand();
}

PlatformModel::Task<void> PlatformModel::setScheduleAutostart(bool an)
{
    auto self = shared_from_this();
    auto attach = [](std::shared_ptr<PlatformModel> self, bool an) -> Task<void> {
        // Written before the member changes, so a write that throws leaves the switch as it was
        // and the caller gets the exception.
        self->options_.settings->write(PlatformSettings::scheduleAutostart, an);
        self->scheduleAutostart_ = an;
        co_return;
    };
    return inStrand(attach(self, an));
}

PlatformModel::Task<void> PlatformModel::launch()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        self->startInStrand();
        co_return;
    };
    return inStrand(los(self));
}

// Resets what belongs to one broadcast and opens the first link. Without an account only the
// notice is set and the phase stays. While a broadcast is active, including one that is
// reconnecting, the call does nothing.
void PlatformModel::startInStrand()
{
    if (ended_) return;
    if (!access()) {
        notice_ = withoutAccountText;
        return;
    }
    if (active()) return;
    notice_.reset();
    wanted_ = true;
    // started_ means that the platform has confirmed this broadcast as running. It must be false
    // before the first ready message, because that message uses it to tell our own broadcast from
    // one on another device.
    started_ = false;
    fallback_.connected();
    lastSentences_.clear();
    endBald_.reset();
    guard_.reset();
    extendedUntil_.reset();
    log("Online-Senden: startet");
    // The tap may deliver samples before the link is ready. AudioBuffer only meters them until the
    // ready message connects it, so no audio goes out ahead of the start.
    inputBind(true);
    connect();
    if (auto z = access())
        tasks_.spawn(
            [](std::weak_ptr<PlatformModel> weak, std::string access) -> Task<void> {
                auto self = weak.lock();
                if (!self) co_return;
                co_await self->speakerLaden(std::move(access));
            }(weak_from_this(), *z),
            "Online: Sprecher laden");
    accessPacerStartInStrand();
    outputPacerStart();
}

PlatformModel::Task<void> PlatformModel::stopSending()
{
    auto self = shared_from_this();
    auto halt = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        self->stopInStrand();
        co_return;
    };
    return inStrand(halt(self));
}

// Ends the broadcast on the operator's wish and tells the platform so. If the socket is still
// opening, stop and close wait in the link's queue and leave when it is attached.
void PlatformModel::stopInStrand()
{
    wanted_ = false;
    // Taken out of link_ before disconnect, which would otherwise close the link first. SenderLink
    // drops text after a close, so the stop message would be lost.
    SenderLinkPtr link = std::move(link_);
    link_.reset();
    disconnect();
    if (link) {
        // The stop message leaves before the close frame: both go through the link's one queue.
        link->text(PlatformMessages::stop());
        link->sendClose(1000);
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
        // During a fallback the path is still online, so fallbackActive_ is what sends the start
        // to the local session. Without it the fallback would start the online link again.
        if (self->path_ == Path::online && !self->fallbackActive_) {
            if (!self->active()) self->startInStrand();
            co_return;
        }
        if (auto s = self->session()) co_await s->localStart();
    };
    return inStrand(los(self));
}

PlatformModel::Task<void> PlatformModel::extend(int minutes)
{
    auto self = shared_from_this();
    auto more = [](std::shared_ptr<PlatformModel> self, int minutes) -> Task<void> {
        self->sendText(PlatformMessages::extend(minutes));
        // The warning about the coming end disappears at once, without waiting for an answer. The
        // new end time arrives later with a schedule or status message.
        self->endBald_.reset();
        co_return;
    };
    return inStrand(more(self, minutes));
}

PlatformModel::Task<void> PlatformModel::torSet(GateMode mode)
{
    auto self = shared_from_this();
    auto attach = [](std::shared_ptr<PlatformModel> self, GateMode mode) -> Task<void> {
        self->torSetInStrand(mode);
        co_return;
    };
    return inStrand(attach(self, mode));
}

// The mode is kept even when there is no link to send it on; startMessage passes it on with the
// next start.
void PlatformModel::torSetInStrand(GateMode mode)
{
    gateMode_ = mode;
    sendText(PlatformMessages::tor(mode));
}

PlatformModel::Task<void> PlatformModel::tempoSet(TempoSetting tempo)
{
    auto self = shared_from_this();
    auto attach = [](std::shared_ptr<PlatformModel> self, TempoSetting tempo) -> Task<void> {
        self->tempoSetInStrand(tempo);
        co_return;
    };
    return inStrand(attach(self, tempo));
}

void PlatformModel::tempoSetInStrand(const TempoSetting& tempo)
{
    // Stored first, so a write that throws changes neither tempo_ nor the platform. The stored
    // entry has a second role: startMessage sends a tempo only if one is found here.
    options_.settings->write(PlatformSettings::tempoSetting,
                             JSON{{"modus", tempo.mode == TempoSetting::Mode::manual ? "manuell" : "auto"},
                                  {"grund", std::string(toString(tempo.baseTempo))},
                                  {"beschleunigen", tempo.speedUp}});
    tempo_ = tempo;
    sendText(PlatformMessages::tempo(tempo));
}

PlatformModel::Task<void> PlatformModel::speakerChoose(std::string id)
{
    auto self = shared_from_this();
    auto attach = [](std::shared_ptr<PlatformModel> self, std::string id) -> Task<void> {
        self->speakerChooseInStrand(id);
        co_return;
    };
    return inStrand(attach(self, std::move(id)));
}

void PlatformModel::speakerChooseInStrand(const std::string& id)
{
    activeSpeaker_ = id;
    sendText(PlatformMessages::speaker(id));
}

PlatformModel::Task<void> PlatformModel::guardDiscard()
{
    auto self = shared_from_this();
    auto path = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        self->guard_.reset();
        co_return;
    };
    return inStrand(path(self));
}

// The live link and the audio input.

void PlatformModel::connect()
{
    // Also reached from a reconnect that was waiting, so the end of the model and a sign-out in
    // the meantime are checked again.
    if (ended_) return;
    const auto token = access();
    if (!token) return;
    auto address = PlatformMessages::address(basis());
    if (!address) return;
    disconnect();
    // After a loss the phase stays disconnected while the new link opens, so the time of the loss
    // remains visible. Only a start from off or error shows connects.
    if (phase_.art != Phase::Kind::disconnected && phase_.art != Phase::Kind::running) phase_ = Phase::connects();
    // The link exists before its socket. Messages sent from now on are queued in it and leave when
    // received attaches the connection.
    link_ = std::make_shared<SenderLink>();
    // Read after disconnect, which raises the number. Taken earlier it would already be outdated
    // and the new tasks would end at their first check.
    const std::uint64_t nr = linkNr_;
    auto weak = weak_from_this();
    // The receive is not cancelled with the link's other tasks: a cancelled read would close the
    // socket before the stop message and the close frame are out. It ends with the socket, and
    // its number keeps a stale one quiet.
    tasks_.spawn(received(weak, nr, std::string(address->buffer()), *token, link_), "Online: Empfang");
    linkTasks_->spawn(pingLoop(weak, nr, options_.clock), "Online: Ping");
    linkTasks_->spawn(levelLoop(weak, nr, options_.clock), "Online: Pegel");
}

// Retires the current link, if there is one, and is also called when there is none. Raising the
// number makes receive, ping and level tasks of the old link return without effect. The receive
// task can call this through messageProcess, because it runs in tasks_ and not in the group
// cancelled here.
void PlatformModel::disconnect()
{
    ++linkNr_;
    linkTasks_->cancelAll();
    if (link_) {
        link_->sendClose(1000);
        link_.reset();
    }
    audioBuffer_->disconnect();
}

// Opens the socket and reads it until it ends. The link is held strongly, the model only for short
// moments, so a long wait for a message does not keep the model alive.
PlatformModel::Task<void> PlatformModel::received(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                  std::string address, std::string access, SenderLinkPtr link)
{
    WebSocketOptions options;
    options.fields = {{"Authorization", "Bearer " + access}};
    options.zeitlimit = std::chrono::seconds(15);
    {
        auto self = weak.lock();
        if (!self) co_return;
        options.trustedCaPem = self->options_.trustedCaPem;
    }
    WebSocketConnectionPtr connection;
    try {
        connection = co_await WebSocketClient::open(address, options);
    } catch (const std::exception& e) {
        auto self = weak.lock();
        // An outdated link fails quietly. Reporting its failure would count as a loss of the newer
        // link and start another reconnect.
        if (!self || self->linkNr_ != nr) co_return;
        self->log(std::string("Online-Senden: keine Verbindung (") + e.what() + ")");
        self->connectionLost();
        co_return;
    }
    // Attached without looking at the number first. A link stopped while its socket was opening
    // still has its stop message and close code queued, and this is where they go out.
    link->attach(connection);
    for (;;) {
        auto message = co_await connection->received();
        auto self = weak.lock();
        // Tested again for each message, since the previous one may have ended the broadcast or
        // replaced the link through messageProcess.
        if (!self || self->linkNr_ != nr) co_return;
        if (!message) {
            self->log("Online-Senden: Verbindung verloren");
            self->connectionLost();
            co_return;
        }
        self->messageProcess(PlatformMessage::read(message->payload));
    }
}

PlatformModel::Task<void> PlatformModel::pingLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                  WaitingClockPtr clock)
{
    for (;;) {
        co_await clock->wait(pingPacer);
        auto self = weak.lock();
        // Cancelling may come too late for a wait that has just finished, so the number is
        // compared as well. The level loop does the same.
        if (!self || self->linkNr_ != nr || !self->link_) co_return;
        self->link_->text(PlatformMessages::ping());
    }
}

PlatformModel::Task<void> PlatformModel::levelLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                   WaitingClockPtr clock)
{
    for (;;) {
        co_await clock->wait(levelTickSeconds);
        auto self = weak.lock();
        if (!self || self->linkNr_ != nr || !self->link_) co_return;
        self->link_->text(PlatformMessages::level(self->audioBuffer_->levelCollect()));
    }
}

void PlatformModel::inputBind(bool an) { tasks_.spawn(inputSet(weak_from_this(), an), "Online: Eingang"); }

PlatformModel::Task<void> PlatformModel::inputSet(std::weak_ptr<PlatformModel> weak, bool an)
{
    LiveSessionPortPtr session;
    AudioBufferPtr puffer;
    {
        auto self = weak.lock();
        if (!self) co_return;
        session = self->session();
        // Session and buffer are copied out so that the model is released before the session is
        // awaited.
        puffer = self->audioBuffer_;
    }
    if (!session) co_return;
    if (an) {
        // The tap holds the buffer, not the model.
        LiveSessionPort::InputTap tap = [puffer](std::span<const std::int16_t> samples, double rate) {
            puffer->push(samples, rate);
        };
        co_await session->setInputTap(std::move(tap));
        co_await session->setInputMeterHold("plattform", true, true);
    } else {
        // An empty tap removes the one set at the start. The hold is released under the same key,
        // "plattform", under which it was taken.
        co_await session->setInputTap({});
        co_await session->setInputMeterHold("plattform", false, true);
    }
}

// The platform's messages, the loss of the link and the fallback.

void PlatformModel::stopSequence(Phase phase)
{
    wanted_ = false;
    disconnect();
    phase_ = std::move(phase);
    inputBind(false);
}

void PlatformModel::messageProcess(const PlatformMessage& message)
{
    using N = PlatformMessage;
    if (const auto* b = message.as<N::Ready>()) {
        interpreter_ = b->interpreter;
        // The count starts over at the ready message and not when the socket opens. A connection
        // that opens but breaks before this point therefore keeps lengthening the waits.
        attempts_ = 0;
        fallback_.connected();
        // Audio flows from here on. What the tap delivered before, or during an outage, is not
        // sent afterwards.
        audioBuffer_->connect(link_);
        // Three cases. If nothing is running on the platform, a start is sent, also after a
        // reconnect. If something is running and started_ is set, it is our own broadcast that
        // outlived the outage, and it goes on without a new start. If it is running and started_
        // is not set, another device is sending, and this one gives way.
        if (!b->running) {
            startSend(true);
        } else if (started_) {
            phase_ = Phase::running();
        } else {
            phase_ = Phase::error(otherDeviceText);
            wanted_ = false;
            disconnect();
            inputBind(false);
            log("Online-Senden: ein anderes Gerät sendet schon");
        }
        return;
    }
    if (const auto* s = message.as<N::Status>()) {
        status_ = s->status;
        // The platform's tempo is taken over for this run but not written to the settings, so the
        // operator's stored choice stays as it was.
        if (s->status.tempo && *s->status.tempo != tempo_) tempo_ = *s->status.tempo;
        if (s->status.running) {
            if (!started_) log("Online-Senden: Sendung läuft");
            started_ = true;
            phase_ = Phase::running();
            activeSpeaker_ = s->status.speakerID;
            if (s->status.schedule && s->status.schedule->end) extendedUntil_ = s->status.schedule->end;
        } else if (started_) {
            log("Online-Senden: die Plattform hat die Sendung beendet");
            stopSequence(Phase::off());
        }
        return;
    }
    if (const auto* sentence = message.as<N::Sentence>()) {
        lastSentences_.push_back({sentence->language, sentence->text});
        while (lastSentences_.size() > 6) lastSentences_.erase(lastSentences_.begin());
        return;
    }
    if (const auto* f = message.as<N::Error>()) {
        // One second try for a rejected start: the first "ungueltig" sends the start again without
        // languages. The flag is set before that, so another "ungueltig" falls through and ends in
        // the error phase. The next start with languages clears the flag.
        if (f->code == "ungueltig" && !started_ && !triedWithoutLanguages_) {
            triedWithoutLanguages_ = true;
            startSend(false);
            return;
        }
        // While the broadcast runs, an error becomes a notice and sending goes on; only "zugang"
        // ends it. Before the broadcast has started, any error that reaches this point ends the
        // attempt.
        if (started_ && f->code != "zugang") {
            notice_ = f->message;
            return;
        }
        log("Online-Senden: Fehler der Plattform (" + f->code + ")");
        stopSequence(Phase::error(f->message));
        return;
    }
    if (const auto* u = message.as<N::TakenOver>()) {
        log("Online-Senden: auf einem anderen Gerät übernommen");
        stopSequence(Phase::error(u->message));
        return;
    }
    if (const auto* w = message.as<N::Watchdog>()) {
        guard_ = std::make_pair(w->art, w->text);
        return;
    }
    if (const auto* z = message.as<N::Schedule>()) {
        if (z->notice.art == "ende_bald") {
            endBald_ = z->notice;
        } else if (z->notice.art == "verlaengert") {
            // An extension withdraws the warning and replaces the end time shown, whether it was
            // asked for here or elsewhere.
            endBald_.reset();
            extendedUntil_ = z->notice.end;
        }
        return;
    }
}

// Decides between another attempt and the local fallback. A loss after a wanted stop is ignored,
// because wanted_ is already false then. The outage is reported to fallback_ first, since both the
// time shown and shouldLocal depend on it.
void PlatformModel::connectionLost()
{
    if (!wanted_ || ended_) return;
    const double timeNow = options_.clock->now();
    fallback_.disconnected(timeNow);
    phase_ = Phase::disconnected(fallback_.disconnectedSince().value_or(timeNow));
    if (fallback_.shouldLocal(timeNow)) {
        activateFallback(fallbackText);
        return;
    }
    ++attempts_;
    // The first loss waits 2 seconds, the second 3, the third 4, and from the fourth on 5.
    const double wait = std::min(attempts_ + 1, 5);
    log("Online-Senden: neuer Versuch in " + std::to_string(static_cast<int>(wait)) + " s");
    tasks_.spawn(reconnect(weak_from_this(), wait, options_.clock), "Online: neu verbinden");
}

PlatformModel::Task<void> PlatformModel::reconnect(std::weak_ptr<PlatformModel> weak, double wait,
                                                   WaitingClockPtr clock)
{
    co_await clock->wait(wait);
    auto self = weak.lock();
    // The broadcast may have been stopped during the wait, so wanted_ is tested after it.
    if (!self || !self->wanted_) co_return;
    self->connect();
}

// Gives up the online link and starts the local session in its place, while path_ stays online.
// The phase becomes error at once, so the broadcast no longer counts as active when the task runs.
void PlatformModel::activateFallback(const std::string& text)
{
    wanted_ = false;
    disconnect();
    phase_ = Phase::error(text);
    notice_ = text;
    log("Online-Senden: " + text);
    tasks_.spawn(
        [](std::weak_ptr<PlatformModel> weak) -> Task<void> {
            // Awaited here instead of going through inputBind, which would only spawn it: the tap
            // and the hold must be released before the local session starts.
            co_await inputSet(weak, false);
            auto self = weak.lock();
            if (!self) co_return;
            self->fallbackActive_ = true;
            auto launch = self->sessionStart();
            // A failed local start is logged and not passed on. Otherwise fallbackActive_ would
            // stay set, and it would block automatic starts and send later session starts to the
            // local path.
            try {
                co_await std::move(launch);
            } catch (const std::exception& e) {
                self->log(std::string("Online-Senden: lokaler Start fehlgeschlagen (") + e.what() + ")");
            }
            self->fallbackActive_ = false;
        }(weak_from_this()),
        "Online: Rückfall");
}

void PlatformModel::startSend(bool withLanguages)
{
    // Only a start with languages opens a new round. The retry without them must leave the flag
    // set, or a platform that keeps refusing would be asked again and again.
    if (withLanguages) triedWithoutLanguages_ = false;
    tasks_.spawn(startMessage(weak_from_this(), withLanguages), "Online: Start");
}

// Builds the start message from the scheduled event or from the session's own languages, then
// sends gate mode and tempo after it on the link. Without languages, source, targets and audio
// stay empty, but a matching event and the speaker are still sent.
PlatformModel::Task<void> PlatformModel::startMessage(std::weak_ptr<PlatformModel> weak, bool withLanguages)
{
    auto self = weak.lock();
    if (!self) co_return;
    std::optional<ScheduleEvent> candidate;
    if (self->event_) {
        const double timeNow = self->options_.clock->now() + self->serverOffset_;
        // The event is used from 600 seconds before its start until just before its end, in
        // platform time. With start 10000 and end 13600, platform time 9400 qualifies and 9399
        // does not; 13599 qualifies and 13600 does not.
        if (self->event_->start <= timeNow + 600 &&
            self->options_.clock->now() + self->serverOffset_ < self->event_->end)
            candidate = self->event_;
    }
    std::optional<std::string> source;
    std::optional<std::vector<std::string>> targets, audio;
    // An event without target languages falls to the next branch: the languages then come from the
    // session, while the event itself still goes into the message.
    if (candidate && withLanguages && !candidate->targetLanguages.empty()) {
        if (candidate->source) source = PlatformMessages::quellCode(*candidate->source);
        targets = candidate->targetLanguages;
        audio = candidate->audioLanguages;
        if (candidate->speaker && !candidate->speaker->empty()) self->activeSpeaker_ = *candidate->speaker;
    } else if (withLanguages) {
        if (auto session = self->session()) {
            auto read = session->languages();
            // The model is released while the session answers and locked again afterwards. It may
            // be gone by then, and link_ may be empty, which is why both are tested below.
            self.reset();
            const LiveSessionPort::Languages languages = co_await std::move(read);
            self = weak.lock();
            if (!self) co_return;
            source = PlatformMessages::quellCode(languages.source);
            targets = languages.targets;
        }
    }
    self->startEvent_ = candidate;
    if (self->link_)
        self->link_->text(PlatformMessages::start(source, targets, self->activeSpeaker_, self->startEvent_, audio));
    // The event's gate mode replaces the operator's. The mode is then sent in either case, so that
    // the platform holds the same one as this model.
    if (self->startEvent_ && self->startEvent_->mode != self->gateMode_) self->gateMode_ = self->startEvent_->mode;
    self->torSetInStrand(self->gateMode_);
    // Sent only if the operator has stored a tempo. Without a stored one no tempo message goes
    // out, and whatever the platform reports in its status is taken over.
    if (auto t = self->options_.settings->read(PlatformSettings::tempoSetting); t && t->is_object())
        if (TempoSetting::read(&*t)) self->sendText(PlatformMessages::tempo(self->tempo_));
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
    // Raised before the path is tested, so a loop from an earlier start ends even when no new one
    // is spawned. The access and output loops use numbers in the same way.
    const std::uint64_t nr = ++scheduleNr_;
    if (path_ != Path::online) {
        event_.reset();
        return;
    }
    tasks_.spawn(scheduleLoop(weak_from_this(), nr, options_.clock), "Online: Zeitplan");
}

// Asks first and waits afterwards, so a new loop gives a result at once. The model is held during
// the query but released for the wait.
PlatformModel::Task<void> PlatformModel::scheduleLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                      WaitingClockPtr clock)
{
    for (;;) {
        {
            auto self = weak.lock();
            if (!self || self->scheduleNr_ != nr || self->path_ != Path::online) co_return;
            auto query = self->scheduleQueriesOnce();
            co_await std::move(query);
            if (self->scheduleNr_ != nr) co_return;
        }
        co_await clock->wait(schedulePacer);
    }
}

// Fetches the next event and the platform's clock offset. Without an account the event is cleared;
// a failed, cut-off or unreadable reply keeps the last one. The automatic start is checked only
// after a readable reply.
PlatformModel::Task<void> PlatformModel::scheduleQueriesOnce()
{
    const auto token = access();
    if (!token) {
        event_.reset();
        co_return;
    }
    HTTPRequest request;
    request.url = std::string(BrowserSignIn::append(basis(), "api/v1/live/zeitplan/naechster").buffer());
    request.headers.add("Authorization", "Bearer " + *token);
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    HTTPResponse response;
    try {
        response = co_await options_.http.fetch(request, 256 * 1024);
    } catch (const client::HTTPError&) {
        co_return;
    }
    if (response.status != 200 || response.truncated) co_return;
    auto reading = ScheduleEvent::read(response.body, options_.clock->now());
    if (!reading) co_return;
    if (reading->offset != serverOffset_) serverOffset_ = reading->offset;
    event_ = reading->event;
    autostartCheck(reading->running);
}

void PlatformModel::autostartCheck(bool running)
{
    if (!scheduleAutostart_ || !event_ || active() || running || fallbackActive_) return;
    // Copied, because event_ may be replaced while the task waits for the session.
    const ScheduleEvent event = *event_;
    tasks_.spawn(
        [](std::weak_ptr<PlatformModel> weak, ScheduleEvent event) -> Task<void> {
            LiveSessionPortPtr session;
            {
                auto self = weak.lock();
                if (!self) co_return;
                session = self->session();
            }
            bool local = false;
            if (session) local = co_await session->localRunning();
            auto self = weak.lock();
            if (!self || local) co_return;
            // Everything may have changed while the session answered.
            if (!self->scheduleAutostart_ || self->active() || self->fallbackActive_ || !self->access()) co_return;
            // Judged with the clock's time after the await plus the platform's offset, so a wrong
            // local clock does not shift the start.
            if (!event.startDue(self->options_.clock->now(), self->serverOffset_)) co_return;
            // Each event starts automatically once per start time. If the operator stops it, the
            // next query does not start it again; if it is moved to another time, the key differs
            // and it may start. The key is stored after all other checks, so a check that fails
            // does not use it up.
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

// Started when sending begins and when the online path is chosen. The new loop queries straight
// away, so listeners do not have to wait out the old loop's pause for a link.
void PlatformModel::accessPacerStartInStrand()
{
    const std::uint64_t nr = ++accessNr_;
    if (path_ != Path::online || !access()) return;
    tasks_.spawn(accessLoop(weak_from_this(), nr, options_.clock), "Online: Zuhörer-Link");
}

PlatformModel::Task<void> PlatformModel::accessLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                    WaitingClockPtr clock)
{
    for (;;) {
        double wait = 60;
        {
            auto self = weak.lock();
            if (!self || self->accessNr_ != nr || self->path_ != Path::online || !self->access()) co_return;
            auto query = self->accessQueriesOnce();
            wait = co_await std::move(query);
            if (self->accessNr_ != nr) co_return;
        }
        co_await clock->wait(wait);
    }
}

// Fetches the link visitors listen on and returns the seconds until the next query. Each failure
// returns 60 and leaves the last good link in place, so a short disturbance does not take it away
// from running listeners.
PlatformModel::Task<double> PlatformModel::accessQueriesOnce()
{
    const auto token = access();
    if (!token) co_return 60.0;
    HTTPRequest request;
    request.url = std::string(BrowserSignIn::append(basis(), "api/v1/live/zugang/aktuell").buffer());
    request.headers.add("Authorization", "Bearer " + *token);
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    HTTPResponse response;
    try {
        response = co_await options_.http.fetch(request, 64 * 1024);
    } catch (const client::HTTPError&) {
        co_return 60.0;
    }
    if (response.status != 200 || response.truncated) co_return 60.0;
    auto j = platform::parse(response.body);
    if (!j || !j->is_object()) co_return 60.0;
    // Strict: a key of the wrong kind makes the reply unreadable.
    const auto url = j->find("url");
    if (url == j->end() || !url->is_string()) co_return 60.0;
    std::optional<std::string> display;
    // A missing or null display address is allowed and clears the earlier one; another kind than a
    // string rejects the whole reply.
    if (const auto a = j->find("anzeigeUrl"); a != j->end() && !a->is_null()) {
        if (!a->is_string()) co_return 60.0;
        display = a->get<std::string>();
    }
    double fresh = 60;
    if (const auto n = j->find("neuAbfragenSek"); n != j->end() && !n->is_null()) {
        if (!n->is_number()) co_return 60.0;
        fresh = n->get<double>();
    }
    const std::string link = url->get<std::string>();
    auto parsed = boost::urls::parse_absolute_uri(link);
    if (!parsed || (parsed->scheme() != "https" && parsed->scheme() != "http")) co_return 60.0;
    // Both members are set only after every check has passed, so link and display text come from
    // the same reply.
    listenersURL_ = link;
    listenersDisplay_ = display;
    // The platform's wish is kept between 15 and 600 seconds: 5 becomes 15, 120 stays, 3600
    // becomes 600.
    co_return std::min(std::max(fresh, 15.0), 600.0);
}

// Platform speakers and the bridge to the local web API.

PlatformModel::Task<void> PlatformModel::bridgeConnect()
{
    auto self = shared_from_this();
    auto los = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        std::weak_ptr<PlatformModel> weak = self;
        // The shared bridge gets weak pointers, so it does not keep the model alive. Once the
        // model is gone, reading gives the bridge's local answer and choosing does nothing.
        AccountSpeakerBridge::shared().setRead([weak]() -> Task<std::string> {
            auto model = weak.lock();
            if (!model) co_return std::string(AccountSpeakerBridge::local);
            auto read = model->speakerJSON();
            co_return co_await std::move(read);
        });
        AccountSpeakerBridge::shared().setChoose([weak](std::string id) -> Task<void> {
            auto model = weak.lock();
            if (!model) co_return;
            auto choose = model->speakerChoose(std::move(id));
            co_await std::move(choose);
        });
        co_return;
    };
    return inStrand(los(self));
}

PlatformModel::Task<std::string> PlatformModel::speakerJSON()
{
    auto self = shared_from_this();
    auto read = [](std::shared_ptr<PlatformModel> self) -> Task<std::string> { co_return self->speakerJSONNow(); };
    return inStrand(read(self));
}

// Answers at once with the list as it is and starts a refresh in the background when online and
// signed in. New speakers therefore show up in a later call, not in the one that caused the
// refresh.
std::string PlatformModel::speakerJSONNow()
{
    const auto token = access();
    if (path_ == Path::online && token)
        tasks_.spawn(
            [](std::weak_ptr<PlatformModel> weak, std::string access) -> Task<void> {
                auto self = weak.lock();
                if (!self) co_return;
                co_await self->speakerLaden(std::move(access));
            }(weak_from_this(), *token),
            "Online: Sprecher laden");
    JSON list = JSON::array();
    for (const auto& s : speaker_) {
        JSON o = {{"id", s.id}, {"name", s.name}};
        if (const std::string voice = s.voiceText(); !voice.empty()) o["stimmeName"] = voice;
        if (s.color) o["farbe"] = *s.color;
        // Only "gb" is passed on; other accents are left out of the reply, like an empty voice
        // name or a missing colour.
        if (s.accent == std::optional<std::string>("gb")) o["akzent"] = "gb";
        list.push_back(std::move(o));
    }
    JSON response = {{"online", path_ == Path::online},
                     {"angemeldet", token.has_value()},
                     {"aktiv", activeSpeaker_},
                     {"dolmetscher", interpreter_},
                     {"laeuft", active()},
                     {"konto", std::string(basis().buffer())},
                     {"sprecher", std::move(list)}};
    return response.dump();
}

PlatformModel::Task<void> PlatformModel::speakerNewLaden()
{
    auto self = shared_from_this();
    auto laden = [](std::shared_ptr<PlatformModel> self) -> Task<void> {
        if (auto z = self->access()) co_await self->speakerLaden(*z);
    };
    return inStrand(laden(self));
}

PlatformModel::Task<void> PlatformModel::speakerLaden(std::string access)
{
    HTTPRequest request;
    request.url = std::string(BrowserSignIn::append(basis(), "api/v1/stimmen/sprecher").buffer());
    request.headers.add("Authorization", "Bearer " + access);
    request.connectTimeout = std::chrono::seconds(10);
    request.idleTimeout = std::chrono::seconds(10);
    try {
        HTTPResponse response = co_await options_.http.fetch(request, 1024 * 1024);
        // The list is replaced as a whole and only by a complete 200 reply. Another status leaves
        // it unchanged without a log line.
        if (response.status == 200 && !response.truncated) speaker_ = PlatformSpeaker::list(response.body);
    } catch (const client::HTTPError&) {
        // The list stays as it was.
        log("Online: Sprecherliste nicht geladen: " + errorText(std::current_exception()));
    }
}

// Listening as a visitor for the audio-interface outputs.

void PlatformModel::outputPacerStart()
{
    const std::uint64_t nr = ++outputNr_;
    tasks_.spawn(outputLoop(weak_from_this(), nr, options_.clock), "Online: Ausgangssprachen");
}

// Every 2 seconds brings the listeners into line with what the session's outputs need: it switches
// the online output, drops listeners whose language is no longer wanted and starts those that are
// missing. All changes to listener_ during a broadcast happen here.
PlatformModel::Task<void> PlatformModel::outputLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr,
                                                    WaitingClockPtr clock)
{
    const auto end = [](std::shared_ptr<PlatformModel> self, LiveSessionPortPtr session) -> Task<void> {
        for (auto& [code, h] : self->listener_) h->shutDown();
        self->listener_.clear();
        if (self->outputAn_ && session) {
            self->outputAn_ = false;
            co_await session->setOnlineOutput(false);
        }
    };
    for (;;) {
        {
            auto self = weak.lock();
            if (!self) co_return;
            LiveSessionPortPtr session = self->session();
            if (self->outputNr_ != nr || self->ended_ || !session) {
                // Only the loop with the current number cleans up. A replaced one leaves listeners
                // and output alone, because they now belong to its successor.
                if (self->outputNr_ == nr) {
                    auto ending = end(self, session);
                    co_await std::move(ending);
                }
                co_return;
            }
            // Waits for started_, so the outputs keep the session's own voices until the platform
            // has confirmed the broadcast.
            const bool should = self->wanted_ && self->started_ && self->path_ == Path::online;
            if (should != self->outputAn_) {
                co_await session->setOnlineOutput(should);
                self->outputAn_ = should;
                self->log(should ? "Online-Senden: Audio-Ausgänge spielen die Stimmen der Plattform"
                                 : "Online-Senden: Audio-Ausgänge spielen wieder die eigenen Stimmen");
            }
            // Stays empty while the online output is off, and the loop below then shuts down every
            // listener.
            std::set<std::string> wanted;
            if (self->outputAn_) {
                const auto languages = co_await session->onlineOutputLanguages();
                wanted.insert(languages.begin(), languages.end());
            }
            // The session was awaited above, and a newer loop may have started meanwhile. The
            // number is checked before listener_ is touched, so two loops do not both change it.
            if (self->outputNr_ != nr) co_return;
            for (auto it = self->listener_.begin(); it != self->listener_.end();) {
                if (wanted.contains(it->first)) {
                    ++it;
                    continue;
                }
                it->second->shutDown();
                it = self->listener_.erase(it);
            }
            for (const auto& code : wanted) {
                if (self->listener_.contains(code)) continue;
                std::weak_ptr<PlatformModel> model = self;
                auto strand = self->strand_;
                // Called from the listener's own tasks, so it moves to the model's strand to read
                // listenersURL_. It is asked again for each connection, which lets a changed link
                // take effect at the listener's next attempt.
                std::function<Task<std::optional<std::string>>()> link =
                    [model, strand]() -> Task<std::optional<std::string>> {
                    // May capture, because read lives in this coroutine's frame until the await
                    // below has finished.
                    auto read = [model]() -> Task<std::optional<std::string>> {
                        auto m = model.lock();
                        if (!m) co_return std::nullopt;
                        co_return m->listenersURL_;
                    };
                    auto run = enterStrand(strand, read());
                    co_return co_await std::move(run);
                };
                auto listener =
                    std::make_shared<Listener>(code, std::move(link), session, self->options_, self->strand_);
                self->listener_[code] = listener;
                listener->launch();
            }
            // The loop outlives the stop until it has cleaned up: after a stop, the next round
            // switches the output off, removes the listeners and then ends here.
            if (!self->wanted_ && self->listener_.empty() && !self->outputAn_) co_return;
        }
        co_await clock->wait(2);
    }
}

std::vector<std::string> PlatformModel::listenerLanguages() const
{
    std::vector<std::string> out;
    for (const auto& [code, h] : listener_) out.push_back(code);
    return out;
}

// Builds the whole object on the strand without an await in between, so its values belong to one
// moment. Optional values are left out instead of being written as null.
PlatformModel::Task<JSON> PlatformModel::stateJSON()
{
    auto self = shared_from_this();
    auto read = [](std::shared_ptr<PlatformModel> self) -> Task<JSON> {
        JSON j = {{"weg", std::string(toString(self->path_))},
                  {"zustand", phaseText(self->phase_)},
                  {"aktiv", self->active()},
                  {"zeitplanAutostart", self->scheduleAutostart_},
                  {"tor", std::string(toString(self->gateMode_))},
                  {"aktiverSprecher", self->activeSpeaker_},
                  {"dolmetscher", self->interpreter_},
                  {"serverVersatz", self->serverOffset_},
                  {"versuche", self->attempts_},
                  {"angemeldet", self->access().has_value()}};
        if (self->phase_.art == Phase::Kind::error) j["text"] = self->phase_.text;
        if (self->phase_.art == Phase::Kind::disconnected) j["getrenntSeit"] = self->phase_.since;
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
        for (const auto& s : self->lastSentences_) sentences.push_back({{"sprache", s.language}, {"text", s.text}});
        j["letzteSaetze"] = std::move(sentences);
        if (self->guard_) j["waechter"] = {{"art", self->guard_->first}, {"text", self->guard_->second}};
        j["hoerer"] = self->listenerLanguages();
        co_return j;
    };
    return inStrand(read(self));
}

// Copies the same state for callers in the program, also in one go on the strand, so the result
// can be used elsewhere without further access to the model.
PlatformModel::Task<PlatformView> PlatformModel::view()
{
    auto self = shared_from_this();
    auto read = [](std::shared_ptr<PlatformModel> self) -> Task<PlatformView> {
        PlatformView a;
        a.path = self->path_;
        a.phase = self->phase_;
        a.active = self->active();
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
        a.notice = self->notice_;
        a.interpreter = self->interpreter_;
        a.speaker = self->speaker_;
        a.activeSpeaker = self->activeSpeaker_;
        // Read from the clock that connectionLost uses for its times, so a reader can work out how
        // long an outage has lasted.
        a.now = self->options_.clock ? self->options_.clock->now() : 0;
        co_return a;
    };
    return inStrand(read(self));
}

} // namespace kelvane
