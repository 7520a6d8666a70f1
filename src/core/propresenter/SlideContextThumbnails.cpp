// The thumbnail readings of SlideContext.
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/propresenter/ProPresenterClient.hpp"
#include "core/propresenter/SlideContext.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

asio::awaitable<std::optional<std::string>> thumbnailBytes(const ProPresenterClient& client, const std::string& uuid,
                                                           std::int64_t index, std::int64_t quality)
{
    try {
        co_return co_await client.thumbnail(uuid, index, quality);
    } catch (const boost::system::system_error& e) {
        if (e.code() == asio::error::operation_aborted) throw;
    } catch (const std::exception&) {
        // Nothing to read; the caller's result says so.
    }
    co_return std::nullopt;
}

asio::awaitable<std::optional<SlideReading>> recognised(const SlideOCRFunction& ocr, std::string image)
{
    try {
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        auto reading = ocr(std::move(image));
        co_return co_await std::move(reading);
    } catch (const boost::system::system_error& e) {
        if (e.code() == asio::error::operation_aborted) throw;
    } catch (const std::exception&) {
        // A picture the recognition cannot read counts as no reading.
    }
    co_return std::nullopt;
}

struct ThumbnailStage {
    std::optional<SlideReading> reading;
    std::optional<std::string> image;
};

// readThumbnail, keeping the picture the reading rests on. No image: the first request failed.
asio::awaitable<ThumbnailStage> thumbnailStage(const ProPresenterClient& client, const std::string& uuid,
                                               std::int64_t index, std::int64_t quality,
                                               std::chrono::duration<double> retryDelay, const SlideOCRFunction& ocr)
{
    ThumbnailStage stage;
    stage.image = co_await thumbnailBytes(client, uuid, index, quality);
    if (!stage.image) co_return stage;
    stage.reading = co_await recognised(ocr, *stage.image);
    if (stage.reading && !text::trim(stage.reading->text).empty()) co_return stage;
    if (retryDelay.count() > 0) {
        asio::steady_timer wait(co_await asio::this_coro::executor,
                                std::chrono::duration_cast<std::chrono::steady_clock::duration>(retryDelay));
        boost::system::error_code ignored;
        // A wait cut short by cancellation simply ends; the reading goes on with what it has.
        co_await wait.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    auto again = co_await thumbnailBytes(client, uuid, index, quality);
    if (!again || *again == *stage.image) co_return stage;
    stage.image = std::move(again);
    if (auto second = co_await recognised(ocr, *stage.image)) stage.reading = std::move(second);
    co_return stage;
}

} // namespace

asio::awaitable<std::optional<SlideReading>> SlideContext::readThumbnail(const ProPresenterClient& client,
                                                                         std::string uuid, std::int64_t index,
                                                                         std::int64_t quality,
                                                                         std::chrono::duration<double> retryDelay,
                                                                         SlideOCRFunction ocr)
{
    auto stage = co_await thumbnailStage(client, uuid, index, quality, retryDelay, ocr);
    co_return stage.reading;
}

asio::awaitable<std::optional<SlideContext::ScreenReading>> SlideContext::readThumbnailScreen(
    const ProPresenterClient& client, std::string uuid, std::int64_t index, std::chrono::duration<double> retryDelay,
    SlideOCRFunction ocr)
{
    auto stage = co_await thumbnailStage(client, uuid, index, ocrThumbnailQuality, retryDelay, ocr);
    if (!stage.image) co_return std::nullopt;
    std::optional<ScreenReading> first;
    if (stage.reading) first = ScreenReading{stage.reading->text, stage.reading->confidence, stage.image};
    if (first && first->confidence >= screenSecondAttemptBelow) co_return first;
    auto lower = co_await thumbnailBytes(client, uuid, index, screenSecondQuality);
    if (!lower) co_return first;
    auto second = co_await recognised(ocr, std::move(*lower));
    if (!second) co_return first;
    const double bar = first ? first->confidence : -1.0;
    if (second->confidence > bar) co_return ScreenReading{std::move(second->text), second->confidence, stage.image};
    co_return first;
}

} // namespace kelvane
