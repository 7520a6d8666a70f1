#include "platform/audio/SerialQueue.hpp"

#include <pthread.h>

#include <future>

#include <boost/asio/executor_work_guard.hpp>

namespace kelvane {

SerialQueue::SerialQueue(std::string threadName) : context_(std::make_shared<boost::asio::io_context>(1))
{
    // Linux limits thread names to 15 bytes.
    if (threadName.size() > 15) threadName.resize(15);
    thread_ = std::thread([context = context_, threadName] {
        pthread_setname_np(pthread_self(), threadName.c_str());
        auto work = boost::asio::make_work_guard(*context);
        context->run();
    });
}

SerialQueue::~SerialQueue() { shutdown(); }

void SerialQueue::drain()
{
    if (runningInQueue() || context_->stopped()) return;
    std::promise<void> done;
    auto future = done.get_future();
    boost::asio::post(*context_, [&done] { done.set_value(); });
    future.wait();
}

void SerialQueue::shutdown()
{
    context_->stop();
    if (!thread_.joinable()) return;
    if (runningInQueue())
        thread_.detach(); // the thread holds its own reference to the context and returns from run()
    else
        thread_.join();
}

} // namespace kelvane
