#include "core/voice/RoutingSynthesizer.hpp"

#include <set>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/secrets/ElevenLabsAccount.hpp"

namespace kelvane {

namespace asio = boost::asio;

RoutingSynthesizer::RoutingSynthesizer(Options options) : options_(std::move(options)) {}

SpeechSynthesizerPtr RoutingSynthesizer::chosen(const std::string& language) const
{
    std::lock_guard lock(mutex_);
    auto it = modes_.find(language);
    if (it == modes_.end()) return options_.apple;
    if (it->second == "elevenlabs" && eleven_) return eleven_;
    if (it->second == "clone" && clone_) return clone_;
    return options_.apple;
}

asio::awaitable<std::vector<std::string>> RoutingSynthesizer::availableLanguages()
{
    if (!options_.apple) co_return std::vector<std::string>{};
    co_return co_await options_.apple->availableLanguages();
}

asio::awaitable<std::optional<std::string>> RoutingSynthesizer::voiceDescription(std::string language)
{
    auto synth = chosen(language);
    if (!synth) co_return std::nullopt;
    co_return co_await synth->voiceDescription(std::move(language));
}

asio::awaitable<AudioChunk> RoutingSynthesizer::synthesizeAtRate(std::string text, std::string language, double rate)
{
    auto synth = chosen(language);
    if (!synth) throw std::runtime_error("Stimmen: keine Stimme");
    co_return co_await synth->synthesize(std::move(text), std::move(language), rate);
}

void RoutingSynthesizer::warmUp(std::shared_ptr<ElevenLabsSynthesizer> eleven)
{
    if (!options_.executor || !eleven) return;
    asio::co_spawn(
        options_.executor, [eleven]() -> asio::awaitable<void> { co_await eleven->warmUp(); }, asio::detached);
}

void RoutingSynthesizer::configure(const std::vector<Language>& languages, std::optional<std::string> elevenVoiceID,
                                   std::optional<std::string> cloneVoiceID, bool elevenFallback)
{
    std::map<std::string, std::string> modes;
    for (const auto& l : languages) {
        if (l.voiceIdentifier == "elevenlabs" || l.voiceIdentifier == "clone") modes[l.code] = *l.voiceIdentifier;
    }
    std::set<std::string> cloud, cloned;
    for (const auto& [code, mode] : modes) (mode == "elevenlabs" ? cloud : cloned).insert(code);

    std::shared_ptr<ElevenLabsSynthesizer> warm;
    {
        std::lock_guard lock(mutex_);
        modes_ = std::move(modes);
        if (!cloud.empty()) {
            ElevenLabsSynthesizer::Options o;
            o.languages = cloud;
            o.fallback = options_.apple;
            if (elevenVoiceID && !elevenVoiceID->empty()) o.voiceID = elevenVoiceID;
            o.model = std::string(ElevenLabsSynthesizer::defaultModel);
            o.timeout = 15;
            o.baseURL = options_.elevenBaseURL;
            o.apiKeyProvider = options_.elevenKey ? options_.elevenKey : &ElevenLabsAccount::keychainAPIKey;
            auto eleven = std::make_shared<ElevenLabsSynthesizer>(std::move(o));
            eleven->onCharacters = options_.onElevenCharacters;
            eleven->onFailure = options_.onElevenFailure;
            eleven->allowFallback = elevenFallback;
            if (speakerVoice_) eleven->setSpeakerVoice(speakerVoice_->first, speakerVoice_->second);
            eleven_ = eleven;
            warm = eleven;
        } else {
            eleven_.reset();
        }
        if (!cloned.empty() && cloneVoiceID) {
            CloneSynthesizer::Options o;
            o.baseURL = options_.cloneBaseURL;
            o.voiceID = *cloneVoiceID;
            o.voiceName = *cloneVoiceID;
            o.cloneLanguages = cloned;
            o.fallback = options_.apple;
            o.timeout = 4;
            clone_ = std::make_shared<CloneSynthesizer>(std::move(o));
        } else {
            clone_.reset();
        }
    }
    warmUp(std::move(warm));
}

void RoutingSynthesizer::setSpeakerVoice(std::optional<std::string> id, std::optional<std::string> name)
{
    std::shared_ptr<ElevenLabsSynthesizer> eleven;
    const bool set = id && !id->empty();
    {
        std::lock_guard lock(mutex_);
        if (set)
            speakerVoice_ = std::make_pair(*id, name.value_or(""));
        else
            speakerVoice_.reset();
        eleven = eleven_;
    }
    if (!eleven) return;
    if (set)
        eleven->setSpeakerVoice(*id, name.value_or(""));
    else
        eleven->setSpeakerVoice(std::nullopt, std::nullopt);
    warmUp(std::move(eleven));
}

std::shared_ptr<ElevenLabsSynthesizer> RoutingSynthesizer::eleven() const
{
    std::lock_guard lock(mutex_);
    return eleven_;
}

std::shared_ptr<CloneSynthesizer> RoutingSynthesizer::clone() const
{
    std::lock_guard lock(mutex_);
    return clone_;
}

std::map<std::string, std::string> RoutingSynthesizer::modes() const
{
    std::lock_guard lock(mutex_);
    return modes_;
}

} // namespace kelvane
