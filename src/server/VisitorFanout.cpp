#include "server/VisitorFanout.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "server/Broadcaster.hpp"
#include "server/SocketMessages.hpp"

namespace kelvane {

namespace asio = boost::asio;

class VisitorFanout::Phone {
public:
    std::string language;
    FrameSinkPtr sink;
    VisitorState state;
    // Events handed out between join and introduction, rendered after the backlog.
    std::vector<SharedServerEvent> pending;
    std::size_t index = 0;
    std::uint64_t ticket = 0;
    bool introduced = false;
    bool inTopic = false;
};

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
    : strand_(asio::make_strand(executor)), controller_(std::move(controller)), clock_(std::move(clock)),
      pingEvery_(pingEvery)
{
}

VisitorFanout::~VisitorFanout() = default;

VisitorFanout::PhonePtr VisitorFanout::join(const std::string& language, FrameSinkPtr sink)
{
    auto phone = std::make_shared<Phone>();
    phone->language = language;
    phone->sink = std::move(sink);
    {
        std::lock_guard intro(introMutex_);
        phone->ticket = tickets_++;
    }
    std::lock_guard lock(mutex_);
    if (stopped_) {
        phone->sink->cutOff();
        return phone;
    }
    phone->state.joinedAt = handOuts_;
    auto& topic = topics_[language];
    phone->index = topic.phones.size();
    topic.phones.push_back(phone.get());
    phone->inTopic = true;
    ++phones_;
    return phone;
}

void VisitorFanout::leave(const PhonePtr& phone)
{
    std::lock_guard lock(mutex_);
    if (!phone->inTopic) return;
    phone->inTopic = false;
    auto it = topics_.find(phone->language);
    if (it == topics_.end()) return;
    auto& phones = it->second.phones;
    // The last phone takes the leaver's place.
    Phone* last = phones.back();
    phones[phone->index] = last;
    last->index = phone->index;
    phones.pop_back();
    --phones_;
    // Visitors choose the codes, and every code ever tried must not stay behind.
    if (phones.empty()) topics_.erase(it);
    phone->pending.clear();
}

void VisitorFanout::introduce(const PhonePtr& phone, VisitorState state, const Intro::ForLanguage& intro)
{
    std::lock_guard lock(mutex_);
    if (!phone->inTopic) return;
    state.sharedTimes = &times_;
    state.joinedAt = phone->state.joinedAt;
    phone->state = std::move(state);
    phone->sink->send(intro.hello);
    phone->sink->send(intro.backlog);
    phone->introduced = true;
    std::vector<SharedText> texts;
    std::vector<FrameOf> frames;
    auto pending = std::move(phone->pending);
    const double now = clock_->now();
    for (const auto& event : pending) render(*phone, *event, now, texts, frames);
}

void VisitorFanout::render(Phone& phone, const ServerEvent& event, double now, std::vector<SharedText>& texts,
                           std::vector<FrameOf>& frames)
{
    texts.clear();
    visitorTexts(event, phone.state, now, texts);
    for (const auto& text : texts) {
        // Phones of one language share the text and so its frame.
        const FrameOf* found = nullptr;
        for (const auto& f : frames)
            if (f.text == text.get()) found = &f;
        if (!found) {
            frames.push_back(FrameOf{text.get(), makeTextFrame(*text)});
            found = &frames.back();
        }
        phone.sink->send(found->frame);
    }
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
    const auto route = fanoutRoute(*event);
    std::lock_guard lock(mutex_);
    ++handOuts_;
    if (route.reach == FanoutReach::none) return;
    const double callerNow = clock_->now();
    if (const auto* p = std::get_if<PipelineEvent>(&event->value)) {
        if (auto x = p->get<PipelineEvent::Sentence>()) {
            const double now = event->rendered.now(callerNow);
            times_.note(x->value.seq, sentenceTime(x->value, now), handOuts_);
        }
    }
    auto reachTopic = [&](Topic& topic) {
        Phone* const* phones = topic.phones.data();
        const std::size_t count = topic.phones.size();
        if (count < splitFrom) {
            reach(phones, count, event, callerNow);
            return;
        }
        // Phones are distinct, each touched by one thread only; the event's texts are shared
        // under their own lock.
        const std::size_t half = count / 2;
        sender_.start([this, phones, half, &event, callerNow] { reach(phones, half, event, callerNow); });
        // The other half is done before the lock goes, also when this one fails.
        std::exception_ptr failure;
        try {
            reach(phones + half, count - half, event, callerNow);
        } catch (...) {
            failure = std::current_exception();
        }
        sender_.wait();
        if (failure) std::rethrow_exception(failure);
    };
    if (route.reach == FanoutReach::language) {
        auto it = topics_.find(std::string(route.language));
        if (it != topics_.end()) reachTopic(it->second);
        return;
    }
    for (auto& entry : topics_) reachTopic(entry.second);
}

void VisitorFanout::reach(Phone* const* phones, std::size_t count, const SharedServerEvent& event, double now)
{
    std::vector<SharedText> texts;
    std::vector<FrameOf> frames;
    for (std::size_t i = 0; i < count; ++i) {
        Phone* phone = phones[i];
        if (!phone->introduced) {
            if (phone->pending.size() >= pendingLimit) phone->pending.erase(phone->pending.begin());
            phone->pending.push_back(event);
            continue;
        }
        render(*phone, *event, now, texts, frames);
    }
}

VisitorFanout::Sender::~Sender()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void VisitorFanout::Sender::start(std::function<void()> job)
{
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    busy_ = true;
    // Made on first use: a congregation that never needs it has no thread for it.
    if (!thread_.joinable()) {
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (true) {
                changed_.wait(lock, [this] { return quit_ || busy_; });
                if (quit_) return;
                auto job = std::move(job_);
                lock.unlock();
                std::exception_ptr failure;
                try {
                    job();
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                failure_ = failure;
                busy_ = false;
                changed_.notify_all();
            }
        });
    }
    changed_.notify_all();
}

void VisitorFanout::Sender::wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    // The job's failure is the caller's.
    if (auto failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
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
    std::lock_guard lock(mutex_);
    if (pingTimer_ || stopped_) return;
    pingTimer_ = std::make_shared<asio::steady_timer>(strand_);
    asio::co_spawn(strand_, pingLoop(weak_from_this(), pingTimer_, pingEvery_), asio::detached);
}

asio::awaitable<void> VisitorFanout::pingLoop(std::weak_ptr<VisitorFanout> weak,
                                              std::shared_ptr<asio::steady_timer> timer,
                                              std::chrono::milliseconds every)
{
    while (true) {
        timer->expires_after(every);
        auto [ec] = co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
        if (ec) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        self->pingAll();
    }
}

void VisitorFanout::pingAll()
{
    static const SharedFrame ping = makeTextFrame(pingMessage());
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    for (auto& [language, topic] : topics_)
        for (Phone* phone : topic.phones) {
            if (phone->introduced) phone->sink->send(ping);
            phone->sink->checkAlive();
        }
}

void VisitorFanout::stop()
{
    std::lock_guard lock(mutex_);
    stopped_ = true;
    for (auto& [language, topic] : topics_)
        for (Phone* phone : topic.phones) phone->sink->cutOff();
    if (pingTimer_) {
        auto timer = pingTimer_;
        asio::post(strand_, [timer] { timer->cancel(); });
    }
}

std::size_t VisitorFanout::phoneCount() const
{
    std::lock_guard lock(mutex_);
    return phones_;
}

} // namespace kelvane
