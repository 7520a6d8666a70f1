#include "server/Broadcaster.hpp"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

namespace kelvane {

namespace asio = boost::asio;

Broadcaster::Broadcaster(asio::any_io_executor executor, SessionStatusControllerPtr controller,
                         std::chrono::milliseconds statusDelay)
    : strand_(asio::make_strand(executor)), controller_(std::move(controller)), statusDelay_(statusDelay),
      snapshot_(std::make_shared<const std::vector<Feed>>())
{
}

Broadcaster::~Broadcaster()
{
    if (pumpSignal_) {
        auto signal = pumpSignal_;
        asio::post(strand_, [signal] { signal->emit(asio::cancellation_type::terminal); });
    }
}

bool Broadcaster::isStatusRelevant(PipelineEvent::Kind kind)
{
    using K = PipelineEvent::Kind;
    switch (kind) {
    case K::sentence:
    case K::translationFailed:
    case K::scene:
    case K::live:
    case K::paused:
    case K::source:
    case K::interfaceOutput:
    case K::resourceLevel:
    case K::languageActive:
    case K::audioAvailable:
    case K::recording:
    case K::hints:
    case K::propresenter:
    case K::sourceAuto:
    case K::lookahead: return true;
    default: return false;
    }
}

void Broadcaster::start()
{
    std::lock_guard lock(mutex_);
    if (pumping_) return;
    pumping_ = true;
    pumpSignal_ = std::make_shared<asio::cancellation_signal>();
    auto signal = pumpSignal_;
    asio::co_spawn(strand_, pump(weak_from_this(), controller_->events()),
                   asio::bind_cancellation_slot(signal->slot(), [signal](std::exception_ptr) {}));
}

asio::awaitable<void> Broadcaster::pump(std::weak_ptr<Broadcaster> weak, AsyncStream<PipelineEvent> events)
{
    while (true) {
        auto event = co_await events.next();
        if (!event) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        self->deliver(std::move(*event));
    }
}

void Broadcaster::stop()
{
    std::map<std::int64_t, Feed> ending;
    {
        std::lock_guard lock(mutex_);
        if (pumpSignal_) {
            auto signal = std::move(pumpSignal_);
            asio::post(strand_, [signal] { signal->emit(asio::cancellation_type::terminal); });
        }
        pumping_ = false;
        windowOpen_ = false;
        ++windowGeneration_;
        ending.swap(subscribers_);
        readers_.clear();
        tapReaders_ = 0;
        rebuildSnapshot();
    }
    // Each reader still gets what its buffer holds, then the end.
    for (auto& [id, feed] : ending) feed.finish();
}

std::pair<std::int64_t, Broadcaster::Stream> Broadcaster::subscribe(std::optional<std::string> language)
{
    auto [stream, feed] = Stream::makeStream(Stream::Buffering::newest(bufferSize));
    std::unique_lock lock(mutex_);
    const auto id = nextID_++;
    subscribers_.emplace(id, std::move(feed));
    rebuildSnapshot();
    if (language) {
        ++readers_[*language];
        markStatusDirty(lock);
    }
    return {id, std::move(stream)};
}

void Broadcaster::unsubscribe(std::int64_t id, std::optional<std::string> language)
{
    std::unique_lock lock(mutex_);
    auto it = subscribers_.find(id);
    if (it == subscribers_.end()) return;
    Feed feed = std::move(it->second);
    subscribers_.erase(it);
    rebuildSnapshot();
    if (language) {
        // A language at 0 leaves the map: visitors choose the codes, and every code ever
        // tried must not stay behind.
        auto entry = readers_.find(*language);
        if (entry != readers_.end() && --entry->second <= 0) readers_.erase(entry);
        markStatusDirty(lock);
    }
    lock.unlock();
    feed.finish();
}

void Broadcaster::setTap(Tap tap)
{
    std::lock_guard lock(mutex_);
    tap_ = std::move(tap);
}

void Broadcaster::joinReader(const std::string& language)
{
    std::unique_lock lock(mutex_);
    ++tapReaders_;
    ++readers_[language];
    markStatusDirty(lock);
}

void Broadcaster::leaveReader(const std::string& language)
{
    std::unique_lock lock(mutex_);
    auto entry = readers_.find(language);
    if (entry == readers_.end()) return;
    if (tapReaders_ > 0) --tapReaders_;
    if (--entry->second <= 0) readers_.erase(entry);
    markStatusDirty(lock);
}

void Broadcaster::rebuildSnapshot()
{
    auto feeds = std::make_shared<std::vector<Feed>>();
    feeds->reserve(subscribers_.size());
    for (const auto& [id, feed] : subscribers_) feeds->push_back(feed);
    snapshot_ = std::move(feeds);
}

void Broadcaster::handOut(const SharedServerEvent& event)
{
    Snapshot receivers;
    const Tap* tap = nullptr;
    {
        std::lock_guard lock(mutex_);
        receivers = snapshot_;
        // Set once before the events flow and never changed, so it is read outside the lock.
        if (tap_) tap = &tap_;
    }
    if (tap) (*tap)(event);
    // Never waits: a full buffer drops its oldest event, a finished one swallows it.
    for (const auto& feed : *receivers) feed.yield(event);
}

void Broadcaster::broadcast(ServerEvent event) { handOut(std::make_shared<const ServerEvent>(std::move(event))); }

std::int64_t Broadcaster::reloadAll()
{
    handOut(std::make_shared<const ServerEvent>(ServerEvent{ServerEvent::Reload{}}));
    std::lock_guard lock(mutex_);
    std::int64_t sum = 0;
    for (const auto& [language, count] : readers_) sum += count;
    return sum;
}

void Broadcaster::deliver(PipelineEvent event)
{
    // A marked source text can turn its language's row untranslated, which its readers are told;
    // a translator on this computer answers after the sentence's window has closed.
    const auto* translation = event.get<PipelineEvent::Translation>();
    const bool statusMayChange = isStatusRelevant(event.kind()) || (translation && translation->testTranslator);
    handOut(std::make_shared<const ServerEvent>(ServerEvent{std::move(event)}));
    if (statusMayChange) {
        std::unique_lock lock(mutex_);
        markStatusDirty(lock);
    }
}

void Broadcaster::markStatusDirty(std::unique_lock<std::mutex>& lock)
{
    statusDirty_ = true;
    if (windowOpen_) return;
    windowOpen_ = true;
    const auto generation = windowGeneration_;
    lock.unlock();
    asio::co_spawn(strand_, statusWindow(weak_from_this(), generation, statusDelay_), asio::detached);
    lock.lock();
}

asio::awaitable<void> Broadcaster::statusWindow(std::weak_ptr<Broadcaster> weak, std::uint64_t generation,
                                                std::chrono::milliseconds delay)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    // An interrupted sleep still ends the window.
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    if (auto self = weak.lock()) co_await self->sendStatus(generation);
}

asio::awaitable<void> Broadcaster::sendStatus(std::uint64_t generation)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != windowGeneration_) co_return;
        windowOpen_ = false;
        const bool due = statusDirty_ && (!subscribers_.empty() || tapReaders_ > 0);
        statusDirty_ = false;
        if (!due) co_return;
    }
    // Changes during the fetch open the next window.
    SessionInfo status = co_await controller_->status();
    handOut(std::make_shared<const ServerEvent>(ServerEvent{ServerEvent::Status{std::move(status)}}));
}

std::map<std::string, std::int64_t> Broadcaster::readers() const
{
    std::lock_guard lock(mutex_);
    return readers_;
}

bool Broadcaster::statusWindowOpen() const
{
    std::lock_guard lock(mutex_);
    return windowOpen_;
}

std::size_t Broadcaster::subscriberCount() const
{
    std::lock_guard lock(mutex_);
    return subscribers_.size() + tapReaders_;
}

} // namespace kelvane
