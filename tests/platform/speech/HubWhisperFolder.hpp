/*
 * Builds a tiny Whisper model folder in the Hugging Face layout for tests that read or convert
 * one. The constructor fills the configuration and a list of tensor names and shapes; write() then
 * turns both into files, with safetensors() producing the weights from that list. Changes to the
 * configuration must therefore come before write(). The costly parts are kept between calls, so
 * many tests can write such a folder cheaply.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/speech/WhisperGgmlFile.hpp"
#include "support/TestSupport.hpp"

namespace kelvane::test {

// A Hugging Face openai/whisper-* folder with a model too small to say anything (`width` wide, 8
// unless a test needs whole blocks of 32 to quantise): the hub's file
// names, keys and tensor names, each tensor filled with its index so the values can be traced.
struct HubFolder {
    static constexpr int state = 8, layers = 1, tokens = 51865, endOfText = 50257;

    // "F32" and "F16" are written as such; any other type name takes the path that keeps the upper
    // 16 bits of each float. The name goes into the header as given.
    explicit HubFolder(const std::filesystem::path& folder, std::string weightType = "F32", int width = state)
        : path(folder), type(std::move(weightType))
    {
        std::filesystem::create_directories(path);
        config = {{"vocab_size", tokens},     {"max_source_positions", 1500}, {"max_target_positions", 448},
                  {"d_model", width},         {"encoder_attention_heads", 1}, {"decoder_attention_heads", 1},
                  {"encoder_layers", layers}, {"decoder_layers", layers},     {"num_mel_bins", 80},
                  {"eos_token_id", endOfText}};
        auto attention = [&](const std::string& p) {
            for (auto* part : {"q_proj", "k_proj", "v_proj", "out_proj"}) {
                add(p + "." + part + ".weight", {width, width});
                // Whisper's key projection has no bias. The conversion to std::string makes this
                // compare the text, not two pointers.
                if (std::string(part) != "k_proj") add(p + "." + part + ".bias", {width});
            }
        };
        auto block = [&](const std::string& p, bool decoder) {
            attention(p + ".self_attn");
            add(p + ".self_attn_layer_norm.weight", {width});
            add(p + ".self_attn_layer_norm.bias", {width});
            // A decoder block has a second attention, over the encoder's output, with a norm of
            // its own.
            if (decoder) {
                attention(p + ".encoder_attn");
                add(p + ".encoder_attn_layer_norm.weight", {width});
                add(p + ".encoder_attn_layer_norm.bias", {width});
            }
            add(p + ".fc1.weight", {4 * width, width});
            add(p + ".fc1.bias", {4 * width});
            add(p + ".fc2.weight", {width, 4 * width});
            add(p + ".fc2.bias", {width});
            add(p + ".final_layer_norm.weight", {width});
            add(p + ".final_layer_norm.bias", {width});
        };
        add("model.encoder.conv1.weight", {width, 80, 3});
        add("model.encoder.conv1.bias", {width});
        add("model.encoder.conv2.weight", {width, width, 3});
        add("model.encoder.conv2.bias", {width});
        add("model.encoder.embed_positions.weight", {1500, width});
        add("model.encoder.layer_norm.weight", {width});
        add("model.encoder.layer_norm.bias", {width});
        add("model.decoder.embed_tokens.weight", {tokens, width});
        add("model.decoder.embed_positions.weight", {448, width});
        add("model.decoder.layer_norm.weight", {width});
        add("model.decoder.layer_norm.bias", {width});
        add("proj_out.weight", {tokens, width});
        for (int i = 0; i < layers; ++i) {
            block("model.encoder.layers." + std::to_string(i), false);
            block("model.decoder.layers." + std::to_string(i), true);
        }
    }

    void add(const std::string& name, std::vector<std::int64_t> shape) { shapes.emplace_back(name, std::move(shape)); }

    // The byte-level forms: "Ġ" is the blank, "Ã¤" the two bytes of "ä".
    static nlohmann::json vocabulary()
    {
        auto vocab = nlohmann::json::object();
        vocab["Ġthe"] = 0;
        vocab["Ã¤"] = 1;
        vocab["!"] = 2;
        // Fills the gaps so that each id up to the end-of-text token has its own text. That makes
        // 50258 entries, fewer than the 51865 rows of the embedding; the ids above have no entry.
        for (int i = 3; i < endOfText; ++i) vocab["t" + std::to_string(i)] = i;
        vocab["<|endoftext|>"] = endOfText;
        return vocab;
    }

    void write() const
    {
        // Built once: fifty thousand entries cost seconds under the sanitizers.
        static const std::string vocab = vocabulary().dump();
        static std::map<std::string, std::string> weights;
        test::writeText(path / "config.json", config.dump());
        test::writeText(path / "vocab.json", vocab);
        // The key is the type and the width, such as "F32/8", because the constructor derives the
        // shapes from the width alone. Tensors added by hand are not part of it.
        auto& file = weights[type + "/" + config["d_model"].dump()];
        if (file.empty()) file = safetensors();
        test::writeText(path / "model.safetensors", file);
    }

    // Lays the tensors one after another in list order and records where each begins and ends. The
    // result is the header's length, the header as JSON, then the data.
    std::string safetensors() const
    {
        nlohmann::json header = nlohmann::json::object();
        std::string data;
        // The double braces make an object; with single ones the JSON library would build an array
        // of two strings.
        header["__metadata__"] = {{"format", "pt"}};
        for (const auto& [name, shape] : shapes) {
            std::size_t count = 1;
            for (auto n : shape) count *= std::size_t(n);
            const auto begin = data.size();
            if (type == "F32") {
                std::vector<float> values(count);
                // The position within the tensor modulo 1000, in thousandths: element 1234 becomes
                // 0.234. This keeps the values below 1 at any size.
                for (std::size_t i = 0; i < count; ++i) values[i] = float(i % 1000) / 1000.0f;
                data.append(reinterpret_cast<const char*>(values.data()), count * 4);
            } else {
                std::vector<std::uint16_t> values(count);
                for (std::size_t i = 0; i < count; ++i) {
                    const float v = float(i % 1000) / 1000.0f;
                    // The upper half of a float is its bfloat16 form, cut off and not rounded: 0.5
                    // is 0x3F000000 and becomes 0x3F00.
                    values[i] = type == "F16" ? toHalf(v) : std::uint16_t(std::bit_cast<std::uint32_t>(v) >> 16);
                }
                data.append(reinterpret_cast<const char*>(values.data()), count * 2);
            }
            // Offsets count from the start of the data, not of the file, so they do not depend on
            // the header's length.
            header[name] = {{"dtype", type}, {"shape", shape}, {"data_offsets", {begin, data.size()}}};
        }
        auto text = header.dump();
        std::uint64_t length = text.size();
        // The format wants the length as eight little-endian bytes, which is how a little-endian
        // machine holds it in memory.
        return std::string(reinterpret_cast<const char*>(&length), 8) + text + data;
    }

    std::filesystem::path path;
    std::string type;
    nlohmann::json config;
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> shapes;
};

} // namespace kelvane::test
