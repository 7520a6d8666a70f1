/*
 * Turns a sentence into audio with the voice that fits its speaker: a cloud voice, a neural voice,
 * the system voice or none. Callers set a context and may stamp single sentences; synthesis copies
 * both, resolves them through the context's plan in choice() and speaks in speakWith, which falls
 * back from the cloud to the other voices. preview() takes a voice by name and reports errors
 * instead of falling back. mutex_ guards the state these calls share and is not held across a
 * co_await.
 */
#include "engine/voice/VoiceDirector.hpp"

#include <algorithm>
#include <cmath>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/http/HTTPError.hpp"
#include "core/records/Language.hpp"
#include "core/records/NeuralVoices.hpp"
#include "core/speakers/Pronunciation.hpp"
#include "core/speakers/SpokenText.hpp"
#include "core/voice/SilentSynthesizer.hpp"
#include "core/voice/SystemVoiceTempo.hpp"
#include "engine/voice/VoicePolish.hpp"
#include "platform/system/EspeakSynthesizer.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

std::string previewMessage(VoiceDirector::PreviewError::Kind kind, const std::string& reason)
{
    using Kind = VoiceDirector::PreviewError::Kind;
    switch (kind) {
    case Kind::eleven: return "ElevenLabs: " + reason;
    case Kind::unknownVoice: return "Diese Stimme gibt es auf diesem Rechner nicht (mehr).";
    case Kind::macLanguage: return "Die KI-Stimme spricht diese Sprache nicht.";
    case Kind::elevenUnavailable:
        return "ElevenLabs ist gerade nicht nutzbar (kein Schlüssel oder nach Fehlern kurz pausiert).";
    case Kind::elevenLanguage: return "ElevenLabs spricht diese Sprache nicht (mit den Modellen der App).";
    }
    return "";
}

// Range asked of the cloud. Callers pass the rest to VoicePolish::cloudFinish: a wanted 1.5 is
// requested as 1.2 and leaves a factor of 1.25.
double cloudSpeed(double wanted) { return std::clamp(wanted, 0.7, 1.2); }

// Both keep the newest sentence numbers once they pass the limit.
void pruneStamps(std::map<std::int64_t, VoiceDirector::Stamp>& stamps, std::int64_t seq)
{
    if (stamps.size() <= VoiceDirector::stampLimit) return;
    // upper_bound takes the boundary number out as well, leaving the last stampKeep numbers up to
    // seq. Stamping an old sentence again removes fewer entries, as the boundary follows seq and
    // not the highest number stored.
    stamps.erase(stamps.begin(), stamps.upper_bound(seq - VoiceDirector::stampKeep));
}

void pruneStarted(std::set<std::int64_t>& started, std::int64_t seq)
{
    if (started.size() <= VoiceDirector::stampLimit) return;
    started.erase(started.begin(), started.upper_bound(seq - VoiceDirector::stampKeep));
}

} // namespace

// The base class is initialised before the members, so the message is built while reason still
// holds its text.
VoiceDirector::PreviewError::PreviewError(Kind kind, std::string reason)
    : std::runtime_error(previewMessage(kind, reason)), kind_(kind), reason_(std::move(reason))
{
}

VoiceDirector::VoiceDirector(Options o)
    : onFailure_(o.onFailure), executor_(o.executor), clock_(o.clock ? o.clock : std::make_shared<WallClock>()),
      apple_(o.apple ? std::move(o.apple) : std::make_shared<EspeakSynthesizer>())
{
    // Languages and fallback are set here whatever the options say, while a clock given for the
    // cloud is kept. The failure callback is copied, not moved, because both the director and the
    // synthesizer get it.
    auto eleven = std::move(o.eleven);
    eleven.languages.clear();
    for (const auto& language : Language::defaults()) eleven.languages.insert(language.code);
    eleven.fallback = std::make_shared<SilentSynthesizer>("still");
    if (!eleven.clock) eleven.clock = clock_;
    eleven_ = std::make_shared<ElevenLabsSynthesizer>(std::move(eleven));
    if (o.onElevenCharacters) eleven_->onCharacters = o.onElevenCharacters;
    if (o.onFailure) eleven_->onFailure = o.onFailure;
    mac_ = std::make_unique<NeuralVoiceSynthesizer>(std::move(o.neuralEngine), clock_);
}

VoiceDirector::~VoiceDirector() = default;

asio::awaitable<std::vector<std::string>> VoiceDirector::availableLanguages()
{
    std::vector<std::string> codes;
    for (const auto& language : Language::defaults()) codes.push_back(language.code);
    co_return codes;
}

asio::awaitable<std::optional<std::string>> VoiceDirector::voiceDescription(std::string language)
{
    co_return describe(choice(language));
}

// Replaces the context for sentences that start from now on; running ones have their own copy. A
// clone voice is warmed up when its id changes to a non-empty one, so repeated calls with the same
// clone cause no further warm-up.
void VoiceDirector::setContext(Context context)
{
    std::string warm;
    {
        std::lock_guard lock(mutex_);
        if (context.cloneID != context_.cloneID && !context.cloneID.empty()) warm = context.cloneID;
        context_ = std::move(context);
    }
    // Started outside the lock and detached; the captured shared_ptr keeps the synthesizer alive
    // even if the director goes first.
    if (!warm.empty() && executor_)
        asio::co_spawn(executor_, [eleven = eleven_, warm]() { return eleven->warmUp(warm); }, asio::detached);
}

VoiceDirector::Context VoiceDirector::currentContext() const
{
    std::lock_guard lock(mutex_);
    return context_;
}

void VoiceDirector::stamp(std::int64_t seq, Stamp stamp)
{
    std::lock_guard lock(mutex_);
    stamps_[seq] = std::move(stamp);
    pruneStamps(stamps_, seq);
}

std::optional<VoiceDirector::Stamp> VoiceDirector::stampOf(std::int64_t seq) const
{
    std::lock_guard lock(mutex_);
    const auto found = stamps_.find(seq);
    if (found == stamps_.end()) return std::nullopt;
    return found->second;
}

// True from the moment synthesis is asked for, not when audio is ready: from then on a new stamp
// comes too late for that call. Numbers already pruned report false.
bool VoiceDirector::hasStarted(std::int64_t seq) const
{
    std::lock_guard lock(mutex_);
    return started_.contains(seq);
}

void VoiceDirector::setBaseTempo(VoiceBaseTempo tempo)
{
    std::lock_guard lock(mutex_);
    tempo_ = tempo.clamped();
}

VoiceBaseTempo VoiceDirector::baseTempo() const
{
    std::lock_guard lock(mutex_);
    return tempo_;
}

void VoiceDirector::setElevenNames(std::map<std::string, std::string> names)
{
    std::lock_guard lock(mutex_);
    elevenNames_ = std::move(names);
}

VoiceDirector::NeuralVoiceTiming VoiceDirector::macTiming() const
{
    std::lock_guard lock(mutex_);
    return macStats_;
}

std::string VoiceDirector::genericGender(const Context& c)
{
    switch (c.state) {
    case VoiceState::male: return "male";
    case VoiceState::female: return "female";
    case VoiceState::speaker: return c.speakerGender == "female" ? "female" : "male";
    }
    return "male";
}

// Resolves the voice for the given context or, without one, for the current one. A paid voice
// needs both the context's permission and a cloud that is usable at this moment, so the answer can
// change between calls.
VoiceChoice VoiceDirector::choice(const std::string& language, const std::optional<Context>& given)
{
    const Context c = given ? *given : currentContext();
    const bool paidAllowed = c.paidAllowed && eleven_->isUsable();
    return c.plan.resolve(c.state, language, c.cloneID, c.speakerGender, paidAllowed);
}

std::string VoiceDirector::describe(const VoiceChoice& choice) const
{
    switch (choice.kind) {
    case VoiceChoice::Kind::eleven: {
        std::lock_guard lock(mutex_);
        auto name = elevenNames_.find(choice.value);
        if (!choice.clone)
            return name == elevenNames_.end() ? std::string("ElevenLabs") : name->second + " · ElevenLabs";
        // A clone without a listed name is shown under the speaker of the current context.
        std::string n = name == elevenNames_.end() ? context_.speakerName : name->second;
        return (n.empty() ? std::string("Klon") : n) + " (Klon)";
    }
    case VoiceChoice::Kind::mac: return "KI-Stimme " + choice.value;
    case VoiceChoice::Kind::appleVoice: {
        auto name = EspeakSynthesizer::voiceName(choice.value);
        return name ? "Systemstimme " + *name : "Systemstimme (automatisch, gewählte fehlt)";
    }
    case VoiceChoice::Kind::apple: return "Systemstimme";
    case VoiceChoice::Kind::text: return "nur Text";
    }
    return "nur Text";
}

asio::awaitable<AudioChunk> VoiceDirector::systemVoice(const std::string& text, const std::string& language,
                                                       double rate, std::optional<std::string> gender,
                                                       std::optional<std::string> identifier)
{
    const double tempo = baseTempo().apple;
    auto measured = co_await apple_->synthesizeMeasured(text, language, SystemVoiceTempo::utteranceFactor(rate * tempo),
                                                        std::move(gender), std::move(identifier));
    co_return VoicePolish::systemFinish(measured.chunk);
}

asio::awaitable<AudioChunk> VoiceDirector::synthesizeAtRate(std::string text, std::string language, double rate)
{
    Context context = currentContext();
    co_return co_await speakWith(std::move(context), std::move(text), std::move(language), rate);
}

// Marks the sentence as started and copies its context under one lock, so a stamp lands either
// before the copy and is used, or after it and finds the sentence started. The stamp overrides the
// four speaker fields; plan and paidAllowed stay those of the current context.
asio::awaitable<AudioChunk> VoiceDirector::synthesizeForSentence(std::string text, std::string language, double rate,
                                                                 std::int64_t seq)
{
    Context c;
    {
        std::lock_guard lock(mutex_);
        started_.insert(seq);
        pruneStarted(started_, seq);
        c = context_;
        if (auto s = stamps_.find(seq); s != stamps_.end()) {
            c.state = s->second.state;
            c.speakerName = s->second.speakerName;
            c.cloneID = s->second.cloneID;
            c.speakerGender = s->second.speakerGender;
        }
    }
    co_return co_await speakWith(std::move(c), std::move(text), std::move(language), rate);
}

asio::awaitable<AudioChunk> VoiceDirector::speakWith(Context c, std::string input, std::string language, double rate)
{
    // Pronunciations are applied to the written text first, then forSpeech works on the result.
    const std::string text =
        SpokenText::forSpeech(Pronunciation::apply(input, c.plan.pronunciationsFor(language)), language);
    const VoiceChoice chosen = choice(language, c);
    const VoiceBaseTempo tempo = baseTempo();
    switch (chosen.kind) {
    case VoiceChoice::Kind::text: co_return AudioChunk{{}, 24000, 0};
    case VoiceChoice::Kind::apple:
    case VoiceChoice::Kind::appleVoice: {
        std::optional<std::string> gender = genericGender(c);
        std::optional<std::string> identifier;
        if (chosen.kind == VoiceChoice::Kind::appleVoice) identifier = chosen.value;
        co_return co_await systemVoice(text, language, rate, std::move(gender), std::move(identifier));
    }
    case VoiceChoice::Kind::mac: {
        const double started = clock_->now();
        AudioChunk out = co_await MacVoiceTempo::speak(*mac_, text, language, chosen.value, rate * tempo.mac);
        const double elapsed = clock_->now() - started;
        const double duration = out.duration();
        // Locked after the await, so a slow synthesis does not block the other methods.
        std::lock_guard lock(mutex_);
        // Moving average in which the first measurement counts in full and later ones by a fifth:
        // 2.0 s followed by 3.0 s gives 2.2 s. The floor of 0.1 s below keeps empty audio from
        // dividing by zero.
        const double a = macStats_.count == 0 ? 1.0 : 0.2;
        macStats_.seconds += a * (elapsed - macStats_.seconds);
        macStats_.ratio += a * (elapsed / std::max(duration, 0.1) - macStats_.ratio);
        ++macStats_.count;
        co_return out;
    }
    case VoiceChoice::Kind::eleven: break;
    }
    const double wanted = rate * tempo.eleven;
    const double speed = cloudSpeed(wanted);
    try {
        AudioChunk raw = co_await eleven_->speak(text, language, chosen.value, speed);
        co_return VoicePolish::cloudFinish(raw, wanted / speed);
    } catch (const boost::system::system_error& e) {
        // A cancelled call must end here; falling back would speak a sentence that is no longer
        // wanted. Other system errors go on to the fallback.
        if (e.code() == asio::error::operation_aborted) throw;
    } catch (const std::exception&) {
        // The cloud's reason has gone to onFailure already; the sentence is not lost.
    }
    // The fallback stands behind the try block because co_await is not allowed inside a catch
    // handler. It uses the plan's neural voice of the speaker's gender if the language is
    // supported, else the system voice, and starts from rate again with that voice's own base
    // tempo.
    if (NeuralVoices::supports(language)) {
        const std::string voice = genericGender(c) == "female" ? c.plan.macFemale : c.plan.macMale;
        co_return co_await MacVoiceTempo::speak(*mac_, text, language, voice, rate * tempo.mac);
    }
    std::optional<std::string> gender = genericGender(c);
    co_return co_await systemVoice(text, language, rate, std::move(gender), std::nullopt);
}

// Speaks a sample with exactly the voice named, at the base tempo and without the context's
// pronunciations. The prefix picks the synthesizer; a name that fits none ends in unknownVoice.
asio::awaitable<AudioChunk> VoiceDirector::preview(std::string input, std::string language, std::string voice)
{
    using Kind = PreviewError::Kind;
    const std::string text = SpokenText::forSpeech(input, language);
    const VoiceBaseTempo tempo = baseTempo();
    // Tested before the general "apple:" prefix, which would otherwise take "male" or "female" for
    // a voice id.
    if (voice == "apple" || voice == "apple:male" || voice == "apple:female") {
        std::optional<std::string> gender = std::string(voice == "apple:female" ? "female" : "male");
        co_return co_await systemVoice(text, language, 1.0, std::move(gender), std::nullopt);
    }
    if (voice.starts_with("apple:")) {
        const std::string id = voice.substr(6);
        if (!EspeakSynthesizer::voiceName(id)) throw PreviewError(Kind::unknownVoice);
        std::optional<std::string> identifier = id;
        co_return co_await systemVoice(text, language, 1.0, std::nullopt, std::move(identifier));
    }
    if (voice.starts_with("mac:")) {
        const std::string name = voice.substr(4);
        const auto& m = NeuralVoices::male();
        const auto& f = NeuralVoices::female();
        if (std::find(m.begin(), m.end(), name) == m.end() && std::find(f.begin(), f.end(), name) == f.end())
            throw PreviewError(Kind::unknownVoice);
        if (!NeuralVoices::supports(language)) throw PreviewError(Kind::macLanguage);
        co_return co_await MacVoiceTempo::speak(*mac_, text, language, name, tempo.mac);
    }
    if (voice.starts_with("eleven:")) {
        const std::string id = voice.substr(7);
        if (id.empty() || id.size() > 80) throw PreviewError(Kind::unknownVoice);
        if (!ElevenVoices::supports(language)) throw PreviewError(Kind::elevenLanguage);
        if (!eleven_->isUsable()) throw PreviewError(Kind::elevenUnavailable);
        const double speed = cloudSpeed(tempo.eleven);
        std::string reason;
        try {
            AudioChunk raw = co_await eleven_->speak(text, language, id, speed);
            co_return VoicePolish::cloudFinish(raw, tempo.eleven / speed);
        } catch (const ElevenError& e) {
            if (e.kind() == ElevenError::Kind::badResponse) throw PreviewError(Kind::elevenUnavailable);
            // Errors that are not HTTP answers, such as a cancelled call reported as ElevenError,
            // leave unchanged.
            if (e.kind() != ElevenError::Kind::http) throw;
            const int s = e.status();
            reason = s == 400 || s == 404   ? "Stimme nicht gefunden"
                     : s == 401             ? "Schlüssel abgelehnt"
                     : s == 402 || s == 429 ? "kein Guthaben oder Limit erreicht"
                                            : "HTTP " + std::to_string(s);
        } catch (const client::HTTPError& e) {
            reason = e.kind() == client::HTTPError::Kind::timeout ? "Zeitüberschreitung" : "keine Verbindung";
        }
        // Reached when a handler above has filled reason; success has returned and other errors
        // have already left.
        throw PreviewError(Kind::eleven, reason);
    }
    throw PreviewError(Kind::unknownVoice);
}

} // namespace kelvane
