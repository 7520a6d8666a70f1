#include "platform/models/HuggingFaceHub.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "core/http/HTTPError.hpp"
#include "core/http/NetworkFailure.hpp"
#include "core/http/URLRules.hpp"
#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"
#include "core/util/WriteAll.hpp"

namespace kelvane {

ContentDigest::ContentDigest(const EVP_MD* kind) : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
{
    EVP_DigestInit_ex(context_.get(), kind, nullptr);
}

ContentDigest ContentDigest::sha256() { return ContentDigest(EVP_sha256()); }

ContentDigest ContentDigest::sha1() { return ContentDigest(EVP_sha1()); }

void ContentDigest::add(std::string_view piece) { EVP_DigestUpdate(context_.get(), piece.data(), piece.size()); }

std::string ContentDigest::hex()
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    return hexText(digest.data(), length);
}

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

constexpr int hubMaxRedirects = 5;

// Git's name of a file's content: SHA-1 over "blob <size>\0" and the content.
std::string gitBlobSha1(const std::string& content)
{
    auto digest = ContentDigest::sha1();
    const std::string head = "blob " + std::to_string(content.size());
    digest.add(std::string_view(head.data(), head.size() + 1)); // with its terminating zero
    digest.add(content);
    return digest.hex();
}

// The target of a redirect: absolute, or a path on the same origin.
std::string redirectTarget(const std::string& from, const std::string& location)
{
    if (location.starts_with("http://") || location.starts_with("https://")) return location;
    auto scheme = from.find("://");
    auto pathStart = scheme == std::string::npos ? std::string::npos : from.find('/', scheme + 3);
    auto origin = pathStart == std::string::npos ? from : from.substr(0, pathStart);
    return origin + (location.starts_with('/') ? "" : "/") + location;
}

// "46 MB", "1099,5 GB": sizes as the operator reads them.
std::string byteText(std::uint64_t bytes)
{
    std::array<char, 32> text{};
    if (bytes >= 1000ull * 1000 * 1000)
        std::snprintf(text.data(), text.size(), "%.1f GB", double(bytes) / 1e9);
    else
        std::snprintf(text.data(), text.size(), "%.0f MB", std::ceil(double(bytes) / 1e6));
    std::string out = text.data();
    for (auto& c : out)
        if (c == '.') c = ',';
    return out;
}

// The file a `.part` piece becomes, as the texts name it: ".ggml-base.bin.part" → "ggml-base.bin".
std::string shownName(const fs::path& partial)
{
    auto name = partial.filename().string();
    if (name.ends_with(".part")) name.resize(name.size() - 5);
    if (name.starts_with('.')) name.erase(0, 1);
    return name;
}

// A download kept under its `.part` name between attempts, held under an exclusive lock so that
// two installs of one model do not write into each other.
class ResumableFile {
public:
    ResumableFile(fs::path path, std::string shown, const HuggingFaceHub& hub)
        : path_(std::move(path)), shown_(std::move(shown)), hub_(hub)
    {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) hub_.raise(hub_.label() + ": " + path_.parent_path().string() + " nicht beschreibbar");
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            hub_.raise(hub_.label() + ": " + shown_ + " wird schon geladen");
        }
    }
    ~ResumableFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    ResumableFile(const ResumableFile&) = delete;
    ResumableFile& operator=(const ResumableFile&) = delete;

    std::uint64_t size() const
    {
        struct stat st{};
        return ::fstat(fd_, &st) == 0 ? std::uint64_t(st.st_size) : 0;
    }
    void restart()
    {
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
            hub_.raise(hub_.label() + " " + shown_ + ": Zwischenstand nicht beschreibbar");
    }
    // A piece that cannot be finished on this disk is no use for a resume and takes the room
    // the stores need: it goes (still under the lock, so no second install wrote into it).
    void discard()
    {
        // The unlink frees it all the same where truncating fails.
        [[maybe_unused]] const int truncated = ::ftruncate(fd_, 0);
        ::unlink(path_.c_str());
    }
    // Hashes what is there and places the end for appending.
    void digestExisting(ContentDigest& digest)
    {
        ::lseek(fd_, 0, SEEK_SET);
        std::string buffer(1 << 20, '\0');
        for (;;) {
            auto n = ::read(fd_, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) hub_.raise(hub_.label() + " " + shown_ + ": Zwischenstand nicht lesbar");
            if (n == 0) break;
            digest.add(std::string_view(buffer.data(), std::size_t(n)));
        }
        ::lseek(fd_, 0, SEEK_END);
    }
    void write(const std::string& piece)
    {
        if (writeAllBytes(fd_, piece)) return;
        const int error = errno;
        discard();
        hub_.raise(hub_.label() + " " + shown_ + ": " +
                   (error == ENOSPC || error == EDQUOT ? "Platte voll, Download verworfen"
                                                       : "Schreiben fehlgeschlagen, Download verworfen"));
    }
    void sync()
    {
        if (::fsync(fd_) == 0) return;
        discard();
        hub_.raise(hub_.label() + " " + shown_ + ": Schreiben fehlgeschlagen, Download verworfen");
    }

private:
    fs::path path_;
    std::string shown_;
    const HuggingFaceHub& hub_;
    int fd_ = -1;
};

// How often the free space is asked while a download writes: about once a second on a fast
// line, a few microseconds each time. A download stops while the reserve and this much are
// still free, so what it writes until it asks again never takes from the reserve.
constexpr std::uint64_t roomCheckEvery = 4ull * 1024 * 1024;

} // namespace

HuggingFaceHub::HuggingFaceHub(HTTPClient client, std::string endpoint, std::string label, Fail fail)
    : client_(std::move(client)), endpoint_(std::move(endpoint)), label_(std::move(label)), fail_(std::move(fail))
{
    while (!endpoint_.empty() && endpoint_.back() == '/') endpoint_.pop_back();
}

std::string HuggingFaceHub::endpointFromEnvironment()
{
    const char* set = std::getenv("HF_ENDPOINT");
    std::string endpoint = set && *set ? set : "https://huggingface.co";
    while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
    return endpoint;
}

std::string HuggingFaceHub::unreachable(const std::string& endpoint, const std::string& why)
{
    return "Hugging Face (" + endpoint + ") nicht erreichbar: " + why;
}

std::optional<std::string> HuggingFaceHub::networkCause(const std::exception& error)
{
    using Kind = client::HTTPError::Kind;
    if (const auto* http = dynamic_cast<const client::HTTPError*>(&error)) {
        switch (http->kind()) {
        case Kind::resolve: return "Name nicht auflösbar (keine Netzverbindung?)";
        case Kind::connect: return "keine Verbindung";
        case Kind::tls: return "keine sichere Verbindung möglich";
        case Kind::timeout: return "keine Antwort (Zeitüberschreitung)";
        case Kind::closed: return "Verbindung abgebrochen";
        case Kind::protocol: return "unverständliche Antwort";
        case Kind::invalidURL:
        case Kind::insecureURL:
        case Kind::invalidRequest: return "Adresse ungültig";
        }
    }
    if (isNetworkFailure(error)) return "Netzwerkfehler";
    return std::nullopt;
}

std::string HuggingFaceHub::failureText(const std::string& endpoint, const std::string& label,
                                        const std::exception& error)
{
    if (auto cause = networkCause(error)) return unreachable(endpoint, *cause);
    if (dynamic_cast<const std::bad_alloc*>(&error)) return label + ": nicht genug Arbeitsspeicher für das Modell";
    if (dynamic_cast<const std::length_error*>(&error)) return label + ": Modelldatei nennt eine unmögliche Größe";
    return label + ": Installation misslungen (unerwarteter Fehler)";
}

std::optional<std::uint64_t> HuggingFaceHub::freeBytes(const fs::path& folder)
{
    struct statvfs st{};
    if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
    return std::uint64_t(st.f_bavail) * std::uint64_t(st.f_frsize);
}

std::optional<std::string> HuggingFaceHub::lackOfRoom(const fs::path& folder, std::uint64_t bytes)
{
    const auto free = freeBytes(folder);
    if (!free) return std::nullopt;
    return lackOfRoom(*free, bytes);
}

std::optional<std::string> HuggingFaceHub::lackOfRoom(std::uint64_t free, std::uint64_t bytes)
{
    std::uint64_t needed = 0;
    const bool overflow = __builtin_add_overflow(bytes, storeReserve, &needed);
    if (!overflow && needed <= free) return std::nullopt;
    return "zu wenig Platz auf der Platte: " + byteText(bytes) + " nötig und " + byteText(storeReserve) +
           " Reserve für die Einstellungen und Listen, " + byteText(free) + " frei";
}

std::optional<std::string> HuggingFaceHub::RoomWatch::written(std::size_t bytes)
{
    sinceAsked_ += bytes;
    if (sinceAsked_ < roomCheckEvery) return std::nullopt;
    sinceAsked_ = 0;
    const auto free = freeBytes(folder_);
    if (!free || *free >= storeReserve + roomCheckEvery + bytes) return std::nullopt;
    return "Platte fast voll, Download angehalten und verworfen (" + byteText(*free) + " frei, " +
           byteText(storeReserve) + " bleiben für die Einstellungen und Listen)";
}

void HuggingFaceHub::raise(const std::string& what) const
{
    if (fail_) fail_(what);
    throw std::runtime_error(what);
}

std::string HuggingFaceHub::resolveURL(const std::string& repo, const std::string& file) const
{
    return endpoint_ + "/" + repo + "/resolve/main/" + file;
}

asio::awaitable<HTTPResponseReader> HuggingFaceHub::openFollowing(HTTPRequest request) const
{
    for (int hop = 0;; ++hop) {
        if (!URLRules::isSafeForSecrets(request.url))
            raise(label_ + ": Weiterleitung nach " + request.url + " abgelehnt");
        auto reader = co_await client_.open(request);
        const int status = reader.status();
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        auto location = reader.headers().get("location");
        if (!redirect || !location || hop >= hubMaxRedirects) co_return reader;
        request.url = redirectTarget(request.url, *location);
    }
}

asio::awaitable<HuggingFaceHub::Tree> HuggingFaceHub::tree(const std::string& repo) const
{
    HTTPRequest request{.url = endpoint_ + "/api/models/" + repo + "/tree/main"};
    auto reader = co_await openFollowing(request);
    const int status = reader.status();
    if (status == 401 || status == 403 || status == 404) co_return std::nullopt;
    if (status != 200) raise(unreachable(endpoint_, "Dateiliste von " + repo + " HTTP " + std::to_string(status)));
    auto body = co_await reader.readAll(8 * 1024 * 1024);
    std::map<std::string, File> files;
    try {
        for (const auto& entry : nlohmann::json::parse(body)) {
            if (entry.value("type", "") != "file") continue;
            File file;
            file.size = entry.value("size", std::uint64_t(0));
            file.gitSha1 = entry.value("oid", "");
            if (auto lfs = entry.find("lfs"); lfs != entry.end() && lfs->is_object()) {
                file.sha256 = lfs->value("sha256", lfs->value("oid", ""));
                file.size = lfs->value("size", file.size);
            }
            files[entry.at("path").get<std::string>()] = std::move(file);
        }
    } catch (const nlohmann::json::exception&) {
        raise(unreachable(endpoint_, "Dateiliste von " + repo + " unlesbar"));
    }
    co_return files;
}

asio::awaitable<std::string> HuggingFaceHub::fetchSmall(const std::string& repo, const std::string& file,
                                                        const File& expected, std::size_t limit) const
{
    HTTPRequest request{.url = resolveURL(repo, file)};
    auto reader = co_await openFollowing(request);
    if (reader.status() != 200)
        raise(label_ + " " + file + ": Download abgelehnt (HTTP " + std::to_string(reader.status()) + ")");
    auto body = co_await reader.readAll(limit);
    bool matches = false;
    if (expected.sha256.empty()) {
        matches = gitBlobSha1(body) == expected.gitSha1;
    } else {
        auto digest = ContentDigest::sha256();
        digest.add(body);
        matches = digest.hex() == expected.sha256;
    }
    if (!matches) raise(label_ + " " + file + ": Prüfsumme stimmt nicht");
    co_return body;
}

asio::awaitable<void> HuggingFaceHub::fetchResumable(std::string url, const File& expected, const fs::path& partial,
                                                     std::function<void(std::uint64_t)> progress,
                                                     std::uint64_t afterwards) const
{
    const auto name = shownName(partial);
    const auto folder = partial.parent_path();
    auto refuseFor = [&](std::uint64_t missing) {
        if (auto lack = lackOfRoom(folder, missing)) raise(label_ + " " + name + ": " + *lack);
    };
    // Asked before the piece is even opened: a size that cannot fit is refused without a byte
    // fetched or a file made.
    {
        std::error_code ec;
        const auto there = fs::file_size(partial, ec);
        std::uint64_t missing = expected.size - std::min<std::uint64_t>(ec ? 0 : there, expected.size);
        refuseFor(__builtin_add_overflow(missing, afterwards, &missing) ? UINT64_MAX : missing);
    }
    ResumableFile out(partial, name, *this);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto digest = ContentDigest::sha256();
        std::uint64_t have = out.size();
        if (have > expected.size) {
            out.restart();
            have = 0;
        }
        out.digestExisting(digest);
        if (have < expected.size) {
            HTTPRequest request{.url = url};
            if (have > 0) request.headers.add("range", "bytes=" + std::to_string(have) + "-");
            auto reader = co_await openFollowing(request);
            const int status = reader.status();
            if (status == 416 && have > 0) { // the piece is not what the hub has: start over
                out.restart();
                continue;
            }
            if (status == 206) {
                auto range = reader.headers().get("content-range").value_or("");
                if (!range.starts_with("bytes " + std::to_string(have) + "-")) {
                    out.restart();
                    continue;
                }
            } else if (status == 200) {
                if (have > 0) {
                    out.restart();
                    digest = ContentDigest::sha256();
                    have = 0;
                }
            } else {
                raise(label_ + " " + name + ": Download abgelehnt (HTTP " + std::to_string(status) + ")");
            }
            // The host's own length, where it gives one, may announce more than the list did.
            if (auto length = reader.headers().get("content-length")) {
                const auto announced = std::strtoull(length->c_str(), nullptr, 10);
                if (announced > expected.size - have) {
                    out.discard();
                    raise(label_ + " " + name + ": länger als angekündigt, Download verworfen");
                }
                refuseFor(announced);
            }
            if (progress) progress(have);
            // Another writer may fill the disk meanwhile: the stores keep their reserve.
            RoomWatch room(folder);
            while (auto piece = co_await reader.read()) {
                if (have + piece->size() > expected.size) {
                    out.discard();
                    raise(label_ + " " + name + ": länger als angekündigt, Download verworfen");
                }
                if (auto full = room.written(piece->size())) {
                    out.discard();
                    raise(label_ + " " + name + ": " + *full);
                }
                out.write(*piece);
                digest.add(*piece);
                have += piece->size();
                if (progress) progress(have);
            }
        }
        out.sync();
        if (have != expected.size) raise(label_ + " " + name + ": Download unvollständig");
        if (digest.hex() != expected.sha256) {
            out.discard();
            raise(label_ + " " + name + ": Prüfsumme stimmt nicht, Download verworfen");
        }
        co_return;
    }
    raise(label_ + " " + name + ": Fortsetzen des Downloads misslingt");
}

} // namespace kelvane
