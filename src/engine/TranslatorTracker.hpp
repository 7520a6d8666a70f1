#pragma once

// Which translator of the chain delivered the last translated piece, for the status: every
// translator of the session's chain is wrapped in a TrackedTranslator that notes its name in
// the session's one tracker for every piece that comes through it (the last writer wins).
//
// Thread safety: `mutex_` guards `last_`; the feeding tasks write it from the translators'
// executor while the session reads it.

#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "core/translation/Translator.hpp"

namespace kelvane {

class TranslatorTracker {
public:
    std::string last() const;
    void setLast(std::string name);

private:
    mutable std::mutex mutex_;
    std::string last_;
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

    const TranslatorPtr& inner() const { return inner_; }

private:
    TranslatorPtr inner_;
    TranslatorTrackerPtr tracker_;
    boost::asio::any_io_executor executor_;
};

} // namespace kelvane
