#pragma once

// The account and online-sending parts' clock, moved by the test: every wait is recorded and
// ends only when vorspulen() passes its deadline (or its task is cancelled). Use it from the
// thread that runs the io_context.

#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/platform_client/PlattformUhr.hpp"

namespace kelvane::test {

class ManuellePlattformUhr final : public PlattformUhr {
public:
    explicit ManuellePlattformUhr(double start = 1'700'000'000.0) : jetzt_(start) {}

    double jetzt() const override { return jetzt_; }

    boost::asio::awaitable<void> warten(double sekunden) override
    {
        auto executor = co_await boost::asio::this_coro::executor;
        auto warter = std::make_shared<Warter>(executor);
        warter->frist = jetzt_ + sekunden;
        warter->dauer = sekunden;
        warter->timer.expires_at(boost::asio::steady_timer::time_point::max());
        warter_.push_back(warter);
        angefragt_.push_back(sekunden);
        auto [ec] = co_await warter->timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        (void)ec;
        if (!warter->fertig) {
            std::erase(warter_, warter);
            throw boost::system::system_error(boost::asio::error::operation_aborted);
        }
    }

    // Moves time on and ends every wait whose deadline has come.
    void vorspulen(double sekunden)
    {
        jetzt_ += sekunden;
        std::vector<std::shared_ptr<Warter>> faellig;
        for (auto& w : warter_)
            if (w->frist <= jetzt_ + 1e-9) faellig.push_back(w);
        for (auto& w : faellig) {
            std::erase(warter_, w);
            w->fertig = true;
            w->timer.cancel();
        }
    }
    void setzen(double t) { jetzt_ = t; }

    // The durations asked for, in order.
    const std::vector<double>& angefragt() const { return angefragt_; }
    std::vector<double> offen() const
    {
        std::vector<double> out;
        for (const auto& w : warter_) out.push_back(w->dauer);
        return out;
    }
    // The shortest open wait's remaining time, or a negative number when none waits.
    double naechste() const
    {
        double best = -1;
        for (const auto& w : warter_)
            if (best < 0 || w->frist - jetzt_ < best) best = w->frist - jetzt_;
        return best;
    }

private:
    struct Warter {
        explicit Warter(boost::asio::any_io_executor e) : timer(std::move(e)) {}
        boost::asio::steady_timer timer;
        double frist = 0;
        double dauer = 0;
        bool fertig = false;
    };
    double jetzt_;
    std::vector<std::shared_ptr<Warter>> warter_;
    std::vector<double> angefragt_;
};

} // namespace kelvane::test
