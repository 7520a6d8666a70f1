#pragma once

// The few requests a model download makes of the Hugging Face hub (HF_ENDPOINT): a
// repository's file list with each file's SHA-256 (Git's SHA-1 for the small ones), small files
// checked against it, and large files fetched into a `.part` file that a later attempt resumes
// (HTTP Range), held under an exclusive lock and checked before the caller renames it into
// place. Redirects (resolve → the LFS host) are followed, each target as safe as the first:
// only https, and plain http to a loopback address (tests). Shared by the Whisper models and
// the on-device translation models; `label` begins each error text ("Whisper-Modell") and
// `fail` throws the caller's error type.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/http/HTTPClient.hpp"

struct evp_md_st;
struct evp_md_ctx_st;

namespace kelvane {

// A digest over pieces as lower-case hex: SHA-256 for the hub's large files and the published
// .sha256 files, SHA-1 for the Git names of its small ones.
class ContentDigest {
public:
    static ContentDigest sha256();
    static ContentDigest sha1();
    void add(std::string_view piece);
    std::string hex();

private:
    explicit ContentDigest(const evp_md_st* kind);
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
};

class HuggingFaceHub {
public:
    struct File {
        std::uint64_t size = 0;
        // LFS files: SHA-256 of the content; others: Git's blob SHA-1.
        std::string sha256;
        std::string gitSha1;
    };
    // A repository's files, or nothing when the hub refuses the repository (401, 403, 404).
    using Tree = std::optional<std::map<std::string, File>>;
    // Throws; called with the whole German text.
    using Fail = std::function<void(const std::string&)>;

    HuggingFaceHub(HTTPClient client, std::string endpoint, std::string label, Fail fail);

    // HF_ENDPOINT without a trailing slash, else "https://huggingface.co".
    static std::string endpointFromEnvironment();
    // "Hugging Face (<endpoint>) nicht erreichbar: <why>".
    static std::string unreachable(const std::string& endpoint, const std::string& why);

    // The text for a failure of a download that was no refusal of ours (those are thrown with
    // their whole text): a network failure as "… nicht erreichbar" with its cause in German,
    // anything else without the library's words.
    static std::string failureText(const std::string& endpoint, const std::string& label, const std::exception& error);
    // The German cause of a failed transfer ("Verbindung abgebrochen"); nothing for an error
    // that is none of the network's.
    static std::optional<std::string> networkCause(const std::exception& error);

    // Space the data disk keeps free for the stores while a model downloads: each store writes
    // its file anew beside the old one, the largest (the speaker cards) up to 32 MiB, so twice
    // that keeps one whole rewrite of it and the smaller stores' besides.
    static constexpr std::uint64_t storeReserve = 64ull * 1024 * 1024;
    // Free bytes for this process in `folder`'s file system; nothing where it cannot be asked.
    static std::optional<std::uint64_t> freeBytes(const std::filesystem::path& folder);
    // Nothing when `bytes` more fit into `folder` with storeReserve left, else the German text
    // saying what is needed and what is free.
    static std::optional<std::string> lackOfRoom(const std::filesystem::path& folder, std::uint64_t bytes);
    // The same judged on `free` bytes already asked.
    static std::optional<std::string> lackOfRoom(std::uint64_t free, std::uint64_t bytes);

    // Asks the free space of a download's folder every few megabytes written; says (German)
    // when the next ones would reach storeReserve, so the download stops before it does.
    class RoomWatch {
    public:
        explicit RoomWatch(std::filesystem::path folder) : folder_(std::move(folder)) {}
        std::optional<std::string> written(std::size_t bytes);

    private:
        std::filesystem::path folder_;
        std::uint64_t sinceAsked_ = 0;
    };

    const std::string& endpoint() const { return endpoint_; }
    std::string resolveURL(const std::string& repo, const std::string& file) const;

    boost::asio::awaitable<Tree> tree(const std::string& repo) const;
    // A small file of `repo` whole, checked against the file list's digest.
    boost::asio::awaitable<std::string> fetchSmall(const std::string& repo, const std::string& file,
                                                   const File& expected, std::size_t limit) const;
    // A large file into `partial`, asking only for what is missing when a piece is there, checked
    // against the hub's SHA-256. `progress` gets the bytes the file holds. Refused before the
    // first byte when the announced size does not fit beside storeReserve, and stopped when the
    // free space falls to it meanwhile; a piece is kept for a later attempt only when the
    // network failed, not when the disk did. `afterwards`: bytes the caller writes beside it
    // next (a conversion's output), asked for at the start too.
    boost::asio::awaitable<void> fetchResumable(std::string url, const File& expected,
                                                const std::filesystem::path& partial,
                                                std::function<void(std::uint64_t)> progress,
                                                std::uint64_t afterwards = 0) const;
    boost::asio::awaitable<HTTPResponseReader> openFollowing(HTTPRequest request) const;

    [[noreturn]] void raise(const std::string& what) const;
    const std::string& label() const { return label_; }

private:
    HTTPClient client_;
    std::string endpoint_;
    std::string label_;
    Fail fail_;
};

} // namespace kelvane
