// llama.cpp's headers only (see cmake/Llama.cmake): whisper.cpp's ggml.h must not be seen here.
#include "platform/translation/T5Conversion.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <llama.h> // with llama.cpp's ggml.h and gguf.h, found beside it
#include <nlohmann/json.hpp>

#include "core/speech/WhisperGgmlFile.hpp"
#include "core/util/Base64.hpp"
#include "core/util/JSON.hpp"
#include "platform/models/HubFileLimits.hpp"
#include "platform/models/SafeTensors.hpp"

namespace kelvane {
namespace fs = std::filesystem;
using JSON = nlohmann::json;

namespace {

// Each failure in the conversion ends here, so the messages share one prefix. Because it never
// returns, callers such as `t5ReadJSON` can end a branch with it and need no return value there.
[[noreturn]] void t5Fail(const std::string& what) { throw std::runtime_error("T5-Umwandlung: " + what); }

// Reads a whole JSON file of bounded size. The size is checked before parsing, because the parser
// builds the document in memory. Whether the top level is an object is left to the caller.
JSON t5ReadJSON(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) t5Fail(path.filename().string() + " fehlt");
    std::error_code ec;
    // If the size cannot be read, `ec` is set and the file is refused with the same message as one
    // that is too large.
    if (fs::file_size(path, ec) > hubSmallFileLimit || ec) t5Fail(path.filename().string() + " ist zu groß");
    try {
        return JSON::parse(in);
    } catch (const JSON::exception&) {
        t5Fail(path.filename().string() + " ist kein gültiges JSON");
    }
}

// Reads a whole number from 0 up to and including 1048576 (1 << 20). The fallback covers only a
// key that is missing or null: a value that is present but negative, fractional, too large or a
// string fails even where a fallback is given. Without a fallback the key is required.
std::uint32_t t5Number(const JSON& config, const char* key, std::optional<std::uint32_t> fallback = std::nullopt)
{
    auto it = config.find(key);
    if (it == config.end() || it->is_null()) {
        if (fallback) return *fallback;
        t5Fail(std::string("config.json: „") + key + "“ fehlt");
    }
    if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 1 << 20)
        t5Fail(std::string("config.json: „") + key + "“ ist ungültig");
    return it->get<std::uint32_t>();
}

// llama.cpp's token kinds.
enum : std::int32_t { tokenNormal = 1, tokenUnknown = 2, tokenControl = 3, tokenUnused = 5 };

// The three vectors run in parallel and the index is the token id, so an entry must be added to
// all of them together. `t5Vocabulary` fills them to exactly the number of rows the configuration
// gives.
struct T5Vocabulary {
    std::vector<std::string> tokens;
    std::vector<float> scores;
    std::vector<std::int32_t> types;
    std::string charsmap;
    std::uint32_t unknown = 2;
};

// Collects the pieces in file order, then marks special tokens, then the unknown token, and last
// pads up to `size`. Failures raised by `t5Fail` inside the try are no JSON exceptions, so they
// pass the catch with their own text.
T5Vocabulary t5Vocabulary(const fs::path& path, std::uint32_t size)
{
    const auto tokenizer = t5ReadJSON(path);
    T5Vocabulary out;
    try {
        const auto& model = tokenizer.at("model");
        if (model.value("type", "") != "Unigram") t5Fail("tokenizer.json: kein Unigram-Tokenizer");
        out.unknown = model.value("unk_id", 2u);
        for (const auto& entry : model.at("vocab")) {
            out.tokens.push_back(entry.at(0).get<std::string>());
            out.scores.push_back(entry.at(1).get<float>());
            out.types.push_back(tokenNormal);
        }
        if (auto added = tokenizer.find("added_tokens"); added != tokenizer.end() && added->is_array())
            for (const auto& token : *added) {
                // Only special tokens whose id lies within the vocabulary read above become
                // control tokens. An id beyond it is skipped, and that row is later filled as
                // padding.
                auto id = token.at("id").get<std::size_t>();
                if (id < out.types.size() && token.value("special", false)) out.types[id] = tokenControl;
            }
        // The normaliser: "Precompiled" alone or inside a "Sequence".
        std::vector<const JSON*> normalizers;
        // The pointers refer into `tokenizer`, which lives to the end of the function. The outer
        // object is listed beside its inner ones, so one loop handles both forms; if several are
        // precompiled, the last one wins.
        if (auto n = tokenizer.find("normalizer"); n != tokenizer.end() && n->is_object()) {
            normalizers.push_back(&*n);
            if (auto inner = n->find("normalizers"); inner != n->end() && inner->is_array())
                for (const auto& each : *inner) normalizers.push_back(&each);
        }
        for (const auto* n : normalizers)
            if (n->value("type", "") == "Precompiled") {
                auto map = base64Decode(n->value("precompiled_charsmap", ""));
                if (!map) t5Fail("tokenizer.json: Zeichentabelle unlesbar");
                out.charsmap = std::move(*map);
            }
    } catch (const JSON::exception&) {
        t5Fail("tokenizer.json: Vokabular unlesbar");
    }
    // Fewer tokens than rows is normal and padded below. More would leave tokens without a row in
    // the embedding, so that is refused, as is an empty vocabulary.
    if (out.tokens.empty() || out.tokens.size() > size) t5Fail("tokenizer.json passt nicht zu config.json");
    // Set after the added tokens, because the unknown token is often listed there as special too
    // and would otherwise stay a control token.
    if (out.unknown < out.types.size()) out.types[out.unknown] = tokenUnknown;
    // The weights have rows beyond the tokenizer's vocabulary (rounded up for the hardware).
    for (std::size_t i = out.tokens.size(); i < size; ++i) {
        // With 32100 tokens and a size of 32128 this adds 28 entries, [PAD32100] to [PAD32127].
        // The index in the name keeps them distinct from each other, and the very low score goes
        // with a kind that marks them as unused.
        out.tokens.push_back("[PAD" + std::to_string(i) + "]");
        out.scores.push_back(-10000.0f);
        out.types.push_back(tokenUnused);
    }
    return out;
}

// llama.cpp's name of a Hugging Face T5 tensor, or nothing for the copies it does not load.
std::optional<std::string> t5TensorName(const std::string& name)
{
    static const std::vector<std::pair<std::string, std::string>> exact{
        {"shared.weight", "token_embd.weight"},
        {"lm_head.weight", "output.weight"},
        {"encoder.final_layer_norm.weight", "enc.output_norm.weight"},
        {"decoder.final_layer_norm.weight", "dec.output_norm.weight"},
    };
    // Names outside the blocks are matched whole. The per-side copies of the embedding, such as
    // "encoder.embed_tokens.weight", match neither this table nor the block pattern and so end in
    // nothing.
    for (const auto& [from, to] : exact)
        if (name == from) return to;
    // <side>.block.<n>.layer.<k>.<part>.weight
    for (const auto& [side, prefix] : {std::pair{"encoder", "enc"}, std::pair{"decoder", "dec"}}) {
        // For "decoder.block.3.layer.1.EncDecAttention.q.weight" the head is "decoder.block.", the
        // block "3" and the rest "layer.1.EncDecAttention.q.weight", which gives
        // "dec.blk.3.cross_attn_q.weight". The block is copied as text and not checked to be a
        // number.
        const std::string head = std::string(side) + ".block.";
        if (!name.starts_with(head)) continue;
        auto dot = name.find('.', head.size());
        if (dot == std::string::npos) return std::nullopt;
        const auto block = name.substr(head.size(), dot - head.size());
        const auto rest = name.substr(dot + 1);
        const bool decoder = std::string(side) == "decoder";
        // A decoder block has cross-attention as its layer 1, which moves the feed-forward part to
        // layer 2; an encoder block has it at layer 1. So "layer.1.layer_norm.weight" means
        // `ffn_norm` in the encoder but `cross_attn_norm` in the decoder.
        const std::string ffn = decoder ? "layer.2." : "layer.1.";
        static const std::vector<std::pair<std::string, std::string>> selfParts{
            {"layer.0.SelfAttention.q.weight", "attn_q"},
            {"layer.0.SelfAttention.k.weight", "attn_k"},
            {"layer.0.SelfAttention.v.weight", "attn_v"},
            {"layer.0.SelfAttention.o.weight", "attn_o"},
            {"layer.0.layer_norm.weight", "attn_norm"},
            {"layer.0.SelfAttention.relative_attention_bias.weight", "attn_rel_b"},
        };
        static const std::vector<std::pair<std::string, std::string>> crossParts{
            {"layer.1.EncDecAttention.q.weight", "cross_attn_q"},
            {"layer.1.EncDecAttention.k.weight", "cross_attn_k"},
            {"layer.1.EncDecAttention.v.weight", "cross_attn_v"},
            {"layer.1.EncDecAttention.o.weight", "cross_attn_o"},
            {"layer.1.layer_norm.weight", "cross_attn_norm"},
            {"layer.1.EncDecAttention.relative_attention_bias.weight", "cross_attn_rel_b"},
        };
        // Built anew on each call, unlike the static tables above, since the names depend on the
        // side. Gated models have `wi_0` and `wi_1`, the others a single `wi`; both `wi` and
        // `wi_1` become `ffn_up`, so the caller has to check for duplicates.
        const std::vector<std::pair<std::string, std::string>> ffnParts{
            {ffn + "DenseReluDense.wi_0.weight", "ffn_gate"}, {ffn + "DenseReluDense.wi_1.weight", "ffn_up"},
            {ffn + "DenseReluDense.wi.weight", "ffn_up"},     {ffn + "DenseReluDense.wo.weight", "ffn_down"},
            {ffn + "layer_norm.weight", "ffn_norm"},
        };
        for (const auto* parts : {&selfParts, &ffnParts})
            for (const auto& [from, to] : *parts)
                if (rest == from) return std::string(prefix) + ".blk." + block + "." + to + ".weight";
        // Tried for the decoder only; an encoder tensor with such a name is left out.
        if (decoder)
            for (const auto& [from, to] : crossParts)
                if (rest == from) return std::string(prefix) + ".blk." + block + "." + to + ".weight";
        return std::nullopt;
    }
    return std::nullopt;
}

// These two deleters let the library's C handles be freed when `t5Fail` throws halfway through the
// conversion.
struct GgufDeleter {
    void operator()(lm_gguf_context* c) const { lm_gguf_free(c); }
};
struct GgmlDeleter {
    void operator()(lm_ggml_context* c) const { lm_ggml_free(c); }
};

// The conversion once the configuration is read; its JSON errors are the caller's to tell.
void t5Convert(const JSON& config, const fs::path& folder, const fs::path& output,
               const std::function<void(double)>& progress, T5Conversion::Matrices matrices);

} // namespace

// Checks that the configuration describes a T5 model before any other file is read. `is_object`
// has to come first, because `value` throws on anything but an object. JSON errors from the
// conversion itself are turned into the runtime_error that callers are promised.
void T5Conversion::convert(const fs::path& folder, const fs::path& output, const std::function<void(double)>& progress,
                           Matrices matrices)
{
    const auto config = t5ReadJSON(folder / T5Conversion::configFile);
    if (!config.is_object() || config.value("model_type", "") != "t5") t5Fail("config.json: kein T5-Modell");
    try {
        t5Convert(config, folder, output, progress, matrices);
    } catch (const JSON::exception&) {
        t5Fail("config.json: Angaben unlesbar");
    }
}

namespace {

// Works in two passes: first all metadata and the tensors' names, shapes and types, then the data.
// GGUF puts the table of tensors before their contents, so each type must be settled before the
// first byte is written. The output is opened only after the first pass, so input refused there
// leaves an existing file untouched.
void t5Convert(const JSON& config, const fs::path& folder, const fs::path& output,
               const std::function<void(double)>& progress, T5Conversion::Matrices matrices)
{
    const auto vocabularySize = t5Number(config, "vocab_size");
    const auto embedding = t5Number(config, "d_model");
    const auto layers = t5Number(config, "num_layers");
    auto vocabulary = t5Vocabulary(folder / T5Conversion::tokenizerFile, vocabularySize);

    // Optional so that it can be constructed inside the try and still live to the end: the planned
    // tensors point into it until the last one is written.
    std::optional<SafeTensors> weights;
    try {
        weights.emplace(folder / T5Conversion::weightsFile);
    } catch (const std::runtime_error& e) {
        t5Fail(e.what());
    }

    std::unique_ptr<lm_gguf_context, GgufDeleter> gguf(lm_gguf_init_empty());
    auto* g = gguf.get();
    lm_gguf_set_val_str(g, "general.architecture", "t5");
    lm_gguf_set_val_str(g, "general.name", folder.filename().string().c_str());
    lm_gguf_set_val_u32(g, "t5.context_length", t5Number(config, "n_positions", 512));
    lm_gguf_set_val_u32(g, "t5.embedding_length", embedding);
    lm_gguf_set_val_u32(g, "t5.feed_forward_length", t5Number(config, "d_ff"));
    lm_gguf_set_val_u32(g, "t5.block_count", layers);
    // A configuration without its own decoder count gets as many decoder blocks as encoder blocks.
    lm_gguf_set_val_u32(g, "t5.decoder_block_count", t5Number(config, "num_decoder_layers", layers));
    lm_gguf_set_val_u32(g, "t5.attention.head_count", t5Number(config, "num_heads"));
    // Taken from `d_kv` and not worked out as embedding size divided by heads, because T5 sets the
    // size of a head independently.
    lm_gguf_set_val_u32(g, "t5.attention.key_length", t5Number(config, "d_kv"));
    lm_gguf_set_val_u32(g, "t5.attention.value_length", t5Number(config, "d_kv"));
    lm_gguf_set_val_f32(g, "t5.attention.layer_norm_epsilon", config.value("layer_norm_epsilon", 1e-6f));
    lm_gguf_set_val_f32(g, "t5.attention.layer_norm_rms_epsilon", config.value("layer_norm_epsilon", 1e-6f));
    lm_gguf_set_val_u32(g, "t5.attention.relative_buckets_count",
                        t5Number(config, "relative_attention_num_buckets", 32));
    // T5 starts decoding from the padding token, which is why this falls back to 0 just as the
    // padding id below does.
    lm_gguf_set_val_u32(g, "t5.decoder_start_token_id", t5Number(config, "decoder_start_token_id", 0));
    const auto matrixType = matrices == T5Conversion::Matrices::eightBit ? LM_GGML_TYPE_Q8_0 : LM_GGML_TYPE_F16;
    // llama.cpp's file types: mostly Q8_0, mostly half precision.
    lm_gguf_set_val_u32(g, "general.file_type", matrices == T5Conversion::Matrices::eightBit ? 7 : 1);

    lm_gguf_set_val_str(g, "tokenizer.ggml.model", "t5");
    std::vector<const char*> tokens;
    // These pointers borrow from `vocabulary.tokens`, which must not change until the array has
    // been handed over.
    for (const auto& t : vocabulary.tokens) tokens.push_back(t.c_str());
    lm_gguf_set_arr_str(g, "tokenizer.ggml.tokens", tokens.data(), tokens.size());
    lm_gguf_set_arr_data(g, "tokenizer.ggml.scores", LM_GGUF_TYPE_FLOAT32, vocabulary.scores.data(),
                         vocabulary.scores.size());
    lm_gguf_set_arr_data(g, "tokenizer.ggml.token_type", LM_GGUF_TYPE_INT32, vocabulary.types.data(),
                         vocabulary.types.size());
    if (!vocabulary.charsmap.empty())
        lm_gguf_set_arr_data(g, "tokenizer.ggml.precompiled_charsmap", LM_GGUF_TYPE_UINT8, vocabulary.charsmap.data(),
                             vocabulary.charsmap.size());
    lm_gguf_set_val_bool(g, "tokenizer.ggml.add_space_prefix", true);
    lm_gguf_set_val_bool(g, "tokenizer.ggml.remove_extra_whitespaces", true);
    // T5 expects its input to end with the end token and to have no start token.
    lm_gguf_set_val_bool(g, "tokenizer.ggml.add_bos_token", false);
    lm_gguf_set_val_bool(g, "tokenizer.ggml.add_eos_token", true);
    lm_gguf_set_val_u32(g, "tokenizer.ggml.eos_token_id", t5Number(config, "eos_token_id", 1));
    lm_gguf_set_val_u32(g, "tokenizer.ggml.padding_token_id", t5Number(config, "pad_token_id", 0));
    lm_gguf_set_val_u32(g, "tokenizer.ggml.unknown_token_id", vocabulary.unknown);

    struct Planned {
        const SafeTensors::Tensor* source;
        lm_ggml_type type;
    };
    // The entry at index i must describe the tensor with index i in `g`, because the writing loop
    // looks up offsets by that index.
    std::vector<Planned> planned;
    const auto& sources = weights->tensors();
    // With `no_alloc` the context holds only tensor descriptions and no weights. One overhead per
    // source tensor is enough, since skipped ones use none.
    lm_ggml_init_params params{
        .mem_size = (sources.size() + 1) * lm_ggml_tensor_overhead(), .mem_buffer = nullptr, .no_alloc = true};
    std::unique_ptr<lm_ggml_context, GgmlDeleter> shapes(lm_ggml_init(params));
    std::size_t total = 0;
    bool hasEmbedding = false;
    // gguf aborts the program on a name given twice or cut to its bound: a hostile file's
    // names ("wi" beside "wi_1", a block number of a hundred digits) are refused here.
    std::set<std::string> targets;
    for (const auto& [name, s] : sources) {
        auto target = t5TensorName(name);
        if (!target) continue;
        // A name as long as the bound is refused too, because the terminating zero needs a place.
        if (target->size() >= LM_GGML_MAX_NAME || !targets.insert(*target).second)
            t5Fail("model.safetensors: Tensor " + name + " passt nicht zu T5");
        if (s.shape.empty() || s.shape.size() > 2) t5Fail("model.safetensors: Form von " + name + " ungültig");
        // The norms and the small position biases stay exact; a matrix whose rows do not split
        // into Q8_0's blocks of 32 stays in half precision.
        const bool matrix = s.shape.size() == 2 && !target->ends_with("rel_b.weight");
        auto type = matrix ? matrixType : LM_GGML_TYPE_F32;
        // A row of 768 splits into 24 blocks and stays Q8_0; a row of 1000 leaves a remainder of 8
        // and falls back to half precision.
        if (type == LM_GGML_TYPE_Q8_0 && s.shape.back() % lm_ggml_blck_size(type) != 0) type = LM_GGML_TYPE_F16;
        // ggml names the row length first, the reverse of the source: a shape of [32128, 768]
        // becomes {768, 32128}. The order of the values in memory is the same, so the data needs
        // no transposing.
        std::int64_t ne[2] = {s.shape.back(), s.shape.size() == 2 ? s.shape.front() : 1};
        auto* tensor = lm_ggml_new_tensor(shapes.get(), type, int(s.shape.size()), ne);
        lm_ggml_set_name(tensor, target->c_str());
        // The offsets in the file follow from type and shape, so both must be final here. This
        // call and the `push_back` below belong together: skipping one of them would shift each
        // later tensor's index.
        lm_gguf_add_tensor(g, tensor);
        planned.push_back({&s, type});
        total += s.count;
        // The rows must equal the vocabulary size, to which the token list was padded, so that
        // each token id has its row.
        if (*target == "token_embd.weight") {
            hasEmbedding = true;
            if (s.shape.size() != 2 || std::uint64_t(s.shape[0]) != vocabularySize ||
                std::uint64_t(s.shape[1]) != embedding)
                t5Fail("model.safetensors: Einbettung passt nicht zu config.json");
        }
    }
    if (!hasEmbedding) t5Fail("model.safetensors ohne „shared.weight“");

    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(output.c_str(), "wb"), &std::fclose);
    if (!out) t5Fail(output.string() + " nicht schreibbar");
    auto failWrite = [&] { t5Fail(output.string() + " nicht schreibbar (Platte voll?)"); };
    // Passing true writes the metadata only; the loop below appends the data itself, converting
    // one tensor at a time so that the whole model never has to be held in its new form.
    if (!lm_gguf_write_to_file_ptr(g, out.get(), true)) failWrite();
    // The metadata ends padded to the alignment; the tensors' offsets count from there.
    const auto dataStart = std::size_t(std::ftell(out.get()));
    std::vector<char> zeros(64, 0);
    std::size_t written = 0;
    // Kept outside the loop so that their memory is reused from tensor to tensor.
    std::vector<std::uint16_t> halves;
    std::vector<float> floats;
    std::vector<std::uint8_t> blocks;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const auto& [s, type] = planned[i];
        const auto at = dataStart + lm_gguf_get_tensor_offset(g, std::int64_t(i));
        const auto position = std::size_t(std::ftell(out.get()));
        // The first test guards the unsigned subtraction, which would wrap if more had been
        // written than the table allows for. A gap larger than the zero buffer also means that
        // data and table disagree.
        if (at < position || at - position > zeros.size()) failWrite();
        // Fills the gap up to the tensor's aligned offset. With GGUF's default alignment of 32, a
        // norm of 10 floats takes 40 bytes, the next tensor starts at 64, and 24 zeros go between.
        if (std::fwrite(zeros.data(), 1, at - position, out.get()) != at - position) failWrite();
        if (type == LM_GGML_TYPE_Q8_0) {
            // The project's one Q8_0 quantiser (ggml's blocks, as Whisper's files use them): rows
            // are whole blocks here, so the tensor quantises as one run.
            floats.resize(s->count);
            for (std::size_t k = 0; k < s->count; ++k) floats[k] = s->at(k);
            quantiseQ8(floats, blocks);
            if (std::fwrite(blocks.data(), 1, blocks.size(), out.get()) != blocks.size()) failWrite();
        } else if (type == LM_GGML_TYPE_F16) {
            halves.resize(s->count);
            for (std::size_t k = 0; k < s->count; ++k) halves[k] = lm_ggml_fp32_to_fp16(s->at(k));
            // `fwrite` counts items and not bytes, so with an item size of 2 the result is
            // compared with the number of values.
            if (std::fwrite(halves.data(), 2, halves.size(), out.get()) != halves.size()) failWrite();
        } else {
            floats.resize(s->count);
            for (std::size_t k = 0; k < s->count; ++k) floats[k] = s->at(k);
            if (std::fwrite(floats.data(), 4, floats.size(), out.get()) != floats.size()) failWrite();
        }
        written += s->count;
        // Called once per tensor, weighted by values and not by bytes: tensors of 300 and 100
        // values report 0.75 and then 1. The check of `total` avoids a division by zero.
        if (progress && total > 0) progress(double(written) / double(total));
    }
    // The last bytes may still sit in the stream's buffer, and the result of the closing `fclose`
    // is discarded by the smart pointer. Without this flush a full disk could go unnoticed and a
    // cut-off file pass as finished.
    if (std::fflush(out.get()) != 0) failWrite();
}

} // namespace

} // namespace kelvane
