#include "fakes/FakeHuggingFaceHub.hpp"

#include <array>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "core/util/JSON.hpp"
#include "core/util/RandomToken.hpp"

namespace kelvane::test {

namespace {

std::string digestHex(const EVP_MD* type, const std::string& prefix, const std::string& content)
{
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), type, nullptr);
    EVP_DigestUpdate(context.get(), prefix.data(), prefix.size());
    EVP_DigestUpdate(context.get(), content.data(), content.size());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    return hexText(digest.data(), length);
}

FakeResponse refusal()
{
    return FakeResponse{.status = 403, .body = "Container policy allows only some Hugging Face models"};
}

} // namespace

std::string FakeHuggingFaceHub::sha256(const std::string& content) { return digestHex(EVP_sha256(), "", content); }

std::string FakeHuggingFaceHub::gitSha1(const std::string& content)
{
    return digestHex(EVP_sha1(), "blob " + std::to_string(content.size()) + std::string(1, '\0'), content);
}

FakeHuggingFaceHub::FakeHuggingFaceHub()
{
    server.setHandler([this](const RecordedRequest& r) { return answer(r); });
}

void FakeHuggingFaceHub::addFile(const std::string& repo, const std::string& path, std::string content, bool lfs)
{
    std::lock_guard lock(mutex_);
    repos_[repo][path] = File{std::move(content), lfs, std::nullopt};
}

void FakeHuggingFaceHub::refuse(const std::string& repo)
{
    std::lock_guard lock(mutex_);
    refused_.insert(repo);
}

void FakeHuggingFaceHub::cutNextDownloadAfter(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    cutAfter_ = bytes;
}

void FakeHuggingFaceHub::corruptNextDownload()
{
    std::lock_guard lock(mutex_);
    corrupt_ = true;
}

void FakeHuggingFaceHub::ignoreRange(bool ignore)
{
    std::lock_guard lock(mutex_);
    ignoreRange_ = ignore;
}

void FakeHuggingFaceHub::announceSize(const std::string& repo, const std::string& path, std::uint64_t size)
{
    std::lock_guard lock(mutex_);
    repos_[repo][path].announced = size;
}

void FakeHuggingFaceHub::sendSlowly(std::size_t bytes, std::chrono::milliseconds pause)
{
    std::lock_guard lock(mutex_);
    pieceBytes_ = bytes;
    piecePause_ = pause;
}

FakeResponse FakeHuggingFaceHub::answer(const RecordedRequest& request)
{
    std::lock_guard lock(mutex_);
    const std::string& target = request.target;
    auto repoOf = [&](std::string_view rest) -> std::optional<std::string> {
        // "<owner>/<name>/…"
        auto first = rest.find('/');
        if (first == std::string::npos) return std::nullopt;
        auto second = rest.find('/', first + 1);
        if (second == std::string::npos) return std::nullopt;
        return std::string(rest.substr(0, second));
    };

    if (target.starts_with("/api/models/")) {
        std::string_view rest(target);
        rest.remove_prefix(12);
        auto repo = repoOf(rest);
        if (!repo || rest.substr(repo->size()) != "/tree/main") return FakeResponse{.status = 404};
        if (refused_.contains(*repo)) return refusal();
        auto it = repos_.find(*repo);
        if (it == repos_.end()) return FakeResponse{.status = 404, .body = R"({"error":"Repository not found"})"};
        auto list = nlohmann::json::array();
        for (const auto& [path, file] : it->second) {
            const std::uint64_t size = file.announced.value_or(file.content.size());
            nlohmann::json entry = {{"type", "file"}, {"path", path}, {"size", size}};
            if (file.lfs) {
                entry["oid"] =
                    gitSha1("version https://git-lfs.github.com/spec/v1\noid sha256:" + sha256(file.content));
                entry["lfs"] = {{"oid", sha256(file.content)}, {"size", size}, {"pointerSize", 134}};
            } else {
                entry["oid"] = gitSha1(file.content);
            }
            list.push_back(std::move(entry));
        }
        return FakeResponse{.headers = {{"content-type", "application/json"}}, .body = list.dump()};
    }

    if (target.starts_with("/lfs/")) {
        const auto sha = target.substr(5);
        const File* found = nullptr;
        for (const auto& [repo, files] : repos_)
            for (const auto& [path, file] : files)
                if (file.lfs && sha256(file.content) == sha) found = &file;
        if (!found) return FakeResponse{.status = 404};
        const auto& content = found->content;
        std::size_t from = 0;
        auto range = request.header("range");
        if (!ignoreRange_ && range.starts_with("bytes=")) {
            from = std::stoull(range.substr(6));
            if (from >= content.size())
                return FakeResponse{.status = 416,
                                    .headers = {{"content-range", "bytes */" + std::to_string(content.size())}}};
        }
        FakeResponse response;
        if (from > 0) {
            response.status = 206;
            response.headers.emplace_back("content-range", "bytes " + std::to_string(from) + "-" +
                                                               std::to_string(content.size() - 1) + "/" +
                                                               std::to_string(content.size()));
        }
        response.headers.emplace_back("accept-ranges", "bytes");
        auto body = content.substr(from);
        if (corrupt_ && !body.empty()) {
            body.back() = char(body.back() ^ 0x5a);
            corrupt_ = false;
        }
        if (cutAfter_) {
            response.chunks = {{body.substr(0, std::min(*cutAfter_, body.size()))}};
            response.disconnectMidStream = true;
            cutAfter_.reset();
        } else if (pieceBytes_ > 0) {
            for (std::size_t at = 0; at < body.size(); at += pieceBytes_)
                response.chunks.push_back({body.substr(at, pieceBytes_), piecePause_});
        } else {
            response.body = std::move(body);
        }
        return response;
    }

    std::string_view rest(target);
    rest.remove_prefix(1);
    auto repo = repoOf(rest);
    if (!repo) return FakeResponse{.status = 404};
    if (refused_.contains(*repo)) return refusal();
    const std::string prefix = "/resolve/main/";
    if (rest.substr(repo->size(), prefix.size()) != prefix) return FakeResponse{.status = 404};
    const std::string path(rest.substr(repo->size() + prefix.size()));
    auto it = repos_.find(*repo);
    if (it == repos_.end() || !it->second.contains(path)) return FakeResponse{.status = 404, .body = "Entry not found"};
    const auto& file = it->second.at(path);
    if (!file.lfs)
        return FakeResponse{.headers = {{"etag", "\"" + gitSha1(file.content) + "\""}}, .body = file.content};
    const auto sha = sha256(file.content);
    return FakeResponse{.status = 302,
                        .headers = {{"location", "/lfs/" + sha},
                                    {"x-linked-etag", "\"" + sha + "\""},
                                    {"x-linked-size", std::to_string(file.content.size())}}};
}

} // namespace kelvane::test
