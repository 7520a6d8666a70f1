#pragma once

// A translator that needs no service: it answers with marked copies of the source text
// ("[en] Hallo"), with an approved example's translation, or with texts supplied by the test,
// and can be made slow, hanging, incomplete, unavailable or failing. It records its requests
// and the most translations it had running at once.
//
// Thread safety: every setting and record is guarded by mutex_; translations in flight use the
// settings as they were when they started. Create with std::make_shared.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "core/translation/TranslationError.hpp"
#include "core/translation/Translator.hpp"

namespace kelvane {

class FakeTranslator final : public Translator, public std::enable_shared_from_this<FakeTranslator> {
public:
    // The text of one language's piece, or nothing to fall back to the example or the marked text.
    using TextProvider = std::function<std::optional<std::string>(const TranslationRequest&, const std::string&)>;

    // Translations run on `executor` and wait on its steady timers.
    FakeTranslator(boost::asio::any_io_executor executor, std::string name, double delay = 0);

    std::string name() const override { return name_; }
    boost::asio::awaitable<bool> isAvailable(std::vector<std::string> targets, SourceLanguage source) override;
    // The producing task stops when the consumer cancels or drops the stream.
    AsyncStream<TranslationPiece> translate(const TranslationRequest& request) override;

    static std::string output(std::string_view text, std::string_view language);

    double delay() const;
    void setDelay(double seconds);
    // Replaces `delay` for one sentence.
    void setDelay(double seconds, std::int64_t seq);
    bool available() const;
    void setAvailable(bool available);
    // Answer nothing until cancelled.
    bool hang() const;
    void setHang(bool hang);
    std::set<std::string> missingLanguages() const;
    void setMissingLanguages(std::set<std::string> languages);
    std::optional<TranslationError> error() const;
    void setError(std::optional<TranslationError> error);
    TextProvider textProvider() const;
    void setTextProvider(TextProvider provider);

    std::vector<TranslationRequest> requests() const;
    int maxConcurrentObserved() const;
    // Translations whose producing task has not ended.
    int running() const;

private:
    struct Plan {
        double delay = 0;
        bool hang = false;
        std::set<std::string> missing;
        std::optional<TranslationError> error;
        TextProvider provider;
    };
    class RunningGuard;

    static boost::asio::awaitable<void> produce(std::shared_ptr<FakeTranslator> self, TranslationRequest request,
                                                Plan plan, AsyncStream<TranslationPiece>::Continuation out);
    static std::string textFor(const TranslationRequest& request, const std::string& language, const Plan& plan);

    const std::string name_;
    boost::asio::any_io_executor executor_;

    mutable std::mutex mutex_;
    double delay_;
    std::map<std::int64_t, double> delayBySeq_;
    bool available_ = true;
    bool hang_ = false;
    std::set<std::string> missingLanguages_;
    std::optional<TranslationError> error_;
    std::vector<TranslationRequest> requests_;
    int running_ = 0;
    int maxRunning_ = 0;
    TextProvider textProvider_;
};

using FakeTranslatorPtr = std::shared_ptr<FakeTranslator>;

} // namespace kelvane
