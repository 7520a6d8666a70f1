// The voice previews of the pronunciation tool: a word, a sample sentence or the probe
// sentence in any voice, rendered through a voice director and kept as WAV bytes by a hash
// of voice, language and text, so hearing the same preview again costs no cloud credits.

#include <algorithm>
#include <cmath>
#include <exception>
#include <random>
#include <utility>

#include "core/control/ControllerError.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/speakers/VoicePlan.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "core/util/StrandEntry.hpp"
#include "core/voice/CloneSampleCheck.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "core/voice/PronunciationPreview.hpp"
#include "core/voice/WAVEncoder.hpp"
#include "engine/pronunciation/SessionPronunciation.hpp"
#include "engine/voice/VoiceDirector.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Never throws on bad input: text that does not parse, or parses to something other than an
// object, becomes an empty object. The caller then sees missing keys and answers with its ordinary
// refusal.
JSON previewRequest(std::string_view body)
{
    JSON parsed = JSON::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return JSON::object();
    return parsed;
}

// A value of another type counts as missing, so a number under "voice" is refused just like no
// voice.
std::optional<std::string> previewText(const JSON& request, std::string_view key)
{
    const JSON* v = json::member(request, key);
    return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
}

// One engine per thread, seeded on first use, so threads calling at once share no generator state.
// Results run from 0 to 999,999, both included.
std::uint64_t previewRandom()
{
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_int_distribution<std::uint64_t>(0, 999'999)(engine);
}

// The sample index a request asks for: a number wraps into 0...9, true picks one at random
// (never the avoided one); anything else asks for none.
std::optional<std::size_t> requestedSample(const JSON& request)
{
    const JSON* sample = json::member(request, "sample");
    if (!sample) return std::nullopt;
    // Signed on purpose: with an unsigned count a negative index would not wrap as the formula
    // below expects.
    const auto count = static_cast<std::int64_t>(PreviewSamples::sentences().size());
    if (sample->is_number()) {
        // The fraction is cut off first, then the index wraps. With ten sentences 12 gives 2, 2.9
        // gives 2, and -1 gives (-1 + 10) % 10 = 9.
        const auto v = static_cast<std::int64_t>(sample->get<double>());
        return static_cast<std::size_t>(((v % count) + count) % count);
    }
    // A plain false falls through to no sample, so the request is then read as a spoken word.
    if (sample->is_boolean() && sample->get<bool>()) {
        std::optional<std::int64_t> avoid;
        if (const JSON* a = json::member(request, "avoid"); a && a->is_number())
            avoid = static_cast<std::int64_t>(a->get<double>());
        return PreviewSamples::randomIndex(avoid, previewRandom);
    }
    return std::nullopt;
}

// Derives the length from the stored bytes, since a cache hit has no AudioChunk to ask. Bytes 24
// to 27 of the WAV header hold the sample rate, lowest byte first. What follows the 44-byte header
// counts as mono 16-bit samples: 96,044 bytes at 24,000 Hz give 96,000 * 0.5 / 24,000 = 2 seconds.
// Header-only or shorter input gives 0, and the lower bound of 1 keeps a zero rate from dividing.
double storedSeconds(const std::string& wav)
{
    double rate = 24000;
    if (wav.size() > 44) {
        std::uint32_t r = 0;
        for (int i = 0; i < 4; ++i) r |= static_cast<std::uint32_t>(static_cast<unsigned char>(wav[24 + i])) << (8 * i);
        rate = r;
    }
    const double bytes = wav.size() > 44 ? static_cast<double>(wav.size() - 44) : 0.0;
    return bytes * 0.5 / std::max(rate, 1.0);
}

std::string previewReply(const JSON& value)
{
    try {
        return json::dump(value);
    } catch (const std::exception&) {
        return "{}";
    }
}

} // namespace

// Settles the text to speak, derives the cache id from it, and asks the director only when the
// cache has no such id. The reply carries the id and URL, not the audio, which
// pronunciationPreviewAudio hands out.
SessionPronunciation::Task<SessionPronunciation::Bytes> SessionPronunciation::pronunciationPreview(Bytes body)
{
    KELVANE_ENTER_STRAND(executor_, pronunciationPreview(std::move(body)));
    const JSON request = previewRequest(body);
    const std::string voice = previewText(request, "voice").value_or("");
    // A missing, non-string or empty voice gets the same refusal as an overlong one. The limit
    // counts graphemes, not bytes.
    if (voice.empty() || text::graphemeCount(voice) > 200)
        throw ControllerError::badRequest("Bitte eine Stimme wählen.");
    const std::string language = requestLanguage(request);
    auto director = host_.previewDirector();
    const auto s = host_.settings();
    const auto list = VoicePlan::fromSettings(s).pronunciationsFor(language);

    JSON reply = JSON::object();
    std::string spokenText;
    const JSON* probe = json::member(request, "probe");
    // The modes have an order: a true "probe" wins over "sample", and "sample" wins over "spoken".
    // The first two take their text from fixed sentences and need no check of user text.
    if (probe && probe->is_boolean() && probe->get<bool>()) {
        spokenText = Pronunciation::apply(CloneProbe::text(language), list);
    } else if (auto sample = requestedSample(request)) {
        auto [sampleText, fallback] = PreviewSamples::text(*sample, language);
        spokenText = Pronunciation::apply(sampleText, list);
        reply["sample"] = *sample;
        reply["fallback"] = fallback;
    } else {
        static const text::Regex blanks("\\s+");
        static const text::Regex allowed("^[\\p{L}\\p{N}][\\p{L}\\p{N}'’ .,-]*$");
        // Runs of blanks shrink to one space before the length is taken, so "  Jo   Ann " is
        // checked as "Jo Ann", six graphemes. The pattern wants a letter or digit first, so "-Ann"
        // is refused.
        const std::string spoken(
            text::trim(blanks.replaceAll(text::trim(previewText(request, "spoken").value_or("")), " ")));
        const auto length = text::graphemeCount(spoken);
        if (length < 1 || length > 60 || !allowed.matchesWhole(spoken))
            throw ControllerError::badRequest("Bitte ein Wort oder einen Vorschlag zum Anhören angeben.");
        spokenText = PronunciationSentences::compose(previewText(request, "sentence"), spoken, language, list);
    }

    const bool paid = voice.rfind("eleven:", 0) == 0;
    std::string cacheVoice = voice;
    // A cloud voice sounds different under another model or other voice settings, so both go into
    // its key. Without them a changed setting would keep playing the old recording.
    if (paid)
        cacheVoice += "|" + s.elevenLabsModel + "|" +
                      (s.elevenLabsVoiceSettings ? s.elevenLabsVoiceSettings->signature() : std::string());
    // The id covers the text after the pronunciation list was applied, so an edited entry that
    // changes the spoken text also changes the id.
    const std::string id = PronunciationPreviewCache::id(cacheVoice, language, spokenText);
    const auto characters = static_cast<std::int64_t>(text::graphemeCount(spokenText));
    auto& cache = host_.previews();

    double seconds = 0;
    double credits = 0;
    bool cached = false;
    if (auto stored = cache.get(id)) {
        cached = true;
        seconds = storedSeconds(*stored);
    } else {
        std::optional<std::string> failure;
        AudioChunk chunk;
        // PreviewError brings its own message and ControllerError passes through untouched. Other
        // standard exceptions become a general message chosen by the voice's prefix.
        try {
            chunk = co_await director->preview(spokenText, language, voice);
        } catch (const VoiceDirector::PreviewError& e) {
            failure = e.what();
        } catch (const ControllerError&) {
            throw;
        } catch (const std::exception&) {
            failure = voice.rfind("mac:", 0) == 0 ? "KI-Stimme nicht bereit (Modell lädt noch?)."
                      : voice.rfind("apple", 0) == 0
                          ? std::string(systemVoiceName) + " konnte nicht sprechen (für diese Sprache installiert?)."
                          : "Hörprobe fehlgeschlagen.";
        }
        if (failure) throw ControllerError::unavailable(*failure);
        // Checked before the put, so an empty recording is not kept and the next request tries
        // again.
        if (chunk.samples.empty()) throw ControllerError::unavailable("Die Stimme hat nichts gesprochen.");
        cache.put(id, WAVEncoder::data(chunk));
        seconds = chunk.duration();
        // Only a fresh cloud rendering counts credits; a cache hit leaves them at 0. At 0.5
        // credits per character, 45 characters give 22.5, rounded to 23.
        if (paid) credits = std::round(host_.creditMeter().creditsPerCharacter() * static_cast<double>(characters));
    }
    reply["id"] = id;
    reply["url"] = "/api/pronunciation/preview/" + id + ".wav";
    reply["cached"] = cached;
    reply["text"] = spokenText;
    reply["characters"] = characters;
    reply["paid"] = paid;
    reply["credits"] = credits;
    reply["seconds"] = seconds;
    co_return previewReply(reply);
}

// Only looks up and never renders: an id the cache does not hold comes back as an empty optional.
SessionPronunciation::Task<std::optional<SessionPronunciation::Bytes>> SessionPronunciation::pronunciationPreviewAudio(
    std::string id)
{
    KELVANE_ENTER_STRAND(executor_, pronunciationPreviewAudio(std::move(id)));
    co_return host_.previews().get(id);
}

} // namespace kelvane
