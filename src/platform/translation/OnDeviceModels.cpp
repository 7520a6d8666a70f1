#include "platform/translation/OnDeviceModels.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include "core/http/URLRules.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "platform/models/HubFileLimits.hpp"
#include "platform/models/HuggingFaceHub.hpp"
#include "platform/translation/LlamaModel.hpp"
#include "platform/translation/T5Conversion.hpp"

namespace kelvane {
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// A model the catalogue offers: a GGUF file of a hub repository, or where the hub serves only
// the safetensors form, the repository converted here.
struct KnownModel {
    std::string_view name;
    // The GGUF repository and file, tried first.
    std::string_view ggufRepository;
    std::string_view ggufFile;
    // The repository in the form the conversion reads (T5 only); empty when there is none.
    std::string_view t5Repository;
    // What the model translates between. For T5 the languages of its pre-training's translation
    // tasks, which its vocabulary can write: the instruction data names more, but the vocabulary
    // has no Arabic, Greek or CJK pieces, only single Cyrillic letters and not even Spanish ñ.
    std::array<std::string_view, 16> languages;
    // The targets that read the model's English rather than the source, where chrF++ on the
    // benchmark's sermon says so (bench/translation): flan-t5 learnt to translate from English;
    // German straight to French loses 4 points and to Romanian 2 against going through English.
    std::array<std::string_view, 4> throughEnglish = {};
};

constexpr std::array<KnownModel, 5> knownModels{{
    {"google/flan-t5-base", "", "", "google/flan-t5-base", {"de", "en", "fr", "ro"}, {"fr", "ro"}},
    {"google/flan-t5-large", "", "", "google/flan-t5-large", {"de", "en", "fr", "ro"}, {"fr", "ro"}},
    {"google/flan-t5-small", "", "", "google/flan-t5-small", {"de", "en", "fr", "ro"}, {"fr", "ro"}},
    {"Qwen/Qwen2.5-1.5B-Instruct",
     "Qwen/Qwen2.5-1.5B-Instruct-GGUF",
     "qwen2.5-1.5b-instruct-q4_k_m.gguf",
     "",
     {"ar", "de", "en", "es", "fr", "it", "ja", "ko", "pt", "ru", "th", "vi", "zh"}},
    {"Qwen/Qwen2.5-0.5B-Instruct",
     "Qwen/Qwen2.5-0.5B-Instruct-GGUF",
     "qwen2.5-0.5b-instruct-q4_k_m.gguf",
     "",
     {"ar", "de", "en", "es", "fr", "it", "ja", "ko", "pt", "ru", "th", "vi", "zh"}},
}};

// The one offered for download: the best of those the hub serves here, on the figures.
constexpr std::string_view defaultModelName = "google/flan-t5-base";

const KnownModel* knownModel(std::string_view name)
{
    for (const auto& model : knownModels)
        if (model.name == name) return &model;
    return nullptr;
}

std::vector<std::string> languagesOf(const KnownModel& model)
{
    std::vector<std::string> out;
    for (auto code : model.languages)
        if (!code.empty()) out.emplace_back(code);
    return out;
}

// "google/flan-t5-base" → "google--flan-t5-base", the stem of the model's files in the folder.
std::string fileStem(std::string_view name)
{
    std::string out(name);
    if (auto slash = out.find('/'); slash != std::string::npos) out.replace(slash, 1, "--");
    return out;
}

constexpr std::string_view modelSuffix = ".gguf";
constexpr std::string_view languagesSuffix = ".languages.json";

[[noreturn]] void modelFail(const std::string& what) { throw std::runtime_error(what); }

// The GGUF header read whole before a file is taken, named as the model it is to be.
void checkGguf(const fs::path& path, const fs::path& target)
{
    LlamaModel::checkFile(path, target.filename().string());
}

void moveModelIntoPlace(const fs::path& from, const fs::path& target)
{
    std::error_code ec;
    fs::rename(from, target, ec);
    if (ec) modelFail("Übersetzungsmodell: " + target.string() + " nicht anlegbar: " + ec.message());
    syncFolder(target.parent_path());
}

class HubModelCatalog final : public OnDeviceModelCatalog {
public:
    HubModelCatalog(fs::path folder, LlamaModel::Options options) : folder_(std::move(folder)), options_(options) {}

    std::vector<OnDeviceModelInfo> installed() const override
    {
        std::vector<OnDeviceModelInfo> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder_, ec)) {
            const auto file = entry.path().filename().string();
            if (!file.ends_with(languagesSuffix) || file.starts_with(".")) continue;
            const auto stem = file.substr(0, file.size() - languagesSuffix.size());
            const auto model = folder_ / (stem + std::string(modelSuffix));
            if (!fs::is_regular_file(model, ec)) continue;
            try {
                auto list = nlohmann::json::parse(readFile(entry.path()).value_or(""));
                OnDeviceModelInfo info;
                info.name = list.at("name").get<std::string>();
                info.languages = list.at("languages").get<std::vector<std::string>>();
                info.file = model;
                out.push_back(std::move(info));
            } catch (const std::exception&) {
                // A list that cannot be read covers no pair; the model stays where it is.
            }
        }
        // In the order they serve a language: the first that covers a pair translates it. The
        // offered model first, whose speed and hold-back rule the figures were taken on; then the
        // others the catalogue knows, in its order; a model put in the folder by hand only for
        // the languages none of those writes. By name, "HuggingFaceTB/…" came before "google/…",
        // and a slow model one had added for Spanish took English and French too.
        auto rank = [](const OnDeviceModelInfo& model) {
            if (model.name == defaultModelName) return std::size_t{0};
            for (std::size_t i = 0; i < knownModels.size(); ++i)
                if (knownModels[i].name == model.name) return i + 1;
            return knownModels.size() + 1;
        };
        std::sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
            return std::pair(rank(a), a.name) < std::pair(rank(b), b.name);
        });
        return out;
    }

    OnDeviceModelInfo chosen() const override
    {
        const auto* model = knownModel(defaultModelName);
        return {.name = std::string(model->name), .languages = languagesOf(*model), .file = {}};
    }

    std::shared_ptr<OnDeviceModel> load(const OnDeviceModelInfo& model) override
    {
        auto options = options_;
        if (!options.throughEnglish) {
            options.throughEnglish.emplace();
            if (const auto* known = knownModel(model.name))
                for (auto code : known->throughEnglish)
                    if (!code.empty()) options.throughEnglish->emplace_back(code);
        }
        return std::make_shared<LlamaModel>(model.name, model.file, options);
    }

    void install(const std::string& name, const std::function<void(double)>& progress, std::stop_token stop) override
    {
        const auto* model = knownModel(name);
        if (!model) modelFail("Übersetzungsmodell „" + name + "“ ist nicht bekannt");
        const auto endpoint = HuggingFaceHub::endpointFromEnvironment();
        if (!URLRules::isSafeForSecrets(endpoint))
            modelFail("Hugging Face-Adresse " + endpoint + " abgelehnt: nur https (oder http an diesen Rechner)");
        std::error_code ec;
        fs::create_directories(folder_, ec);
        if (ec) modelFail("Übersetzungsmodell: " + folder_.string() + " nicht anlegbar");

        asio::io_context io;
        auto done = asio::co_spawn(io, fetch(*model, endpoint, progress, stop), asio::use_future);
        io.run();
        // The client's errors are runtime_errors too: they are told as the network's, the
        // others (ours, already in German) as they are.
        try {
            done.get();
        } catch (const std::exception& e) {
            if (!HuggingFaceHub::networkCause(e) && dynamic_cast<const std::runtime_error*>(&e)) throw;
            modelFail(HuggingFaceHub::failureText(endpoint, "Übersetzungsmodell", e));
        }
        writeFileAtomically(folder_ / (fileStem(name) + std::string(languagesSuffix)),
                            nlohmann::json{{"name", name}, {"languages", languagesOf(*model)}}.dump());
        if (progress) progress(1.0);
    }

    bool unfinished(const std::string& name) const override
    {
        if (!knownModel(name)) return false;
        // The two places fetch() leaves a download: the GGUF file's part, the hub's weights
        // before their conversion.
        const auto stem = fileStem(name);
        std::error_code ec;
        return fs::exists(folder_ / ("." + stem + ".gguf.part"), ec) ||
               fs::is_directory(folder_ / (".hub-" + stem), ec);
    }

private:
    asio::awaitable<void> fetch(const KnownModel& model, std::string endpoint, std::function<void(double)> progress,
                                std::stop_token stop) const
    {
        HuggingFaceHub hub(HTTPClient(), endpoint, "Übersetzungsmodell",
                           [](const std::string& what) { throw std::runtime_error(what); });
        const auto stem = fileStem(model.name);
        const auto target = folder_ / (stem + std::string(modelSuffix));
        auto report = [&](double fraction) {
            if (stop.stop_requested())
                modelFail("Übersetzungsmodell „" + std::string(model.name) + "“: Download abgebrochen");
            if (progress) progress(std::clamp(fraction, 0.0, 1.0));
        };

        if (!model.ggufRepository.empty()) {
            const std::string repo(model.ggufRepository), file(model.ggufFile);
            auto tree = co_await hub.tree(repo);
            if (tree && tree->contains(file) && !tree->at(file).sha256.empty()) {
                const auto& expected = tree->at(file);
                const auto partial = folder_ / ("." + stem + ".gguf.part");
                co_await hub.fetchResumable(hub.resolveURL(repo, file), expected, partial, [&](std::uint64_t have) {
                    report(double(have) / double(std::max<std::uint64_t>(1, expected.size)));
                });
                try {
                    checkGguf(partial, target);
                } catch (...) {
                    // The hub's own hash matched: a resume would fetch nothing and fail again.
                    std::error_code ignored;
                    fs::remove(partial, ignored);
                    throw;
                }
                moveModelIntoPlace(partial, target);
                co_return;
            }
        }
        if (model.t5Repository.empty())
            modelFail("Übersetzungsmodell „" + std::string(model.name) + "“: der Hub liefert " +
                      std::string(model.ggufRepository) + " nicht");

        const std::string repo(model.t5Repository);
        auto tree = co_await hub.tree(repo);
        const std::string weights = T5Conversion::weightsFile;
        if (!tree || !tree->contains(weights) || tree->at(weights).sha256.empty())
            modelFail("Übersetzungsmodell „" + std::string(model.name) + "“: der Hub liefert " + repo + " nicht");

        // The conversion reads the hub's files from a folder of their own beside the models.
        const auto staging = folder_ / (".hub-" + stem);
        std::error_code ec;
        fs::create_directories(staging, ec);
        if (ec) modelFail("Übersetzungsmodell: " + folder_.string() + " nicht anlegbar");
        for (const char* small : {T5Conversion::configFile, T5Conversion::tokenizerFile}) {
            auto it = tree->find(small);
            if (it == tree->end())
                modelFail("Übersetzungsmodell „" + std::string(model.name) + "“: " + repo + " ohne " + small);
            auto body = co_await hub.fetchSmall(repo, small, it->second, hubSmallFileLimit);
            writeFileAtomically(staging / small, body);
        }
        report(0.0);
        // Weights a stopped conversion left are checked again, not fetched again.
        if (fs::exists(staging / weights, ec)) fs::rename(staging / weights, staging / (weights + ".part"), ec);
        // Downloading the weights is most of the time; the conversion the last tenth.
        const auto& expected = tree->at(weights);
        // The converted file is at most the weights' size (a quarter of it in eight bits).
        co_await hub.fetchResumable(
            hub.resolveURL(repo, weights), expected, staging / (weights + ".part"),
            [&](std::uint64_t have) { report(0.9 * double(have) / double(std::max<std::uint64_t>(1, expected.size))); },
            expected.size);
        fs::rename(staging / (weights + ".part"), staging / weights, ec);
        if (ec) modelFail("Übersetzungsmodell: " + folder_.string() + " nicht beschreibbar");
        const auto converted = folder_ / ("." + stem + ".gguf.converting");
        try {
            T5Conversion::convert(staging, converted, [&](double f) { report(0.9 + 0.1 * f); });
            checkGguf(converted, target);
            moveModelIntoPlace(converted, target);
        } catch (...) {
            fs::remove(converted, ec);
            throw;
        }
        fs::remove_all(staging, ec);
    }

    fs::path folder_;
    LlamaModel::Options options_;
};

} // namespace

std::shared_ptr<OnDeviceModelCatalog> makeOnDeviceModelCatalog(std::filesystem::path folder,
                                                               LlamaModel::Options options)
{
    return std::make_shared<HubModelCatalog>(std::move(folder), options);
}

} // namespace kelvane
