/*
 * Converts small Whisper folders in the Hub layout to ggml files and checks the result from two
 * sides. The output goes through the program's own check and model loading, and it is also parsed
 * by an independent reader, so that header values, mel filters, tokens, shapes and single weights
 * can be compared with what the fixture wrote. Further tests cover Q8_0 output and half and brain
 * float input. The last one damages a freshly written folder in one way per case and expects a
 * SpeechModelError whose German text names that damage.
 */
#include "platform/speech/WhisperConversion.hpp"

#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/speech/WhisperGgmlFile.hpp"
#include "core/util/JSON.hpp"
#include "platform/speech/HubWhisperFolder.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/WhisperModel.hpp"
#include "platform/speech/WhisperModels.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using nlohmann::json;
using test::HubFolder;

// One tensor as stored: `ne` keeps ggml's order, fastest-varying dimension first, and `data` the
// raw bytes. `type` is ggml's number: 0 for single precision, 1 for half, 8 for Q8_0.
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

// Reads strictly from front to back through one shared offset, so the order of the reads is the
// file layout: magic, eleven header values, mel filters, length-prefixed tokens, then tensors.
// Moving one read shifts everything after it.
GgmlFile readGgml(const fs::path& path)
{
    auto bytes = test::readText(path);
    std::size_t at = 0;
    auto get = [&](void* out, std::size_t n) {
        // Checked before the copy, so a file that ends early fails the test by exception instead
        // of reading past the buffer.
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
    // Declarators in one declaration are initialised left to right, so bands is surely read before
    // bins. The same holds for dims and length below.
    const int bands = i32(), bins = i32();
    f.filters.resize(std::size_t(bands * bins));
    get(f.filters.data(), f.filters.size() * 4);
    const int count = i32();
    for (int i = 0; i < count; ++i) {
        std::string t(std::size_t(i32()), '\0');
        get(t.data(), t.size());
        f.tokens.push_back(t);
    }
    // The file has no tensor count; tensors follow one another up to the last byte. Stray bytes at
    // the end would be taken for another tensor's header.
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
        // Q8_0 stores each 32 values in 34 bytes, a two-byte scale and 32 one-byte integers. So
        // 1024 values take 1024 / 32 * 34 = 1088 bytes, against 2048 in half and 4096 in single
        // precision.
        t.data.resize(t.type == 8 ? n / 32 * 34 : n * (t.type == 1 ? 2 : 4));
        get(t.data.data(), t.data.size());
        f.tensors[name] = std::move(t);
    }
    return f;
}

// Takes a flat index in file order, without a range check. It understands half and single
// precision only; a Q8_0 tensor must not be passed, as its values lie in scaled blocks.
float valueAt(const GgmlTensor& t, std::size_t i)
{
    if (t.type == 1) {
        std::uint16_t h;
        // Copied rather than cast, because a char buffer gives no right to read it as another
        // type.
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
    // back() on an empty vector is undefined, so the test must stop here if no progress was
    // reported.
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    WhisperModels::check(dir / "ggml-tiny.bin");
    EXPECT_NO_THROW(WhisperModel model(dir / "ggml-tiny.bin"));

    auto file = readGgml(dir / "ggml-tiny.bin");
    // In whisper.cpp's order: vocabulary, then context, width, heads and layers of the encoder,
    // the same four of the decoder, mel bands and file type. The shapes below repeat several of
    // them, such as {8, 1500} and {8, 448}.
    EXPECT_EQ(file.hyper, (std::vector<std::int32_t>{51865, 1500, 8, 1, 1, 448, 8, 1, 1, 80, 1}));
    EXPECT_EQ(file.filters, whisperMelFilters(80));
    ASSERT_EQ(file.tokens.size(), std::size_t(HubFolder::endOfText));
    // Tokens are expected as the plain text they stand for, with the leading space and in UTF-8.
    EXPECT_EQ(file.tokens[0], " the");
    EXPECT_EQ(file.tokens[1], "ä");
    EXPECT_EQ(file.tokens[2], "!");
    // Whisper's output projection shares the token embedding's weights, so it gets no tensor of
    // its own.
    EXPECT_EQ(file.tensors.count("proj_out.weight"), 0u);

    struct Expect {
        const char* name;
        std::vector<int> ne;
        int type;
    };
    // Dimensions run in reverse to the Hub's: a convolution of 8 outputs, 80 inputs and kernel 3
    // is {3, 80, 8} here. The convolution's bias has a leading 1, which lets ggml repeat it over
    // the time frames, while other biases stay one-dimensional.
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
    // The expected weights follow (index mod 1000) / 1000. Index 8 * 51864 + 7 = 414919 lies in
    // the last row and gives 0.919, so a cut or shifted matrix shows. Half precision rounds by at
    // most 0.00025 there, within the tolerance.
    EXPECT_NEAR(valueAt(file.tensors.at("decoder.token_embedding.weight"), 8 * 51864 + 7), 0.919f, 5e-4);
    for (const auto& e : expected) {
        ASSERT_EQ(file.tensors.count(e.name), 1u) << e.name;
        const auto& t = file.tensors.at(e.name);
        EXPECT_EQ(t.ne, e.ne) << e.name;
        EXPECT_EQ(t.type, e.type) << e.name;
        // Index 7 exists in even the smallest tensor, where it is the last of 8 values.
        EXPECT_NEAR(valueAt(t, 7), 0.007f, 1e-5) << e.name;
        EXPECT_EQ(valueAt(t, 0), 0.0f) << e.name;
    }
}

// The "-q8_0" models come from the same weights: the matrices in ggml's Q8_0, which whisper.cpp
// loads (the real base so converted decodes the sermon in speech_bench), the convolutions in half precision and the
// vectors in single, as whisper.cpp's own quantiser leaves them.
TEST(WhisperConversion, QuantisesTheMatricesAsWhisperCppsQuantiserDoes)
{
    test::TempDir dir;
    // Q8_0 packs each row in blocks of 32 values, so rows of 8 as in the test above could not be
    // quantised. The 32 gives rows that fill whole blocks.
    HubFolder hub(dir / "hub", "F32", 32);
    hub.write();
    WhisperConversion::convert(hub.path, dir / "ggml-tiny-q8_0.bin", {}, true);
    WhisperModels::check(dir / "ggml-tiny-q8_0.bin");
    EXPECT_NO_THROW(WhisperModel model(dir / "ggml-tiny-q8_0.bin"));

    auto file = readGgml(dir / "ggml-tiny-q8_0.bin");
    // ggml's file type for quantised files: quantisation version 2 times 1000, plus 7 for Q8_0.
    EXPECT_EQ(file.hyper.back(), 2007);
    for (const auto& [name, type] : std::vector<std::pair<std::string, int>>{{"encoder.conv1.weight", 1},
                                                                             {"encoder.conv1.bias", 0},
                                                                             {"encoder.positional_embedding", 0},
                                                                             {"decoder.token_embedding.weight", 8},
                                                                             {"encoder.blocks.0.attn.key.weight", 8},
                                                                             {"encoder.blocks.0.mlp.0.weight", 8},
                                                                             {"decoder.ln.bias", 0}}) {
        ASSERT_EQ(file.tensors.count(name), 1u) << name;
        // Only the types are compared, since valueAt cannot unpack Q8_0 blocks.
        EXPECT_EQ(file.tensors.at(name).type, type) << name;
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
        // Brain floats have seven fraction bits, so near 0.005 they lie about 0.00003 apart. The
        // tolerance is therefore wider than the 1e-5 used for the single precision source.
        EXPECT_NEAR(valueAt(file.tensors.at("encoder.blocks.0.attn.query.bias"), 5), 0.005f, 1e-4) << type;
        EXPECT_NO_THROW(WhisperModels::check(dir / "m.bin")) << type;
    }
}

// `count` tensors of one value each, all sharing the file's four bytes of data.
void writeTinyTensors(HubFolder& hub, int count)
{
    std::string text = "{";
    // The longest entry for a million tensors, "t999999" with its comma, has 59 bytes, so the text
    // never has to grow.
    text.reserve(std::size_t(count) * 64);
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += "\"t";
        text += std::to_string(i);
        text += R"(":{"dtype":"F32","shape":[1],"data_offsets":[0,4]})";
    }
    text += '}';
    // A safetensors file starts with the header's length in eight little-endian bytes, then the
    // JSON, then the data. Copying the integer's bytes relies on a little-endian machine.
    std::uint64_t length = text.size();
    test::writeText(hub.path / "model.safetensors",
                    std::string(reinterpret_cast<const char*>(&length), 8) + text + std::string(4, '\0'));
}

TEST(WhisperConversion, RefusesBrokenFilesWithAGermanText)
{
    // `spoil` changes a complete folder after it was written, and `text` is a part of the message
    // that must result.
    struct Case {
        const char* what;
        std::function<void(HubFolder&)> spoil;
        const char* text;
    };
    const Case cases[] = {
        {"no configuration", [](HubFolder& h) { fs::remove(h.path / "config.json"); }, "config.json fehlt"},
        {"no layer count",
         [](HubFolder& h) {
             h.config.erase("encoder_layers");
             test::writeText(h.path / "config.json", h.config.dump());
         },
         "„encoder_layers“ fehlt"},
        {"vocabulary with a gap",
         [](HubFolder& h) {
             auto vocab = HubFolder::vocabulary();
             // Leaves the other ids as they are, so one id in the middle has no token.
             vocab.erase("t7");
             test::writeText(h.path / "vocab.json", vocab.dump());
         },
         "vocab.json ist unvollständig"},
        {"header beyond the file",
         [](HubFolder& h) {
             // Claims a header of 2^30 bytes where only two follow.
             std::uint64_t length = 1u << 30;
             test::writeText(h.path / "model.safetensors",
                             std::string(reinterpret_cast<const char*>(&length), 8) + "{}");
         },
         "Kopf ungültig"},
        {"integer weights",
         [](HubFolder& h) {
             // Shape, range and data agree on eight bytes, so the type alone is wrong.
             json header = {{"x", {{"dtype", "I64"}, {"shape", {1}}, {"data_offsets", {0, 8}}}}};
             auto text = header.dump();
             std::uint64_t length = text.size();
             test::writeText(h.path / "model.safetensors",
                             std::string(reinterpret_cast<const char*>(&length), 8) + text + std::string(8, '\0'));
         },
         "Typ I64"},
        {"range beyond the data",
         [](HubFolder& h) {
             // Four floats match the 16-byte range, but only eight bytes of data follow.
             json header = {{"x", {{"dtype", "F32"}, {"shape", {4}}, {"data_offsets", {0, 16}}}}};
             auto text = header.dump();
             std::uint64_t length = text.size();
             test::writeText(h.path / "model.safetensors",
                             std::string(reinterpret_cast<const char*>(&length), 8) + text + std::string(8, '\0'));
         },
         "Datenbereich von x ungültig"},
        // 2^31 × 2^31 values of four bytes wrap to 0 bytes, which the empty range matched.
        {"a shape whose bytes wrap",
         [](HubFolder& h) {
             const std::string text =
                 R"({"model.encoder.conv1.weight":{"dtype":"F32","shape":[2147483648,2147483648],"data_offsets":[0,0]}})";
             std::uint64_t length = text.size();
             test::writeText(h.path / "model.safetensors",
                             std::string(reinterpret_cast<const char*>(&length), 8) + text);
         },
         "Form von model.encoder.conv1.weight ungültig"},
        // A million tensors are refused by the header's length before it is parsed.
        {"a header of a million tensors", [](HubFolder& h) { writeTinyTensors(h, 1000000); }, "Kopf zu groß"},
        {"more tensors than a model has", [](HubFolder& h) { writeTinyTensors(h, 20000); },
         "zu viele Tensoren (20000, höchstens 16384)"},
        {"mel bands beyond any model",
         [](HubFolder& h) {
             h.config["num_mel_bins"] = 1 << 20;
             test::writeText(h.path / "config.json", h.config.dump());
         },
         "„num_mel_bins“ fehlt oder ist ungültig"},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps one case's damage out of the next.
        test::TempDir dir;
        HubFolder hub(dir / "hub");
        hub.write();
        c.spoil(hub);
        try {
            WhisperConversion::convert(hub.path, dir / "m.bin");
            // Reached only if convert returned; the failure is recorded and the remaining cases
            // still run.
            ADD_FAILURE() << c.what << ": converted";
        } catch (const SpeechModelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.what << ": " << e.what();
            // rfind from position 0 can match only at the start, so this tests for the prefix.
            EXPECT_EQ(std::string(e.what()).rfind("Whisper-Umwandlung: ", 0), 0u) << e.what();
        }
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
