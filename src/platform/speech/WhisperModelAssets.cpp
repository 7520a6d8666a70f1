#include "platform/speech/WhisperModelAssets.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include "core/http/URLRules.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"
#include "core/util/WriteAll.hpp"
#include "platform/models/HubFileLimits.hpp"
#include "platform/models/HuggingFaceHub.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/WhisperConversion.hpp"
#include "platform/speech/WhisperModels.hpp"

namespace kelvane {
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// The published checksum: the first word of the .sha256 file ("<hex>  ggml-base.bin").
std::optional<std::string> publishedDigest(const std::string& body)
{
    std::string hex;
    for (char c : body) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!hex.empty())
            break;
    }
    if (hex.size() != 64) return std::nullopt;
    return hex;
}

// The checked file under its final name, the rename made durable.
void moveIntoPlace(const fs::path& from, const fs::path& target)
{
    std::error_code ec;
    fs::rename(from, target, ec);
    if (ec) throw SpeechModelError("Whisper-Modell: " + target.string() + " nicht anlegbar: " + ec.message());
    syncFolder(target.parent_path());
}

// A file under a temporary name that is removed unless it was installed.
class PartialFile {
public:
    explicit PartialFile(fs::path path) : path_(std::move(path))
    {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) throw SpeechModelError("Whisper-Modell: " + path_.parent_path().string() + " nicht beschreibbar");
    }
    ~PartialFile()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!installed_) {
            std::error_code ec;
            fs::remove(path_, ec);
        }
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    void write(const std::string& piece)
    {
        if (!writeAllBytes(fd_, piece))
            throw SpeechModelError("Whisper-Modell: Schreiben fehlgeschlagen (Platte voll?)");
    }
    void flush()
    {
        if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
            fd_ = -1;
            throw SpeechModelError("Whisper-Modell: Schreiben fehlgeschlagen");
        }
        fd_ = -1;
    }
    void install(const fs::path& target)
    {
        moveIntoPlace(path_, target);
        installed_ = true;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    int fd_ = -1;
    bool installed_ = false;
};

asio::awaitable<void> fetchModel(HTTPClient client, std::string modelURL, fs::path target, fs::path partial,
                                 WhisperModelAssets::Progress progress)
{
    const auto file = target.filename().string();
    HTTPRequest sumRequest{.url = modelURL + ".sha256"};
    auto sum = co_await client.fetch(sumRequest, 4096);
    if (sum.status != 200)
        throw SpeechModelError("Whisper-Modell " + file + ": Prüfsumme nicht abrufbar (HTTP " +
                               std::to_string(sum.status) + ")");
    auto expected = publishedDigest(sum.body);
    if (!expected) throw SpeechModelError("Whisper-Modell " + file + ": Prüfsummendatei unlesbar");

    HTTPRequest modelRequest{.url = modelURL};
    auto reader = co_await client.open(modelRequest);
    if (reader.status() != 200)
        throw SpeechModelError("Whisper-Modell " + file + ": Download abgelehnt (HTTP " +
                               std::to_string(reader.status()) + ")");
    double total = 0;
    if (auto length = reader.headers().get("content-length")) {
        total = std::strtod(length->c_str(), nullptr);
        if (auto lack = HuggingFaceHub::lackOfRoom(partial.parent_path(), std::strtoull(length->c_str(), nullptr, 10)))
            throw SpeechModelError("Whisper-Modell " + file + ": " + *lack);
    }
    PartialFile out(partial);
    auto digest = ContentDigest::sha256();
    double received = 0;
    HuggingFaceHub::RoomWatch room(partial.parent_path());
    while (auto piece = co_await reader.read()) {
        // The piece goes with `out` when this throws.
        if (auto full = room.written(piece->size())) throw SpeechModelError("Whisper-Modell " + file + ": " + *full);
        out.write(*piece);
        digest.add(*piece);
        received += double(piece->size());
        if (progress && total > 0) progress(std::min(1.0, received / total));
    }
    out.flush();
    if (digest.hex() != *expected)
        throw SpeechModelError("Whisper-Modell " + file + ": Prüfsumme stimmt nicht, Download verworfen");
    WhisperModels::check(out.path());
    out.install(target);
}

// ---- The Hugging Face hub ----

constexpr const char* ggmlRepository = "ggerganov/whisper.cpp";

HuggingFaceHub whisperHub(HTTPClient client, std::string endpoint)
{
    return HuggingFaceHub(std::move(client), std::move(endpoint), "Whisper-Modell",
                          [](const std::string& what) { throw SpeechModelError(what); });
}

void installChecked(const fs::path& from, const fs::path& target)
{
    WhisperModels::check(from);
    moveIntoPlace(from, target);
}

constexpr std::string_view q8Suffix = "-q8_0";

// The openai repository of a model name: "base" → "openai/whisper-base", and the weights of
// "base-q8_0" too, which the conversion quantises; nothing for the other quantised forms, which
// exist only as ggml files.
std::optional<std::string> openaiRepository(const std::string& name)
{
    if (name.ends_with(q8Suffix)) return "openai/whisper-" + name.substr(0, name.size() - q8Suffix.size());
    if (name.find("-q") != std::string::npos) return std::nullopt;
    return "openai/whisper-" + name;
}

asio::awaitable<void> fetchFromHub(HTTPClient client, std::string endpoint, std::string name, fs::path folder,
                                   WhisperModelAssets::Progress progress)
{
    const auto hub = whisperHub(std::move(client), endpoint);
    const auto file = *WhisperModels::fileName(name);
    const auto target = folder / file;
    auto report = [&](double fraction) {
        if (progress) progress(std::clamp(fraction, 0.0, 1.0));
    };

    auto ggml = co_await hub.tree(ggmlRepository);
    if (ggml && ggml->contains(file) && !ggml->at(file).sha256.empty()) {
        const auto& expected = ggml->at(file);
        const auto partial = folder / ("." + file + ".part");
        co_await hub.fetchResumable(hub.resolveURL(ggmlRepository, file), expected, partial, [&](std::uint64_t have) {
            report(double(have) / double(std::max<std::uint64_t>(1, expected.size)));
        });
        installChecked(partial, target);
        co_return;
    }

    auto repo = openaiRepository(name);
    HuggingFaceHub::Tree openai;
    if (repo) openai = co_await hub.tree(*repo);
    const auto weights = std::string(WhisperConversion::weightsFile);
    if (!openai || !openai->contains(weights) || openai->at(weights).sha256.empty())
        throw SpeechModelError("Whisper-Modell „" + name + "“: der Hub liefert weder " + ggmlRepository + "/" + file +
                               (repo ? " noch " + *repo : std::string()));

    // The conversion reads the hub's files from a folder of their own beside the models.
    const auto staging = folder / (".hub-whisper-" + name);
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec) throw SpeechModelError("Whisper-Modell: " + folder.string() + " nicht anlegbar");
    for (const char* small : {WhisperConversion::configFile, WhisperConversion::vocabularyFile}) {
        auto it = openai->find(small);
        if (it == openai->end()) throw SpeechModelError("Whisper-Modell „" + name + "“: " + *repo + " ohne " + small);
        auto body = co_await hub.fetchSmall(*repo, small, it->second, hubSmallFileLimit);
        PartialFile piece(staging / (std::string(small) + ".tmp"));
        piece.write(body);
        piece.flush();
        piece.install(staging / small);
    }
    // Downloading the weights is most of the time; the conversion the last tenth.
    const auto& expected = openai->at(weights);
    // The converted file is at most the weights' size (half of it from single precision).
    co_await hub.fetchResumable(
        hub.resolveURL(*repo, weights), expected, staging / (weights + ".part"),
        [&](std::uint64_t have) { report(0.9 * double(have) / double(std::max<std::uint64_t>(1, expected.size))); },
        expected.size);
    fs::rename(staging / (weights + ".part"), staging / weights, ec);
    if (ec) throw SpeechModelError("Whisper-Modell: " + folder.string() + " nicht beschreibbar");
    const auto converted = folder / ("." + file + ".converting");
    try {
        WhisperConversion::convert(
            staging, converted, [&](double f) { report(0.9 + 0.1 * f); }, name.ends_with(q8Suffix));
        installChecked(converted, target);
    } catch (...) {
        fs::remove(converted, ec);
        throw;
    }
    fs::remove_all(staging, ec);
    report(1.0);
}

void runBlocking(asio::awaitable<void> work, const std::string& file,
                 const std::function<std::string(const std::exception&)>& explain)
{
    asio::io_context io;
    auto done = asio::co_spawn(io, std::move(work), asio::use_future);
    io.run();
    try {
        done.get();
    } catch (const SpeechModelError&) {
        throw;
    } catch (const std::exception& e) {
        throw SpeechModelError(explain ? explain(e)
                                       : "Whisper-Modell " + file + ": Download fehlgeschlagen: " +
                                             HuggingFaceHub::networkCause(e).value_or("unerwarteter Fehler"));
    }
}

} // namespace

std::optional<std::string> WhisperModelAssets::catalogue()
{
    const char* url = std::getenv("KELVANELIVE_WHISPER_MODEL_URL");
    if (!url || !*url) return std::nullopt;
    return std::string(url);
}

fs::path WhisperModelAssets::download(const std::string& baseURL, const std::string& name, const fs::path& folder,
                                      const Progress& progress, HTTPClientOptions client)
{
    auto file = WhisperModels::fileName(name);
    if (!file) throw SpeechModelError("Whisper-Modell „" + name + "“ gibt es nicht");
    auto base = baseURL;
    while (!base.empty() && base.back() == '/') base.pop_back();
    auto url = base + "/" + *file;
    if (!URLRules::isSafeForSecrets(url))
        throw SpeechModelError("Whisper-Modellkatalog " + baseURL +
                               " abgelehnt: nur https (oder http an diesen Rechner)");
    std::error_code ec;
    fs::create_directories(folder, ec);
    auto target = folder / *file;
    auto partial = folder / ("." + *file + ".download-" + std::to_string(::getpid()));

    runBlocking(fetchModel(HTTPClient(std::move(client)), url, target, partial, progress), *file, {});
    return target;
}

std::string WhisperModelAssets::hubEndpoint() { return HuggingFaceHub::endpointFromEnvironment(); }

std::optional<std::string> WhisperModelAssets::unfinished(const fs::path& folder)
{
    // The two places fetchFromHub leaves a download: ".ggml-<name>.bin.part" for a ggml file,
    // ".hub-whisper-<name>/" for the hub's weights before their conversion.
    std::optional<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        std::optional<std::string> name;
        constexpr std::string_view ggml = ".ggml-", bin = ".bin.part", staging = ".hub-whisper-";
        if (entry.starts_with(ggml) && entry.ends_with(bin) && entry.size() > ggml.size() + bin.size())
            name = entry.substr(ggml.size(), entry.size() - ggml.size() - bin.size());
        else if (entry.starts_with(staging) && entry.size() > staging.size() && it->is_directory(ec))
            name = entry.substr(staging.size());
        if (name && WhisperModels::fileName(*name) && (!found || *name < *found)) found = name;
    }
    return found;
}

fs::path WhisperModelAssets::install(const std::string& name, const fs::path& folder, const Progress& progress,
                                     HTTPClientOptions client)
{
    if (auto url = catalogue()) return download(*url, name, folder, progress, std::move(client));
    return downloadFromHub(hubEndpoint(), name, folder, progress, std::move(client));
}

fs::path WhisperModelAssets::downloadFromHub(const std::string& endpoint, const std::string& name,
                                             const fs::path& folder, const Progress& progress, HTTPClientOptions client)
{
    auto file = WhisperModels::fileName(name);
    if (!file) throw SpeechModelError("Whisper-Modell „" + name + "“ gibt es nicht");
    auto base = endpoint;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (!URLRules::isSafeForSecrets(base))
        throw SpeechModelError("Hugging Face-Adresse " + endpoint +
                               " abgelehnt: nur https (oder http an diesen Rechner)");
    std::error_code ec;
    fs::create_directories(folder, ec);
    auto target = folder / *file;
    if (fs::exists(target)) {
        try {
            WhisperModels::check(target);
            return target;
        } catch (const SpeechModelError&) {
            // A broken file is replaced by the download.
        }
    }
    runBlocking(fetchFromHub(HTTPClient(std::move(client)), base, name, folder, progress), *file,
                [&](const std::exception& e) { return HuggingFaceHub::failureText(base, "Whisper-Modell", e); });
    return target;
}

} // namespace kelvane
