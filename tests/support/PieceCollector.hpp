#pragma once

// Reads a translator's piece stream to its end, for the translator tests.

#include <chrono>
#include <exception>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>

#include "core/translation/TranslationError.hpp"
#include "core/translation/Translator.hpp"

namespace kelvane::test {

struct CollectedPieces {
    using Clock = std::chrono::steady_clock;

    std::vector<TranslationPiece> pieces;
    std::vector<Clock::time_point> pieceTimes;
    std::exception_ptr error;
    Clock::time_point end;
    bool done = false;

    // The stream's error when it is a TranslationError.
    std::optional<TranslationError> translationError() const
    {
        if (!error) return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const TranslationError& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

inline boost::asio::awaitable<void> collectPieces(AsyncStream<TranslationPiece> stream, CollectedPieces& out)
{
    try {
        while (auto piece = co_await stream.next()) {
            out.pieces.push_back(*piece);
            out.pieceTimes.push_back(CollectedPieces::Clock::now());
        }
    } catch (...) {
        out.error = std::current_exception();
    }
    out.end = CollectedPieces::Clock::now();
    out.done = true;
}

// Translates `request` on `ctx`, which runs until it has no work left.
inline CollectedPieces translateAll(boost::asio::io_context& ctx, Translator& translator,
                                    const TranslationRequest& request)
{
    CollectedPieces out;
    boost::asio::co_spawn(ctx, collectPieces(translator.translate(request), out), boost::asio::detached);
    ctx.run();
    ctx.restart();
    return out;
}

} // namespace kelvane::test
