#pragma once

// Interim translations of what the preacher is still saying: per target language the open
// text and the recent sentences still waiting for their real translation. At most one
// request per language runs at a time, two starts of one language lie at least `interval`
// apart, a request gets `timeout`, and a result for a sentence number the language no
// longer wants is dropped. Results (and an empty text that clears a shown line) go to
// `deliver`.
//
// An actor on the session's strand: every member function runs there. Its timer and request
// tasks hold it weakly and reach its state only through its operations; every operation
// re-reads its lane after each suspension and stores a whole lane at a time.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/records/Clock.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/translation/Translator.hpp"
#include "core/util/TaskGroup.hpp"

namespace kelvane {

class ProvisionalText;
using ProvisionalTextPtr = std::shared_ptr<ProvisionalText>;

class ProvisionalText final : public std::enable_shared_from_this<ProvisionalText> {
public:
    using Deliver =
        std::function<boost::asio::awaitable<void>(std::int64_t seq, std::string language, std::string text)>;
    // Waits the given seconds on the monotonic clock; a cancelled wait returns quietly.
    using Sleep = std::function<boost::asio::awaitable<void>(double seconds)>;

    struct Want {
        std::int64_t seq = 0;
        std::string text;
        SourceLanguage source;
        bool operator==(const Want&) const = default;
    };
    struct Sent {
        std::int64_t seq = 0;
        std::string text;
    };
    struct Lane {
        std::optional<Want> wanted;
        std::optional<Sent> sent;
        std::optional<Want> sentFrom;
        double lastStart = -std::numeric_limits<double>::infinity();
        bool inFlight = false;
        bool scheduled = false;
    };

    static constexpr double standardInterval = 0.8;
    static constexpr double standardTimeout = 3.0;

    // `sleep` defaults to a steady timer on `executor`.
    static ProvisionalTextPtr create(boost::asio::any_io_executor executor, TranslatorPtr translator, ClockPtr clock,
                                     Deliver deliver, Sleep sleep = {}, double interval = standardInterval,
                                     double timeout = standardTimeout);

    boost::asio::awaitable<void> want(std::string language, std::int64_t seq, std::string text, SourceLanguage source);
    boost::asio::awaitable<void> clear(std::string language);
    boost::asio::awaitable<void> clearAll();
    boost::asio::awaitable<bool> isSupported(std::string language, SourceLanguage source);
    // Never suspends: starts a request or arms one timer.
    void schedule(const std::string& language);
    boost::asio::awaitable<std::optional<std::string>> fetch(Want want, std::string language);
    boost::asio::awaitable<void> complete(std::string language, Want want, std::optional<std::string> result);
    // Cancels the timers and requests under way (the owner stops).
    void shutdown() { tasks_.cancelAll(); }

    const std::map<std::string, Lane>& lanes() const { return lanes_; }
    int translatedCount() const { return translatedCount_; }
    int droppedCount() const { return droppedCount_; }

    // Private by intent; public for make_shared.
    struct Private {};
    ProvisionalText(Private, boost::asio::any_io_executor executor, TranslatorPtr translator, ClockPtr clock,
                    Deliver deliver, Sleep sleep, double interval, double timeout);

private:
    boost::asio::any_io_executor executor_;
    const TranslatorPtr translator_;
    const double interval_;
    const double timeout_;
    const ClockPtr clock_;
    const Deliver deliver_;
    const Sleep sleep_;
    TaskGroup tasks_;
    std::map<std::string, Lane> lanes_;
    std::map<std::string, bool> support_;
    int translatedCount_ = 0;
    int droppedCount_ = 0;
};

} // namespace kelvane
