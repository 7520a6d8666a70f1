/*
 * Runs PocketSphinx behind the SpeechDecoder interface and recycles loaded decoders. acquire()
 * takes an idle decoder with the same model files and speed from a process-wide pool, or loads a
 * new one, and returns it in a wrapper that forwards the calls; destroying the wrapper puts the
 * decoder back. inUtterance_ keeps ps_start_utt and ps_end_utt paired, so a stream or an utterance
 * may be started while another is still open.
 */
#include "platform/speech/PocketSphinxDecoder.hpp"

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include <pocketsphinx.h>

namespace kelvane {

namespace {

bool isSpokenWord(const char* word)
{
    // A null word becomes an empty one here, so callers may pass on what ps_seg_word returns
    // unchecked.
    std::string_view w(word ? word : "");
    if (w.empty() || w == "<s>" || w == "</s>" || w == "<sil>") return false;
    return w.front() != '[' && w.front() != '+';
}

// Alternative pronunciations come back as "was(2)".
std::string plainWord(const char* word)
{
    std::string w(word);
    auto paren = w.find('(');
    // "was(2)" has its parenthesis at 3 and is cut to "was". A word that begins with a parenthesis
    // stays whole, since cutting at 0 would leave nothing.
    if (paren != std::string::npos && paren > 0 && w.back() == ')') w.erase(paren);
    return w;
}

struct PoolKey {
    std::string acoustic, dictionary, languageModel;
    bool fast;
    // The speed is part of the key because the decoding passes are fixed when a decoder is loaded
    // and cannot be switched on reuse.
    auto tie() const { return std::tie(acoustic, dictionary, languageModel, fast); }
    bool operator<(const PoolKey& o) const { return tie() < o.tie(); }
};

// Holds only decoders not in use; the mutex guards the map. A new one is loaded only when none is
// idle, so the number per key follows the most needed at once.
struct Pool {
    std::mutex mutex;
    std::map<PoolKey, std::vector<std::unique_ptr<PocketSphinxDecoder>>> idle;
};

Pool& pool()
{
    static Pool* p = new Pool; // outlives every decoder handed out, also at exit
    return *p;
}

// Hands a pooled decoder back when the recognition lets go of it.
class PooledDecoder final : public SpeechDecoder {
public:
    PooledDecoder(PoolKey key, std::unique_ptr<PocketSphinxDecoder> inner)
        : key_(std::move(key)), inner_(std::move(inner))
    {
    }
    ~PooledDecoder() override
    {
        std::lock_guard lock(pool().mutex);
        // The decoder goes back as it is, perhaps with an utterance open; its own flag records
        // that, and the next startStream() or startUtterance() closes it.
        pool().idle[key_].push_back(std::move(inner_));
    }
    // SpeechDecoder's optional methods are not forwarded and keep their defaults. If the inner
    // class overrides one, it needs forwarding here too, or the override is never reached through
    // acquire().
    double frameRate() const override { return inner_->frameRate(); }
    void startStream() override { inner_->startStream(); }
    void startUtterance() override { inner_->startUtterance(); }
    void process(const std::int16_t* s, std::size_t n) override { inner_->process(s, n); }
    bool inSpeech() const override { return inner_->inSpeech(); }
    std::string hypothesis() override { return inner_->hypothesis(); }
    Utterance endUtterance() override { return inner_->endUtterance(); }

private:
    PoolKey key_;
    std::unique_ptr<PocketSphinxDecoder> inner_;
};

} // namespace

PocketSphinxDecoder::PocketSphinxDecoder(const SpeechModel& model, bool fast)
{
    auto hmm = model.acoustic.string();
    auto lm = model.languageModel.string();
    auto dict = model.dictionary.string();
    // Music and applause keep far more word hypotheses alive than speech does: with no bound an
    // organ's half minute cost 0.70 s a second of audio, speech 0.71. At 7 000 active HMMs a frame
    // music costs 0.34 and speech 0.44 with the same words on the LibriVox readings (the errors
    // rise from 3 000 down), so a slow machine keeps up through the hymns.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                   dict.c_str(), "-logfn", "/dev/null", "-fwdflat", fast ? "no" : "yes", "-bestpath",
                                   fast ? "no" : "yes", "-maxhmmpf", "7000", nullptr);
    if (!config) throw SpeechModelError("Sprachmodell " + model.locale + " nicht lesbar (" + hmm + ")");
    decoder_ = ps_init(config);
    // Read before the config is released. The release comes before the check of decoder_, so a
    // failed ps_init does not leak the config when the constructor throws.
    frameRate_ = cmd_ln_int32_r(config, "-frate");
    cmd_ln_free_r(config);
    if (!decoder_) throw SpeechModelError("Sprachmodell " + model.locale + " nicht ladbar (" + hmm + ")");
    // Callers divide frame numbers by this rate, so it must not be zero.
    if (frameRate_ <= 0) frameRate_ = 100;
}

PocketSphinxDecoder::~PocketSphinxDecoder()
{
    if (inUtterance_) ps_end_utt(decoder_);
    ps_free(decoder_);
}

void PocketSphinxDecoder::startStream()
{
    if (inUtterance_) {
        ps_end_utt(decoder_);
        inUtterance_ = false;
    }
    ps_start_stream(decoder_);
}

void PocketSphinxDecoder::startUtterance()
{
    // The result of an utterance still open is dropped; callers who want it call endUtterance()
    // first.
    if (inUtterance_) ps_end_utt(decoder_);
    ps_start_utt(decoder_);
    inUtterance_ = true;
}

void PocketSphinxDecoder::process(const std::int16_t* samples, std::size_t count)
{
    // Samples arriving after startStream() or endUtterance() open an utterance themselves.
    if (!inUtterance_) startUtterance();
    // The two FALSE flags mean that the search runs at once, not deferred, and that this block is
    // only part of an utterance.
    ps_process_raw(decoder_, samples, count, FALSE, FALSE);
}

bool PocketSphinxDecoder::inSpeech() const { return ps_get_in_speech(decoder_) != 0; }

std::string PocketSphinxDecoder::hypothesis()
{
    int32 score = 0;
    const char* hyp = ps_get_hyp(decoder_, &score);
    return hyp ? std::string(hyp) : std::string();
}

SpeechDecoder::Utterance PocketSphinxDecoder::endUtterance()
{
    Utterance out;
    if (!inUtterance_) return out;
    // Closed before text and segments are read, so both come from the finished search, not from
    // the running hypothesis.
    ps_end_utt(decoder_);
    inUtterance_ = false;
    out.text = hypothesis();
    // ps_seg_next frees the iterator when it reaches the end. Leaving this loop early would need
    // ps_seg_free.
    for (ps_seg_t* seg = ps_seg_iter(decoder_); seg; seg = ps_seg_next(seg)) {
        const char* word = ps_seg_word(seg);
        if (!isSpokenWord(word)) continue;
        int sf = 0, ef = 0;
        ps_seg_frames(seg, &sf, &ef);
        out.words.push_back(Word{plainWord(word), sf, ef});
    }
    return out;
}

SpeechDecoderPtr PocketSphinxDecoder::acquire(const SpeechModel& model, bool fast)
{
    PoolKey key{model.acoustic.string(), model.dictionary.string(), model.languageModel.string(), fast};
    std::unique_ptr<PocketSphinxDecoder> decoder;
    {
        // The lock covers only the look into the pool. Loading happens after it, so a slow load
        // does not hold up other recognitions; two that find the pool empty each load their own.
        std::lock_guard lock(pool().mutex);
        auto& idle = pool().idle[key];
        if (!idle.empty()) {
            decoder = std::move(idle.back());
            idle.pop_back();
        }
    }
    if (!decoder) decoder = std::make_unique<PocketSphinxDecoder>(model, fast);
    return std::make_unique<PooledDecoder>(std::move(key), std::move(decoder));
}

} // namespace kelvane
