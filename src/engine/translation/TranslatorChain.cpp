/*
 * Builds the ordered list of translators for a session and decides whether the serving one gets
 * clauses of a sentence early. makeTranslatorChain() picks the members by edition and engine name
 * and has them built by the TranslatorMakers, of which standard() gives the real set. A maker that
 * is unset or returns null adds no member.
 */
#include "engine/translation/TranslatorChain.hpp"

#include <boost/asio/thread_pool.hpp>

#include "core/edition/Edition.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/platform_client/AccountTranslator.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/translation/ClaudeTranslator.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "core/translation/TranslationError.hpp"
#include "engine/translation/SharedOnDeviceTranslator.hpp"
#include "platform/translation/OnDeviceTranslator.hpp"

namespace kelvane {

namespace asio = boost::asio;

// Refuses for all languages, so a caller that asks first, as SessionTraining::translate does,
// moves on to the next member.
asio::awaitable<bool> MissingTranslator::isAvailable(std::vector<std::string>, SourceLanguage) { co_return false; }

AsyncStream<TranslationPiece> MissingTranslator::translate(const TranslationRequest&)
{
    // The stream is ended with the error before it is handed out, so the caller meets the failure
    // when reading and not in this call.
    auto [stream, out] = AsyncStream<TranslationPiece>::makeStream();
    out.finish(
        std::make_exception_ptr(TranslationError::unavailable(name_ + " ist in dieser Version nicht eingebaut")));
    // A structured binding is not moved implicitly on return, hence the explicit move.
    return std::move(stream);
}

namespace {

// Keychain reads block, so the key cache fills itself here, never on the engine strand.
// Never destroyed: key caches may still post to it while the process winds down.
asio::any_io_executor keyReadPool()
{
    // With a single thread, key reads run one after another.
    static auto* pool = new asio::thread_pool(1);
    return pool->get_executor();
}

} // namespace

std::function<std::optional<std::string>()> claudeKeyProvider()
{
    return ServiceKeys::shared().keyProvider(ServiceKeys::Kind::claude, keyReadPool());
}

TranslatorMakers TranslatorMakers::standard()
{
    TranslatorMakers makers;
    makers.claude = [](const AppSettings& settings, asio::any_io_executor executor) -> TranslatorPtr {
        return std::make_shared<ClaudeTranslator>(executor, settings.claudeModel,
                                                  std::string(ClaudeTranslator::defaultBaseURL), claudeKeyProvider(),
                                                  HTTPClient{});
    };
    makers.account = [](asio::any_io_executor executor) -> TranslatorPtr {
        return std::make_shared<AccountTranslator>(
            executor, Edition::accountBasis(), [] { return Edition::accountAccess(); }, AccountTranslator::newBoot());
    };
    makers.apple = []() -> TranslatorPtr { return standardOnDeviceTranslator(); };
    return makers;
}

std::optional<bool> wantsClauses(std::string_view translator)
{
    // No value differs from false here: clauseCutWords() turns it into true. An unknown name also
    // counts as a translator that wants clauses.
    if (translator == testTranslatorName) return std::nullopt;
    return translator != OnDeviceTranslator::translatorName;
}

std::optional<int> clauseCutWords(bool translateClauses, std::string_view translator)
{
    // With the setting on, "Attrappe" gives 6 because its missing answer counts as yes, while the
    // on-device translator gives none. With the setting off there is no cut for anyone.
    if (!translateClauses || !wantsClauses(translator).value_or(true)) return std::nullopt;
    return 6;
}

TranslatorChain makeTranslatorChain(const TranslatorChainInput& input, const AppSettings& settings,
                                    const TranslatorMakers& makers, asio::any_io_executor executor)
{
    auto dummy = [&] { return std::make_shared<FakeTranslator>(executor, std::string(testTranslatorName), 0.0); };
    // An empty std::function would throw when called, so an unset maker gives null, which add()
    // leaves out.
    auto make = [](const auto& maker, auto&&... args) -> TranslatorPtr {
        return maker ? maker(std::forward<decltype(args)>(args)...) : nullptr;
    };
    TranslatorChain chain;
    auto add = [&](TranslatorPtr t) {
        if (t) chain.translators.push_back(std::move(t));
    };
    auto addAccount = [&] {
        auto t = make(makers.account, executor);
        // The block is released and the flag set just when a translator was really made. This test
        // has to come before the move below, which empties `t`.
        if (t) {
            AccountTranslator::release();
            chain.hasAccountTranslator = true;
        }
        add(std::move(t));
    };
    // This edition ignores the other engine names and puts no test translator behind the account.
    // Without an account translator the chain is therefore empty, and callers must be ready for
    // that.
    if (input.kanzelfunk) {
        if (input.engine == "fake")
            add(dummy());
        else
            addAccount();
    } else if (input.engine == "konto") {
        addAccount();
        add(dummy());
    } else if (input.engine == "claude") {
        add(make(makers.claude, settings, executor));
        // Needs both the user's fallback setting and permission for the on-device translator;
        // "apple" below needs the permission alone.
        if (input.offlineFallback && input.appleAllowed) add(make(makers.apple));
        add(dummy());
    } else if (input.engine == "apple") {
        if (input.appleAllowed) add(make(makers.apple));
        add(dummy());
    } else {
        add(dummy());
    }
    return chain;
}

} // namespace kelvane
