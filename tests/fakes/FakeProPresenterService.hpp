/*
 * Lets a test play both sides of the link: it fills the public fields to arrange answers, then
 * reads the counters and lists to see what was asked. Context moves from nextContext through
 * refreshContext() into context, which currentContext() and matchSentence() read; adopt() sets it
 * directly. Events go in at feed and come out of the stream that events() hands over. The
 * operations are lazy Asio coroutines, so a call is recorded when it is awaited, not when it is
 * made. The fields have no lock, so test and session must run on one thread or take turns.
 */
#pragma once

// A ProPresenter link that the test drives: it records what the session asks of it and
// yields the events the test pushes.

#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/bible/BibleStore.hpp"
#include "core/propresenter/ProPresenterService.hpp"

namespace kelvane::test {

class FakeProPresenterService final : public ProPresenterService {
public:
    // makeStream() yields both ends of the stream in one pair, so this delegates to the private
    // constructor, which can split that pair between feed and stream_.
    explicit FakeProPresenterService(ProPresenterServiceOptions options)
        : FakeProPresenterService(std::move(options), AsyncStream<ProPresenterEvent>::makeStream())
    {
    }

    boost::asio::awaitable<void> start() override
    {
        ++starts;
        co_return;
    }
    boost::asio::awaitable<void> stop() override
    {
        ++stops;
        feed.finish();
        co_return;
    }
    // Keeps the full history in endpoints but changes just host and port in status; its other
    // values stay as the test arranged them.
    boost::asio::awaitable<void> setEndpoint(ProPresenterEndpoint endpoint) override
    {
        endpoints.push_back(endpoint);
        status.host = endpoint.host;
        status.port = endpoint.port;
        co_return;
    }
    boost::asio::awaitable<void> setAutomation(bool scenes, bool speakers) override
    {
        automation.emplace_back(scenes, speakers);
        co_return;
    }
    boost::asio::awaitable<void> manualChange() override
    {
        ++manualChanges;
        co_return;
    }
    boost::asio::awaitable<ProPresenterStatus> currentStatus() override { co_return status; }
    boost::asio::awaitable<std::optional<SlideContext>> currentContext() override { co_return context; }
    boost::asio::awaitable<void> adopt(SlideContext c) override
    {
        context = std::move(c);
        co_return;
    }
    boost::asio::awaitable<SlideContext> refreshContext(std::optional<std::vector<std::string>>) override
    {
        ++refreshes;
        // The attempt is already counted here, while context is still the old one and no event has
        // gone out, so a failed refresh leaves the previous context in use.
        if (refreshFailure) throw std::runtime_error(*refreshFailure);
        SlideContext built = nextContext;
        context = built;
        feed.yield(ProPresenterEvent{ProPresenterEvent::ContextReady{built}});
        co_return built;
    }
    boost::asio::awaitable<std::vector<ProPresenterPlaylist>> playlists(bool reload) override
    {
        reloads.push_back(reload);
        co_return playlistList;
    }
    boost::asio::awaitable<PlaylistMapping> mapping() override { co_return currentMapping; }
    boost::asio::awaitable<void> updateMapping(PlaylistMapping m) override
    {
        currentMapping = std::move(m);
        co_return;
    }
    // The text echoes the arguments, so a test can tell which picture was asked for: index 3 at
    // quality 80 gives "jpeg 3 80".
    boost::asio::awaitable<std::string> thumbnail(std::int64_t index, int quality) override
    {
        co_return "jpeg " + std::to_string(index) + " " + std::to_string(quality);
    }
    boost::asio::awaitable<std::vector<GlossarySuggestion>> suggestions(std::set<std::string> existing) override
    {
        std::vector<GlossarySuggestion> out;
        // One fixed suggestion, held back once the caller's glossary has the word, so both the
        // filled and the empty answer can be reached.
        if (!existing.contains("Zachäus")) out.push_back({"Zachäus", "ProPresenter", 2});
        co_return out;
    }
    boost::asio::awaitable<std::optional<VerseMatch>> matchSentence(std::string sentence) override
    {
        // Without a context there are no prepared verses to compare with; otherwise the real
        // matcher and its real threshold decide.
        if (!context) co_return std::nullopt;
        co_return BibleStore::match(sentence, context->preparedVerses, BibleStore::matchThreshold);
    }
    AsyncStream<ProPresenterEvent> events() override
    {
        // Moves the sole consumer end out and leaves stream_ empty, so events() may be called once
        // per fake.
        auto stream = std::move(*stream_);
        stream_.reset();
        return stream;
    }

    void push(ProPresenterEvent event) { feed.yield(std::move(event)); }

    ProPresenterServiceOptions options;
    ProPresenterStatus status;
    std::optional<SlideContext> context;
    SlideContext nextContext;
    std::optional<std::string> refreshFailure;
    PlaylistMapping currentMapping;
    std::vector<ProPresenterPlaylist> playlistList;
    std::vector<ProPresenterEndpoint> endpoints;
    std::vector<std::pair<bool, bool>> automation;
    std::vector<bool> reloads;
    int starts = 0, stops = 0, manualChanges = 0, refreshes = 0;
    AsyncStream<ProPresenterEvent>::Continuation feed;

private:
    FakeProPresenterService(
        ProPresenterServiceOptions o,
        std::pair<AsyncStream<ProPresenterEvent>, AsyncStream<ProPresenterEvent>::Continuation> made)
        : options(std::move(o)), feed(made.second), stream_(std::move(made.first))
    {
    }
    std::optional<AsyncStream<ProPresenterEvent>> stream_;
};

} // namespace kelvane::test
