/*
 * Builds the model folder in three steps: the configuration, the vocabulary, then a table of
 * tensor shapes that is filled with numbers and packed into one safetensors file. The sizes are
 * set once at the top of the function and feed both the configuration and the shapes, so the two
 * cannot drift apart. The random generator has a fixed seed, so the same arguments give the same
 * weights with the same standard library.
 */
#pragma once

// A T5 model of a few thousand random weights in the form the Hugging Face hub publishes
// (config.json, tokenizer.json, model.safetensors): what the conversion and llama.cpp run
// without a real model's download. Its "translations" are noise, but every step is the real one.

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestSupport.hpp"

namespace kelvane::test {

// `layers` (in the encoder and in the decoder) and `width` (d_model) larger than the defaults
// for what only shows with more than one layer or with rows llama.cpp's eight-bit blocks
// (32 values) divide.
inline void writeTinyT5(const std::filesystem::path& folder, int layers = 1, int width = 16)
{
    std::filesystem::create_directories(folder);
    // `vocab` must be at least the number of pieces below: 4 + 26 + 6 = 36 of the 64 rows have a
    // token. The attention width is heads * kv = 16 and does not follow `width`.
    const int model = width, heads = 2, kv = 8, ff = 32, vocab = 64, buckets = 32;
    writeText(folder / "config.json", nlohmann::json{{"model_type", "t5"},
                                                     {"vocab_size", vocab},
                                                     {"d_model", model},
                                                     {"d_kv", kv},
                                                     {"d_ff", ff},
                                                     {"num_heads", heads},
                                                     {"num_layers", layers},
                                                     {"num_decoder_layers", layers},
                                                     {"relative_attention_num_buckets", buckets},
                                                     {"layer_norm_epsilon", 1e-6},
                                                     {"decoder_start_token_id", 0},
                                                     {"eos_token_id", 1},
                                                     {"pad_token_id", 0},
                                                     {"feed_forward_proj", "gated-gelu"}}
                                          .dump());
    // A piece's position is its id, so the first three must stay in this order to match the pad,
    // end and unknown ids given in the two JSON files. `json::array` is needed because a plain
    // list of string-first pairs would become an object.
    nlohmann::json pieces = nlohmann::json::array({{"<pad>", 0.0}, {"</s>", 0.0}, {"<unk>", 0.0}, {"\u2581", -2.0}});
    for (char c = 'a'; c <= 'z'; ++c) pieces.push_back({std::string(1, c), -3.0});
    // Whole words score better than their letters: "the" with its word mark costs -1, spelled out
    // it costs -2 - 3 * 3 = -11, so the word wins.
    for (const char* word : {"\u2581Gott", "\u2581die", "\u2581der", "\u2581und", "\u2581God", "\u2581the"})
        pieces.push_back({word, -1.0});
    writeText(folder / "tokenizer.json",
              nlohmann::json{{"normalizer", nullptr},
                             {"added_tokens",
                              {{{"id", 0}, {"content", "<pad>"}, {"special", true}},
                               {{"id", 1}, {"content", "</s>"}, {"special", true}},
                               {{"id", 2}, {"content", "<unk>"}, {"special", true}}}},
                             {"model", {{"type", "Unigram"}, {"unk_id", 2}, {"vocab", pieces}}}}
                  .dump());

    // A sorted map, so the order of the names fixes both the place of each tensor in the file and
    // the random numbers it gets.
    std::map<std::string, std::vector<int>> shapes;
    // Shapes are rows by columns, output size first: q, k and v go from the model width to heads *
    // kv, and o goes back.
    auto attention = [&](const std::string& prefix, bool bias) {
        for (const char* p : {"q", "k", "v"}) shapes[prefix + p + ".weight"] = {heads * kv, model};
        shapes[prefix + "o.weight"] = {model, heads * kv};
        if (bias) shapes[prefix + "relative_attention_bias.weight"] = {buckets, heads};
    };
    // Two input matrices, because the configuration asks for a gated feed-forward; an ungated one
    // would have a single `wi`.
    auto feedForward = [&](const std::string& prefix) {
        shapes[prefix + "DenseReluDense.wi_0.weight"] = {ff, model};
        shapes[prefix + "DenseReluDense.wi_1.weight"] = {ff, model};
        shapes[prefix + "DenseReluDense.wo.weight"] = {model, ff};
        shapes[prefix + "layer_norm.weight"] = {model};
    };
    shapes["shared.weight"] = {vocab, model};
    shapes["lm_head.weight"] = {vocab, model};
    for (int layer = 0; layer < layers; ++layer) {
        const auto block = "encoder.block." + std::to_string(layer) + ".";
        // T5 keeps the relative position table in the first block and shares it with the later
        // ones, so further layers must not bring their own.
        attention(block + "layer.0.SelfAttention.", layer == 0);
        shapes[block + "layer.0.layer_norm.weight"] = {model};
        feedForward(block + "layer.1.");
    }
    shapes["encoder.final_layer_norm.weight"] = {model};
    for (int layer = 0; layer < layers; ++layer) {
        const auto block = "decoder.block." + std::to_string(layer) + ".";
        attention(block + "layer.0.SelfAttention.", layer == 0);
        shapes[block + "layer.0.layer_norm.weight"] = {model};
        // The decoder has the attention to the encoder as an extra step, which moves its
        // feed-forward from layer.1 to layer.2. It has no relative position table.
        attention(block + "layer.1.EncDecAttention.", false);
        shapes[block + "layer.1.layer_norm.weight"] = {model};
        feedForward(block + "layer.2.");
    }
    shapes["decoder.final_layer_norm.weight"] = {model};

    std::mt19937 random(7);
    std::normal_distribution<float> weight(0.0f, 0.3f);
    nlohmann::json header = nlohmann::json::object();
    std::string data;
    for (const auto& [name, shape] : shapes) {
        std::size_t count = 1;
        for (int n : shape) count *= std::size_t(n);
        // Offsets count from the start of the data, not of the file, and the end is exclusive.
        // They must be taken before the values are appended. With the defaults the first tensor
        // has 16 * 16 values and gets 0 to 1024, and the next one starts at 1024.
        header[name] = {{"dtype", "F32"}, {"shape", shape}, {"data_offsets", {data.size(), data.size() + count * 4}}};
        // Matches the final norms as well, since their names end the same way. A scale of 1 leaves
        // the normalised values as they are, and no random number is drawn for it.
        const bool norm = name.ends_with("layer_norm.weight");
        for (std::size_t i = 0; i < count; ++i) {
            float v = norm ? 1.0f : weight(random);
            data.append(reinterpret_cast<const char*>(&v), 4);
        }
    }
    const auto text = header.dump();
    std::string file(8, '\0');
    const std::uint64_t length = text.size();
    // The header length goes in front as eight bytes, lowest first: a length of 300 gives 44, 1
    // and six zeros. It counts the header text alone, without these eight bytes.
    for (int i = 0; i < 8; ++i) file[std::size_t(i)] = char((length >> (8 * i)) & 0xff);
    writeText(folder / "model.safetensors", file + text + data);
}

} // namespace kelvane::test
