#include "fakes/WhisperModelWriter.hpp"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "core/speech/WhisperGgmlFile.hpp"

namespace kelvane::test {
namespace fs = std::filesystem;

namespace {

constexpr int audioContext = 1500;
constexpr int textContext = 448;
constexpr int melBands = 80;
constexpr int fftBins = whisperFFTBins;
// The byte-level tokens before the special ones (end of text is the last of them).
constexpr int textTokens = 50257;

// xorshift: fast enough for 70 million weights even under the sanitizers.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    float uniform() // -1 … 1
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return float(double(state_ >> 11) / double(1ull << 53) * 2.0 - 1.0);
    }

private:
    std::uint64_t state_;
};

enum class Fill { random, ones, zeros };

struct Writer {
    WhisperGgmlWriter& out;
    Random& random;

    void tensor(const std::string& name, std::vector<int> ne, bool f16, Fill fill, float scale = 0)
    {
        out.tensor(name, ne, f16 ? WhisperGgmlWriter::Storage::f16 : WhisperGgmlWriter::Storage::f32,
                   [&](std::span<float> values) {
                       for (auto& v : values) v = fill == Fill::ones ? 1.0f : 0.0f;
                       if (fill == Fill::random)
                           for (auto& v : values) v = random.uniform() * scale;
                   });
    }
    void weight(const std::string& name, int in, int outs)
    {
        tensor(name, {in, outs}, true, Fill::random, 1.0f / std::sqrt(float(in)));
    }
    void bias(const std::string& name, int n) { tensor(name, {n}, false, Fill::random, 0.02f); }
    void norm(const std::string& prefix, int n)
    {
        tensor(prefix + ".weight", {n}, false, Fill::ones);
        tensor(prefix + ".bias", {n}, false, Fill::zeros);
    }
    void attention(const std::string& prefix, int n)
    {
        weight(prefix + ".query.weight", n, n);
        bias(prefix + ".query.bias", n);
        weight(prefix + ".key.weight", n, n);
        weight(prefix + ".value.weight", n, n);
        bias(prefix + ".value.bias", n);
        weight(prefix + ".out.weight", n, n);
        bias(prefix + ".out.bias", n);
    }
    void mlp(const std::string& prefix, int n)
    {
        norm(prefix + ".mlp_ln", n);
        weight(prefix + ".mlp.0.weight", n, 4 * n);
        bias(prefix + ".mlp.0.bias", 4 * n);
        weight(prefix + ".mlp.2.weight", 4 * n, n);
        bias(prefix + ".mlp.2.bias", n);
    }
};

// Printable tokens only, so whatever the model says is valid UTF-8: single characters first
// (as the byte-level vocabulary has; whisper.cpp looks up the blank), then syllables and a few
// words with a leading blank.
std::vector<std::string> vocabulary()
{
    static const std::array<const char*, 24> words{" und",   " der",    " die",    " Gott",  " Herr",  " the",
                                                   " and",   " God",    " Liebe",  " Wort",  " Amen",  " über",
                                                   " für",   " Gnade",  " Kirche", " heute", " Jesus", " Welt",
                                                   " Licht", " Friede", " love",   " word",  " grace", " light"};
    static const char* onsets[] = {"b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "w", "sch", "st"};
    static const char* vowels[] = {"a", "e", "i", "o", "u", "ei", "au", "ä", "ö", "ü"};
    static const char* codas[] = {"", "n", "r", "s", "t", "ch", "l", "m"};
    std::vector<std::string> out;
    out.reserve(textTokens);
    for (char c = 32; c < 127; ++c) out.emplace_back(1, c);
    for (const char* w : words) out.emplace_back(w);
    for (int round = 0; out.size() < std::size_t(textTokens - 1); ++round) {
        for (const char* o : onsets)
            for (const char* v : vowels)
                for (const char* c : codas) {
                    if (out.size() >= std::size_t(textTokens - 1)) break;
                    std::string s = std::string(round % 2 ? " " : "") + o + v + c;
                    if (round > 1) s += std::to_string(round / 2);
                    out.push_back(std::move(s));
                }
    }
    out.emplace_back("<|endoftext|>");
    return out;
}

} // namespace

WhisperModelShape WhisperModelShape::tiny() { return {"tiny", 384, 6, 4, 384, 6, 4, 51865}; }
WhisperModelShape WhisperModelShape::base() { return {"base", 512, 8, 6, 512, 8, 6, 51865}; }

fs::path writeWhisperModel(const fs::path& target, const WhisperModelShape& shape, std::uint64_t seed)
{
    fs::path path = target;
    if (fs::is_directory(target)) path = target / ("ggml-" + shape.name + ".bin");
    Random random(seed);
    WhisperHyperparameters hyper{shape.vocabulary,  audioContext, shape.audioState, shape.audioHeads,
                                 shape.audioLayers, textContext,  shape.textState,  shape.textHeads,
                                 shape.textLayers,  melBands};

    // Triangular mel filters over the 201 FFT bins, as the real ones are shaped.
    std::vector<float> filters;
    filters.reserve(std::size_t(melBands) * fftBins);
    for (int m = 0; m < melBands; ++m) {
        double centre = 1 + (fftBins - 2) * std::pow(double(m + 1) / (melBands + 1), 2.0);
        double width = 1 + centre / 8;
        for (int k = 0; k < fftBins; ++k)
            filters.push_back(float(std::max(0.0, 1 - std::abs(k - centre) / width) * 0.02));
    }
    WhisperGgmlWriter out(path, hyper, filters, vocabulary());

    Writer w{out, random};
    const int a = shape.audioState, t = shape.textState;
    w.tensor("encoder.positional_embedding", {a, audioContext}, false, Fill::random, 0.1f);
    w.tensor("encoder.conv1.weight", {3, melBands, a}, true, Fill::random, 1.0f / std::sqrt(3.0f * melBands));
    w.tensor("encoder.conv1.bias", {1, a}, false, Fill::random, 0.02f);
    w.tensor("encoder.conv2.weight", {3, a, a}, true, Fill::random, 1.0f / std::sqrt(3.0f * float(a)));
    w.tensor("encoder.conv2.bias", {1, a}, false, Fill::random, 0.02f);
    w.norm("encoder.ln_post", a);
    for (int i = 0; i < shape.audioLayers; ++i) {
        auto p = "encoder.blocks." + std::to_string(i);
        w.mlp(p, a);
        w.norm(p + ".attn_ln", a);
        w.attention(p + ".attn", a);
    }
    w.tensor("decoder.positional_embedding", {t, textContext}, false, Fill::random, 2.0f);
    w.tensor("decoder.token_embedding.weight", {t, shape.vocabulary}, true, Fill::random, 0.1f);
    w.norm("decoder.ln", t);
    for (int i = 0; i < shape.textLayers; ++i) {
        auto p = "decoder.blocks." + std::to_string(i);
        w.mlp(p, t);
        w.norm(p + ".attn_ln", t);
        w.attention(p + ".attn", t);
        w.norm(p + ".cross_attn_ln", t);
        w.attention(p + ".cross_attn", t);
    }
    out.close();
    return path;
}

const fs::path& sharedTinyWhisperModel()
{
    static const fs::path model = [] {
        auto folder = fs::temp_directory_path() / ("kelvane-whisper-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        auto path = writeWhisperModel(folder, WhisperModelShape::tiny());
        // Removed when the test program ends.
        static struct Cleanup {
            fs::path folder;
            ~Cleanup()
            {
                std::error_code ec;
                fs::remove_all(folder, ec);
            }
        } cleanup{folder};
        return path;
    }();
    return model;
}

} // namespace kelvane::test
