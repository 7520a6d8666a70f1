#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace kelvane {

// Holds the result of a blocking key lookup so that a request never waits for the keychain.
// The lookup runs on the blocking pool: once at creation, after every update() and
// whenever refresh() is awaited. current() only reads the cache.
//
// Thread safety: all members may be called from any thread; `mutex_` guards the value and
// the generation. A lookup that finishes after a newer update() is dropped (generation).
class KeyCache : public std::enable_shared_from_this<KeyCache> {
public:
    using Lookup = std::function<std::optional<std::string>()>;

    static std::shared_ptr<KeyCache> create(Lookup lookup, boost::asio::any_io_executor blockingPool);

    // The cached key; nullopt before the first lookup finished.
    std::optional<std::string> current() const;
    // Looks up on the blocking pool, caches and returns the result.
    boost::asio::awaitable<std::optional<std::string>> refresh();
    // The key changed: `known` is served at once and a lookup confirms it in the background.
    void update(std::optional<std::string> known);
    // Whether a lookup has finished (or update() was called).
    bool loaded() const;

private:
    KeyCache(Lookup lookup, boost::asio::any_io_executor blockingPool);
    void startLookup();
    void store(std::uint64_t generation, std::optional<std::string> value);

    const Lookup lookup_;
    const boost::asio::any_io_executor pool_;
    mutable std::mutex mutex_;
    std::optional<std::string> value_; // guarded by mutex_
    std::uint64_t generation_ = 0;     // guarded by mutex_
    bool loaded_ = false;              // guarded by mutex_
};

} // namespace kelvane
