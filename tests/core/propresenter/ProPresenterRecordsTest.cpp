/*
 * Checks the small value types around the ProPresenter connection: the endpoint's address, the
 * timer's running state, the bookkeeping of successes and failures, the error texts and the JSON
 * form of the records. The tests run without a host, and each builds its own objects. Most are
 * tables of inputs with expected results; the connection tracker's test is a sequence in which
 * every step depends on the calls before it.
 */
#include "core/propresenter/ProPresenterRecords.hpp"

#include <gtest/gtest.h>

#include "core/http/HTTPError.hpp"
#include "core/propresenter/ProPresenterConnectionTracker.hpp"
#include "core/propresenter/ProPresenterError.hpp"
#include "core/propresenter/ProPresenterShortError.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(ProPresenterEndpoint, BaseURLTrimsTheHostAndKeepsThePort)
{
    // Trimming affects the returned URL and leaves the stored host as entered. The port is written
    // out even when it is HTTP's default, 80.
    ProPresenterEndpoint endpoint{"  192.168.1.20\n", 1025};
    EXPECT_EQ(endpoint.baseURL(), "http://192.168.1.20:1025");
    EXPECT_EQ(endpoint.host, "  192.168.1.20\n");
    EXPECT_EQ((ProPresenterEndpoint{"pp.local", 80}.baseURL()), "http://pp.local:80");
}

TEST(ProPresenterEndpoint, NoBaseURLForBlankHostsAndPortsOutOfRange)
{
    struct Case {
        std::string host;
        // Wider than a port needs, so that -1 and 65536 arrive unchanged and can be refused
        // instead of wrapping around.
        std::int64_t port;
        bool valid;
    };
    // Ports 1 and 65535 are the two accepted ends of the range. A space or slash inside the host
    // is refused, since only blanks around it can be trimmed away.
    const Case cases[] = {{"", 1025, false},         {"   ", 1025, false},       {"10.0.0.5", 0, false},
                          {"10.0.0.5", -1, false},   {"10.0.0.5", 65536, false}, {"10.0.0.5", 1, true},
                          {"10.0.0.5", 65535, true}, {"a b", 1025, false},       {"host/path", 1025, false}};
    for (const auto& c : cases)
        EXPECT_EQ((ProPresenterEndpoint{c.host, c.port}.baseURL().has_value()), c.valid) << c.host << ":" << c.port;
}

TEST(ProPresenterTimer, RunningStates)
{
    // Case does not matter, and a timer that has run past its end still counts as running.
    for (const char* state : {"Running", "OVERRUNNING", "running"})
        EXPECT_TRUE((ProPresenterTimer{"u", "n", 1.0, state, {}}.running())) << state;
    for (const char* state : {"stopped", "Paused", ""})
        EXPECT_FALSE((ProPresenterTimer{"u", "n", 1.0, state, {}}.running())) << state;
}

TEST(ProPresenterConnectionTracker, ReportsEachChangeOnce)
{
    // The first delay applies after a success, the second after a failure and also before any
    // result. The record calls return true only when the state changes, so a second failure
    // returns false but still raises the count to 2. The next success sets the count back to 0 and
    // the delay to 1.
    ProPresenterConnectionTracker tracker(std::chrono::seconds(1), std::chrono::seconds(10));
    EXPECT_EQ(tracker.nextDelay().count(), 10);
    EXPECT_TRUE(tracker.recordSuccess());
    EXPECT_FALSE(tracker.recordSuccess());
    EXPECT_TRUE(tracker.recordFailure());
    EXPECT_FALSE(tracker.recordFailure());
    EXPECT_EQ(tracker.failures(), 2);
    EXPECT_EQ(tracker.nextDelay().count(), 10);
    EXPECT_TRUE(tracker.recordSuccess());
    EXPECT_EQ(tracker.failures(), 0);
    EXPECT_EQ(tracker.nextDelay().count(), 1);
}

TEST(ProPresenterError, Texts)
{
    EXPECT_STREQ(ProPresenterError::http(503).what(), "HTTP 503");
    EXPECT_STREQ(ProPresenterError::http(-2).what(), "HTTP -2");
    EXPECT_STREQ(ProPresenterError::badResponse().what(), "unerwartete Antwort");
    EXPECT_STREQ(ProPresenterError::invalidEndpoint().what(), "Adresse fehlt oder ist ungültig");
    EXPECT_EQ(ProPresenterError::http(404), ProPresenterError::http(404));
    // Equality includes the status code, not just the kind of error.
    EXPECT_FALSE(ProPresenterError::http(404) == ProPresenterError::http(405));
}

TEST(ProPresenterShortError, TextsOfEveryKindOfFailure)
{
    using Kind = client::HTTPError::Kind;
    struct Case {
        // An exception_ptr lets errors of unrelated types share one table.
        std::exception_ptr error;
        std::string text;
    };
    // The address in the text comes from the arguments of shortText; the "x" inside the HTTPError
    // does not show up. Line breaks in a foreign message become spaces, which keeps the text on
    // one line.
    const Case cases[] = {
        {std::make_exception_ptr(ProPresenterError::http(503)), "HTTP 503"},
        {std::make_exception_ptr(ProPresenterError::invalidEndpoint()), "Adresse fehlt oder ist ungültig"},
        {std::make_exception_ptr(client::HTTPError(Kind::resolve, "x")),
         "nicht erreichbar (192.168.1.20:1025, Rechner unbekannt)"},
        {std::make_exception_ptr(client::HTTPError(Kind::timeout, "x")),
         "nicht erreichbar (192.168.1.20:1025, Zeitüberschreitung)"},
        {std::make_exception_ptr(client::HTTPError(Kind::connect, "x")), "nicht erreichbar (192.168.1.20:1025)"},
        {std::make_exception_ptr(std::runtime_error("zwei\nZeilen")), "zwei Zeilen"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProPresenterShortError::shortText(c.error, "192.168.1.20", 1025), c.text);
}

TEST(ProPresenterVersion, EncodesOnlyWhatIsSetUnderTheHostsKeys)
{
    ProPresenterVersion version;
    version.name = "ProPresenter";
    version.apiVersion = "v1";
    // Unset fields are left out entirely rather than written as null.
    EXPECT_EQ(json::encode(version), json::parse(R"({"name":"ProPresenter","api_version":"v1"})"));
}

TEST(ProPresenterRecords, StrictDecoding)
{
    // The slide lacks its group name, and that alone makes decoding fail. An optional field such
    // as the playlist's item name may be missing.
    EXPECT_THROW(json::decode<ProPresenterSlide>(json::parse(R"({"index":0,"label":"","text":"","enabled":true})")),
                 DecodeError);
    const auto active = json::decode<ProPresenterActivePlaylist>(json::parse(R"({"uuid":"U","name":"Sonntag"})"));
    EXPECT_EQ(active.itemName, std::nullopt);
    // In this form "id" is a plain string, unlike the nested id object in the host's replies.
    EXPECT_EQ(json::encode(ProPresenterPlaylist{"P", "Sonntag"}), json::parse(R"({"id":"P","name":"Sonntag"})"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
