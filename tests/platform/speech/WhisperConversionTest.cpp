#include "platform/speech/WhisperConversion.hpp"

#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/speech/WhisperGgmlFile.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/WhisperModel.hpp"
#include "platform/speech/WhisperModels.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using nlohmann::json;

// A Hugging Face openai/whisper-* folder with a model too small to say anything: the hub's file
// names, keys and tensor names, each tensor filled with its index so the values can be traced.
struct HubFolder {
    static constexpr int state = 8, layers = 1, vocabulary = 51865, endOfText = 50257;

    explicit HubFolder(const fs::path& folder, std::string weightType = "F32") : path(folder), type(std::move(weightType))
    {
        fs::create_directories(path);
        config = {{"vocab_size", vocabulary},
                  {"max_source_positions", 1500},
                  {"max_target_positions", 448},
                  {"d_model", state},
                  {"encoder_attention_heads", 1},
                  {"decoder_attention_heads", 1},
                  {"encoder_layers", layers},
                  {"decoder_layers", layers},
                  {"num_mel_bins", 80},
                  {"eos_token_id", endOfText}};
        // The byte-level forms: "Ġ" is the blank, "Ã¤" the two bytes of "ä".
        vocab = json::object();
        vocab["Ġthe"] = 0;
        vocab["Ã¤"] = 1;
        vocab["!"] = 2;
        for (int i = 3; i < endOfText; ++i) vocab["t" + std::to_string(i)] = i;
        vocab["<|endoftext|>"] = endOfText;
        auto attention = [&](const std::string& p) {
            for (auto* part : {"q_proj", "k_proj", "v_proj", "out_proj"}) {
                add(p + "." + part + ".weight", {state, state});
                if (std::string(part) != "k_proj") add(p + "." + part + ".bias", {state});
            }
        };
        auto block = [&](const std::string& p, bool decoder) {
            attention(p + ".self_attn");
            add(p + ".self_attn_layer_norm.weight", {state});
            add(p + ".self_attn_layer_norm.bias", {state});
            if (decoder) {
                attention(p + ".encoder_attn");
                add(p + ".encoder_attn_layer_norm.weight", {state});
                add(p + ".encoder_attn_layer_norm.bias", {state});
            }
            add(p + ".fc1.weight", {4 * state, state});
            add(p + ".fc1.bias", {4 * state});
            add(p + ".fc2.weight", {state, 4 * state});
            add(p + ".fc2.bias", {state});
            add(p + ".final_layer_norm.weight", {state});
            add(p + ".final_layer_norm.bias", {state});
        };
        add("model.encoder.conv1.weight", {state, 80, 3});
        add("model.encoder.conv1.bias", {state});
        add("model.encoder.conv2.weight", {state, state, 3});
        add("model.encoder.conv2.bias", {state});
        add("model.encoder.embed_positions.weight", {1500, state});
        add("model.encoder.layer_norm.weight", {state});
        add("model.encoder.layer_norm.bias", {state});
        add("model.decoder.embed_tokens.weight", {vocabulary, state});
        add("model.decoder.embed_positions.weight", {448, state});
        add("model.decoder.layer_norm.weight", {state});
        add("model.decoder.layer_norm.bias", {state});
        add("proj_out.weight", {vocabulary, state});
        for (int i = 0; i < layers; ++i) {
            block("model.encoder.layers." + std::to_string(i), false);
            block("model.decoder.layers." + std::to_string(i), true);
        }
    }

    void add(const std::string& name, std::vector<std::int64_t> shape) { shapes.emplace_back(name, std::move(shape)); }

    void write()
    {
        test::writeText(path / "config.json", config.dump());
        test::writeText(path / "vocab.json", vocab.dump());
        json header = json::object();
        std::string data;
        header["__metadata__"] = {{"format", "pt"}};
        for (const auto& [name, shape] : shapes) {
            std::size_t count = 1;
            for (auto n : shape) count *= std::size_t(n);
            const auto begin = data.size();
            if (type == "F32") {
                std::vector<float> values(count);
                for (std::size_t i = 0; i < count; ++i) values[i] = float(i % 1000) / 1000.0f;
                data.append(reinterpret_cast<const char*>(values.data()), count * 4);
            } else {
                std::vector<std::uint16_t> values(count);
                for (std::size_t i = 0; i < count; ++i) {
                    const float v = float(i % 1000) / 1000.0f;
                    values[i] = type == "F16" ? toHalf(v) : std::uint16_t(std::bit_cast<std::uint32_t>(v) >> 16);
                }
                data.append(reinterpret_cast<const char*>(values.data()), count * 2);
            }
            header[name] = {{"dtype", type}, {"shape", shape}, {"data_offsets", {begin, data.size()}}};
        }
        auto text = header.dump();
        std::uint64_t length = text.size();
        std::string file(reinterpret_cast<const char*>(&length), 8);
        test::writeText(path / "model.safetensors", file + text + data);
    }

    fs::path path;
    std::string type;
    json config;
    json vocab;
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> shapes;
};

struct GgmlTensor {
    std::vector<int> ne;
    int type = -1;
    std::vector<char> data;
};

struct GgmlFile {
    std::vector<std::int32_t> hyper;
    std::vector<float> filters;
    std::vector<std::string> tokens;
    std::map<std::string, GgmlTensor> tensors;
};

GgmlFile readGgml(const fs::path& path)
{
    auto bytes = test::readText(path);
    std::size_t at = 0;
    auto get = [&](void* out, std::size_t n) {
        if (at + n > bytes.size()) throw std::runtime_error("short file");
        std::memcpy(out, bytes.data() + at, n);
        at += n;
    };
    auto i32 = [&] {
        std::int32_t v;
        get(&v, 4);
        return v;
    };
    GgmlFile f;
    if (std::uint32_t(i32()) != 0x67676d6c) throw std::runtime_error("magic");
    for (int i = 0; i < 11; ++i) f.hyper.push_back(i32());
    const int bands = i32(), bins = i32();
    f.filters.resize(std::size_t(bands * bins));
    get(f.filters.data(), f.filters.size() * 4);
    const int count = i32();
    for (int i = 0; i < count; ++i) {
        std::string t(std::size_t(i32()), '\0');
        get(t.data(), t.size());
        f.tokens.push_back(t);
    }
    while (at < bytes.size()) {
        const int dims = i32(), length = i32();
        GgmlTensor t;
        t.type = i32();
        std::size_t n = 1;
        for (int d = 0; d < dims; ++d) {
            t.ne.push_back(i32());
            n *= std::size_t(t.ne.back());
        }
        std::string name(std::size_t(length), '\0');
        get(name.data(), name.size());
        t.data.resize(n * (t.type == 1 ? 2 : 4));
        get(t.data.data(), t.data.size());
        f.tensors[name] = std::move(t);
    }
    return f;
}

float valueAt(const GgmlTensor& t, std::size_t i)
{
    if (t.type == 1) {
        std::uint16_t h;
        std::memcpy(&h, t.data.data() + 2 * i, 2);
        return fromHalf(h);
    }
    float v;
    std::memcpy(&v, t.data.data() + 4 * i, 4);
    return v;
}

TEST(WhisperConversion, WritesWhisperCppsFileThatWhisperCppLoads)
{
    test::TempDir dir;
    HubFolder hub(dir / "hub");
    hub.write();
    std::vector<double> fractions;
    WhisperConversion::convert(hub.path, dir / "ggml-tiny.bin", [&](double f) { fractions.push_back(f); });
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    WhisperModels::check(dir / "ggml-tiny.bin");
    EXPECT_NO_THROW(WhisperModel model(dir / "ggml-tiny.bin"));

    auto file = readGgml(dir / "ggml-tiny.bin");
    EXPECT_EQ(file.hyper, (std::vector<std::int32_t>{51865, 1500, 8, 1, 1, 448, 8, 1, 1, 80, 1}));
    EXPECT_EQ(file.filters, whisperMelFilters(80));
    ASSERT_EQ(file.tokens.size(), std::size_t(HubFolder::endOfText));
    EXPECT_EQ(file.tokens[0], " the");
    EXPECT_EQ(file.tokens[1], "ä");
    EXPECT_EQ(file.tokens[2], "!");
    EXPECT_EQ(file.tensors.count("proj_out.weight"), 0u);

    struct Expect {
        const char* name;
        std::vector<int> ne;
        int type;
    };
    static const Expect expected[] = {
        {"encoder.conv1.weight", {3, 80, 8}, 1},
        {"encoder.conv1.bias", {1, 8}, 0},
        {"encoder.positional_embedding", {8, 1500}, 0},
        {"decoder.positional_embedding", {8, 448}, 0},
        {"decoder.token_embedding.weight", {8, 51865}, 1},
        {"encoder.ln_post.weight", {8}, 0},
        {"decoder.ln.bias", {8}, 0},
        {"encoder.blocks.0.attn.key.weight", {8, 8}, 1},
        {"encoder.blocks.0.attn_ln.weight", {8}, 0},
        {"encoder.blocks.0.mlp.0.weight", {8, 32}, 1},
        {"encoder.blocks.0.mlp.2.bias", {8}, 0},
        {"encoder.blocks.0.mlp_ln.bias", {8}, 0},
        {"decoder.blocks.0.cross_attn.query.bias", {8}, 0},
        {"decoder.blocks.0.cross_attn_ln.weight", {8}, 0},
        {"decoder.blocks.0.attn.out.weight", {8, 8}, 1},
    };
    EXPECT_NEAR(valueAt(file.tensors.at("decoder.token_embedding.weight"), 8 * 51864 + 7), 0.919f, 5e-4);
    for (const auto& e : expected) {
        ASSERT_EQ(file.tensors.count(e.name), 1u) << e.name;
        const auto& t = file.tensors.at(e.name);
        EXPECT_EQ(t.ne, e.ne) << e.name;
        EXPECT_EQ(t.type, e.type) << e.name;
        EXPECT_NEAR(valueAt(t, 7), 0.007f, 1e-5) << e.name;
        EXPECT_EQ(valueAt(t, 0), 0.0f) << e.name;
    }
}

TEST(WhisperConversion, ReadsHalfAndBrainFloatWeights)
{
    for (const char* type : {"F16", "BF16"}) {
        test::TempDir dir;
        HubFolder hub(dir / "hub", type);
        hub.write();
        WhisperConversion::convert(hub.path, dir / "m.bin");
        auto file = readGgml(dir / "m.bin");
        EXPECT_NEAR(valueAt(file.tensors.at("encoder.blocks.0.attn.query.bias"), 5), 0.005f, 1e-4) << type;
        EXPECT_NO_THROW(WhisperModels::check(dir / "m.bin")) << type;
    }
}

TEST(WhisperConversion, RefusesBrokenFilesWithAGermanText)
{
    struct Case {
        const char* what;
        std::function<void(HubFolder&)> spoil;
        const char* text;
    };
    const Case cases[] = {
        {"no configuration", [](HubFolder& h) { fs::remove(h.path / "config.json"); }, "config.json fehlt"},
        {"no layer count", [](HubFolder& h) {
             h.config.erase("encoder_layers");
             test::writeText(h.path / "config.json", h.config.dump());
         }, "„encoder_layers“ fehlt"},
        {"vocabulary with a gap", [](HubFolder& h) {
             h.vocab.erase("t7");
             test::writeText(h.path / "vocab.json", h.vocab.dump());
         }, "vocab.json ist unvollständig"},
        {"header beyond the file", [](HubFolder& h) {
             std::uint64_t length = 1u << 30;
             test::writeText(h.path / "model.safetensors", std::string(reinterpret_cast<const char*>(&length), 8) + "{}");
         }, "Kopf ungültig"},
        {"integer weights", [](HubFolder& h) {
             json header = {{"x", {{"dtype", "I64"}, {"shape", {1}}, {"data_offsets", {0, 8}}}}};
             auto text = header.dump();
             std::uint64_t length = text.size();
             test::writeText(h.path / "model.safetensors",
                             std::string(reinterpret_cast<const char*>(&length), 8) + text + std::string(8, '\0'));
         }, "Typ I64"},
        {"range beyond the data", [](HubFolder& h) {
             json header = {{"x", {{"dtype", "F32"}, {"shape", {4}}, {"data_offsets", {0, 16}}}}};
             auto text = header.dump();
             std::uint64_t length = text.size();
             test::writeText(h.path / "model.safetensors",
                             std::string(reinterpret_cast<const char*>(&length), 8) + text + std::string(8, '\0'));
         }, "Datenbereich von x ungültig"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        HubFolder hub(dir / "hub");
        hub.write();
        c.spoil(hub);
        try {
            WhisperConversion::convert(hub.path, dir / "m.bin");
            ADD_FAILURE() << c.what << ": converted";
        } catch (const SpeechModelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("Whisper-Umwandlung: ", 0), 0u) << e.what();
        }
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
