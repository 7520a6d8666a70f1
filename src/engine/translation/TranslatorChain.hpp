#pragma once

// Which translators a session tries, in order, built from the settings and the edition:
//   Kanzelfunk edition: the account translator alone (the test translator with "fake");
//   "konto": account, test; "claude": LLM, on-device (with the offline fallback), test;
//   "apple": on-device, test; anything else: the test translator "Attrappe" alone.
// Outside the Kanzelfunk edition every chain ends with "Attrappe", which marks the source
// text with the target language, so a sentence no real translator can take still reaches
// the readers.
//
// The real LLM and account translators are wired through TranslatorMakers: until a maker is
// set, its place in the chain is held by a translator that says it is not built in (never
// available; its stream fails with "unavailable"), so the chain keeps its shape and the
// coordinator falls through to the next member.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "core/settings/AppSettings.hpp"
#include "core/translation/Translator.hpp"

namespace kelvane {

// The test translator at the end of every chain outside the Kanzelfunk edition. What it
// delivers is no translation, and the technician is told so.
inline constexpr std::string_view testTranslatorName = "Attrappe";

struct TranslatorMakers {
    // The LLM translator "Claude" for the settings (model from `claudeModel`).
    // Its exchanges run on the executor given.
    std::function<TranslatorPtr(const AppSettings&, boost::asio::any_io_executor)> claude;
    // The account translator over the account server, with the signed-in account's token.
    // Its exchanges run on the executor given.
    std::function<TranslatorPtr(boost::asio::any_io_executor)> account;
    // The on-device translator (an OnDeviceTranslator over the models folder); the engine, the
    // offline fallback and the provisional text ask for it, each call the same one.
    std::function<TranslatorPtr()> apple;

    // The makers of this build; the place where the real translators are plugged in.
    static TranslatorMakers standard();
};

// The LLM service's key as its clients read it: from a cache filled off the caller's thread,
// so a request never waits for the keyring.
std::function<std::optional<std::string>()> claudeKeyProvider();

struct TranslatorChainInput {
    bool kanzelfunk = false;
    bool appleAllowed = false;
    std::string engine;
    bool offlineFallback = false;
};

struct TranslatorChain {
    std::vector<TranslatorPtr> translators;
    // The account translator is a member: its tries get at least 8 s.
    bool hasAccountTranslator = false;
};

// The chain for the settings; `executor` runs the test translator. Building an account
// translator releases the account's process-wide block, so a new chain tries the server again.
TranslatorChain makeTranslatorChain(const TranslatorChainInput& input, const AppSettings& settings,
                                    const TranslatorMakers& makers, boost::asio::any_io_executor executor);

// Whether a translator should get the clauses of a long sentence as they come: true for one that
// reads the sentence's start as context (the LLM, the account), false for the on-device model,
// which sees each request alone and makes a clause a sentence of its own with another meaning
// ("die heute zum ersten Mal bei uns sind." -> "today is the first day of our association"), so
// it waits for the whole sentence while the provisional text shows what is being said. Nothing
// for the test translator, whose marked text says nothing either way.
std::optional<bool> wantsClauses(std::string_view translator);

// The fewest words before a clause cut for the setting and the translator serving, or none.
std::optional<int> clauseCutWords(bool translateClauses, std::string_view translator);

// Holds the place of a translator this build lacks.
class MissingTranslator final : public Translator {
public:
    explicit MissingTranslator(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    boost::asio::awaitable<bool> isAvailable(std::vector<std::string> targets, SourceLanguage source) override;
    AsyncStream<TranslationPiece> translate(const TranslationRequest& request) override;

private:
    std::string name_;
};

} // namespace kelvane
