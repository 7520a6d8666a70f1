#include "server/http/NetworkLoops.hpp"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <spdlog/spdlog.h>

namespace kelvane::http_detail {

namespace asio = boost::asio;

namespace {

// On a process given a part of the machine's cores (taskset, a container's cpuset), loop
// `number` keeps to one of them, the loops in turn. Left to the scheduler, the loops that one
// event wakes together were put on the same core while other work kept the second busy (with
// no idle core to spread to, a woken thread stays near its waker): half a run at 20 000 phones
// had both loops on one core, each waiting as long for it as it ran, and the events queued up
// to 350 ms behind. On a process that may use every core, the scheduler has idle ones to
// spread to, and the loops stay free to move away from other work.
void keepLoopToItsCore(std::size_t number)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    const int count = CPU_COUNT(&allowed);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 2 || online <= 0 || count >= online) return;
    auto nth = static_cast<int>(number % static_cast<std::size_t>(count));
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed) || nth-- > 0) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
        return;
    }
}

// The network threads of one runtime: each runs an io_context of its own, which only that
// thread runs. A connection stays on the loop it was given, so its steps never pass between
// threads: no hand-over of ready sockets from the thread in epoll_wait to one parked on a
// condition, no strand queue, and the scheduler knows it has a single thread. The loops live
// as long as the runtime's context and are shared by every server on it; when that context
// ends, they stop and their threads are joined before anything of the runtime goes.
class NetworkLoops final : public asio::execution_context::service {
public:
    static inline asio::execution_context::id id;

    explicit NetworkLoops(asio::execution_context& owner) : asio::execution_context::service(owner) {}
    // Objects of one loop may hold those of another (the server's list holds every
    // connection, a task on one loop holds the server), so every loop lets go of its
    // handlers before any loop's services go.
    ~NetworkLoops() override
    {
        halt();
        for (auto& l : loops_) l->io.shutdown();
        for (auto& l : loops_) l->io.destroy();
    }

    // The first `count` loops, started as needed.
    std::vector<asio::io_context::executor_type> executors(std::size_t count)
    {
        std::lock_guard lock(mutex_);
        while (!halted_ && loops_.size() < count) {
            auto loop = std::make_unique<Loop>();
            auto* io = &loop->io;
            const std::size_t number = loops_.size();
            loop->thread = std::thread([io, number] {
                const std::string name = "kelvane-net" + std::to_string(number);
                ::pthread_setname_np(::pthread_self(), name.c_str());
                keepLoopToItsCore(number);
                // A handler that throws ends only itself, never the loop of every connection on it.
                while (true) {
                    try {
                        io->run();
                        return;
                    } catch (const std::exception& e) {
                        spdlog::error("Netzwerk-Thread: {}", e.what());
                    }
                }
            });
            loops_.push_back(std::move(loop));
        }
        std::vector<asio::io_context::executor_type> out;
        for (std::size_t i = 0; i < std::min(count, loops_.size()); ++i) out.push_back(loops_[i]->io.get_executor());
        return out;
    }

private:
    // An io_context whose handlers can be let go of before its services are destroyed.
    class LoopContext final : public asio::io_context {
    public:
        // One thread runs it.
        LoopContext() : asio::io_context(1) {}
        using asio::io_context::destroy;
        using asio::io_context::shutdown;
    };

    struct Loop {
        LoopContext io;
        asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
        std::thread thread;
    };

    // The loops stop where they are and let go of whatever still waits on them, while the
    // runtime's services are all still there; their own services go only when this service is
    // destroyed, after the runtime's handlers (which may hold connections) are gone.
    void shutdown() override
    {
        halt();
        for (auto& l : loops_) l->io.shutdown();
    }

    void halt()
    {
        std::vector<Loop*> loops;
        {
            std::lock_guard lock(mutex_);
            halted_ = true;
            for (auto& l : loops_) loops.push_back(l.get());
        }
        for (auto* l : loops) {
            l->work.reset();
            l->io.stop();
        }
        for (auto* l : loops)
            if (l->thread.joinable()) l->thread.join();
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Loop>> loops_;
    bool halted_ = false;
};

} // namespace

std::vector<asio::io_context::executor_type> networkLoopExecutors(asio::execution_context& context, std::size_t count)
{
    return asio::use_service<NetworkLoops>(context).executors(count);
}

} // namespace kelvane::http_detail
