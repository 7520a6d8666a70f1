/*
 * Ties a task on its own strand to the termination of its stream. Both lambdas share the signal
 * and a flag that the completion handler sets, so the strand decides whether a cancel or the end
 * of the task came first.
 */
#include "core/translation/PieceTask.hpp"

#include <memory>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <spdlog/spdlog.h>

namespace kelvane {

namespace asio = boost::asio;

using Pieces = AsyncStream<TranslationPiece>;

void spawnPieceTask(const asio::any_io_executor& executor, Pieces::Continuation& out, asio::awaitable<void> task,
                    std::string name)
{
    auto strand = asio::make_strand(executor);
    auto signal = std::make_shared<asio::cancellation_signal>();
    auto ended = std::make_shared<bool>(false);
    out.onTermination([strand, signal, ended](Pieces::Termination why) {
        if (why != Pieces::Termination::cancelled) return;
        asio::post(strand, [signal, ended] {
            // `ended` is touched only on the strand, so it needs no lock. Terminal is the
            // cancellation type a coroutine started with co_spawn accepts by default.
            if (!*ended) signal->emit(asio::cancellation_type::terminal);
        });
    });
    asio::co_spawn(
        strand, std::move(task),
        asio::bind_cancellation_slot(signal->slot(), [signal, ended, name = std::move(name)](std::exception_ptr error) {
            *ended = true;
            if (!error) return;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                spdlog::error("{}: Übersetzung abgebrochen: {}", name, e.what());
            }
        }));
}

} // namespace kelvane
