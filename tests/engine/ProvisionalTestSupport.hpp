#pragma once

// A translator whose every request waits for the test's answer, and waits that end when the
// test moves the manual clock on: interim translations without real time.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/translation/Translator.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane::test {

class AnsweredTranslator final : public Translator {
public:
    std::string name() const override { return "Vorläufig"; }
    boost::asio::awaitable<bool> isAvailable(std::vector<std::string> targets, SourceLanguage) override
    {
        ++availabilityAsks;
        co_return !targets.empty() && !refused.contains(targets.front());
    }
    AsyncStream<TranslationPiece> translate(const TranslationRequest& request) override
    {
        auto [stream, continuation] = AsyncStream<TranslationPiece>::makeStream();
        auto open = std::make_shared<bool>(true);
        continuation.onTermination([open](AsyncStream<TranslationPiece>::Termination) { *open = false; });
        requests.push_back(request);
        pending.push_back({continuation, open});
        return std::move(stream);
    }
    void answer(std::size_t index, const std::string& text)
    {
        auto& p = pending.at(index);
        p.continuation.yield(TranslationPiece{requests.at(index).targets.front(), text});
        p.continuation.finish();
    }
    int inFlight() const
    {
        int n = 0;
        for (const auto& p : pending) n += *p.open ? 1 : 0;
        return n;
    }

    struct Pending {
        AsyncStream<TranslationPiece>::Continuation continuation;
        std::shared_ptr<bool> open;
    };
    std::vector<TranslationRequest> requests;
    std::vector<Pending> pending;
    std::set<std::string> refused;
    int availabilityAsks = 0;
};

class ManualSleeper {
public:
    ManualSleeper(boost::asio::any_io_executor executor, std::shared_ptr<ManualClock> clock)
        : executor_(std::move(executor)), clock_(std::move(clock))
    {
    }
    boost::asio::awaitable<void> sleep(double seconds)
    {
        auto timer =
            std::make_shared<boost::asio::steady_timer>(executor_, boost::asio::steady_timer::time_point::max());
        waiting_.push_back({clock_->now() + seconds, timer});
        try {
            co_await timer->async_wait(boost::asio::use_awaitable);
        } catch (const boost::system::system_error&) {
        }
    }
    // Moves the clock on and ends every wait that is due.
    void advance(double seconds)
    {
        clock_->advance(seconds);
        std::erase_if(waiting_, [&](const Waiting& w) {
            if (w.until > clock_->now() + 1e-9) return false;
            w.timer->cancel();
            return true;
        });
    }
    std::function<boost::asio::awaitable<void>(double)> function()
    {
        return [this](double seconds) { return sleep(seconds); };
    }

private:
    struct Waiting {
        double until;
        std::shared_ptr<boost::asio::steady_timer> timer;
    };
    boost::asio::any_io_executor executor_;
    std::shared_ptr<ManualClock> clock_;
    std::vector<Waiting> waiting_;
};

} // namespace kelvane::test
