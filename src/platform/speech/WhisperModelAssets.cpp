#include "platform/speech/WhisperModelAssets.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <openssl/evp.h>

#include "core/http/URLRules.hpp"
#include "platform/speech/SpeechModelError.hpp"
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
        std::size_t done = 0;
        while (done < piece.size()) {
            auto n = ::write(fd_, piece.data() + done, piece.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw SpeechModelError("Whisper-Modell: Schreiben fehlgeschlagen (Platte voll?)");
            done += std::size_t(n);
        }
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
        std::error_code ec;
        fs::rename(path_, target, ec);
        if (ec) throw SpeechModelError("Whisper-Modell: " + target.string() + " nicht anlegbar: " + ec.message());
        installed_ = true;
        int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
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
    if (auto length = reader.headers().get("content-length")) total = std::strtod(length->c_str(), nullptr);
    PartialFile out(partial);
    WhisperModelAssets::Digest digest;
    double received = 0;
    while (auto piece = co_await reader.read()) {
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

} // namespace

WhisperModelAssets::Digest::Digest() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
{
    EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr);
}

void WhisperModelAssets::Digest::add(std::string_view piece)
{
    EVP_DigestUpdate(context_.get(), piece.data(), piece.size());
}

std::string WhisperModelAssets::Digest::hex()
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    std::string out;
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        out += byte;
    }
    return out;
}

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

    asio::io_context io;
    auto done =
        asio::co_spawn(io, fetchModel(HTTPClient(std::move(client)), url, target, partial, progress), asio::use_future);
    io.run();
    try {
        done.get();
    } catch (const SpeechModelError&) {
        throw;
    } catch (const std::exception& e) {
        throw SpeechModelError("Whisper-Modell " + *file + ": Download fehlgeschlagen: " + e.what());
    }
    return target;
}

} // namespace kelvane
