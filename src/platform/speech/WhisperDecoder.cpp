#include "platform/speech/WhisperDecoder.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <tuple>
#include <utility>

#include "core/speech/RepetitionLoop.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

namespace {

constexpr int whisperRate = 16000;
constexpr std::size_t gateFrame = 160; // 10 ms
constexpr double gateFloorDistance = 12;
constexpr double gateMinimum = -50;
constexpr int gateOnsetFrames = 3;
constexpr std::size_t preRollSamples = whisperRate * 3 / 10;
// Audio after the last voiced frame that still goes to the decoder: as much as the quiet that
// starts the final's decode, so the final's audio is all there when it starts.
constexpr std::int64_t voiceTail = std::int64_t(WhisperDecoder::earlyFinalAfter * whisperRate);
// A quiet this long at the end of the audio holds a partial decode back: gaps between words
// are shorter.
constexpr double partialQuietLimit = 0.05;
// Shorter segments are not decoded for a partial: too little for Whisper to say anything.
constexpr std::int64_t shortestPartial = whisperRate / 2;
// Health is measured over about this much recent audio.
constexpr double healthWindow = 10;
constexpr std::size_t hintsLimit = 600;
// Whisper keeps the last 223 tokens of a prompt, about 700 bytes of German; the finals before
// fill what the hints leave of it, and never push the hints out.
constexpr std::size_t promptLimit = 700;
constexpr std::size_t carriedFinals = 8;

// Where Whisper punctuates at all it writes a mark or a comma every twenty words at most, and
// ends a segment with one.
constexpr std::size_t unmarkedWords = 25;
constexpr std::size_t unmarkedEnd = 12;

// Whisper's text written without marks (. , ; : ? !): more than `unmarkedWords` words in a row
// without one, or its last `unmarkedEnd` words or more and no mark at its end.
bool writtenWithoutMarks(std::string_view text)
{
    std::size_t longest = 0, run = 0;
    bool inWord = false;
    for (char c : text) {
        if (c == '.' || c == ',' || c == ';' || c == ':' || c == '?' || c == '!') {
            run = 0;
            inWord = false;
        } else if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            longest = std::max(longest, ++run);
        }
    }
    return longest > unmarkedWords || run >= unmarkedEnd;
}

std::vector<std::string_view> wordsOf(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string_view>& words, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (!out.empty()) out += ' ';
        out += words[i];
    }
    return out;
}

// A word that ends a sentence: . ? or ! after it (quotes and brackets after the mark aside), not
// an ellipsis, an ordinal's point ("21.", where `ordinalPoints`) or an abbreviation's (a single
// letter, a short capitalised word: "z.", "Dr.", "St.").
bool closesSentence(std::string_view word, bool ordinalPoints = true)
{
    while (!word.empty() && (word.back() == '"' || word.back() == '\'' || word.back() == ')')) word.remove_suffix(1);
    if (word.empty() || word.ends_with("...")) return false;
    const char mark = word.back();
    if (mark == '?' || mark == '!') return true;
    if (mark != '.') return false;
    const auto stem = word.substr(0, word.size() - 1);
    if (stem.empty() || (ordinalPoints && std::isdigit(static_cast<unsigned char>(stem.back())))) return false;
    const bool capital = std::isupper(static_cast<unsigned char>(stem.front()));
    return !(stem.size() == 1 || (capital && stem.size() <= 3));
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Lower-case ASCII letters and everything beyond ASCII, punctuation dropped: "You," == "you".
std::string repetitionKey(std::string_view word)
{
    std::string key;
    for (char c : word) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u)) key += static_cast<char>(std::tolower(u));
    }
    return key;
}

// Short words a congregation and its preacher say three times over on their own: the response
// "Amen, Amen, Amen.", the Sanctus' "Heilig, heilig, heilig." What Whisper writes for a cough
// is none of them, and a loop of them (four times or more) is cut to the word once like any other.
bool liturgicalResponse(std::string_view key)
{
    static constexpr std::string_view responses[]{"amen", "heilig", "holy"};
    return std::find(std::begin(responses), std::end(responses), key) != std::end(responses);
}

// Nothing but one short word, three times or more ("you you you"): what Whisper makes of a
// cough or a breath. With other words beside it, it is liturgy ("Heilig, heilig, heilig is
// der Herr"), and a loop of it is cut where it begins.
bool onlyAShortWordRepeated(std::string_view text)
{
    std::string first;
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        auto key = repetitionKey(text.substr(at, end - at));
        at = end + 1;
        if (key.empty()) continue;
        if (count > 0 && key != first) return false;
        first = key;
        ++count;
    }
    return count >= 3 && first.size() <= 6 && !liturgicalResponse(first);
}

bool onlyANote(std::string_view text)
{
    if (text.size() < 2) return false;
    char open = text.front(), close = text.back();
    return (open == '[' && close == ']') || (open == '(' && close == ')') || (open == '*' && close == '*');
}

// Letters and digits only, lower case, one space between words.
std::string phraseKey(std::string_view text)
{
    std::string key;
    for (char c : text::lower(text)) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u))
            key += c;
        else if (!key.empty() && key.back() != ' ')
            key += ' ';
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

// What Whisper writes over silence, music and noise: the closing credits of the subtitled
// videos it learnt from. The sound means (the no-speech probability, the tokens' confidence,
// the sound gate) stop nearly all of them; this list is the last line. A text is one of them
// when it starts with a phrase and goes on for at most three words (a year, "für funk").
bool knownPhrase(std::string_view text)
{
    static const char* phrases[] = {
        "untertitel im auftrag des zdf",
        "untertitelung im auftrag des zdf",
        "untertitelung des zdf",
        "untertitel des zdf",
        "untertitel von stephanie geiges",
        "untertitel der amara org community",
        "untertitelung aufgrund der amara org community",
        "vielen dank fürs zuschauen",
        "danke fürs zuschauen",
        "thank you for watching",
        "thanks for watching",
        "subtitles by the amara org community",
        "please subscribe to my channel",
    };
    const auto key = phraseKey(text);
    for (std::string_view phrase : phrases) {
        if (!key.starts_with(phrase)) continue;
        std::string_view rest = std::string_view(key).substr(phrase.size());
        if (!rest.empty() && rest.front() != ' ') continue;
        if (std::count(rest.begin(), rest.end(), ' ') <= 3) return true;
    }
    return false;
}

} // namespace

struct WhisperDecoder::Decode {
    DecodeKind kind = DecodeKind::partial;
    std::vector<float> audio;
    WhisperEngine::Request request;
    std::atomic<bool> stop{false};
    // A candidate stopped when the speech resumed (not a partial given up for a final).
    bool givenUp = false;
    // A final's decode (or its candidate) may be decoded a second time; `troubled` says it was.
    bool retry = false;
    bool troubled = false;
    bool retryKept = false;
    // Written by the job, read once the runner says it is done.
    WhisperEngine::Result result;
    std::exception_ptr error;
    double seconds = 0;
    // Where its audio ends and where the feed stood when it began, in samples since startStream().
    std::int64_t end = 0;
    std::int64_t at = 0;
    // A probe that heard the held sentence's end; `again`: the second over the seam.
    bool seam = false;
    bool again = false;
    // A final's decode that heard the last final's audio first (`before` its text), and the
    // samples of it in front of the segment; `alone`: decoded again without them.
    bool heardBefore = false;
    std::string before;
    std::size_t beforeSamples = 0;
    bool alone = false;
};

WhisperDecoder::WhisperDecoder(WhisperEnginePtr engine, Options options, Log log, Now now,
                               WhisperDecodeRunnerPtr runner)
    : engine_(std::move(engine)), options_(std::move(options)), log_(std::move(log)), now_(std::move(now)),
      runner_(std::move(runner))
{
    if (!log_) log_ = [](const std::string&) {};
    if (!now_) now_ = &steadySeconds;
    if (!runner_) runner_ = WhisperDecodeRunner::thread();
}

WhisperDecoder::~WhisperDecoder()
{
    if (!decoding_) return;
    decoding_->stop = true;
    runner_->wait();
}

void WhisperDecoder::startStream()
{
    // The transcriber took what was held before it began a new stretch; frames count anew.
    held_.reset();
    released_.reset();
    clearAgreement();
    keepSegment_ = false;
    endUnseen_ = false;
    carriedSeconds_ = 0;
    fed_ = 0;
    pendingFrame_.clear();
    voicedRun_ = silentRun_ = 0;
    speaking_ = false;
    preRoll_.clear();
    // Its samples count from the last start.
    before_.clear();
    beforeText_.clear();
    startUtterance();
}

void WhisperDecoder::startUtterance()
{
    endUnseen_ = false;
    // A cut has begun the segment with the audio after it already.
    if (std::exchange(keepSegment_, false)) return;
    carriedSeconds_ = 0;
    segment_.clear();
    segmentStart_ = fed_;
    // A segment cut at its longest goes on in the speech; cut in a pause, it has no voice
    // until a voiced frame comes, so a pause alone is never decoded.
    voiceStart_ = speaking_ && silentRun_ == 0 ? fed_ : -1;
    voiceEnd_ = fed_;
    lastPartialAt_ = fed_;
    lastText_.clear();
    stopDecode();
    discardCandidate();
}

void WhisperDecoder::process(const std::int16_t* samples, std::size_t count)
{
    double seconds = double(count) / whisperRate;
    double keep = std::exp(-seconds / healthWindow);
    decodeSum_ *= keep;
    audioSum_ = audioSum_ * keep + seconds;
    if (health() < skipPartialsAbove) behind_ = false;
    for (std::size_t i = 0; i < count; ++i) {
        pendingFrame_.push_back(float(samples[i]) / 32768.0f);
        if (pendingFrame_.size() == gateFrame) {
            frame(pendingFrame_.data());
            pendingFrame_.clear();
        }
    }
}

void WhisperDecoder::frame(const float* samples)
{
    double energy = 0;
    for (std::size_t i = 0; i < gateFrame; ++i) energy += double(samples[i]) * samples[i];
    double level = 10 * std::log10(energy / gateFrame + 1e-12);
    bool voiced = level > std::max(gateMinimum, noiseFloor_ + gateFloorDistance);
    // The floor falls fast to a quieter room and rises slowly (about 20 s), so speech, which
    // always has its gaps, never lifts it far.
    noiseFloor_ =
        level < noiseFloor_ ? noiseFloor_ + (level - noiseFloor_) * 0.1 : noiseFloor_ + (level - noiseFloor_) * 0.0005;

    auto frameStart = fed_;
    fed_ += std::int64_t(gateFrame);
    const auto quietBefore = std::int64_t(silentRun_) * std::int64_t(gateFrame);
    voicedRun_ = voiced ? voicedRun_ + 1 : 0;
    silentRun_ = voiced ? 0 : silentRun_ + 1;

    if (!speaking_) {
        // A pause after the held sentence: it ended there. (While a segment after it awaits
        // its end, that segment's final decides.)
        if (held_ && !endUnseen_ && silentRun_ == std::int64_t(pauseLength * whisperRate) / std::int64_t(gateFrame)) {
            release();
            ++counts_.releasedAtPause;
        }
        // Until the segment is ended, the quiet after it belongs to it too (see below).
        if (endUnseen_) segment_.insert(segment_.end(), samples, samples + gateFrame);
        preRoll_.insert(preRoll_.end(), samples, samples + gateFrame);
        if (preRoll_.size() > preRollSamples)
            preRoll_.erase(preRoll_.begin(), preRoll_.begin() + std::ptrdiff_t(preRoll_.size() - preRollSamples));
        if (voicedRun_ < gateOnsetFrames) return;
        speaking_ = true;
        // The gate closed and opened again within one chunk, so the transcriber never saw the
        // pause and never ended the segment: it goes on, with the frames of the pause, or its
        // speech would be dropped unheard (whether a short pause falls within one chunk depends
        // on where the chunks begin).
        if (std::exchange(endUnseen_, false) && voiceStart_ >= 0 && !segment_.empty()) {
            preRoll_.clear();
            voiceEnd_ = fed_;
            giveUpCandidate();
            return;
        }
        discardCandidate();
        segment_ = preRoll_;
        preRoll_.clear();
        segmentStart_ = fed_ - std::int64_t(segment_.size());
        voiceStart_ = fed_ - std::int64_t(gateOnsetFrames * gateFrame);
        voiceEnd_ = fed_;
        lastPartialAt_ = voiceStart_;
        return;
    }
    segment_.insert(segment_.end(), samples, samples + gateFrame);
    if (voiced) {
        // A short quiet the segment went on through may have ended a sentence: the partials
        // after it can agree on it.
        if (voiceStart_ >= 0 && quietBefore >= std::int64_t(shortPause * whisperRate)) {
            gapPartials_ = agreeingPartials;
            gapPartialAt_ = fed_ + std::int64_t(agreeingAfter * whisperRate);
        }
        if (voiceStart_ < 0) voiceStart_ = frameStart;
        voiceEnd_ = fed_;
        // The speech goes on, so the early final is not the final, and its text is no partial
        // either: decoded up to a pause, Whisper closes it as a sentence ("… dafür 1200."), and
        // the sentence cutting would hand that out as a sentence of its own, split off the rest
        // and with the words of half a number. A candidate still decoding is stopped (most of its
        // decode is still to come when the speech resumes within the pause); the partials go on
        // at their own pace and share.
        giveUpCandidate();
    }
    const auto quiet = silentRun_ * std::int64_t(gateFrame);
    const bool longVoice = voiceStart_ >= 0 && voiceEnd_ - voiceStart_ >= std::int64_t(shortPauseAfter * whisperRate);
    if (quiet >= std::int64_t(pauseLength * whisperRate) ||
        (longVoice && quiet >= std::int64_t(shortPause * whisperRate))) {
        speaking_ = false;
        endUnseen_ = true;
    }
}

void WhisperDecoder::giveUpCandidate()
{
    if (decoding_ && decoding_->kind == DecodeKind::candidate) {
        decoding_->kind = DecodeKind::partial;
        decoding_->stop = true;
        decoding_->givenUp = true;
        ++counts_.discardedCandidates;
        ++counts_.stoppedCandidates;
    }
    discardCandidate();
}

double WhisperDecoder::health() const { return audioSum_ >= 1 ? decodeSum_ / audioSum_ : 0; }

std::string WhisperDecoder::promptWith(bool withHeld) const
{
    std::string hints;
    for (const auto& hint : options_.hints) {
        if (hint.empty()) continue;
        if (hints.size() + hint.size() + 2 > hintsLimit) break;
        if (!hints.empty()) hints += ", ";
        hints += hint;
    }
    // The finals before, newest last, as many whole ones as fit beside the hints; the last
    // one always.
    // A held sentence ends it, open, so Whisper goes on with it when the speech does.
    std::vector<std::string> before = carry_;
    if (held_ && withHeld) before.push_back(openSentence());
    std::string finals;
    const std::size_t room = promptLimit > hints.size() ? promptLimit - hints.size() : 0;
    for (auto final = before.rbegin(); final != before.rend(); ++final) {
        if (!finals.empty() && finals.size() + final->size() + 1 > room) break;
        finals = finals.empty() ? *final : *final + " " + finals;
    }
    if (hints.empty()) return finals;
    if (finals.empty()) return hints + ".";
    return hints + ". " + finals;
}

void WhisperDecoder::launch(DecodeKind kind, std::size_t samples)
{
    auto decode = std::make_shared<Decode>();
    decode->kind = kind;
    // A probe hears the held sentence's end and the quiet after it: whether the voice ends a
    // sentence there shows in the marks Whisper writes at the seam, not in what a prompt ending
    // in it would make Whisper go on with.
    const bool seam = kind == DecodeKind::probe && held_ && !held_->seam.empty();
    if (seam) decode->audio = held_->seam;
    samples = std::min(samples, segment_.size());
    if (kind == DecodeKind::candidate || kind == DecodeKind::final) {
        const auto before = beforeAudio(samples);
        decode->beforeSamples = before.size();
        decode->heardBefore = !before.empty();
        decode->before = beforeText_;
        decode->audio = before;
    }
    decode->audio.insert(decode->audio.end(), segment_.begin(), segment_.begin() + std::ptrdiff_t(samples));
    decode->request = WhisperEngine::Request{decode->audio.data(), decode->audio.size(), options_.language,
                                             promptWith(!seam), options_.threads};
    decode->request.stop = [stop = &decode->stop] { return stop->load(std::memory_order_relaxed); };
    decode->end = segmentStart_ + std::int64_t(decode->audio.size() - decode->beforeSamples);
    decode->at = fed_;
    decode->retry = kind == DecodeKind::candidate || kind == DecodeKind::final;
    // Whether the speech goes on with the held sentence shows in the first words.
    if (kind == DecodeKind::probe)
        decode->request.maxTokens = !seam ? probeTokens : held_->askedAgain ? probeAgainTokens : seamProbeTokens;
    decode->again = seam && held_->askedAgain;
    decode->seam = seam;
    decoding_ = decode;
    runner_->start([decode, engine = engine_.get(), now = now_] {
        double started = now();
        try {
            decode->result = engine->transcribe(decode->request);
            // The sentence before comes off the text again; where its words are not found at
            // the text's start, or nothing else is, the segment is decoded alone, as it was
            // before it heard anything first. The second try, if any, hears it alone too.
            if (decode->heardBefore) {
                decode->request.samples = decode->audio.data() + decode->beforeSamples;
                decode->request.count = decode->audio.size() - decode->beforeSamples;
            }
            if (decode->heardBefore && !decode->result.stopped) {
                auto rest = withoutHeardBefore(decode->result.text, decode->before);
                if (rest && !rest->empty()) {
                    decode->result.text = std::move(*rest);
                } else {
                    decode->alone = true;
                    decode->result = engine->transcribe(decode->request);
                }
            }
            // The second try runs here, on the runner: a final that needs it costs a second
            // decode, and the feed goes on hearing the audio meanwhile.
            if (decode->retry && !decode->result.stopped && needsAnotherTry(decode->result)) {
                decode->troubled = true;
                auto again = decode->request;
                again.prompt.clear();
                again.temperature = retryTemperature;
                auto second = engine->transcribe(again);
                if (second.stopped) {
                    decode->result = std::move(second);
                } else {
                    decode->retryKept = &better(decode->result, second) == &second;
                    if (decode->retryKept) decode->result = std::move(second);
                }
            }
        } catch (...) {
            decode->error = std::current_exception();
        }
        decode->seconds = std::max(0.0, now() - started);
    });
}

void WhisperDecoder::account(const Decode& decode)
{
    decodeSum_ += decode.seconds;
    counts_.decodeSeconds += decode.seconds;
    if (!decode.result.language.empty()) lastLanguage_ = decode.result.language;
    double load = health();
    if (load > behindAbove) behind_ = true;
    if (behind_ && !warnedBehind_) {
        warnedBehind_ = true;
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.2f", load);
        log_(std::string("Spracherkennung: Whisper kommt nicht nach (") + figure +
             " s Rechenzeit je s Audio), Abschnitte höchstens " + std::to_string(int(longestWhileBehind)) + " s");
    }
}

std::optional<WhisperEngine::Result> WhisperDecoder::collect(bool block)
{
    if (!decoding_) return std::nullopt;
    if (block)
        runner_->wait();
    else if (!runner_->done())
        return std::nullopt;
    auto decode = std::move(decoding_);
    decoding_.reset();
    account(*decode);
    if (decode->heardBefore && !decode->result.stopped) {
        ++counts_.heardBefore;
        if (decode->alone) ++counts_.decodedAlone;
    }
    if (decode->troubled && !decode->result.stopped) {
        ++counts_.retriedDecodes;
        if (decode->retryKept) ++counts_.retriesKept;
    }
    if (decode->error) std::rethrow_exception(decode->error);
    // A candidate given up may have ended before it saw its stop: its text is not shown either.
    if (decode->givenUp) return std::nullopt;
    if (decode->result.stopped) {
        if (decode->kind == DecodeKind::partial) ++counts_.stoppedPartials;
        return std::nullopt;
    }
    switch (decode->kind) {
    case DecodeKind::partial:
        if (auto text = heard(decode->result); !text.empty()) {
            lastLanguages_ = decode->result.languages;
            lastText_ = agreeOn(std::move(text), decode->end);
        }
        return std::nullopt;
    case DecodeKind::candidate:
        candidate_ = std::move(decode->result);
        candidateSeconds_ = decode->seconds;
        candidateEnd_ = decode->end;
        candidateTroubled_ = decode->troubled;
        return std::nullopt;
    case DecodeKind::probe:
        if (auto text = acceptable(decode->result); held_ && !text.empty()) {
            const auto verdict = decode->seam ? endsAtSeam(text, held_->utterance.text, ordinalPoints())
                                              : std::optional<bool>(!goesOn(text));
            const bool ended = verdict.value_or(false);
            if (ended) {
                if (decode->again) ++counts_.releasedOnSecondProbe;
                release();
                ++counts_.releasedOnProbe;
            } else if (decode->seam && !decode->again) {
                held_->askAgain = true;
            }
        }
        return std::nullopt;
    case DecodeKind::final: break;
    }
    counts_.finalDecodeSeconds += decode->seconds;
    finalTroubled_ = decode->troubled;
    return std::move(decode->result);
}

void WhisperDecoder::stopDecode()
{
    if (!decoding_) return;
    // A candidate is the final's own decode: only a partial is given up. A probe is waited for
    // too: the final's text, decoded with the held sentence open at its prompt's end, goes on
    // with it in lower case whatever the voice did, so only the probe tells a sentence's end.
    if (decoding_->kind != DecodeKind::partial) {
        collect(true);
        return;
    }
    decoding_->stop = true;
    const double asked = now_();
    collect(true);
    counts_.stopWaitSeconds += std::max(0.0, now_() - asked);
}

std::string WhisperDecoder::hypothesis()
{
    collect(false);
    // While a sentence is held, the partial shows it with what follows it.
    auto shown = [this] {
        if (!held_) return lastText_;
        return lastText_.empty() ? openSentence() : openSentence() + " " + lastText_;
    };
    if (!speaking_ || voiceStart_ < 0) return shown();
    // Whether the held sentence goes on: the first words after it, decoded before any partial
    // (not while behind: then its segment's final tells).
    // A text cut without a mark is asked only over its seam: the case of a first word after it
    // tells nothing (a German noun).
    if (held_ && !held_->probed && (!held_->unfinished || !held_->seam.empty()) && probeMayStart(probeAfter)) {
        launchProbe(&Held::probed, &Counts::probeDecodes);
        return shown();
    }
    // In what may be the pause that ends the segment, the final is due: a partial decode now
    // would only hold it up, and the final's own decode can begin.
    if (silentRun_ * std::int64_t(gateFrame) >= std::int64_t(earlyFinalAfter * whisperRate)) {
        decodeCandidate();
        return shown();
    }
    // Nor does a due partial begin in a quiet that may grow into that pause: it waits for the
    // speech to go on, and when it does not, the final's decode comes instead.
    if (silentRun_ * std::int64_t(gateFrame) >= std::int64_t(partialQuietLimit * whisperRate)) return shown();
    // Not let go at its first words, the held sentence is asked once more over the seam with
    // more of the speech after it; as a partial, not in a quiet that may end the segment.
    if (held_ && held_->askAgain && !held_->askedAgain && probeMayStart(probeAgainAfter)) {
        launchProbe(&Held::askedAgain, &Counts::probedAgain);
        // Done already, it holds up no partial that falls due.
        if (decoding_) return shown();
    }
    if (fed_ - voiceStart_ < shortestPartial) return shown();
    // Where the share leaves partials out, those after a short quiet are decoded all the
    // same for the agreement, each as soon as the one before is done (with room, a partial
    // comes every second anyway). Not near real time: there the segment's final tells, and
    // they are given up, not put off: decoded later they would only load the decoder again
    // when it has caught up, seconds after the sentence they were to let go.
    const double load = health();
    if (gapPartials_ > 0 && fed_ >= gapPartialAt_ && (behind_ || load > gapPartialShare)) gapPartials_ = 0;
    const bool gap = gapPartials_ > 0 && fed_ >= gapPartialAt_ && load > partialShare;
    if (!gap && fed_ - lastPartialAt_ < std::int64_t(partialEvery * whisperRate)) return shown();
    // One decode at a time: the partial falls due again once this one is done.
    if (decoding_) return shown();
    lastPartialAt_ = fed_;
    if (gap) {
        --gapPartials_;
        ++counts_.gapPartials;
    } else if (load > partialShare) {
        ++counts_.skippedPartials;
        return shown();
    }
    ++counts_.partialDecodes;
    launch(DecodeKind::partial, segment_.size());
    collect(false);
    return shown();
}

bool WhisperDecoder::probeMayStart(double after) const
{
    return !behind_ && fed_ - voiceStart_ >= std::int64_t(after * whisperRate) &&
           (!decoding_ || decoding_->kind == DecodeKind::partial);
}

void WhisperDecoder::launchProbe(bool Held::* asked, std::int64_t Counts::* count)
{
    // The partial in hand is collected before the held sentence counts as asked: its agreement
    // still waits for the probe.
    stopDecode();
    (*held_).*asked = true;
    ++(counts_.*count);
    launch(DecodeKind::probe, segment_.size());
    collect(false);
}

std::int64_t WhisperDecoder::finalEnd() const { return std::min<std::int64_t>(fed_, voiceEnd_ + voiceTail); }

void WhisperDecoder::decodeCandidate()
{
    auto until = finalEnd();
    if (candidate_ || segment_.empty() || until <= segmentStart_) return;
    if (decoding_ && decoding_->kind == DecodeKind::candidate) return;
    // A probe runs to its end first: with short gaps between words, a candidate at every one of
    // them would stop nearly every probe, and the final would decide alone.
    if (decoding_ && decoding_->kind == DecodeKind::probe) return;
    // Behind, a candidate that speech discards is work there is no time for.
    if (behind_) return;
    stopDecode();
    ++counts_.candidateDecodes;
    launch(DecodeKind::candidate, std::size_t(until - segmentStart_));
    collect(false);
}

void WhisperDecoder::discardCandidate()
{
    if (!candidate_) return;
    candidate_.reset();
    ++counts_.discardedCandidates;
}

SpeechDecoder::Utterance WhisperDecoder::endUtterance()
{
    // The candidate in hand is the final's decode: wait for it; a partial is given up.
    stopDecode();
    // A quiet short of a pause (the short rule) may lie inside a sentence.
    return close(finalEnd(), silentRun_ * std::int64_t(gateFrame) < std::int64_t(pauseLength * whisperRate),
                 segmentStart_ + std::int64_t(segment_.size()));
}

std::optional<SpeechDecoder::Utterance> WhisperDecoder::takeReleased(bool all)
{
    if (all && held_) release();
    return std::exchange(released_, std::nullopt);
}

void WhisperDecoder::release()
{
    if (!held_) return;
    auto utterance = std::move(held_->utterance);
    held_.reset();
    carry_.push_back(utterance.text);
    if (carry_.size() > carriedFinals) carry_.erase(carry_.begin());
    letGo(std::move(utterance));
}

void WhisperDecoder::letGo(Utterance utterance)
{
    // Two let go before the transcriber took the first: one final, in their order.
    if (released_) {
        released_->text += " " + utterance.text;
        released_->words.insert(released_->words.end(), utterance.words.begin(), utterance.words.end());
        released_->languages = utterance.languages;
    } else {
        released_ = std::move(utterance);
    }
}

// Set or detected: with the language left to Whisper, its last decode tells.
bool WhisperDecoder::ordinalPoints() const
{
    return (options_.language.empty() ? lastLanguage_ : options_.language) != "en";
}

std::string WhisperDecoder::openSentence() const
{
    if (!held_) return {};
    std::string text = held_->utterance.text;
    while (!text.empty() && (text.back() == '.' || text.back() == '?' || text.back() == '!')) text.pop_back();
    return text;
}

SpeechDecoder::Utterance WhisperDecoder::cutUtterance()
{
    stopDecode();
    // In a quiet that started the final's decode already, the quiet is the cut.
    const bool inQuiet = silentRun_ * std::int64_t(gateFrame) >= std::int64_t(earlyFinalAfter * whisperRate);
    const auto until = inQuiet ? finalEnd() : quietestCut();
    const auto voiceAfter = voiceEnd_ > until;
    std::vector<float> after(segment_.begin() + std::ptrdiff_t(std::clamp<std::int64_t>(until - segmentStart_, 0,
                                                                                        std::int64_t(segment_.size()))),
                             segment_.end());
    auto out = close(until, true, until);
    // The audio after the cut begins the next segment; the next startUtterance keeps it.
    segment_ = std::move(after);
    segmentStart_ = fed_ - std::int64_t(segment_.size());
    voiceStart_ = voiceAfter ? segmentStart_ : -1;
    voiceEnd_ = voiceAfter ? voiceEnd_ : segmentStart_;
    lastPartialAt_ = segmentStart_;
    carriedSeconds_ = double(segment_.size()) / whisperRate;
    keepSegment_ = true;
    ++counts_.cutSegments;
    counts_.carriedSeconds += carriedSeconds_;
    return out;
}

std::int64_t WhisperDecoder::quietestCut() const
{
    // 30 ms windows on the 10 ms frames of the segment's last cutWindow seconds; the latest of
    // the quietest wins, so the least is carried on.
    const auto frames = std::int64_t(segment_.size() / gateFrame);
    const auto window = std::int64_t(cutWindow * whisperRate / double(gateFrame));
    // Not inside what went on the partials' agreement: the rest of it would be decoded again.
    const auto agreed =
        agreedAudioEnd_ > segmentStart_ ? (agreedAudioEnd_ - segmentStart_) / std::int64_t(gateFrame) + 1 : 0;
    const auto first = std::max<std::int64_t>({1, frames - window, agreed});
    auto level = [&](std::int64_t frame) {
        double energy = 0;
        for (std::size_t i = 0; i < gateFrame; ++i) {
            const double x = segment_[std::size_t(frame) * gateFrame + i];
            energy += x * x;
        }
        return energy;
    };
    std::int64_t best = frames;
    double lowest = 0;
    for (std::int64_t frame = first; frame + 1 < frames; ++frame) {
        const double energy = level(frame - 1) + level(frame) + level(frame + 1);
        if (best == frames || energy <= lowest) {
            lowest = energy;
            best = frame;
        }
    }
    // The cut lies in the middle of the quietest frame.
    if (best == frames) return segmentStart_ + std::int64_t(segment_.size());
    return segmentStart_ + best * std::int64_t(gateFrame) + std::int64_t(gateFrame / 2);
}

SpeechDecoder::Utterance WhisperDecoder::close(std::int64_t until, bool open, std::int64_t heardUntil)
{
    endUnseen_ = false;
    Utterance out;
    // Whether the text may prime the next decode.
    bool fresh = true;
    const bool voiced = voiceStart_ >= 0 && voiceStart_ < until && !segment_.empty();
    if (voiced) {
        WhisperEngine::Result result;
        bool troubled = false;
        if (candidate_ && candidateEnd_ == until) {
            ++counts_.reusedCandidates;
            counts_.finalDecodeSeconds += candidateSeconds_;
            result = std::move(*candidate_);
            troubled = candidateTroubled_;
            candidate_.reset();
        } else {
            discardCandidate();
            ++counts_.finalDecodes;
            launch(DecodeKind::final, std::size_t(std::max<std::int64_t>(0, until - segmentStart_)));
            finalTroubled_ = false;
            result = collect(true).value_or(WhisperEngine::Result{});
            troubled = finalTroubled_;
        }
        bool looped = false;
        const auto whole = heard(result, &looped);
        out.text = whole;
        // What went on the partials' agreement is the front of the final's text too.
        for (const auto& gone : agreed_) out.text = after(out.text, gone);
        if (whole.empty()) {
            ++counts_.droppedFinals;
            if (!acceptable(result).empty()) {
                ++counts_.echoedFinals;
                // Whisper answered with its prompt: primed with it again, it would again.
                troubled = true;
            }
        } else if (!out.text.empty()) {
            out.languages = result.languages;
            // Whisper gives no word times here; the words share the voiced stretch by length,
            // after the words that went before.
            int first = int(std::max(voiceStart_, segmentStart_) / std::int64_t(gateFrame));
            first = std::max(first, agreedFrame_ + 1);
            int last = std::max(first, int(std::min(voiceEnd_, until) / std::int64_t(gateFrame)) - 1);
            out.words = spread(out.text, first, last);
        }
        // A loop, a decode that needed its second try or an echo leave no text to prime the
        // next decode with: the prompt is where a loop lives on. So does a text without marks:
        // primed with it, Whisper goes on writing without them, and from there no sentence could
        // be told from the next (an English sermon with short pauses came out as lines of 15 s of
        // bare words from its second segment to its end).
        const bool unmarked = writtenWithoutMarks(out.text);
        if (troubled || looped || unmarked) carry_.clear();
        fresh = !(troubled || looped || unmarked);
        // The next final hears this one's end first, only while its text is the prompt: after a
        // loop or a second try its audio would bring back what its text would, and without the
        // text in its prompt Whisper writes what it heard of it again (piper's English at 0.3 s,
        // whose finals come without marks: a passage of two sentences written twice).
        before_.clear();
        beforeText_.clear();
        if (fresh && !whole.empty() && options_.hearBefore > 0) {
            const auto end = std::clamp<std::int64_t>(until - segmentStart_, 0, std::int64_t(segment_.size()));
            const auto from = std::max<std::int64_t>(std::max<std::int64_t>(0, voiceStart_ - segmentStart_),
                                                     end - std::int64_t(options_.hearBefore * whisperRate));
            if (from < end) {
                before_.assign(segment_.begin() + std::ptrdiff_t(from), segment_.begin() + std::ptrdiff_t(end));
                beforeText_ = whole;
                beforeEnd_ = segmentStart_ + end;
            }
        }
    }
    // The held sentence first: one sentence with this text when it goes on with it. (A
    // segment without voice leaves it held: a pause lets it go, or the audio's end.)
    if (held_ && voiced) {
        auto held = std::move(held_->utterance);
        const bool unfinished = held_->unfinished;
        held_.reset();
        if (out.text.empty()) {
            out = std::move(held);
        } else {
            const bool joined = unfinished || goesOn(out.text);
            if (joined) {
                ++counts_.joinedSentences;
                while (!held.text.empty() &&
                       (held.text.back() == '.' || held.text.back() == '?' || held.text.back() == '!'))
                    held.text.pop_back();
            }
            const char first = out.text.front();
            held.text += (joined && (first == ',' || first == ';')) ? "" : " ";
            held.text += out.text;
            held.words.insert(held.words.end(), out.words.begin(), out.words.end());
            if (out.languages) held.languages = out.languages;
            out = std::move(held);
        }
    }
    // Cut where a sentence may go on: its last sentence waits for what follows.
    if (open && !out.text.empty()) {
        auto at = lastSentence(out.text, ordinalPoints());
        // Whisper ends what it takes for a sentence with a mark; a text cut without one stops
        // inside a sentence, and all of it waits for the rest (a German noun after it would pass
        // the probe's test for a new sentence). Not a text written without marks at all: nothing
        // but a pause would ever let that go.
        const bool unfinished = at == std::string::npos && !writtenWithoutMarks(out.text);
        if (unfinished) at = 0;
        if (at != std::string::npos) {
            Held held;
            held.unfinished = unfinished;
            held.utterance.text = out.text.substr(at);
            held.utterance.languages = out.languages;
            const auto before = std::count(out.text.begin(), out.text.begin() + std::ptrdiff_t(at), ' ');
            const auto split = std::min<std::size_t>(std::size_t(before), out.words.size());
            held.utterance.words.assign(out.words.begin() + std::ptrdiff_t(split), out.words.end());
            const auto end = std::clamp<std::int64_t>(heardUntil - segmentStart_, 0, std::int64_t(segment_.size()));
            const auto from = std::max<std::int64_t>(std::max<std::int64_t>(0, voiceStart_ - segmentStart_),
                                                     std::min(end, std::min(voiceEnd_, until) - segmentStart_) -
                                                         std::int64_t(seamSeconds * whisperRate));
            if (from < end)
                held.seam.assign(segment_.begin() + std::ptrdiff_t(from), segment_.begin() + std::ptrdiff_t(end));
            out.words.resize(split);
            out.text = std::string(text::trim(out.text.substr(0, at)));
            held_ = std::move(held);
            ++counts_.heldSentences;
        }
    }
    if (fresh) {
        for (auto& text : agreedTexts_) carry_.push_back(std::move(text));
        if (!out.text.empty()) carry_.push_back(out.text);
        while (carry_.size() > carriedFinals) carry_.erase(carry_.begin());
    }
    clearAgreement();
    discardCandidate();
    segment_.clear();
    segmentStart_ = fed_;
    voiceStart_ = speaking_ && silentRun_ == 0 ? fed_ : -1;
    lastText_.clear();
    lastLanguages_.reset();
    return out;
}

std::string WhisperDecoder::filtered(const WhisperEngine::Result& result)
{
    auto text = acceptable(result);
    if (text.empty() || !knownPhrase(text)) return text;
    // A segment decoded again (partials, the final) gives the same text: one line for it.
    if (text != lastDroppedPhrase_) log_("Spracherkennung: Whisper-Floskel verworfen: „" + text + "“");
    lastDroppedPhrase_ = text;
    ++counts_.droppedPhrases;
    return {};
}

bool WhisperDecoder::isKnownPhrase(std::string_view text) { return knownPhrase(text); }

std::string WhisperDecoder::acceptable(const WhisperEngine::Result& result)
{
    // Silence as Whisper's reference decoding takes it: likely no speech and the tokens unsure.
    // Its no-speech figure alone rises where the prompt ends inside a sentence, and dropped
    // whole sentences it was sure of ("give courage to those who care for others …" at 0.70,
    // its tokens at -0.06).
    if (result.noSpeech > noSpeechLimit &&
        (result.tokens == 0 || result.averageLogProbability < retryLogProbabilityLimit))
        return {};
    if (result.tokens > 0 && result.averageLogProbability < logProbabilityLimit) return {};
    auto text = std::string(text::trim(text::toValidUTF8(result.text)));
    if (text.empty() || onlyANote(text) || onlyAShortWordRepeated(text)) return {};
    return text;
}

std::string WhisperDecoder::heard(const WhisperEngine::Result& result, bool* looped)
{
    auto text = filtered(result);
    auto cut = repetition::cutAtLoop(text);
    if (cut.size() != text.size()) {
        ++counts_.cutLoops;
        if (looped) *looped = true;
    }
    // What Whisper may echo is the end of its prompt: the held sentence, else the last final.
    std::string_view before = held_            ? std::string_view(held_->utterance.text)
                              : carry_.empty() ? std::string_view()
                                               : std::string_view(carry_.back());
    return withoutEchoes(cut, before);
}

bool WhisperDecoder::needsAnotherTry(const WhisperEngine::Result& result)
{
    if (result.noSpeech > noSpeechLimit) return false;
    const auto text = text::trim(result.text);
    if (repetition::compressionRatio(text) > compressionRatioLimit || repetition::findLoop(text)) return true;
    return result.tokens > 0 && result.averageLogProbability < retryLogProbabilityLimit;
}

const WhisperEngine::Result& WhisperDecoder::better(const WhisperEngine::Result& first,
                                                    const WhisperEngine::Result& second)
{
    if (!needsAnotherTry(second)) return second;
    const bool firstLoops = bool(repetition::findLoop(first.text)),
               secondLoops = bool(repetition::findLoop(second.text));
    if (firstLoops != secondLoops) return firstLoops ? second : first;
    return second.averageLogProbability > first.averageLogProbability ? second : first;
}

std::string WhisperDecoder::withoutEchoes(std::string_view text, std::string_view lastFinal)
{
    // Sentences end at . ! ? before a space or the end; each is compared by its letters and
    // digits, lower case, so "Amen." and "amen" are one.
    auto sentences = [](std::string_view all) {
        std::vector<std::string_view> out;
        std::size_t start = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            bool mark = all[i] == '.' || all[i] == '!' || all[i] == '?';
            if (mark && (i + 1 == all.size() || all[i + 1] == ' ')) {
                out.push_back(text::trim(all.substr(start, i + 1 - start)));
                start = i + 1;
            }
        }
        if (start < all.size() && !text::trim(all.substr(start)).empty()) out.push_back(text::trim(all.substr(start)));
        return out;
    };
    auto words = [](std::string_view sentence) {
        return std::count(sentence.begin(), sentence.end(), ' ') + (sentence.empty() ? 0 : 1);
    };
    std::vector<std::string> before;
    for (auto sentence : sentences(lastFinal)) before.push_back(repetitionKey(sentence));
    std::string out, previous;
    bool leading = true;
    for (auto sentence : sentences(text)) {
        auto key = repetitionKey(sentence);
        if (key.empty()) continue;
        if (leading && words(sentence) >= 3 && std::find(before.begin(), before.end(), key) != before.end()) continue;
        leading = false;
        if (key == previous && words(sentence) >= 4) continue;
        previous = key;
        if (!out.empty()) out += ' ';
        out += sentence;
    }
    return out;
}

std::size_t WhisperDecoder::lastSentence(std::string_view text, bool ordinalPoints)
{
    auto isMark = [](char c) { return c == '.' || c == '?' || c == '!'; };
    auto end = text.size();
    while (end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'' || text[end - 1] == ')')) --end;
    if (end == 0 || !isMark(text[end - 1])) return std::string_view::npos;
    while (end > 0 && isMark(text[end - 1])) --end;
    for (std::size_t i = end; i-- > 1;) {
        if (text[i] != ' ' || !isMark(text[i - 1])) continue;
        if (ordinalPoints && i >= 2 && std::isdigit(static_cast<unsigned char>(text[i - 2]))) continue;
        // Nor is the point of a short capitalised word or a single letter an end: "St. Marien",
        // "Dr. Weber", "z. B.".
        if (text[i - 1] == '.') {
            const auto wordStart = text.rfind(' ', i - 1);
            const auto word = text.substr(wordStart == std::string_view::npos ? 0 : wordStart + 1,
                                          i - 1 - (wordStart == std::string_view::npos ? 0 : wordStart + 1));
            const bool capital = !word.empty() && std::isupper(static_cast<unsigned char>(word.front()));
            if (word.size() == 1 || (capital && word.size() <= 3)) continue;
        }
        return i + 1;
    }
    return 0;
}

bool WhisperDecoder::goesOn(std::string_view text)
{
    text = text::trim(text);
    if (text.empty()) return false;
    const char first = text.front();
    if (first == ',' || first == ';' || first == '-') return true;
    if (text.starts_with("\u2013") || text.starts_with("\u2026")) return true;
    auto letter = text::firstCodePoint(text);
    return letter && text::isLowercase(*letter);
}

std::optional<bool> WhisperDecoder::endsAtSeam(std::string_view probe, std::string_view held, bool ordinalPoints)
{
    const auto heldWords = wordsOf(held);
    std::vector<std::string> heldKeys;
    for (auto w : heldWords)
        if (auto key = repetitionKey(w); !key.empty()) heldKeys.push_back(std::move(key));
    if (heldKeys.empty()) return std::nullopt;
    const auto said = wordsOf(probe);
    std::vector<std::string> keys;
    for (auto w : said) keys.push_back(repetitionKey(w));
    // The held sentence's last word, where the one before it comes right before it if the
    // text has that (the first words after the seam may say the last word again).
    const std::string& last = heldKeys.back();
    const std::string* before = heldKeys.size() > 1 ? &heldKeys[heldKeys.size() - 2] : nullptr;
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != last) continue;
        if (before && i > 0 && keys[i - 1] == *before) {
            found = i;
            break;
        }
        if (!found) found = i;
    }
    if (!found || *found + 1 >= said.size()) return std::nullopt;
    // The marks after the word's last letter or digit.
    std::string_view word = said[*found];
    std::size_t letters = word.size();
    while (letters > 0 && !std::isalnum(static_cast<unsigned char>(word[letters - 1])) &&
           static_cast<unsigned char>(word[letters - 1]) < 0x80)
        --letters;
    const std::string_view marks = word.substr(letters);
    if (marks.find("...") != std::string_view::npos || marks.find("\u2026") != std::string_view::npos)
        return std::nullopt;
    if (marks.find_first_of(",;:-") != std::string_view::npos) return false;
    if (marks.find_first_of(".?!") == std::string_view::npos) return false;
    if (ordinalPoints && marks == "." && letters > 0 && std::isdigit(static_cast<unsigned char>(word[letters - 1])))
        return false;
    return !goesOn(said[*found + 1]);
}

} // namespace kelvane

namespace kelvane {

std::string WhisperDecoder::agreedSentences(std::string_view before, std::string_view now, bool ordinalPoints)
{
    const auto a = wordsOf(before), b = wordsOf(now);
    // Decoded again with a little more audio, Whisper keeps the words and moves its commas and
    // the case of its first word ("You turned water …" / "you turned water …" after a sentence
    // open at the prompt's end): a word is the same where its letters and digits are, and both
    // or neither end a sentence.
    auto alike = [&](std::string_view x, std::string_view y) {
        return repetitionKey(x) == repetitionKey(y) &&
               closesSentence(x, ordinalPoints) == closesSentence(y, ordinalPoints);
    };
    std::size_t same = 0;
    while (same < a.size() && same < b.size() && alike(a[same], b[same])) ++same;
    // The word after the mark is agreed on too, so the mark is no decode's last; neither decode
    // goes on with the sentence there.
    for (std::size_t end = same; end-- > 1;)
        if (closesSentence(b[end - 1], ordinalPoints) && !goesOn(b[end]) && !goesOn(a[end])) return joined(b, 0, end);
    return {};
}

std::string WhisperDecoder::after(std::string_view text, std::string_view gone)
{
    const auto words = wordsOf(text);
    std::vector<std::string> keys, goneKeys;
    for (auto w : words) keys.push_back(repetitionKey(w));
    for (auto w : wordsOf(gone))
        if (auto key = repetitionKey(w); !key.empty()) goneKeys.push_back(std::move(key));
    if (goneKeys.empty()) return std::string(text);
    // The edit distance of `gone` to each front of the text; the front it is nearest to went.
    const std::size_t n = goneKeys.size(), m = words.size();
    std::vector<std::vector<std::size_t>> cost(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = 0; i <= n; ++i) cost[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) cost[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            cost[i][j] = std::min({cost[i - 1][j - 1] + (goneKeys[i - 1] == keys[j - 1] ? 0 : 1), cost[i - 1][j] + 1,
                                   cost[i][j - 1] + 1});
    // What went ended a sentence: a front that ends one is nearer by more than a word
    // ("Er kam heim." after "Er kam." went, "heim." is no line of its own). Of fronts as near,
    // the one that ends in the last word that went, then the one as long.
    std::size_t best = 0;
    auto rank = [&](std::size_t j) {
        const bool closes = j > 0 && closesSentence(words[j - 1]);
        const bool lastWord = j > 0 && keys[j - 1] == goneKeys.back();
        const std::size_t distance = j > n ? j - n : n - j;
        return std::tuple(2 * cost[n][j] + (closes ? 0 : 3), lastWord ? 0 : 1, distance);
    };
    for (std::size_t j = 1; j <= m; ++j)
        if (rank(j) < rank(best)) best = j;
    // A text that does not begin with what went keeps all its words. Primed with it as the last
    // final, Whisper often leaves what went out of the segment's next decode, or its first words;
    // a litany's response said again ("Wir bitten dich, erhöre uns, für …") would otherwise pair
    // with the one that went and take the new petition off with it. Taken off is a front that
    // ends in the last word that went, or differs from it as a decode revises: a word of a short
    // sentence, one word in four.
    const bool endsAlike = best > 0 && keys[best - 1] == goneKeys.back();
    if (!endsAlike && cost[n][best] > std::max<std::size_t>(1, n / 4)) return std::string(text);
    return joined(words, best, m);
}

std::vector<float> WhisperDecoder::beforeAudio(std::size_t samples) const
{
    if (before_.empty() || options_.hearBefore <= 0) return {};
    // A sentence held open at the prompt's end is decided by how the segment's text begins
    // (goes on with it or not, and so when it goes); heard first, its audio changed that: on a
    // German sermon with 0.3 s pauses a held sentence went with the one after it, 8 s late.
    if (held_) return {};
    const auto gap = std::max<std::int64_t>(0, segmentStart_ - beforeEnd_);
    if (gap > std::int64_t(beforeGap * whisperRate)) return {};
    const auto quiet = std::size_t(std::min<std::int64_t>(gap, std::int64_t(beforeQuiet * whisperRate)));
    const auto floor = std::size_t(encoderFloor * whisperRate);
    if (samples + quiet >= floor) return {};
    const auto take = std::min(before_.size(), floor - samples - quiet);
    // Less than a second of it holds too few words to find again.
    if (take < std::size_t(whisperRate)) return {};
    std::vector<float> out(before_.end() - std::ptrdiff_t(take), before_.end());
    out.resize(out.size() + quiet, 0.0f);
    return out;
}

std::optional<std::string> WhisperDecoder::withoutHeardBefore(std::string_view text, std::string_view before)
{
    const auto words = wordsOf(text);
    // The words with letters or digits, by their place in `words`; a dash alone aligns with nothing.
    std::vector<std::string> keys;
    std::vector<std::size_t> place;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (auto key = repetitionKey(words[i]); !key.empty()) {
            keys.push_back(std::move(key));
            place.push_back(i);
        }
    std::vector<std::string> beforeKeys;
    for (auto w : wordsOf(before))
        if (auto key = repetitionKey(w); !key.empty()) beforeKeys.push_back(std::move(key));
    if (beforeKeys.empty() || keys.empty()) return std::nullopt;
    // A front of the text against an end of `before`: any end of it (only its last seconds were
    // heard), the whole front (Whisper writes what it hears from its first word on). A word
    // alike scores 2, any other step -1; the front that scores best went before.
    const std::size_t n = beforeKeys.size(), m = keys.size();
    struct Cell {
        int score = 0;
        int alike = 0;
    };
    std::vector<std::vector<Cell>> cell(n + 1, std::vector<Cell>(m + 1));
    for (std::size_t j = 1; j <= m; ++j) cell[0][j] = {-int(j), 0};
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const bool same = beforeKeys[i - 1] == keys[j - 1];
            Cell best{cell[i - 1][j - 1].score + (same ? 2 : -1), cell[i - 1][j - 1].alike + (same ? 1 : 0)};
            for (const auto& step : {cell[i - 1][j], cell[i][j - 1]})
                if (step.score - 1 > best.score) best = {step.score - 1, step.alike};
            cell[i][j] = best;
        }
    // Of fronts as good, the shorter: what may be the segment's own stays.
    std::size_t front = 0;
    for (std::size_t j = 1; j <= m; ++j)
        if (cell[n][j].score > cell[n][front].score) front = j;
    // No front like it: Whisper, given the sentence before as its prompt, mostly writes nothing
    // of its audio again, and all of the text is the segment's.
    if (front == 0) return std::string(text::trim(text));
    const int alike = cell[n][front].alike;
    // One short word alike ("ein") is chance, but where the sentence before was one word.
    if (std::size_t(alike) < std::min<std::size_t>(2, n) || 2 * std::size_t(alike) < front) return std::nullopt;
    // Where the sentence before was written again, its front ends as it did: in its last word or
    // at a sentence's end. A preacher's phrase said again ("some of us have run out of money"
    // after "… we have run out of something.") aligns as well, and ends elsewhere.
    if (keys[front - 1] != beforeKeys.back() && !closesSentence(words[place[front - 1]])) return std::nullopt;
    // What stands between the front's last word and the next one with letters (a dash) goes too.
    const std::size_t from = front == m ? words.size() : place[front];
    return joined(words, from, words.size());
}

std::string WhisperDecoder::agreeOn(std::string text, std::int64_t end)
{
    for (const auto& gone : agreed_) text = after(text, gone);
    // A held sentence whose probe has not answered yet waits for it.
    const bool heldDecided = !held_ || held_->probed || (held_->unfinished && held_->seam.empty());
    auto sentences =
        lastPartial_.empty() || !heldDecided ? std::string() : agreedSentences(lastPartial_, text, ordinalPoints());
    if (!sentences.empty()) {
        int first = int(std::max(voiceStart_, segmentStart_) / std::int64_t(gateFrame));
        first = std::max(first, agreedFrame_ + 1);
        const int last = std::max(first, int(std::min(voiceEnd_, end) / std::int64_t(gateFrame)) - 1);
        auto words = spread(text, first, last);
        Utterance went;
        went.text = sentences;
        went.languages = lastLanguages_;
        const auto count = wordsOf(sentences).size();
        went.words.assign(words.begin(), words.begin() + std::ptrdiff_t(std::min(count, words.size())));
        if (!went.words.empty()) agreedFrame_ = went.words.back().endFrame;
        // The sentence held from the segment before: one with these when they go on with it.
        if (held_) {
            if (held_->unfinished || goesOn(sentences)) {
                auto held = std::move(held_->utterance);
                held_.reset();
                ++counts_.joinedSentences;
                while (!held.text.empty() &&
                       (held.text.back() == '.' || held.text.back() == '?' || held.text.back() == '!'))
                    held.text.pop_back();
                const char front = went.text.front();
                held.text += (front == ',' || front == ';') ? "" : " ";
                held.text += went.text;
                held.words.insert(held.words.end(), went.words.begin(), went.words.end());
                if (went.languages) held.languages = went.languages;
                went = std::move(held);
            } else {
                release();
            }
        }
        agreed_.push_back(sentences);
        agreedTexts_.push_back(went.text);
        agreedAudioEnd_ = lastPartialEnd_;
        ++counts_.agreedSentences;
        letGo(std::move(went));
        const auto all = wordsOf(text);
        text = joined(all, std::min(count, all.size()), all.size());
    }
    lastPartial_ = text;
    lastPartialEnd_ = end;
    return text;
}

std::vector<SpeechDecoder::Word> WhisperDecoder::spread(const std::string& text, int first, int last)
{
    std::vector<Word> out;
    const auto words = wordsOf(text);
    std::size_t letters = 0;
    for (auto w : words) letters += w.size();
    std::size_t done = 0;
    for (auto w : words) {
        int from = first + int(double(last - first + 1) * double(done) / double(letters));
        done += w.size();
        int to = first + int(double(last - first + 1) * double(done) / double(letters)) - 1;
        out.push_back(Word{std::string(w), from, std::max(from, to)});
    }
    return out;
}

void WhisperDecoder::clearAgreement()
{
    agreed_.clear();
    agreedTexts_.clear();
    lastPartial_.clear();
    lastPartialEnd_ = 0;
    agreedAudioEnd_ = 0;
    agreedFrame_ = -1;
    gapPartials_ = 0;
}

} // namespace kelvane
