#pragma once

// The translator that needs no network: it translates with the models installed in the
// on-device catalogue's folder and never starts a download itself (that is the user's go, in
// OnDeviceModelInstaller).
//
// One session per language pair ("de>en") holds the loaded model for that pair; pairs that one
// model covers share its one load. The targets of one request go to the model in one call, on a
// thread of its own, because a model runs for seconds and the engine strand must never wait for
// it; each language is handed on as it finishes. A language that fails simply gets no piece, and
// the stream always ends without an error, so the chain hands that language on to the next
// translator.
//
// The provisional text asks through `forProvisionalText()`: one model runs one request at a time,
// and what the preacher is still saying must never hold up a sentence that is done. So a final
// request stops every provisional one still running or waiting for the model, and a provisional
// request made while a final one runs gets nothing (the provisional text asks again on its next
// beat).
//
// Thread safety: called from the coordinator's requests and the provisional text at once; the
// session table, the loaded models and the last problem are guarded by one lock, which is never
// held while a model loads or a text is translated (the strand asks it); loads take a lock of
// their own, one at a time.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/translation/OnDeviceModel.hpp"
#include "core/translation/Translator.hpp"

namespace kelvane {

class OnDeviceTranslator final : public Translator, public std::enable_shared_from_this<OnDeviceTranslator> {
public:
    static constexpr std::string_view translatorName = onDeviceTranslatorName;

    enum class PairStatus { installed, downloadable, unsupported };
    static std::string_view rawValue(PairStatus status);
    // Exactly "installed", "downloadable" and "unsupported".
    static std::optional<PairStatus> pairStatusFromRawValue(std::string_view text);

    explicit OnDeviceTranslator(std::shared_ptr<OnDeviceModelCatalog> catalog);
    // Work still running is asked to stop; its threads end on their own.
    ~OnDeviceTranslator() override;
    OnDeviceTranslator(const OnDeviceTranslator&) = delete;
    OnDeviceTranslator& operator=(const OnDeviceTranslator&) = delete;

    std::string name() const override { return std::string(translatorName); }

    // "installed" when an installed model translates between the two languages, "downloadable"
    // when the catalogue's chosen model would, "unsupported" otherwise. Reads the folder; does not
    // compare the two codes.
    static PairStatus status(const OnDeviceModelCatalog& catalog, const SourceLanguage& from, std::string_view to);
    PairStatus status(const SourceLanguage& from, std::string_view to) const;
    // The status of each of `targets`, reading the folder once.
    static std::map<std::string, PairStatus> status(const OnDeviceModelCatalog& catalog, const SourceLanguage& from,
                                                    const std::vector<std::string>& targets);
    // The same with the folder's models read already (`catalog.installed()`).
    static std::map<std::string, PairStatus> status(const std::vector<OnDeviceModelInfo>& installed,
                                                    const OnDeviceModelCatalog& catalog, const SourceLanguage& from,
                                                    const std::vector<std::string>& targets);

    // True when at least one of `targets` (other than the source) is installed.
    boost::asio::awaitable<bool> isAvailable(std::vector<std::string> targets, SourceLanguage source) override;
    // Reads only text, source and targets. Never finishes with an error.
    AsyncStream<TranslationPiece> translate(const TranslationRequest& request) override;
    // A model on the CPU takes seconds, and T5 writes the other languages only after the English
    // (flan-t5-base: about 1 s into English and 1.5 s more for the rest on four busy cores,
    // flan-t5-large three times that), so the time-out set for a service (4 s) would cut off
    // the sentences of a slow model and the fallback without a network would serve none.
    double minimumTrySeconds(std::size_t targets) const override
    {
        return secondsPerLanguage * static_cast<double>(targets);
    }
    static constexpr double secondsPerLanguage = 5.0;
    // The same, for the provisional text: yields to every final request.
    AsyncStream<TranslationPiece> translateProvisional(const TranslationRequest& request);
    // This translator under the same name, translating with `translateProvisional`.
    TranslatorPtr forProvisionalText();
    // Provisional requests that gave way to a final one, stopped or never begun.
    std::size_t provisionalYielded() const;

    // The targets, in their order and without the source, that an installed model covers and
    // that is not known to be broken.
    std::vector<std::string> installedTargets(const std::vector<std::string>& targets,
                                              const SourceLanguage& source) const;

    // Why the translation of sentence `seq` into `language` was held back as likely wrong
    // (OnDeviceTrust), while it is among the latest; nothing when it was not.
    std::optional<std::string> heldBackReason(std::int64_t seq, const std::string& language) const;
    // Final translations held back so far.
    std::size_t heldBackCount() const;

    // The last failure to load or run a model, in German; none once a translation succeeded.
    std::optional<std::string> problem() const;
    // Sessions made so far (one per pair used).
    std::size_t sessionCount() const;
    const std::shared_ptr<OnDeviceModelCatalog>& catalog() const { return shared_->catalog; }

    // The translation alone out of what a model said: its first line, without a label such as
    // "Translation:", without quotes the source does not have, and with no more sentences than
    // the source has.
    static std::string cleaned(std::string_view output, std::string_view source);

private:
    struct Session {
        std::shared_ptr<OnDeviceModel> model;
    };
    struct Broken {
        std::filesystem::file_time_type written;
        std::string message;
    };
    struct Job;
    // Shared with the worker threads, which may outlive the translator.
    struct Shared {
        std::shared_ptr<OnDeviceModelCatalog> catalog;
        mutable std::mutex mutex;
        // Taken before `mutex`, for a model's load only.
        std::mutex loadMutex;
        std::map<std::string, Session> sessions;
        // Loaded models by file, so that pairs one model covers share it.
        std::map<std::filesystem::path, std::weak_ptr<OnDeviceModel>> loaded;
        // Models whose load failed, by file; tried again once the file changes.
        std::map<std::filesystem::path, Broken> broken;
        std::optional<std::string> problem;
        std::vector<std::weak_ptr<Job>> jobs;
        // Final requests handed in and not yet finished.
        int finalsRunning = 0;
        std::size_t provisionalYielded = 0;
        struct HeldBack {
            std::int64_t seq;
            std::string language;
            std::string reason;
        };
        // The latest held back, for the session to tell the operator why.
        std::deque<HeldBack> heldBack;
        std::size_t heldBackCount = 0;
    };
    static constexpr std::size_t heldBackKept = 64;
    static void noteHeldBack(Shared& shared, std::int64_t seq, const std::string& language, std::string why);

    static std::shared_ptr<OnDeviceModel> session(Shared& shared, const std::string& source, const std::string& target,
                                                  const OnDeviceModelInfo& model);
    static void run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Job>& job);
    AsyncStream<TranslationPiece> submit(const TranslationRequest& request, bool provisional);

    std::shared_ptr<Shared> shared_;
};

} // namespace kelvane
