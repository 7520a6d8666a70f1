#include "core/propresenter/ProPresenterClient.hpp"

#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/http/HTTPError.hpp"
#include "core/propresenter/ProPresenterError.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "fakes/FakeProPresenter.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

ProPresenterClient clientOf(std::uint16_t port) { return ProPresenterClient(ProPresenterEndpoint{"127.0.0.1", port}); }

template <class T> std::exception_ptr failureOf(asio::awaitable<T> op)
{
    try {
        test::runAwaitable(std::move(op));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

std::optional<std::int64_t> httpStatusOf(const std::exception_ptr& e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const ProPresenterError& error) {
        if (error.kind() == ProPresenterError::Kind::http) return error.status();
    } catch (...) {
    }
    return std::nullopt;
}

// Everything the stream yields until it ends, and how it ended.
struct StreamRun {
    std::vector<ProPresenterStatusUpdate> updates;
    std::exception_ptr ending;
};

StreamRun readStream(const ProPresenterClient& client)
{
    asio::io_context io;
    StreamRun run;
    auto stream = client.statusUpdates(io.get_executor(), ProPresenterClient::statusEndpoints());
    auto reader = [](AsyncStream<ProPresenterStatusUpdate> s, StreamRun& out) -> asio::awaitable<void> {
        try {
            while (auto u = co_await s.next()) out.updates.push_back(*u);
        } catch (...) {
            out.ending = std::current_exception();
        }
    };
    test::runOn(io, reader(std::move(stream), run));
    return run;
}

TEST(ProPresenterClient, InvalidEndpointSendsNothing)
{
    test::FakeHTTPServer server;
    for (std::int64_t port : {std::int64_t{0}, std::int64_t{70000}}) {
        ProPresenterClient client(ProPresenterEndpoint{"127.0.0.1", port});
        auto failure = failureOf(client.version());
        try {
            std::rethrow_exception(failure);
        } catch (const ProPresenterError& e) {
            EXPECT_EQ(e.kind(), ProPresenterError::Kind::invalidEndpoint);
        }
    }
    ProPresenterClient blank(ProPresenterEndpoint{"  ", 1025});
    EXPECT_TRUE(failureOf(blank.slideIndex()));
    EXPECT_TRUE(server.requests().empty());
}

TEST(ProPresenterClient, ThumbnailPathAndQuery)
{
    test::FakeHTTPServer server;
    server.setHandler([](const test::RecordedRequest&) { return test::FakeResponse{.status = 200, .body = "PNG"}; });
    auto client = clientOf(server.port());
    EXPECT_EQ(test::runAwaitable(client.thumbnail("U", 3, 400)), "PNG");
    EXPECT_EQ(server.requests().back().target, "/v1/presentation/U/thumbnail/3?quality=400");
}

TEST(ProPresenterClient, ActivePresentationFallsBackOnlyAfter404)
{
    struct Case {
        int first;
        int second;
        std::optional<std::int64_t> failure;
        std::size_t requests;
    };
    const Case cases[] = {{404, 200, std::nullopt, 2}, {405, 200, 405, 1}, {500, 200, 500, 1}, {404, 404, 404, 2}};
    for (const auto& c : cases) {
        test::FakeHTTPServer server;
        server.setHandler([&](const test::RecordedRequest& r) {
            const bool active = r.target == "/v1/presentation/active";
            return test::FakeResponse{.status = active ? c.first : c.second,
                                      .body = R"({"presentation":{"id":{"uuid":"P","name":"N"}}})"};
        });
        auto failure = failureOf(clientOf(server.port()).activePresentation());
        EXPECT_EQ(httpStatusOf(failure), c.failure) << c.first;
        EXPECT_EQ(server.requests().size(), c.requests) << c.first;
        if (c.requests == 2) {
            EXPECT_EQ(server.requests()[1].target, "/v1/presentation/current");
        }
    }
}

TEST(ProPresenterClient, ActivePlaylistFallsBackToTheFocusedOne)
{
    const test::FakeResponse focused{.status = 200, .body = R"({"playlist":{"uuid":"F","name":"Fokus"}})"};
    const test::FakeResponse answers[] = {
        {.status = 500},
        {.status = 200, .body = "kein JSON"},
        {.status = 200, .body = R"({"presentation":{"item":{"name":"x"}}})"},
        {.disconnectWithoutAnswer = true},
    };
    for (const auto& first : answers) {
        test::FakeHTTPServer server;
        server.enqueue(first);
        server.enqueue(focused);
        auto playlist = test::runAwaitable(clientOf(server.port()).activePlaylist());
        EXPECT_EQ(playlist, (ProPresenterActivePlaylist{"F", "Fokus", std::nullopt}));
        EXPECT_EQ(server.requests().back().target, "/v1/playlist/focused");
    }
    test::FakeHTTPServer failing;
    failing.enqueue({.status = 500});
    failing.enqueue({.status = 503});
    EXPECT_EQ(httpStatusOf(failureOf(clientOf(failing.port()).activePlaylist())), 503);
}

TEST(ProPresenterClient, ActiveThumbnailFollowsTheSlideIndex)
{
    test::FakeHTTPServer server;
    server.enqueue({.status = 200, .body = R"({"presentation_index":{"index":7,"presentation_id":{"uuid":"U"}}})"});
    server.enqueue({.status = 200, .body = "A"});
    server.enqueue({.status = 200, .body = R"({})"});
    server.enqueue({.status = 200, .body = "B"});
    server.enqueue({.status = 200, .body = R"({})"});
    server.enqueue({.status = 404});
    auto client = clientOf(server.port());
    EXPECT_EQ(test::runAwaitable(client.activeThumbnail(2, 400)), "A");
    EXPECT_EQ(server.requests()[1].target, "/v1/presentation/U/thumbnail/2?quality=400");
    EXPECT_EQ(test::runAwaitable(client.activeThumbnail(2, 400)), "B");
    EXPECT_EQ(server.requests()[3].target, "/v1/presentation/active/thumbnail/2?quality=400");
    EXPECT_EQ(httpStatusOf(failureOf(client.activeThumbnail(2, 400))), 404);
    EXPECT_EQ(server.requests().size(), 6u);
}

TEST(ProPresenterClient, RefusedConnectionIsATransportFailure)
{
    std::uint16_t port = 0;
    {
        test::FakeHTTPServer gone;
        port = gone.port();
    }
    auto failure = failureOf(clientOf(port).version());
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), client::HTTPError);
}

TEST(ProPresenterClient, StatusStreamReassemblesObjectsAtEverySplit)
{
    const std::string text =
        "{\"url\":\"presentation/slide_index\",\r\n\"data\":{\"a\":1}}\n{\"url\":\"playlist/active\"}\r\n";
    test::FakeHTTPServer server;
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        server.enqueue({.status = 200, .chunks = {{text.substr(0, cut)}, {text.substr(cut)}}});
        auto run = readStream(clientOf(server.port()));
        ASSERT_EQ(run.updates.size(), 2u) << cut;
        EXPECT_EQ(run.updates[0], (ProPresenterStatusUpdate{"presentation/slide_index", R"({"a":1})"})) << cut;
        EXPECT_EQ(run.updates[1], (ProPresenterStatusUpdate{"playlist/active", std::nullopt})) << cut;
        EXPECT_FALSE(run.ending) << cut;
    }
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].body, R"(["presentation/slide_index","presentation/current","playlist/current"])");
    EXPECT_EQ(server.requests()[0].header("content-type"), "application/json");
}

TEST(ProPresenterClient, StatusStreamFallsBackToTheChunkedSlideIndex)
{
    for (int status : {404, 405}) {
        test::FakeHTTPServer server;
        server.enqueue({.status = status});
        server.enqueue({.status = 200,
                        .chunks = {{"{\"presentation_index\":null}\n"},
                                   {"{\"presentation_index\":{\"index\":2,\"presentation_id\":{\"uuid\":\"U\"}}}\n"}}});
        auto run = readStream(clientOf(server.port()));
        ASSERT_EQ(run.updates.size(), 1u);
        EXPECT_EQ(run.updates[0].url, "presentation/slide_index");
        EXPECT_EQ(server.requests()[1].target, "/v1/presentation/slide_index?chunked=true");
        EXPECT_EQ(server.requests()[1].method, "GET");
    }
}

TEST(ProPresenterClient, StatusStreamEndsWithOtherFailures)
{
    test::FakeHTTPServer server;
    server.enqueue({.status = 401});
    auto run = readStream(clientOf(server.port()));
    EXPECT_EQ(httpStatusOf(run.ending), 401);
    EXPECT_EQ(server.requests().size(), 1u);
}

bool isTooLarge(const std::exception_ptr& e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const ProPresenterError& error) {
        return error.kind() == ProPresenterError::Kind::tooLarge;
    } catch (...) {
    }
    return false;
}

TEST(ProPresenterClient, AStatusStreamThatNeverEndsItsTextEndsAsTooLarge)
{
    // One line without end, and an object that never closes, each 12 MiB: neither is kept whole.
    const std::string piece(256 * 1024, 'x');
    std::string open = "{\"url\":\"presentation/slide_index\",\"data\":[";
    const std::string element(256 * 1024, ' ');
    struct Case {
        std::string first;
        std::string rest;
    };
    for (const auto& c : {Case{"", piece}, Case{open, element + "1,\n"}}) {
        test::FakeHTTPServer server;
        // An empty chunk would end the body.
        std::vector<test::FakeChunk> chunks;
        if (!c.first.empty()) chunks.push_back({c.first});
        for (int i = 0; i < 48; ++i) chunks.push_back({c.rest});
        server.enqueue({.status = 200, .chunks = chunks});
        auto run = readStream(clientOf(server.port()));
        EXPECT_TRUE(run.updates.empty()) << c.first;
        EXPECT_TRUE(isTooLarge(run.ending)) << c.first << ": " << (run.ending ? "other failure" : "no failure");
    }
}

TEST(ProPresenterClient, AnAnswerBeyondWhatItsRouteHoldsIsRefused)
{
    // A slide index is a few hundred bytes; one of 2 MiB is no slide index.
    const std::string padded = "{\"presentation_index\":{\"index\":1,\"presentation_id\":{\"uuid\":\"U\"}}" +
                               std::string(2 * 1024 * 1024, ' ') + "}";
    test::FakeHTTPServer server;
    server.enqueue({.status = 200, .body = padded});
    EXPECT_TRUE(isTooLarge(failureOf(clientOf(server.port()).slideIndex())));
    // An endless one is cut at the limit.
    std::vector<test::FakeChunk> endless;
    for (int i = 0; i < 64; ++i) endless.push_back({std::string(512 * 1024, ' ')});
    server.enqueue({.status = 200, .chunks = endless});
    EXPECT_TRUE(isTooLarge(failureOf(clientOf(server.port()).presentation("U"))));
}

TEST(ProPresenterClient, AgainstTheFakeHost)
{
    test::FakeProPresenter host;
    host.addPresentation("P-1", "Begrüßung", {{"Verse 1", {{"Halleluja"}, {"Amen"}}}, {"Chorus", {{"Ehre"}}}});
    host.addPlaylist("L-1", "Sonntag", {{"P-1", "Begrüßung"}}, "Gottesdienste");
    host.setSlide("P-1", 2);
    auto client = clientOf(host.port());
    EXPECT_EQ(test::runAwaitable(client.version()).name, "Fake ProPresenter");
    EXPECT_EQ(test::runAwaitable(client.playlists()), (std::vector<ProPresenterPlaylist>{{"L-1", "Sonntag"}}));
    EXPECT_EQ(test::runAwaitable(client.entries("L-1")),
              (std::vector<ProPresenterPlaylistEntry>{{"P-1", "Begrüßung"}}));
    EXPECT_EQ(test::runAwaitable(client.slideIndex()), (ProPresenterSlideIndex{2, "P-1"}));
    const auto p = test::runAwaitable(client.activePresentation());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->slides.at(2).groupName, "Chorus");
    EXPECT_TRUE(ProPresenterClient::sameUUID(std::string("a1b2"), std::string("A1B2")));
    EXPECT_FALSE(ProPresenterClient::sameUUID(std::nullopt, std::nullopt));
    EXPECT_TRUE(ProPresenterClient::sameUUID(std::string(), std::string()));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(ProPresenterClient, TheSubscriptionNamesOnlyRoutesTheHostStreams)
{
    // The stand-in answers as ProPresenter 7.9 does: 400 for a route that is no streaming endpoint.
    test::FakeProPresenter host;
    host.addPresentation("P-1", "Begrüßung", {{"Verse 1", {{"Halleluja"}, {"Amen"}}}});
    asio::io_context io;
    std::vector<ProPresenterStatusUpdate> updates;
    auto stream = clientOf(host.port()).statusUpdates(io.get_executor(), ProPresenterClient::statusEndpoints());
    // The stream ends with the reader (its end cancels the subscription), so the context runs out.
    std::exception_ptr ending;
    auto reader = [](AsyncStream<ProPresenterStatusUpdate> s, std::vector<ProPresenterStatusUpdate>& out,
                     test::FakeProPresenter& h, std::exception_ptr& failure) -> asio::awaitable<void> {
        try {
            while (auto u = co_await s.next()) {
                out.push_back(*u);
                if (out.size() == 3) break;
                if (out.size() == 1) h.setActivePlaylist("L-1", "Sonntag", "Predigt");
            }
        } catch (...) {
            failure = std::current_exception();
        }
    };
    std::thread driver([&] {
        if (host.waitForStreams(1)) host.setSlide("P-1", 1);
    });
    test::runOn(io, reader(std::move(stream), updates, host, ending));
    driver.join();
    EXPECT_FALSE(ending);
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].url, "presentation/current");
    EXPECT_EQ(updates[1].url, "presentation/slide_index");
    EXPECT_EQ(updates[2].url, "playlist/current");
    EXPECT_EQ(host.requestCount("POST v1/status/updates"), 1u);
    EXPECT_EQ(host.requestCount("v1/presentation/slide_index?chunked"), 0u);
}

TEST(ProPresenterClient, ARefusedSubscriptionIsAskedAgainWithoutItsLastRoute)
{
    struct Case {
        int refusals;
        std::vector<std::string> lastBody;
        bool chunked;
    };
    const std::vector<Case> cases{
        {1, {"presentation/slide_index", "presentation/current"}, false},
        {2, {"presentation/slide_index"}, false},
        {3, {"presentation/slide_index"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusals);
        test::FakeHTTPServer server;
        for (int i = 0; i < c.refusals; ++i) server.enqueue({.status = 400});
        server.enqueue({.status = 200, .chunks = {{"{\"url\":\"presentation/slide_index\"}\n"}}});
        auto run = readStream(clientOf(server.port()));
        EXPECT_FALSE(run.ending);
        ASSERT_EQ(run.updates.size(), c.chunked ? 0u : 1u);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(c.refusals) + 1);
        if (c.chunked) {
            EXPECT_EQ(requests.back().target, "/v1/presentation/slide_index?chunked=true");
            EXPECT_EQ(requests[static_cast<std::size_t>(c.refusals) - 1].body, JSON(c.lastBody).dump());
        } else {
            EXPECT_EQ(requests.back().body, JSON(c.lastBody).dump());
        }
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
