#include "server/VisitorFanout.hpp"

#include <algorithm>
#include <deque>
#include <exception>
#include <iterator>
#include <unordered_map>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "server/Broadcaster.hpp"
#include "server/SocketMessages.hpp"
#include "server/http/SendBatch.hpp"
#include "server/http/Slab.hpp"

namespace kelvane {

namespace asio = boost::asio;

// What a walk reads of every phone comes first, so that it lies in the lines the walk asks
// for ahead (`hotBytes`); the rest is for joining, leaving and the introduction.
class VisitorFanout::Phone {
public:
    FrameSinkPtr sink;
    bool introduced = false;
    // Its ping is due: it rides on the next write a walk makes to the phone, or goes out alone
    // at the timer's next tick.
    bool pingDue = false;
    bool inTopic = false;
    VisitorState state;
    // Events handed out between join and introduction, rendered after the backlog.
    std::vector<SharedServerEvent> pending;
    std::string language;
    std::size_t index = 0;
    std::uint64_t ticket = 0;
    std::uint64_t joinedAtTick = 0;
    // The loop that writes it; set at join, never changed.
    Loop* loop = nullptr;

    // The bytes from the start to the end of the state, which a walk reads.
    static constexpr std::size_t hotBytes = sizeof(FrameSinkPtr) + 8 + sizeof(VisitorState);
};

// One network loop's share: its phones by language, and the events handed to it that it has
// not walked yet.
struct VisitorFanout::Loop {
    explicit Loop(asio::any_io_executor executor_) : executor(std::move(executor_)) {}
    const asio::any_io_executor executor;

    std::mutex inboxMutex;
    std::deque<SharedServerEvent> inbox;
    // A walk is posted and has not yet found the inbox empty: one post at a time.
    bool posted = false;

    // Over everything below, and every state of its phones.
    std::mutex mutex;
    std::unordered_map<std::string, Topic> topics;
    std::size_t phones = 0;
    // Counts the events walked; a phone notes the count it joined at.
    std::uint64_t handOuts = 0;
    SentenceTimes times;
    // Reused by each walk.
    std::vector<SharedServerEvent> walking;
    std::vector<SharedText> texts;
    std::vector<SharedFrame> frames;
    // The writes of a walk, made on the loop's first walk.
    std::unique_ptr<SendBatch> batch;
};

namespace {

// Every write a batch holds goes out before the loop's lock is let go, however the walk ends.
class FlushAtEnd {
public:
    explicit FlushAtEnd(SendBatch& batch) : batch_(batch) {}
    ~FlushAtEnd() { batch_.flush(); }
    FlushAtEnd(const FlushAtEnd&) = delete;
    FlushAtEnd& operator=(const FlushAtEnd&) = delete;

private:
    SendBatch& batch_;
};

SendBatch& batchOf(std::unique_ptr<SendBatch>& batch)
{
    if (!batch) batch = std::make_unique<SendBatch>();
    return *batch;
}

} // namespace

VisitorFanout::Intro::ForLanguage VisitorFanout::Intro::forLanguage(const std::string& language, std::int64_t since,
                                                                    std::string_view bootID) const
{
    auto make = [&](std::int64_t from) {
        std::vector<Sentence> chosen;
        std::vector<std::int64_t> seqs;
        for (const auto& s : sentences) {
            if (s.seq <= from) continue;
            chosen.push_back(s);
            if (visitorEntry(s, language, now)) seqs.push_back(s.seq);
        }
        ForLanguage made;
        made.hello = makeTextFrame(helloMessage(status, language, latest, bootID));
        made.backlog = makeTextFrame(backlogMessage(chosen, language, now));
        made.sent = SeqSet(std::move(seqs));
        return made;
    };
    // A page from an earlier run of the session, whose numbers were higher, gets everything.
    const std::int64_t from = latest < since ? 0 : since;
    if (from > 0) return make(from);
    std::lock_guard lock(mutex_);
    if (auto it = languages_.find(language); it != languages_.end()) return it->second;
    // Visitors choose the codes: only a bounded number is kept.
    auto made = make(0);
    if (languages_.size() < 64) languages_.emplace(language, made);
    return made;
}

VisitorFanout::VisitorFanout(asio::any_io_executor executor, SessionStatusControllerPtr controller, ClockPtr clock,
                             std::chrono::milliseconds pingEvery)
    : executor_(executor), strand_(asio::make_strand(executor)), controller_(std::move(controller)),
      clock_(std::move(clock)), pingEvery_(pingEvery)
{
}

VisitorFanout::~VisitorFanout() = default;

namespace {

// The executor that runs a socket's handlers: a strand's own executor, which on a network
// loop is the loop itself and elsewhere the io_context the strands share.
asio::any_io_executor loopExecutor(const asio::any_io_executor& executor)
{
    if (const auto* s = executor.target<asio::strand<asio::io_context::executor_type>>())
        return s->get_inner_executor();
    if (const auto* s = executor.target<asio::strand<asio::any_io_executor>>()) return s->get_inner_executor();
    return executor;
}

bool sameLoop(const asio::any_io_executor& a, const asio::any_io_executor& b)
{
    const auto* x = a.target<asio::io_context::executor_type>();
    const auto* y = b.target<asio::io_context::executor_type>();
    if (x && y) return &x->context() == &y->context();
    return a == b;
}

} // namespace

VisitorFanout::Loop& VisitorFanout::loopFor(const asio::any_io_executor& executor)
{
    const auto wanted = loopExecutor(executor ? executor : executor_);
    std::lock_guard lock(loopsMutex_);
    for (auto& loop : loops_)
        if (sameLoop(loop->executor, wanted)) return *loop;
    loops_.push_back(std::make_unique<Loop>(wanted));
    return *loops_.back();
}

std::vector<VisitorFanout::Loop*> VisitorFanout::loops() const
{
    std::lock_guard lock(loopsMutex_);
    std::vector<Loop*> out;
    out.reserve(loops_.size());
    for (const auto& loop : loops_) out.push_back(loop.get());
    return out;
}

VisitorFanout::PhonePtr VisitorFanout::join(const std::string& language, FrameSinkPtr sink,
                                            asio::any_io_executor executor)
{
    // Joins come from the phone's own loop: its slab keeps the loop's phones together.
    auto phone = makeInSlab<Phone>();
    phone->language = language;
    phone->sink = std::move(sink);
    {
        std::lock_guard intro(introMutex_);
        phone->ticket = tickets_++;
    }
    phone->joinedAtTick = pingTick_.load();
    Loop& loop = loopFor(executor);
    phone->loop = &loop;
    std::lock_guard lock(loop.mutex);
    if (stopped_) {
        phone->sink->cutOff();
        return phone;
    }
    phone->state.joinedAt = loop.handOuts;
    auto& topic = loop.topics[language];
    phone->index = topic.phones.size();
    topic.phones.push_back(phone.get());
    phone->inTopic = true;
    ++loop.phones;
    return phone;
}

void VisitorFanout::leave(const PhonePtr& phone)
{
    if (!phone->loop) return;
    Loop& loop = *phone->loop;
    std::lock_guard lock(loop.mutex);
    if (!phone->inTopic) return;
    phone->inTopic = false;
    auto it = loop.topics.find(phone->language);
    if (it == loop.topics.end()) return;
    auto& phones = it->second.phones;
    // The last phone takes the leaver's place.
    Phone* last = phones.back();
    phones[phone->index] = last;
    last->index = phone->index;
    phones.pop_back();
    --loop.phones;
    // Visitors choose the codes, and every code ever tried must not stay behind.
    if (phones.empty()) loop.topics.erase(it);
    phone->pending.clear();
}

void VisitorFanout::introduce(const PhonePtr& phone, VisitorState state, const Intro::ForLanguage& intro)
{
    if (!phone->loop) return;
    Loop& loop = *phone->loop;
    std::lock_guard lock(loop.mutex);
    if (!phone->inTopic) return;
    state.sharedTimes = &loop.times;
    state.joinedAt = phone->state.joinedAt;
    phone->state = std::move(state);
    phone->introduced = true;
    std::vector<SharedFrame> frames{intro.hello, intro.backlog};
    auto pending = std::move(phone->pending);
    const double now = clock_->now();
    std::vector<SharedText> texts;
    for (const auto& event : pending) {
        texts.clear();
        visitorTexts(*event, phone->state, now, texts);
        for (const auto& text : texts) frames.push_back(event->rendered.frame(text, makeTextFrame));
    }
    phone->sink->sendFrames(frames.data(), frames.size());
}

namespace {

const SharedFrame& pingFrame()
{
    static const SharedFrame ping = makeTextFrame(pingMessage());
    return ping;
}

// Phones ahead of the one being written whose memory the walk asks for early.
constexpr std::size_t prefetchAhead = 8;

} // namespace

void VisitorFanout::prefetchPhone(const Phone* phone)
{
    // Only the lines a walk reads: a prefetch for every line of the phone filled the core's
    // queue of misses, and the walk stood at the prefetches.
    const auto* bytes = reinterpret_cast<const char*>(phone);
    for (std::size_t at = 0; at < Phone::hotBytes; at += 64) __builtin_prefetch(bytes + at);
    __builtin_prefetch(bytes + Phone::hotBytes - 1);
}

void VisitorFanout::prefetchSink(const Phone* phone)
{
    const auto* bytes = reinterpret_cast<const char*>(phone->sink.get());
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + 128);
}

namespace {

// Which visitors an event concerns: the readers of one language, all of them, or none.
enum class FanoutReach { none, language, all };

struct FanoutRoute {
    FanoutReach reach = FanoutReach::none;
    std::string_view language;
};

FanoutRoute fanoutRoute(const ServerEvent& event)
{
    if (std::holds_alternative<ServerEvent::Status>(event.value) ||
        std::holds_alternative<ServerEvent::Reload>(event.value))
        return {FanoutReach::all, {}};
    const auto* p = std::get_if<PipelineEvent>(&event.value);
    if (!p) return {};
    if (auto x = p->get<PipelineEvent::Partial>()) return {FanoutReach::language, x->source.rawValue};
    if (auto x = p->get<PipelineEvent::Sentence>()) return {FanoutReach::language, x->value.source.rawValue};
    if (auto x = p->get<PipelineEvent::Translation>()) return {FanoutReach::language, x->language};
    if (auto x = p->get<PipelineEvent::Provisional>()) return {FanoutReach::language, x->language};
    if (auto x = p->get<PipelineEvent::AudioAvailable>()) return {FanoutReach::language, x->code};
    if (auto x = p->get<PipelineEvent::Spoken>()) return {FanoutReach::language, x->language};
    if (p->get<PipelineEvent::TranslationFailed>() || p->get<PipelineEvent::Scene>() || p->get<PipelineEvent::Live>() ||
        p->get<PipelineEvent::Paused>() || p->get<PipelineEvent::Source>())
        return {FanoutReach::all, {}};
    return {};
}

bool changesTheIntro(const ServerEvent& event)
{
    if (std::holds_alternative<ServerEvent::Status>(event.value)) return true;
    const auto* p = std::get_if<PipelineEvent>(&event.value);
    if (!p) return false;
    return Broadcaster::isStatusRelevant(p->kind()) || p->get<PipelineEvent::Translation>() != nullptr;
}

} // namespace

void VisitorFanout::take(const SharedServerEvent& event)
{
    if (changesTheIntro(*event)) renewIntro();
    if (fanoutRoute(*event).reach == FanoutReach::none) return;
    // The moment it is rendered at is the hand-out's, one for every loop.
    event->rendered.now(clock_->now());
    for (Loop* loop : loops()) {
        std::lock_guard lock(loop->inboxMutex);
        if (loop->inbox.size() >= inboxLimit) loop->inbox.pop_front();
        loop->inbox.push_back(event);
        if (loop->posted) continue;
        loop->posted = true;
        post(*loop);
    }
}

void VisitorFanout::post(Loop& loop)
{
    asio::post(loop.executor, [weak = weak_from_this(), at = &loop] {
        if (auto self = weak.lock()) self->drain(*at);
    });
}

void VisitorFanout::drain(Loop& loop)
{
    {
        std::lock_guard lock(loop.inboxMutex);
        const auto n = std::min(loop.inbox.size(), walkLimit);
        loop.walking.assign(std::make_move_iterator(loop.inbox.begin()),
                            std::make_move_iterator(loop.inbox.begin() + static_cast<std::ptrdiff_t>(n)));
        loop.inbox.erase(loop.inbox.begin(), loop.inbox.begin() + static_cast<std::ptrdiff_t>(n));
    }
    walk(loop, loop.walking);
    loop.walking.clear();
    // What came meanwhile waits for the next turn, after the loop's other work.
    std::lock_guard lock(loop.inboxMutex);
    if (loop.inbox.empty()) {
        loop.posted = false;
        return;
    }
    post(loop);
}

void VisitorFanout::walk(Loop& loop, const std::vector<SharedServerEvent>& events)
{
    if (events.empty()) return;
    std::lock_guard lock(loop.mutex);
    if (stopped_) return;
    SendBatch& batch = batchOf(loop.batch);
    const FlushAtEnd flushAtEnd(batch);
    const double callerNow = clock_->now();
    // The loop's own caches, backed by the events': no other loop takes their locks.
    std::vector<std::unique_ptr<RenderedTexts>> caches;
    std::vector<FanoutRoute> routes;
    caches.reserve(events.size());
    routes.reserve(events.size());
    for (const auto& event : events) {
        ++loop.handOuts;
        if (const auto* p = std::get_if<PipelineEvent>(&event->value))
            if (auto x = p->get<PipelineEvent::Sentence>())
                loop.times.note(x->value.seq, sentenceTime(x->value, event->rendered.now(callerNow)), loop.handOuts);
        caches.push_back(std::make_unique<RenderedTexts>(&event->rendered));
        routes.push_back(fanoutRoute(*event));
    }
    std::vector<std::size_t> mine;
    for (auto& [language, topic] : loop.topics) {
        mine.clear();
        for (std::size_t i = 0; i < events.size(); ++i)
            if (routes[i].reach == FanoutReach::all ||
                (routes[i].reach == FanoutReach::language && routes[i].language == language))
                mine.push_back(i);
        if (mine.empty()) continue;
        const auto& phones = topic.phones;
        for (std::size_t k = 0; k < phones.size(); ++k) {
            // The walk waits mostly on memory: the phones a few steps ahead, and their sockets'
            // sinks, are asked for early.
            if (k + prefetchAhead < phones.size()) prefetchPhone(phones[k + prefetchAhead]);
            if (k + prefetchAhead / 2 < phones.size()) prefetchSink(phones[k + prefetchAhead / 2]);
            Phone* phone = phones[k];
            if (!phone->introduced) {
                for (std::size_t i : mine) {
                    if (phone->pending.size() >= pendingLimit) phone->pending.erase(phone->pending.begin());
                    phone->pending.push_back(events[i]);
                }
                continue;
            }
            loop.frames.clear();
            for (std::size_t i : mine) {
                loop.texts.clear();
                visitorTexts(*events[i], *caches[i], phone->state, callerNow, loop.texts);
                for (const auto& text : loop.texts) loop.frames.push_back(caches[i]->frame(text, makeTextFrame));
            }
            if (loop.frames.empty()) continue;
            const bool ping = phone->pingDue;
            if (ping) {
                phone->pingDue = false;
                loop.frames.push_back(pingFrame());
            }
            if (batch.full()) batch.flush();
            phone->sink->sendFramesIn(batch, loop.frames.data(), loop.frames.size(), ping);
        }
    }
    loop.texts.clear();
    loop.frames.clear();
}

void VisitorFanout::renewIntro()
{
    std::lock_guard lock(introMutex_);
    ++introGeneration_;
    intro_.reset();
}

asio::awaitable<VisitorFanout::IntroPtr> VisitorFanout::intro(const PhonePtr& phone)
{
    const auto executor = co_await asio::this_coro::executor;
    while (true) {
        std::uint64_t generation = 0;
        std::uint64_t ticket = 0;
        std::shared_ptr<asio::steady_timer> wait;
        {
            std::lock_guard lock(introMutex_);
            if (intro_ && introFetchedAt_ == introGeneration_) co_return intro_;
            if (lastFetched_ && phone->ticket < lastFetchedTicket_) co_return lastFetched_;
            if (fetching_) {
                wait = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
                introWaiters_.push_back(wait);
            } else {
                fetching_ = true;
                generation = introGeneration_;
                ticket = tickets_;
            }
        }
        if (wait) {
            co_await wait->async_wait(asio::as_tuple(asio::use_awaitable));
            continue;
        }
        std::shared_ptr<Intro> made;
        std::exception_ptr failure;
        try {
            made = std::make_shared<Intro>();
            made->status = co_await controller_->status();
            made->sentences = co_await controller_->sentences(0, 50);
            for (const auto& s : made->sentences) made->latest = std::max(made->latest, s.seq);
            made->now = clock_->now();
        } catch (...) {
            failure = std::current_exception();
        }
        std::vector<std::shared_ptr<asio::steady_timer>> waiters;
        {
            std::lock_guard lock(introMutex_);
            fetching_ = false;
            waiters.swap(introWaiters_);
            if (!failure) {
                lastFetched_ = made;
                lastFetchedTicket_ = ticket;
                if (generation == introGeneration_) {
                    intro_ = made;
                    introFetchedAt_ = generation;
                }
            }
        }
        // Each waiter looks again: the new intro, or a fetch of its own.
        for (auto& w : waiters) asio::post(w->get_executor(), [w] { w->cancel(); });
        if (failure) std::rethrow_exception(failure);
        co_return made;
    }
}

void VisitorFanout::startPings()
{
    std::lock_guard lock(loopsMutex_);
    if (pingTimer_ || stopped_) return;
    pingTimer_ = std::make_shared<asio::steady_timer>(strand_);
    const auto tick = std::max(std::chrono::milliseconds(1), pingEvery_ / static_cast<int>(pingSlices));
    asio::co_spawn(strand_, pingTimer(weak_from_this(), pingTimer_, tick), asio::detached);
}

asio::awaitable<void> VisitorFanout::pingTimer(std::weak_ptr<VisitorFanout> weak,
                                               std::shared_ptr<asio::steady_timer> timer,
                                               std::chrono::milliseconds every)
{
    while (true) {
        timer->expires_after(every);
        auto [ec] = co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
        if (ec) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        self->pingTick();
    }
}

void VisitorFanout::pingTick()
{
    if (stopped_) return;
    const std::uint64_t tick = ++pingTick_;
    // Each loop pings its own phones.
    for (Loop* loop : loops())
        asio::post(loop->executor, [weak = weak_from_this(), loop, tick] {
            if (auto self = weak.lock()) self->pingLoop(*loop, tick);
        });
}

void VisitorFanout::pingLoop(Loop& loop, std::uint64_t tick)
{
    std::lock_guard lock(loop.mutex);
    if (stopped_) return;
    SendBatch& batch = batchOf(loop.batch);
    const FlushAtEnd flushAtEnd(batch);
    for (auto& [language, topic] : loop.topics)
        for (Phone* phone : topic.phones) {
            // A ping no walk took since the last tick goes out alone, with the check.
            if (phone->pingDue) {
                phone->pingDue = false;
                if (batch.full()) batch.flush();
                if (phone->introduced)
                    phone->sink->sendFramesIn(batch, &pingFrame(), 1, true);
                else
                    phone->sink->checkAlive();
            }
            // Its part of the interval follows from the tick it joined at.
            if (tick < phone->joinedAtTick + pingSlices || (tick - phone->joinedAtTick) % pingSlices != 0) continue;
            phone->pingDue = true;
        }
}

void VisitorFanout::stop()
{
    stopped_ = true;
    for (Loop* loop : loops()) {
        std::lock_guard lock(loop->mutex);
        for (auto& [language, topic] : loop->topics)
            for (Phone* phone : topic.phones) phone->sink->cutOff();
    }
    std::lock_guard lock(loopsMutex_);
    if (pingTimer_) {
        auto timer = pingTimer_;
        asio::post(strand_, [timer] { timer->cancel(); });
    }
}

std::size_t VisitorFanout::phoneCount() const
{
    std::size_t sum = 0;
    for (Loop* loop : loops()) {
        std::lock_guard lock(loop->mutex);
        sum += loop->phones;
    }
    return sum;
}

std::size_t VisitorFanout::loopCount() const
{
    std::lock_guard lock(loopsMutex_);
    return loops_.size();
}

} // namespace kelvane
