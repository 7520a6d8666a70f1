#include "platform/translation/OnDeviceModels.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/util/JSON.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "fakes/FakeHuggingFaceHub.hpp"
#include "platform/translation/LlamaModel.hpp"
#include "platform/translation/T5Conversion.hpp"
#include "platform/translation/TinyT5.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// HF_ENDPOINT for one test, restored after it.
class HubEndpoint {
public:
    explicit HubEndpoint(const std::string& url)
    {
        if (const char* old = std::getenv("HF_ENDPOINT")) saved_ = old;
        ::setenv("HF_ENDPOINT", url.c_str(), 1);
    }
    ~HubEndpoint()
    {
        if (saved_)
            ::setenv("HF_ENDPOINT", saved_->c_str(), 1);
        else
            ::unsetenv("HF_ENDPOINT");
    }
    HubEndpoint(const HubEndpoint&) = delete;
    HubEndpoint& operator=(const HubEndpoint&) = delete;

private:
    std::optional<std::string> saved_;
};

// The hub serving flan-t5-small in the only form this hub has: safetensors and its tokenizer.
struct T5Hub {
    T5Hub()
    {
        test::TempDir source;
        test::writeTinyT5(source.path());
        for (const char* file : {"config.json", "tokenizer.json"})
            hub.addFile("google/flan-t5-small", file, test::readText(source / file), false);
        hub.addFile("google/flan-t5-small", "model.safetensors", test::readText(source / "model.safetensors"));
    }
    test::FakeHuggingFaceHub hub;
};

// The tiny random T5 converted into a GGUF file `name` in `dir`, as the program converts a hub's.
fs::path tinyT5Model(const test::TempDir& dir, const std::string& name = "m.gguf")
{
    test::writeTinyT5(dir / "hub");
    T5Conversion::convert(dir / "hub", dir / name);
    return dir / name;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OnDeviceModels, TheChosenModelIsFlanT5BaseWithTheLanguagesItsVocabularyCanWrite)
{
    test::TempDir dir;
    auto catalog = makeOnDeviceModelCatalog(dir.path());
    auto chosen = catalog->chosen();
    EXPECT_EQ(chosen.name, "google/flan-t5-base");
    EXPECT_EQ(chosen.languages, (std::vector<std::string>{"de", "en", "fr", "ro"}));
    EXPECT_TRUE(chosen.file.empty());
    EXPECT_TRUE(catalog->installed().empty());
}

TEST(OnDeviceModels, InstallConvertsTheHubsT5AndListsItWithItsLanguages)
{
    T5Hub hub;
    HubEndpoint endpoint(hub.hub.url());
    test::TempDir dir;
    auto catalog = makeOnDeviceModelCatalog(dir / "models");
    std::vector<double> fractions;
    catalog->install("google/flan-t5-small", [&](double f) { fractions.push_back(f); }, {});

    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // The model and its language list under its name; nothing of the download is left.
    EXPECT_EQ(namesIn(dir / "models"),
              (std::vector<std::string>{"google--flan-t5-small.gguf", "google--flan-t5-small.languages.json"}));
    auto installed = catalog->installed();
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].name, "google/flan-t5-small");
    EXPECT_EQ(installed[0].languages, (std::vector<std::string>{"de", "en", "fr", "ro"}));
    EXPECT_EQ(installed[0].file, dir / "models" / "google--flan-t5-small.gguf");

    // It runs: every target reported once, by its index.
    auto model = catalog->load(installed[0]);
    EXPECT_EQ(model->name(), "google/flan-t5-small");
    std::vector<std::size_t> reported;
    model->translate("Gott und die Welt", "de", {"en", "fr", "ro"},
                     [&](std::size_t index, OnDeviceOutput) { reported.push_back(index); }, {});
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(OnDeviceModels, AFailedOrStoppedInstallLeavesNoModelAndTheNextOneResumes)
{
    test::TempDir dir;
    auto catalog = makeOnDeviceModelCatalog(dir / "models");
    struct Case {
        const char* what;
        std::function<void(T5Hub&)> prepare;
        std::string name;
        std::string says;
    };
    const std::vector<Case> cases{
        {"unknown", [](T5Hub&) {}, "someone/else", "nicht bekannt"},
        {"refused", [](T5Hub& h) { h.hub.refuse("google/flan-t5-small"); }, "google/flan-t5-small",
         "liefert google/flan-t5-small nicht"},
        {"corrupt", [](T5Hub& h) { h.hub.corruptNextDownload(); }, "google/flan-t5-small", "Prüfsumme"},
        {"larger than the disk",
         [](T5Hub& h) { h.hub.announceSize("google/flan-t5-small", "model.safetensors", 1ull << 40); },
         "google/flan-t5-small", "model.safetensors: zu wenig Platz auf der Platte: 2199,0 GB nötig"},
    };
    for (const auto& c : cases) {
        T5Hub hub;
        c.prepare(hub);
        HubEndpoint endpoint(hub.hub.url());
        try {
            catalog->install(c.name, {}, {});
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_TRUE(catalog->installed().empty()) << c.what;
    }

    // Where the hub cannot be reached the cause is told in German, not in the client's words.
    {
        const std::string gone = test::FakeHTTPServer().url();
        HubEndpoint endpoint(gone);
        try {
            catalog->install("google/flan-t5-small", {}, {});
            ADD_FAILURE() << "installed without a hub";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Hugging Face (" + gone + ") nicht erreichbar: keine Verbindung");
        }
    }

    // Stopped halfway through the weights: the piece stays for the next install, which asks only
    // for the rest.
    T5Hub hub;
    HubEndpoint endpoint(hub.hub.url());
    std::stop_source stop;
    EXPECT_THROW(catalog->install(
                     "google/flan-t5-small",
                     [&](double f) {
                         if (f > 0.2) stop.request_stop();
                     },
                     stop.get_token()),
                 std::runtime_error);
    EXPECT_TRUE(catalog->installed().empty());
    catalog->install("google/flan-t5-small", {}, {});
    EXPECT_EQ(catalog->installed().size(), 1u);
    bool resumed = false;
    for (const auto& r : hub.hub.server.requests()) resumed = resumed || r.header("range").starts_with("bytes=");
    EXPECT_TRUE(resumed);
}

// A GGUF file as a hostile hub may list it, with its right hash: "GGUF" and a header cut short.
// It is not taken, and no piece waits for a resume that would fetch nothing and take it again.
TEST(OnDeviceModels, AHubsGgufWhoseHeaderDoesNotReadIsNotInstalled)
{
    test::TempDir source;
    test::FakeHuggingFaceHub hub;
    hub.addFile("Qwen/Qwen2.5-0.5B-Instruct-GGUF", "qwen2.5-0.5b-instruct-q4_k_m.gguf",
                test::readText(tinyT5Model(source)).substr(0, 200));
    HubEndpoint endpoint(hub.url());
    test::TempDir dir;
    auto catalog = makeOnDeviceModelCatalog(dir / "models");
    try {
        catalog->install("Qwen/Qwen2.5-0.5B-Instruct", {}, {});
        ADD_FAILURE() << "installed";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Übersetzungsmodell Qwen--Qwen2.5-0.5B-Instruct.gguf ist keine lesbare "
                                         "GGUF-Datei");
    }
    EXPECT_EQ(namesIn(dir / "models"), std::vector<std::string>{});
    EXPECT_TRUE(catalog->installed().empty());
}

TEST(OnDeviceModels, OnlyModelsWithAReadableLanguageListAreInstalled)
{
    test::TempDir dir;
    tinyT5Model(dir, "a.gguf");
    fs::copy_file(dir / "a.gguf", dir / "b.gguf");
    test::writeText(dir / "a.languages.json", R"({"languages":["de","en"],"name":"someone/a"})");
    test::writeText(dir / "b.languages.json", "{kaputt");
    test::writeText(dir / "c.languages.json", R"({"languages":["de"],"name":"someone/c"})"); // no model
    auto installed = makeOnDeviceModelCatalog(dir.path())->installed();
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].name, "someone/a");
    EXPECT_EQ(installed[0].languages, (std::vector<std::string>{"de", "en"}));
}

TEST(OnDeviceModels, EachLanguageIsServedByTheOfferedModelThenTheKnownOnesThenTheOthers)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> folder;
        // Language -> the name of the first installed model that covers German to it.
        std::map<std::string, std::string> serving;
    };
    const std::vector<std::string> flan{"de", "en", "fr", "ro"};
    const std::vector<std::string> smol{"de", "en", "es", "fr", "it", "pt"};
    const std::vector<Case> cases{
        {"a model put in by hand takes only what the offered one does not write",
         {{"HuggingFaceTB/SmolLM3-3B", smol}, {"google/flan-t5-base", flan}},
         {{"en", "google/flan-t5-base"},
          {"fr", "google/flan-t5-base"},
          {"es", "HuggingFaceTB/SmolLM3-3B"},
          {"ro", "google/flan-t5-base"}}},
        {"without the offered model the one put in serves all it writes",
         {{"HuggingFaceTB/SmolLM3-3B", smol}},
         {{"en", "HuggingFaceTB/SmolLM3-3B"}, {"es", "HuggingFaceTB/SmolLM3-3B"}}},
        {"the offered model before another the catalogue knows",
         {{"google/flan-t5-large", flan}, {"google/flan-t5-base", flan}},
         {{"en", "google/flan-t5-base"}, {"ro", "google/flan-t5-base"}}},
        {"a model the catalogue knows before one it does not",
         {{"HuggingFaceTB/SmolLM3-3B", smol}, {"google/flan-t5-large", flan}},
         {{"en", "google/flan-t5-large"}, {"es", "HuggingFaceTB/SmolLM3-3B"}}},
        {"two the catalogue does not know by name",
         {{"someone/b", {"de", "en"}}, {"someone/a", {"de", "en", "es"}}},
         {{"en", "someone/a"}, {"es", "someone/a"}}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        for (const auto& [name, languages] : c.folder) {
            auto stem = name;
            stem.replace(stem.find('/'), 1, "--");
            test::writeText(dir / (stem + ".gguf"), "GGUF");
            test::writeText(dir / (stem + ".languages.json"),
                            nlohmann::json{{"name", name}, {"languages", languages}}.dump());
        }
        const auto installed = makeOnDeviceModelCatalog(dir.path())->installed();
        ASSERT_EQ(installed.size(), c.folder.size()) << c.what;
        for (const auto& [language, name] : c.serving) {
            auto serving = std::find_if(installed.begin(), installed.end(), [&](const OnDeviceModelInfo& m) {
                return std::count(m.languages.begin(), m.languages.end(), "de") > 0 &&
                       std::count(m.languages.begin(), m.languages.end(), language) > 0;
            });
            ASSERT_NE(serving, installed.end()) << c.what << ": " << language;
            EXPECT_EQ(serving->name, name) << c.what << ": " << language;
        }
    }
}

TEST(LlamaModel, AMissingTruncatedOrForeignFileGivesAGermanErrorAndNoCrash)
{
    test::TempDir dir;
    tinyT5Model(dir, "whole.gguf");
    const auto whole = test::readText(dir / "whole.gguf");
    test::writeText(dir / "truncated.gguf", whole.substr(0, whole.size() / 2));
    test::writeText(dir / "header.gguf", whole.substr(0, 24));
    test::writeText(dir / "garbage.gguf", std::string(4096, '\x5a'));
    // One tensor of shape [32, 0]: gguf's reader divided by the 0 (SIGFPE).
    std::string zero = std::string("GGUF\x03\0\0\0", 8) + std::string("\x01\0\0\0\0\0\0\0", 8) + std::string(8, '\0') +
                       std::string("\x07\0\0\0\0\0\0\0", 8) + "t5.zero" + std::string("\x02\0\0\0", 4) +
                       std::string("\x20\0\0\0\0\0\0\0", 8) + std::string(20, '\0');
    zero.resize(96, '\0');
    test::writeText(dir / "zero.gguf", zero);
    // A header that reads but lies: no layers. llama.cpp's loader asserts on it and aborts.
    std::string lying = whole;
    const auto key = lying.find("t5.block_count");
    ASSERT_NE(key, std::string::npos);
    std::fill_n(lying.begin() + std::ptrdiff_t(key + std::string_view("t5.block_count").size() + 4), 4, '\0');
    test::writeText(dir / "lying.gguf", lying);
    ::setenv("KELVANELIVE_MODEL_CHECK", KELVANE_MODEL_CHECK, 1);
    for (const auto& [file, says] : std::vector<std::pair<std::string, std::string>>{
             {"missing.gguf", "Übersetzungsmodell fehlt"},
             {"truncated.gguf", "beschädigt"},
             {"header.gguf", "beschädigt"},
             {"garbage.gguf", "beschädigt"},
             {"zero.gguf", "beschädigt"},
             {"lying.gguf", "llama.cpp bricht beim Laden ab"},
         }) {
        try {
            LlamaModel model("x", dir / file, {.threads = 1});
            ADD_FAILURE() << file << " loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << file << ": " << e.what();
        }
    }
    // The whole file loads.
    EXPECT_NO_THROW(LlamaModel("x", dir / "whole.gguf", {.threads = 1}));
}

TEST(LlamaModel, StopEndsEverySequenceAndNothingMoreIsReported)
{
    test::TempDir dir;
    tinyT5Model(dir);
    LlamaModel model("x", dir / "m.gguf", {.threads = 1});
    std::stop_source before;
    before.request_stop();
    int calls = 0;
    model.translate(
        "Gott und die Welt", "de", {"en", "fr"}, [&](std::size_t, OnDeviceOutput) { ++calls; }, before.get_token());
    EXPECT_EQ(calls, 0);

    // Stopped from the first report: the others never come.
    std::stop_source during;
    model.translate(
        "Gott und die Welt", "de", {"en", "fr", "ro"},
        [&](std::size_t, OnDeviceOutput) {
            ++calls;
            during.request_stop();
        },
        during.get_token());
    EXPECT_EQ(calls, 1);

    // The model is free again for the next sentence.
    std::vector<std::size_t> reported;
    model.translate("die Welt", "de", {"en", "fr"}, [&](std::size_t i, OnDeviceOutput) { reported.push_back(i); }, {});
    EXPECT_EQ(reported.size(), 2u);
}

TEST(LlamaModel, T5ReachesTheOtherLanguagesThroughTheEnglishAndReportsEachTargetOnce)
{
    test::TempDir dir;
    tinyT5Model(dir);
    LlamaModel through("x", dir / "m.gguf",
                       {.threads = 1, .maxTargets = 16, .throughEnglish = std::vector<std::string>{"fr", "ro"}});
    LlamaModel straight("x", dir / "m.gguf",
                        {.threads = 1, .maxTargets = 16, .throughEnglish = std::vector<std::string>{}});
    struct Row {
        std::string source;
        std::vector<std::string> targets;
        // A second batch from the English.
        bool pivots;
    };
    for (const auto& row : std::vector<Row>{{"de", {"fr"}, true},
                                            {"de", {"en", "fr", "ro"}, true},
                                            {"de", {"fr", "en"}, true},
                                            {"de", {"en"}, false},
                                            {"en", {"fr", "ro"}, false}}) {
        std::map<LlamaModel*, std::vector<std::size_t>> reported;
        for (auto* model : {&through, &straight})
            model->translate("Gott und die Welt", row.source, row.targets,
                             [&](std::size_t i, OnDeviceOutput) { reported[model].push_back(i); }, {});
        for (auto* model : {&through, &straight}) {
            auto indices = reported[model];
            std::sort(indices.begin(), indices.end());
            std::vector<std::size_t> every(row.targets.size());
            for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
            EXPECT_EQ(indices, every) << row.source << ">" << row.targets.front();
        }
        EXPECT_EQ(through.lastCounts().batches, row.pivots ? 2 : 1) << row.source << ">" << row.targets.front();
        EXPECT_EQ(straight.lastCounts().batches, 1) << row.source << ">" << row.targets.front();
        // English not asked for is still decoded for the way through, and never reported.
        if (row.pivots && std::find(row.targets.begin(), row.targets.end(), "en") == row.targets.end())
            EXPECT_GT(through.lastCounts().promptTokens, straight.lastCounts().promptTokens);
    }
}

TEST(LlamaModel, ThePlanSaysWhichTargetReadsTheSourceAndWhichTheEnglish)
{
    using Positions = std::vector<std::size_t>;
    struct Row {
        std::string source;
        std::vector<std::string> targets;
        std::vector<std::string> throughEnglish;
        Positions fromSource, fromEnglish;
        // The English the others read is one the request asks for (at `english`), else decoded
        // beside the source's targets and never reported.
        bool englishAsked;
        std::size_t english;
    };
    for (const auto& row : std::vector<Row>{
             {"de", {"en", "fr", "ro"}, {"fr"}, {0, 2}, {1}, true, 0},
             {"de", {"fr", "ro", "en"}, {"fr"}, {1, 2}, {0}, true, 2},
             {"de", {"fr"}, {"fr"}, {}, {0}, false, 0},
             {"de", {"ro", "fr"}, {"fr", "ro"}, {}, {0, 1}, false, 0},
             {"de", {"fr", "ro"}, {}, {0, 1}, {}, false, 0},
             // English is never read through itself, and an English source has nothing to go
             // through.
             {"de", {"en"}, {"en", "fr"}, {0}, {}, false, 0},
             {"en", {"fr", "ro"}, {"fr", "ro"}, {0, 1}, {}, false, 0},
         }) {
        const auto plan = LlamaModel::plan(row.source, row.targets, row.throughEnglish);
        const auto name = row.source + ">" + ::testing::PrintToString(row.targets);
        EXPECT_EQ(plan.fromSource, row.fromSource) << name;
        EXPECT_EQ(plan.fromEnglish, row.fromEnglish) << name;
        EXPECT_EQ(plan.englishAsked, row.englishAsked) << name;
        if (row.englishAsked) EXPECT_EQ(plan.english, row.english) << name;
    }
}

// The targets that read the English come after it: a consumer that stops listening before the
// English is through never starts them.
TEST(LlamaModel, AStopBeforeTheEnglishIsThroughNeverStartsTheTargetsThatReadIt)
{
    test::TempDir dir;
    tinyT5Model(dir);
    LlamaModel model("x", dir / "m.gguf",
                     {.threads = 1, .maxTargets = 16, .throughEnglish = std::vector<std::string>{"fr", "pt"}});
    // Stopped at the first target of the first batch: the English asked for, or Romanian
    // beside the English decoded only for the others.
    for (const auto& targets : std::vector<std::vector<std::string>>{{"en", "fr", "pt"}, {"fr", "ro", "pt"}}) {
        std::stop_source stop;
        std::vector<std::string> reported;
        model.translate(
            "Gott und die Welt", "de", targets,
            [&](std::size_t i, OnDeviceOutput) {
                reported.push_back(targets[i]);
                stop.request_stop();
            },
            stop.get_token());
        EXPECT_EQ(reported.size(), 1u) << ::testing::PrintToString(targets);
        for (const auto& code : reported) EXPECT_TRUE(code == "en" || code == "ro") << code;
        EXPECT_EQ(model.lastCounts().batches, 1) << ::testing::PrintToString(targets);
    }
    // Not stopped: the same request goes through the English into both.
    std::vector<std::string> all;
    model.translate("Gott und die Welt", "de", {"fr", "ro", "pt"},
                    [&](std::size_t i, OnDeviceOutput) { all.push_back(i == 0   ? "fr"
                                                                       : i == 1 ? "ro"
                                                                                : "pt"); }, {});
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(model.lastCounts().batches, 2);
}

// The catalogue's flan-t5 reads the English for French and Romanian, where the benchmark measured
// it better than straight from the German.
TEST(OnDeviceModels, TheCatalogsFlanT5GoesThroughTheEnglishForFrenchAndRomanian)
{
    T5Hub hub;
    HubEndpoint endpoint(hub.hub.url());
    test::TempDir dir;
    auto catalog = makeOnDeviceModelCatalog(dir / "models");
    catalog->install("google/flan-t5-small", [](double) {}, {});
    auto installed = catalog->installed();
    ASSERT_EQ(installed.size(), 1u);
    auto loaded = catalog->load(installed[0]);
    auto* model = dynamic_cast<LlamaModel*>(loaded.get());
    ASSERT_NE(model, nullptr);
    struct Row {
        std::vector<std::string> targets;
        int batches;
    };
    for (const auto& row :
         std::vector<Row>{{{"en"}, 1}, {{"ro"}, 2}, {{"en", "ro"}, 2}, {{"fr"}, 2}, {{"en", "fr", "ro"}, 2}}) {
        std::size_t reported = 0;
        model->translate("Gott und die Welt", "de", row.targets, [&](std::size_t, OnDeviceOutput) { ++reported; }, {});
        EXPECT_EQ(reported, row.targets.size()) << ::testing::PrintToString(row.targets);
        EXPECT_EQ(model->lastCounts().batches, row.batches) << ::testing::PrintToString(row.targets);
    }
}

// Every target decodes beside the others over the encoder's keys and values, which the encoder
// projects once for every decoder layer: each must come out as it does alone, in eight bits and
// in half precision, with more than one decoder layer and prompts of different lengths.
TEST(LlamaModel, TargetsDecodedInOneBatchComeOutAsEachAlone)
{
    for (auto matrices : {T5Conversion::Matrices::eightBit, T5Conversion::Matrices::halfPrecision}) {
        test::TempDir dir;
        test::writeTinyT5(dir / "hub", 3, 32);
        T5Conversion::convert(dir / "hub", dir / "m.gguf", {}, matrices);
        LlamaModel model("x", dir / "m.gguf",
                         {.threads = 2, .maxTargets = 16, .throughEnglish = std::vector<std::string>{}});
        const std::vector<std::string> targets{"en", "fr", "ro", "pt"};
        std::map<std::string, std::string> together;
        model.translate("Gott und die Welt", "de", targets,
                        [&](std::size_t i, OnDeviceOutput text) { together[targets[i]] = std::move(text.text); }, {});
        ASSERT_EQ(together.size(), targets.size());
        std::size_t written = 0;
        for (const auto& target : targets) {
            std::string alone;
            model.translate("Gott und die Welt", "de", {target},
                            [&](std::size_t, OnDeviceOutput text) { alone = std::move(text.text); }, {});
            EXPECT_EQ(together[target], alone)
                << target << (matrices == T5Conversion::Matrices::eightBit ? " Q8_0" : " F16");
            written += alone.size();
        }
        // Random weights still write something, so the comparison compares.
        EXPECT_GT(written, 0u);
    }
}

TEST(T5Conversion, MatricesInEightBitsUnlessHalfPrecisionIsAsked)
{
    test::TempDir dir;
    test::writeTinyT5(dir / "hub", 1, 64);
    T5Conversion::convert(dir / "hub", dir / "eight.gguf");
    T5Conversion::convert(dir / "hub", dir / "half.gguf", {}, T5Conversion::Matrices::halfPrecision);
    // Q8_0 keeps 34 bytes of every 32 values, half precision 64.
    const auto eight = fs::file_size(dir / "eight.gguf"), half = fs::file_size(dir / "half.gguf");
    EXPECT_LT(double(eight), 0.75 * double(half)) << eight << " against " << half;
    for (const char* file : {"eight.gguf", "half.gguf"}) {
        LlamaModel model("x", dir / file, {.threads = 1});
        int reported = 0;
        model.translate("die Welt", "de", {"en"}, [&](std::size_t, OnDeviceOutput) { ++reported; }, {});
        EXPECT_EQ(reported, 1) << file;
    }
}

TEST(LlamaModel, ALoopAtTheEndIsCutToItsFirstTime)
{
    const std::vector<std::pair<std::vector<int>, std::size_t>> cases{
        {{}, 0},
        {{1, 2, 3, 4, 5}, 0},
        // Three times is the sermon's own ("heilig, heilig, heilig"), four a loop.
        {{9, 5, 7, 5, 7, 5, 7}, 0},
        {{9, 5, 7, 5, 7, 5, 7, 5, 7}, 6},
        {{3, 3, 3, 3}, 3},
        {{8, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}, 12},
        // Only the end counts: a loop the decoder left is no loop.
        {{4, 4, 4, 4, 4, 6}, 0},
        // Units longer than six tokens are sentences, not a loop.
        {{1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7}, 0},
    };
    for (const auto& [tokens, cut] : cases) EXPECT_EQ(LlamaModel::repeatedTail(tokens), cut) << tokens.size();
}

TEST(LlamaModel, TargetsShareTheirPromptsStartButEachKeepsATokenOfItsOwn)
{
    using Prompts = std::vector<std::vector<int>>;
    const std::vector<std::pair<Prompts, std::size_t>> cases{
        {{}, 0},
        {{{1, 2, 3}}, 0},
        {{{1, 2, 3, 7}, {1, 2, 3, 8}, {1, 2, 3, 9, 9}}, 3},
        {{{5, 2}, {6, 2}}, 0},
        // The same prompt twice (a language asked twice): the last token is read by each.
        {{{1, 2, 3}, {1, 2, 3}}, 2},
        // One prompt the start of another: the shorter one's last token stays its own.
        {{{1, 2}, {1, 2, 3, 4}}, 1},
    };
    for (const auto& [prompts, shared] : cases) EXPECT_EQ(LlamaModel::sharedPrefix(prompts), shared) << prompts.size();
}

TEST(LlamaModel, TheAnswerIsTheFirstLinePastAnyAnnouncement)
{
    struct Case {
        std::string generated;
        bool ended;
        std::string answer;
    };
    const std::vector<Case> cases{
        {"La paix soit avec vous.", false, "La paix soit avec vous."},
        {"La paix soit avec vous.\nNote: …", true, "La paix soit avec vous."},
        // A chat model that announces its answer: the line after it is the translation.
        {"French translation:\n", false, ""},
        {"French translation:\nLa paix soit avec vous.", false, "La paix soit avec vous."},
        {"French translation:\n\"La paix soit avec vous.\"\n", true, "La paix soit avec vous."},
        {"\n\nLa paix soit avec vous.\n", true, "La paix soit avec vous."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LlamaModel::answerEnded(c.generated), c.ended) << c.generated;
        EXPECT_EQ(LlamaModel::answer(c.generated), c.answer) << c.generated;
    }
}

TEST(LlamaModel, GenerationIsCappedRelativeToTheInputAndPromptsNameTheLanguages)
{
    for (auto [input, cap] : std::vector<std::pair<int, int>>{{0, 8}, {1, 10}, {20, 48}, {100, 208}})
        EXPECT_EQ(LlamaModel::generationCap(input), cap) << input;
    EXPECT_EQ(LlamaModel::languageName("de"), "German");
    EXPECT_EQ(LlamaModel::languageName("fr"), "French");
    EXPECT_EQ(LlamaModel::languageName("uk"), "Ukrainian");
    EXPECT_EQ(LlamaModel::languageName("xx"), "xx");
}

// The one real-weight test: flan-t5-small as installed from the hub by the ctest fixture
// (TranslationModelFromHub), a German sermon sentence into English and French.
TEST(LlamaModelHub, FlanT5SmallTranslatesAGermanSermonSentence)
{
    const char* folder = std::getenv("KELVANELIVE_TRANSLATION_MODELS");
    if (!folder) GTEST_SKIP() << "KELVANELIVE_TRANSLATION_MODELS not set (ctest's TranslationModelFromHub fixture)";
    auto catalog = makeOnDeviceModelCatalog(folder);
    std::optional<OnDeviceModelInfo> small;
    for (auto& m : catalog->installed())
        if (m.name == "google/flan-t5-small") small = m;
    ASSERT_TRUE(small);
    // As the program loads it: French through the English.
    auto model = catalog->load(*small);
    std::map<std::string, std::string> out;
    const std::vector<std::string> targets{"en", "fr"};
    model->translate("Wir beten für den Frieden in der Welt.", "de", targets,
                     [&](std::size_t i, OnDeviceOutput text) { out[targets[i]] = std::move(text.text); }, {});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out["en"].find("peace"), std::string::npos) << out["en"];
    EXPECT_NE(out["fr"].find("paix"), std::string::npos) << out["fr"];
    for (const auto& [code, text] : out) {
        EXPECT_EQ(text.find('\n'), std::string::npos) << code;
        EXPECT_EQ(text.find("translate"), std::string::npos) << code << ": " << text;
    }
}

// ggml's threads meet at a barrier after every operation and sleep there when they wait long
// (cmake/llama/patches): two threads, which on a shared machine wait for each other often,
// give the words of one, and every call comes back.
TEST(LlamaModelHub, TwoThreadsGiveTheWordsOfOne)
{
    const char* folder = std::getenv("KELVANELIVE_TRANSLATION_MODELS");
    if (!folder) GTEST_SKIP() << "KELVANELIVE_TRANSLATION_MODELS not set (ctest's TranslationModelFromHub fixture)";
    std::optional<OnDeviceModelInfo> small;
    for (auto& m : makeOnDeviceModelCatalog(folder)->installed())
        if (m.name == "google/flan-t5-small") small = m;
    ASSERT_TRUE(small);
    const std::vector<std::string> targets{"en", "fr"};
    std::vector<std::map<std::string, std::string>> byThreads;
    for (int threads : {1, 2}) {
        LlamaModel::Options options;
        options.threads = threads;
        LlamaModel model(small->name, small->file, options);
        auto& out = byThreads.emplace_back();
        for (const char* sentence : {"Wir beten für den Frieden in der Welt.", "Der Herr sei mit euch."})
            model.translate(
                sentence, "de", targets,
                [&](std::size_t i, OnDeviceOutput text) { out[targets[i] + sentence] = std::move(text.text); }, {});
        EXPECT_EQ(model.lastCounts().threads, threads);
    }
    ASSERT_EQ(byThreads[0].size(), 4u);
    EXPECT_EQ(byThreads[1], byThreads[0]);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
