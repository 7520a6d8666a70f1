#pragma once

// How a translator runs the exchange behind one piece stream: the task runs on a strand of its
// own, and a consumer that cancels or drops the stream cancels the task for real (a running
// request is closed, a pause ends). The task and its cancellation share the strand, so a
// cancellation never reaches a task that has already ended.

#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/translation/TranslationPiece.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane {

// Starts `task`, which owns `out` and finishes it. An exception that escapes the task is
// logged as "<name>: Übersetzung abgebrochen: …".
void spawnPieceTask(const boost::asio::any_io_executor& executor, AsyncStream<TranslationPiece>::Continuation& out,
                    boost::asio::awaitable<void> task, std::string name);

} // namespace kelvane
