/*
 * Reads slide thumbnails from a local fake HTTP server with a scripted OCR function, and checks
 * which requests and recognitions follow from each result. A script supplies the responses in
 * order and the reading for each image; the helpers run the coroutine and gather result, request
 * paths and number of OCR calls. The plain reader repeats its request once when nothing legible
 * came back. The screen reader does the same and then, if still unsure, makes one more try at
 * quality 400.
 */
#include <gtest/gtest.h>

#include "core/propresenter/ProPresenterClient.hpp"
#include "core/propresenter/SlideContext.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// Thumbnails answered in order (a status other than 200 fails that request), readings by image.
struct Script {
    std::vector<test::FakeResponse> thumbnails;
    // An image whose entry is empty, or which has no entry, makes the OCR function throw, which is
    // how a failed recognition is scripted.
    std::map<std::string, std::optional<SlideReading>> readings;
};

struct Outcome {
    std::optional<SlideReading> plain;
    std::optional<SlideContext::ScreenReading> screen;
    std::vector<std::string> targets;
    int recognitions = 0;
};

// The returned function keeps references to the script and the counter, so both must outlive the
// coroutine. The callers meet this by running it to its end before their locals go away.
SlideOCRFunction scriptedOCR(const Script& script, int& calls)
{
    return [&script, &calls](std::string image) -> asio::awaitable<SlideReading> {
        ++calls;
        auto it = script.readings.find(image);
        // The counter has already gone up by now, so failed recognitions count too.
        if (it == script.readings.end() || !it->second) throw std::runtime_error("nicht lesbar");
        co_return *it->second;
    };
}

Outcome readPlain(const Script& script)
{
    test::FakeHTTPServer server;
    // Responses are queued before the client exists, because the server hands them out in order of
    // arrival, whatever is asked for.
    for (const auto& r : script.thumbnails) server.enqueue(r);
    Outcome out;
    ProPresenterClient client(ProPresenterEndpoint{"127.0.0.1", server.port()});
    // The arguments reappear in the request path: "U", 2 and 1000 become
    // /v1/presentation/U/thumbnail/2?quality=1000.
    out.plain = test::runAwaitable(SlideContext::readThumbnail(client, "U", 2, 1000, std::chrono::duration<double>(0),
                                                               scriptedOCR(script, out.recognitions)));
    for (const auto& r : server.requests()) out.targets.push_back(r.target);
    return out;
}

Outcome readScreen(const Script& script)
{
    test::FakeHTTPServer server;
    for (const auto& r : script.thumbnails) server.enqueue(r);
    Outcome out;
    ProPresenterClient client(ProPresenterEndpoint{"127.0.0.1", server.port()});
    out.screen = test::runAwaitable(SlideContext::readThumbnailScreen(client, "U", 2, std::chrono::duration<double>(0),
                                                                      scriptedOCR(script, out.recognitions)));
    for (const auto& r : server.requests()) out.targets.push_back(r.target);
    return out;
}

test::FakeResponse image(std::string bytes) { return {.status = 200, .body = std::move(bytes)}; }
const test::FakeResponse failed{.status = 404};

TEST(SlideThumbnailReading, FirstRequestFailsNothingIsRead)
{
    // A failed first request is final: one request goes out and no retry follows, for both
    // readers.
    const Script script{{failed}, {}};
    auto plain = readPlain(script);
    EXPECT_EQ(plain.plain, std::nullopt);
    EXPECT_EQ(plain.targets, (std::vector<std::string>{"/v1/presentation/U/thumbnail/2?quality=1000"}));
    auto screen = readScreen(script);
    EXPECT_EQ(screen.screen, std::nullopt);
    EXPECT_EQ(screen.targets.size(), 1u);
}

TEST(SlideThumbnailReading, PlainReadingWithItsOneRetry)
{
    struct Case {
        const char* what;
        Script script;
        std::optional<SlideReading> result;
        int recognitions;
    };
    // Only a blank or failed reading triggers the retry, whatever its confidence: "Wort " at 0.5
    // is accepted, whitespace at 0.9 is not. If the second picture has the same bytes, OCR is not
    // run again, so the count stays at 1. A second reading replaces the first even when blank; if
    // it fails, the first stands. Texts come back untrimmed.
    const Case cases[] = {
        {"clear text, no retry", {{image("A")}, {{"A", SlideReading{"Wort ", 0.5}}}}, SlideReading{"Wort ", 0.5}, 1},
        {"blank, retry fails: the blank reading",
         {{image("A"), failed}, {{"A", SlideReading{"  \n", 0.9}}}},
         SlideReading{"  \n", 0.9},
         1},
        {"same bytes again: no second recognition", {{image("A"), image("A")}, {{"A", std::nullopt}}}, std::nullopt, 1},
        {"second picture read, even blank",
         {{image("A"), image("B")}, {{"A", std::nullopt}, {"B", SlideReading{" ", 0.2}}}},
         SlideReading{" ", 0.2},
         2},
        {"second recognition fails: the first reading",
         {{image("A"), image("B")}, {{"A", SlideReading{"", 0.7}}, {"B", std::nullopt}}},
         SlideReading{"", 0.7},
         2},
    };
    for (const auto& c : cases) {
        auto out = readPlain(c.script);
        EXPECT_EQ(out.plain, c.result) << c.what;
        EXPECT_EQ(out.recognitions, c.recognitions) << c.what;
    }
}

TEST(SlideThumbnailReading, ScreenSlideDecisionTable)
{
    using R = SlideContext::ScreenReading;
    struct Case {
        const char* what;
        Script script;
        std::optional<R> result;
        std::size_t requests;
    };
    // A confidence of 0.6 is enough, while 0.59999 costs one more request. The later reading wins
    // only if strictly better: 0.55 beats 0.5, but 0.5 against 0.5 keeps the first. The picture
    // returned remains the first one, "A", even when the text comes from "K". With nothing read,
    // the blank retry comes first, which makes three requests, and then even a confidence of 0.0
    // wins.
    const Case cases[] = {
        {"sure enough at 0.6", {{image("A")}, {{"A", SlideReading{"Text", 0.6}}}}, R{"Text", 0.6, "A"}, 1},
        {"weak, second try fails",
         {{image("A"), failed}, {{"A", SlideReading{"Txt", 0.59999}}}},
         R{"Txt", 0.59999, "A"},
         2},
        {"weak, second try better: its text, the 1000 picture",
         {{image("A"), image("K")}, {{"A", SlideReading{"Txt", 0.5}}, {"K", SlideReading{"Text", 0.55}}}},
         R{"Text", 0.55, "A"},
         2},
        {"weak, second try equal: the first",
         {{image("A"), image("K")}, {{"A", SlideReading{"Txt", 0.5}}, {"K", SlideReading{"Text", 0.5}}}},
         R{"Txt", 0.5, "A"},
         2},
        {"nothing read, second try fails", {{image("A"), image("A"), failed}, {{"A", std::nullopt}}}, std::nullopt, 3},
        {"nothing read, second try at 0.0",
         {{image("A"), image("A"), image("K")}, {{"A", std::nullopt}, {"K", SlideReading{"x", 0.0}}}},
         R{"x", 0.0, "A"},
         3},
    };
    for (const auto& c : cases) {
        auto out = readScreen(c.script);
        EXPECT_EQ(out.screen, c.result) << c.what;
        EXPECT_EQ(out.targets.size(), c.requests) << c.what;
        // This leaves the two cases in which the text of the last try won; there the final request
        // must have asked for quality 400.
        if (c.requests > 1 && c.result && c.result->text != "Txt") {
            EXPECT_EQ(out.targets.back(), "/v1/presentation/U/thumbnail/2?quality=400") << c.what;
        }
    }
    // A blank reading is retried once; sure enough, it is final with its blank text.
    Script blank{{image("A"), image("A")}, {{"A", SlideReading{" ", 0.9}}}};
    EXPECT_EQ(readScreen(blank).screen, (R{" ", 0.9, "A"}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
