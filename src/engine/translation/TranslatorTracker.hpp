#pragma once

// Which translator of the chain delivered the last translated piece, for the status, and
// which one delivered each language of the recent sentences, so the session can tell the test
// translator's marked source text from a translation: every translator of the session's chain
// is wrapped in a TrackedTranslator that notes its name in the session's one tracker for every
// piece that comes through it (the last writer wins).
//
// Thread safety: `mutex_` guards `last_` and `deliveries_`; the feeding tasks write them from
// the translators' executor while the session reads them.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/any_io_executor.hpp>

#include "core/translation/Translator.hpp"

namespace kelvane {

class TranslatorTracker {
public:
    // Pieces remembered by sentence and language; the oldest go first.
    static constexpr std::size_t deliveryLimit = 512;

    std::string last() const;
    void setLast(std::string name);
    // `name` delivered the piece of `language` for sentence `seq`; it becomes the last too.
    void noteDelivery(std::int64_t seq, const std::string& language, std::string name);
    // Who delivered that piece; nothing when no tracked translator did or it is forgotten.
    std::optional<std::string> deliveredBy(std::int64_t seq, const std::string& language) const;

private:
    using Key = std::pair<std::int64_t, std::string>;

    mutable std::mutex mutex_;
    std::string last_;
    std::map<Key, std::string> deliveries_;
    std::deque<Key> deliveryOrder_;
};

using TranslatorTrackerPtr = std::shared_ptr<TranslatorTracker>;

class TrackedTranslator final : public Translator {
public:
    // The pieces are fed through a task on `executor`.
    TrackedTranslator(TranslatorPtr inner, TranslatorTrackerPtr tracker, boost::asio::any_io_executor executor);

    std::string name() const override { return inner_->name(); }
    boost::asio::awaitable<bool> isAvailable(std::vector<std::string> targets, SourceLanguage source) override;
    // Asks the inner translator at once; a consumer that stops early stops the feeding task,
    // which drops the inner stream.
    AsyncStream<TranslationPiece> translate(const TranslationRequest& request) override;
    double minimumTrySeconds(std::size_t targets) const override { return inner_->minimumTrySeconds(targets); }

    const TranslatorPtr& inner() const { return inner_; }

private:
    TranslatorPtr inner_;
    TranslatorTrackerPtr tracker_;
    boost::asio::any_io_executor executor_;
};

} // namespace kelvane
