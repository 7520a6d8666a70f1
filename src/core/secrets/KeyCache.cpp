/*
 * Runs a blocking key lookup on a pool and publishes its result under a mutex. Each lookup notes
 * the generation before it starts, and store() accepts the result only if update() has not raised
 * the generation since. The lookup itself runs without the mutex, so readers never wait for it.
 */
#include "core/secrets/KeyCache.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kelvane {

namespace asio = boost::asio;

std::shared_ptr<KeyCache> KeyCache::create(Lookup lookup, asio::any_io_executor blockingPool)
{
    // The constructor is private, which rules out make_shared. The lookup starts here because
    // shared_from_this() works only once a shared_ptr owns the object.
    std::shared_ptr<KeyCache> cache(new KeyCache(std::move(lookup), std::move(blockingPool)));
    cache->startLookup();
    return cache;
}

KeyCache::KeyCache(Lookup lookup, asio::any_io_executor blockingPool)
    : lookup_(std::move(lookup)), pool_(std::move(blockingPool))
{
}

std::optional<std::string> KeyCache::current() const
{
    std::lock_guard lock(mutex_);
    return value_;
}

bool KeyCache::loaded() const
{
    std::lock_guard lock(mutex_);
    return loaded_;
}

void KeyCache::store(std::uint64_t generation, std::optional<std::string> value)
{
    std::lock_guard lock(mutex_);
    // Example: a lookup starts at generation 0, update() stores a new key and moves to 1, then the
    // old result arrives with 0 and is dropped.
    if (generation != generation_) return;
    value_ = std::move(value);
    loaded_ = true;
}

void KeyCache::startLookup()
{
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    // The captured pointer keeps the cache alive until the job has run.
    asio::post(pool_, [self = shared_from_this(), generation] { self->store(generation, self->lookup_()); });
}

asio::awaitable<std::optional<std::string>> KeyCache::refresh()
{
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    // co_spawn on the pool, completing back on the caller's executor. The task is named
    // first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto lookup = [self = shared_from_this()]() -> asio::awaitable<std::optional<std::string>> {
        co_return self->lookup_();
    };
    std::optional<std::string> value = co_await asio::co_spawn(pool_, std::move(lookup), asio::use_awaitable);
    // The caller gets the looked-up value even if store() dropped it as outdated.
    store(generation, value);
    co_return value;
}

void KeyCache::update(std::optional<std::string> known)
{
    {
        std::lock_guard lock(mutex_);
        // Raised before startLookup() reads it, so the confirming lookup carries the new
        // generation and its result, even an empty one, replaces `known`.
        ++generation_;
        value_ = std::move(known);
        loaded_ = true;
    }
    startLookup();
}

} // namespace kelvane
