#pragma once

// The file routes' answers for files the file cache keeps, given on the connection itself
// (QuickAnswer.hpp): the audio segments, playlists fetched by HEAD, the visitor page and the
// web folder's other files, the icon. It answers exactly what the router's way would answer
// the same and declines the rest, which then takes that way:
//
// - a path that a route registered before the file routes could match;
// - a request the online gate refuses (the gate's path list is asked first, and only a path
//   outside it looks at the peer), one signed for the coupling hub, any once the server is gone;
// - a path with anything the safe-name check refuses (also every percent sign, so nothing
//   needs decoding), the admin page and its redirect, a GET of a language's stream.m3u8 (a
//   listener's heartbeat and the wait for the first playlist);
// - a file the cache does not keep, or one that changed since: the router's way opens it anew
//   with every check and keeps it for the next request.
//
// Thread safety: fixed after construction; answer() on any thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/GuestNetwork.hpp"
#include "server/http/QuickAnswer.hpp"
#include "server/http/Router.hpp"

namespace kelvane {

class FileCache;

class KeptFileAnswers final : public QuickResponder {
public:
    // `before`: what the routes registered before the file routes reach. `server` is the
    // object the file routes' handlers hold while they run.
    KeptFileAnswers(std::shared_ptr<FileCache> cache, std::filesystem::path webRoot, std::filesystem::path hlsRoot,
                    GuestNetworkPtr guest, Router::Reach before, std::weak_ptr<const void> server);

    bool answer(const QuickHead& head, const PeerAddressContext& peer, QuickReply& reply) const override;

    // Requests answered so far.
    std::uint64_t answered() const { return answered_.load(std::memory_order_relaxed); }

private:
    bool taken(std::string_view firstSegment) const;
    // The reply from the entry the cache keeps for the path in `reply.scratch`.
    bool fromCache(std::string_view cacheControl, QuickReply& reply) const;

    std::shared_ptr<FileCache> cache_;
    std::string webRoot_;
    std::string hlsRoot_;
    GuestNetworkPtr guest_;
    Router::Reach before_;
    std::weak_ptr<const void> server_;
    mutable std::atomic<std::uint64_t> answered_{0};
};

} // namespace kelvane
