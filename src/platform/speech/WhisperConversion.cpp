/*
 * Writes a ggml model file from a folder holding a configuration, a vocabulary and weights.
 * convert() reads the configuration first, because its end-of-text id sets how many tokens the
 * vocabulary must supply, then opens the weights. The writer is created only after that, so a bad
 * configuration or vocabulary fails before any output exists. Tensors are renamed by ggmlName()
 * and go to the writer one after another, their values fetched through a callback. Failures found
 * here leave through fail() as SpeechModelError.
 */
#include "platform/speech/WhisperConversion.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/speech/WhisperGgmlFile.hpp"
#include "core/util/JSON.hpp"
#include "platform/models/HubFileLimits.hpp"
#include "platform/models/SafeTensors.hpp"
#include "platform/speech/SpeechModelError.hpp"

namespace kelvane {
namespace fs = std::filesystem;
// JSON, as core/util/JSON.hpp names it: a `json` here would meet core's namespace of that name
// in a batch.
using JSON = nlohmann::json;

namespace {

[[noreturn]] void fail(const std::string& what) { throw SpeechModelError("Whisper-Umwandlung: " + what); }

JSON readJSON(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path.filename().string() + " fehlt");
    std::error_code ec;
    // With `ec` file_size() does not throw; an unknown size and one above the limit both refuse
    // the file before it is parsed into memory.
    if (fs::file_size(path, ec) > hubSmallFileLimit || ec) fail(path.filename().string() + " ist zu groß");
    try {
        return JSON::parse(in);
    } catch (const JSON::exception&) {
        fail(path.filename().string() + " ist kein gültiges JSON");
    }
}

int number(const JSON& config, const char* key, long long most = 1 << 20)
{
    auto it = config.find(key);
    // Values such as 0, −1, 32.0 or a quoted "32" are refused, and so is one above `most`, which
    // keeps the narrowing to int exact. A configuration that is not an object finds no key and
    // fails the same way.
    if (it == config.end() || !it->is_number_integer() || it->get<long long>() <= 0 || it->get<long long>() > most)
        fail(std::string("config.json: „") + key + "“ fehlt oder ist ungültig");
    return it->get<int>();
}

// GPT-2's byte-level alphabet: every byte is shown as a printable code point; this undoes it.
std::array<int, 512> byteOfCodePoint()
{
    std::array<int, 512> bytes;
    bytes.fill(-1);
    int extra = 0;
    for (int b = 0; b < 256; ++b) {
        // Bytes outside the printable ranges get the code points from 256 on, in byte order: the
        // space, byte 32, comes after 32 others and becomes 256 + 32 = 288, shown as “Ġ”. There
        // are 68 such bytes, so 512 entries suffice; unused ones stay −1.
        const bool printable = (b >= '!' && b <= '~') || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE && b <= 0xFF);
        bytes[std::size_t(printable ? b : 256 + extra++)] = b;
    }
    return bytes;
}

std::string tokenBytes(const std::string& shown, const std::array<int, 512>& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < shown.size();) {
        auto c = static_cast<unsigned char>(shown[i]);
        std::uint32_t cp = 0;
        // The UTF-8 lead byte gives the length, and 0x7f >> length strips its marker bits. “Ġ” is
        // C4 A0: length 2, 0xC4 & 0x1f = 4, then (4 << 6) | 0x20 = 288, which maps back to the
        // space.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        if (i + length > shown.size()) fail("vocab.json: Token „" + shown + "“ unlesbar");
        cp = length == 1 ? c : c & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(shown[i + k]) & 0x3f);
        i += length;
        if (cp >= bytes.size() || bytes[cp] < 0) fail("vocab.json: Token „" + shown + "“ ist nicht byteweise");
        out += char(bytes[cp]);
    }
    return out;
}

// The text tokens by id, up to (not including) end of text: whisper.cpp names the special
// tokens after them itself.
std::vector<std::string> vocabulary(const fs::path& path, int endOfText)
{
    auto vocab = readJSON(path);
    if (!vocab.is_object()) fail("vocab.json ist keine Tabelle");
    std::vector<std::string> tokens(static_cast<std::size_t>(endOfText));
    // Kept apart from the strings, since an empty string could not tell a missing id from an empty
    // token.
    std::vector<bool> seen(tokens.size());
    const auto bytes = byteOfCodePoint();
    for (const auto& [shown, id] : vocab.items()) {
        if (!id.is_number_integer()) fail("vocab.json: Token „" + shown + "“ ohne Nummer");
        auto n = id.get<long long>();
        if (n < 0 || n >= endOfText) continue;
        tokens[std::size_t(n)] = tokenBytes(shown, bytes);
        seen[std::size_t(n)] = true;
    }
    // A token's position in the list is its id, so a gap would leave an id without its text.
    if (std::find(seen.begin(), seen.end(), false) != seen.end()) fail("vocab.json ist unvollständig");
    return tokens;
}

// The Hugging Face name of a tensor under whisper.cpp's name, or nothing for tensors
// whisper.cpp does not load (the output projection shares the token embedding).
std::optional<std::string> ggmlName(const std::string& name)
{
    // Applied in this order, each at its first match in the name as changed so far. The longer
    // encoder prefixes must precede “model.encoder.”, which would otherwise take their beginning.
    // For example, model.decoder.layers.3.encoder_attn.q_proj.weight becomes
    // decoder.blocks.3.cross_attn.query.weight.
    static const std::vector<std::pair<std::string, std::string>> parts{
        {"model.encoder.layers.", "encoder.blocks."},
        {"model.decoder.layers.", "decoder.blocks."},
        {"model.encoder.embed_positions.weight", "encoder.positional_embedding"},
        {"model.decoder.embed_positions.weight", "decoder.positional_embedding"},
        {"model.decoder.embed_tokens.", "decoder.token_embedding."},
        {"model.encoder.layer_norm.", "encoder.ln_post."},
        {"model.decoder.layer_norm.", "decoder.ln."},
        {"model.encoder.", "encoder."},
        {".self_attn_layer_norm.", ".attn_ln."},
        {".encoder_attn_layer_norm.", ".cross_attn_ln."},
        {".final_layer_norm.", ".mlp_ln."},
        {".self_attn.", ".attn."},
        {".encoder_attn.", ".cross_attn."},
        {".q_proj.", ".query."},
        {".k_proj.", ".key."},
        {".v_proj.", ".value."},
        {".out_proj.", ".out."},
        {".fc1.", ".mlp.0."},
        {".fc2.", ".mlp.2."},
    };
    if (name == "proj_out.weight") return std::nullopt;
    std::string out = name;
    for (const auto& [from, to] : parts)
        if (auto at = out.find(from); at != std::string::npos) out.replace(at, from.size(), to);
    return out;
}

} // namespace

void WhisperConversion::convert(const fs::path& folder, const fs::path& output,
                                const std::function<void(double)>& progress, bool quantised)
{
    const auto matrices = quantised ? WhisperGgmlWriter::Storage::q8_0 : WhisperGgmlWriter::Storage::f16;
    const auto config = readJSON(folder / configFile);
    WhisperHyperparameters hyper;
    hyper.vocabulary = number(config, "vocab_size");
    hyper.audioContext = number(config, "max_source_positions");
    hyper.audioState = number(config, "d_model");
    hyper.audioHeads = number(config, "encoder_attention_heads");
    hyper.audioLayers = number(config, "encoder_layers", whisperMaxLayers);
    hyper.textContext = number(config, "max_target_positions");
    hyper.textState = number(config, "d_model");
    hyper.textHeads = number(config, "decoder_attention_heads");
    hyper.textLayers = number(config, "decoder_layers", whisperMaxLayers);
    hyper.melBands = number(config, "num_mel_bins", whisperMaxMelBands);
    const int endOfText = number(config, "eos_token_id");
    if (endOfText >= hyper.vocabulary) fail("config.json: „eos_token_id“ liegt hinter dem Vokabular");

    auto tokens = vocabulary(folder / vocabularyFile, endOfText);
    std::optional<SafeTensors> weights;
    try {
        weights.emplace(folder / weightsFile);
    } catch (const std::runtime_error& e) {
        fail(e.what());
    }
    const auto& sources = weights->tensors();
    // Counts only the tensors the loop below writes, so that progress ends at 1.
    std::size_t total = 0;
    for (const auto& [name, s] : sources)
        if (ggmlName(name)) total += s.count;

    try {
        WhisperGgmlWriter out(output, hyper, whisperMelFilters(hyper.melBands), tokens, matrices);
        std::size_t written = 0;
        for (const auto& [name, s] : sources) {
            auto target = ggmlName(name);
            if (!target) continue;
            // ggml's file holds each dimension in 32 bits: a larger one is refused, not cut.
            std::vector<int> ne;
            // safetensors lists the slowest-varying dimension first and ggml the fastest, so the
            // shape is reversed while the values keep their order: [384, 80, 3] becomes {3, 80,
            // 384}.
            for (auto it = s.shape.rbegin(); it != s.shape.rend(); ++it) {
                if (*it < 1 || *it > std::numeric_limits<std::int32_t>::max())
                    fail("model.safetensors: Form von " + name + " ungültig");
                ne.push_back(int(*it));
            }
            if (ne.empty() || ne.size() > 4) fail("model.safetensors: Form von " + name + " ungültig");
            // whisper.cpp keeps the convolution biases as one-column matrices.
            if (*target == "encoder.conv1.bias" || *target == "encoder.conv2.bias") ne.insert(ne.begin(), 1);
            // Lives outside the callback, so that values go on where the last block stopped if the
            // writer asks for them in several.
            std::size_t at = 0;
            // The dimension count is taken after the bias was widened, so a convolution bias
            // counts as two-dimensional.
            out.tensor(*target, ne, WhisperGgmlWriter::storageFor(*target, ne.size(), matrices),
                       [&](std::span<float> values) {
                           for (auto& v : values) v = s.at(at++);
                       });
            written += s.count;
            if (progress && total > 0) progress(double(written) / double(total));
        }
        // Inside the try, so an exception on closing is reported as a write failure too.
        out.close();
    } catch (const SpeechModelError&) {
        // Errors raised by fail() in the loop keep their own text instead of being reported as a
        // write failure.
        throw;
    } catch (const std::exception& e) {
        fail(output.string() + " nicht schreibbar: " + e.what());
    }
}

} // namespace kelvane
