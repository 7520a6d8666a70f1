#pragma once

// The Hugging Face hub on 127.0.0.1, answering as the real one does the few requests a model
// download makes: the file list of a repository (GET /api/models/<repo>/tree/main, with the
// Git SHA-1 of each file and the SHA-256 of the LFS ones), the file itself
// (GET /<repo>/resolve/main/<file>: small files at once, LFS files by a redirect to the LFS
// host, which honours Range with 206 and Content-Range), and 403 with the hub's text for
// repositories it refuses. Point HF_ENDPOINT at url().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "fakes/FakeHTTPServer.hpp"

namespace kelvane::test {

class FakeHuggingFaceHub {
public:
    FakeHuggingFaceHub();

    std::string url() const { return server.url(); }
    // A file of a repository; LFS files are served through the LFS host.
    void addFile(const std::string& repo, const std::string& path, std::string content, bool lfs = true);
    // Every request for the repository gets 403.
    void refuse(const std::string& repo);
    // The next answer of the LFS host breaks off after `bytes` of its body.
    void cutNextDownloadAfter(std::size_t bytes);
    // The next answer of the LFS host has its last byte changed.
    void corruptNextDownload();
    // The LFS host answers Range requests with the whole file (200), as some servers do.
    void ignoreRange(bool ignore);
    // The file list announces `size` bytes for the file, whatever it holds.
    void announceSize(const std::string& repo, const std::string& path, std::uint64_t size);
    // The LFS host sends its bodies in pieces of `bytes`, waiting `pause` before each.
    void sendSlowly(std::size_t bytes, std::chrono::milliseconds pause);

    static std::string sha256(const std::string& content);
    static std::string gitSha1(const std::string& content);

    FakeHTTPServer server;

private:
    struct File {
        std::string content;
        bool lfs = true;
        std::optional<std::uint64_t> announced;
    };
    FakeResponse answer(const RecordedRequest& request);

    std::mutex mutex_;
    std::map<std::string, std::map<std::string, File>> repos_;
    std::set<std::string> refused_;
    std::optional<std::size_t> cutAfter_;
    bool ignoreRange_ = false;
    bool corrupt_ = false;
    std::size_t pieceBytes_ = 0;
    std::chrono::milliseconds piecePause_{0};
};

} // namespace kelvane::test
