/*
 * Runs coroutines on one executor and keeps a cancellation signal for each until its completion
 * handler removes it. spawn, the handlers and cancelAll meet in the mutex-guarded Shared block,
 * which the handlers hold only weakly, so a task may still end after the group is gone.
 */
#include "core/util/TaskGroup.hpp"

#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <spdlog/spdlog.h>

namespace kelvane {

namespace asio = boost::asio;

TaskGroup::TaskGroup(asio::any_io_executor executor)
    : executor_(std::move(executor)), shared_(std::make_shared<Shared>())
{
}

TaskGroup::~TaskGroup() { cancelAll(); }

void TaskGroup::spawn(asio::awaitable<void> task, std::string name)
{
    auto signal = std::make_shared<asio::cancellation_signal>();
    std::uint64_t id;
    {
        std::lock_guard lock(shared_->mutex);
        id = shared_->nextID++;
        // Registered before co_spawn: on another thread the task may end before spawn returns, and
        // its handler must find the entry to erase.
        shared_->tasks.emplace(id, signal);
    }
    std::weak_ptr<Shared> weak = shared_;
    // The handler's own copy of `signal` keeps the slot valid until the task has ended, even when
    // the group was destroyed first.
    asio::co_spawn(executor_, std::move(task),
                   asio::bind_cancellation_slot(
                       signal->slot(), [weak, id, signal, name = std::move(name)](std::exception_ptr error) {
                           if (auto shared = weak.lock()) {
                               std::lock_guard lock(shared->mutex);
                               shared->tasks.erase(id);
                           }
                           if (!error) return;
                           try {
                               std::rethrow_exception(error);
                           } catch (const boost::system::system_error& e) {
                               if (e.code() != asio::error::operation_aborted)
                                   spdlog::error("Aufgabe \"{}\" abgebrochen: {}", name, e.what());
                           } catch (const std::exception& e) {
                               spdlog::error("Aufgabe \"{}\" abgebrochen: {}", name, e.what());
                           }
                       }));
}

void TaskGroup::cancelAll()
{
    // Copied under the lock and emitted without it, since emitting can run a task to its end and
    // its handler takes the same mutex.
    std::vector<std::shared_ptr<asio::cancellation_signal>> signals;
    {
        std::lock_guard lock(shared_->mutex);
        for (auto& [id, signal] : shared_->tasks) signals.push_back(signal);
    }
    if (signals.empty()) return;
    // Does not wait for the tasks to end; the copies keep a signal alive whose task ends before
    // this runs.
    asio::dispatch(executor_, [signals = std::move(signals)] {
        for (auto& signal : signals) signal->emit(asio::cancellation_type::terminal);
    });
}

std::size_t TaskGroup::running() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->tasks.size();
}

} // namespace kelvane
