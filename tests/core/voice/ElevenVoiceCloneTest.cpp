/*
 * Checks ElevenVoiceClone, which uploads a voice sample as a multipart form, deletes cloned voices
 * and reads the voice slots. The static helpers that build the form and turn error replies into
 * codes are tested directly, the calls themselves against a fake server. Problems with an upload
 * arrive as a thrown Failure holding a code and a German message, while voiceSlots answers with an
 * empty value. An environment variable switches the client to a mode that invents its answers and
 * sends nothing.
 */
#include "core/voice/ElevenVoiceClone.hpp"

#include <cstdlib>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "fakes/FakeElevenLabsServer.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::FakeElevenLabsServer;
using test::runOn;

// Sets the variable for one scope and removes it on leaving, also when an exception passes
// through. A value set before the test is overwritten and not restored. It must live until the
// client's calls are done.
struct ScopedCloneFake {
    explicit ScopedCloneFake(const char* value) { ::setenv("KELVANELIVE_FAKE_ELEVEN_CLONE", value, 1); }
    ~ScopedCloneFake() { ::unsetenv("KELVANELIVE_FAKE_ELEVEN_CLONE"); }
};

ElevenVoiceClone::Failure failureOf(int status, const std::string& body)
{
    auto f = ElevenVoiceClone::failure(status, body);
    EXPECT_TRUE(f);
    return f ? *f : ElevenVoiceClone::Failure("none", "");
}

const std::string wavSample = "RIFF" + std::string(60, 'w');

TEST(ElevenVoiceClone, TheMultipartBodyHasItsPartsInOrder)
{
    // The fixed boundary "B" makes the whole body comparable. Labels are written as JSON with
    // sorted keys, so app comes before card although card was given first.
    const auto body = ElevenVoiceClone::multipart("Anna (Kelvane)", "Beschreibung", {{"card", "anna"}, {"app", "kl"}},
                                                  "WAV", "sample.wav", "audio/wav", "B");
    EXPECT_EQ(body,
              "--B\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nAnna (Kelvane)\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"description\"\r\n\r\nBeschreibung\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"labels\"\r\n\r\n{\"app\":\"kl\",\"card\":\"anna\"}\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"remove_background_noise\"\r\n\r\nfalse\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"files\"; filename=\"sample.wav\"\r\n"
              "Content-Type: audio/wav\r\n\r\nWAV\r\n--B--\r\n");
    // An empty description and empty labels produce no part at all, which leaves three of the
    // five.
    const auto bare = ElevenVoiceClone::multipart("N", "", {}, "W", "sample.wav", "audio/wav", "B");
    const auto parts = FakeElevenLabsServer::parseMultipart(bare, "B");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "name");
    EXPECT_EQ(parts[1].name, "remove_background_noise");
    EXPECT_EQ(parts[2].name, "files");
}

TEST(ElevenVoiceClone, ErrorRepliesMapToCodesByTheRuleOrder)
{
    struct Case {
        int status;
        const char* body;
        const char* code;
        const char* status_text;
    };
    // What the body says goes before the status number: a 400 or 402 about limits or credits is
    // quota, and a 401 is auth only if it says the key is invalid, otherwise permission. Without a
    // usable detail the number alone decides. The status text gains a second word only where
    // detail is an object with a status.
    const std::vector<Case> cases{
        {400, R"({"detail":{"status":"voice_limit_reached","message":"x"}})", "quota", "HTTP 400 voice_limit_reached"},
        {403, R"({"detail":{"status":"can_not_use_instant_voice_cloning"}})", "tier",
         "HTTP 403 can_not_use_instant_voice_cloning"},
        {401, R"({"detail":"Invalid API Key given"})", "auth", "HTTP 401"},
        {401, R"({"detail":{"status":"nope"}})", "permission", "HTTP 401 nope"},
        {401, R"({"detail":{"status":"missing_permissions"}})", "permission", "HTTP 401 missing_permissions"},
        {402, R"({"detail":{"message":"Not enough credits"}})", "quota", "HTTP 402"},
        {400, R"({"detail":{"message":"You have reached the maximum amount of voices"}})", "quota", "HTTP 400"},
        {403, "", "permission", "HTTP 403"},
        {429, "{}", "rate", "HTTP 429"},
        {500, "", "http", "HTTP 500"},
    };
    for (const auto& c : cases) {
        const auto f = failureOf(c.status, c.body);
        EXPECT_EQ(f.code(), c.code) << c.body;
        EXPECT_EQ(f.status(), c.status_text) << c.body;
    }
    EXPECT_EQ(failureOf(500, "").message(), "ElevenLabs antwortet mit Fehler 500.");
    // A 422 blames the sample, and the service's own message is appended for the user.
    const auto sample = failureOf(422, R"({"detail":{"status":"invalid","message":"too short"}})");
    EXPECT_EQ(sample.code(), "sample");
    EXPECT_EQ(sample.message(), "ElevenLabs hat das Sample abgelehnt: too short");
    EXPECT_EQ(sample.status(), "HTTP 422 invalid");
    EXPECT_EQ(failureOf(401, "{}").message(), ElevenVoiceClone::permissionHint());
    EXPECT_FALSE(ElevenVoiceClone::failure(201, ""));
}

TEST(ElevenVoiceClone, AddsAndDeletesAVoiceAtTheService)
{
    asio::io_context io;
    FakeElevenLabsServer eleven;
    const ElevenVoiceClone client(FakeElevenLabsServer::key, eleven.baseURL());
    const auto id = runOn(io, client.add("Anna (Kelvane)", "d", {{"card", "anna"}}, wavSample));
    EXPECT_EQ(id, "klon1");
    const auto request = eleven.cloneRequests().at(0);
    const std::string type = request.header("content-type");
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=kelvane-", 0), 0u);
    // 30 is the length of "multipart/form-data; boundary=", so the rest is the boundary, made of
    // "kelvane-" and 36 more characters.
    const std::string boundary = type.substr(30);
    EXPECT_EQ(boundary.size(), 8u + 36u);
    const auto parts = FakeElevenLabsServer::parseMultipart(request.body, boundary);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts.back().fileName, "sample.wav");
    EXPECT_EQ(parts.back().contentType, "audio/wav");
    EXPECT_EQ(parts.back().body, wavSample);

    runOn(io, client.remove("klon1"));
    EXPECT_EQ(eleven.deletedVoices(), (std::vector<std::string>{"klon1"}));
    // Gone already: that is what deleting wanted.
    runOn(io, client.remove("klon1"));
    EXPECT_EQ(runOn(io, client.voiceSlots()), std::make_pair(std::int64_t{3}, std::int64_t{30}));
}

TEST(ElevenVoiceClone, FailuresWithoutAUsableReply)
{
    asio::io_context io;
    FakeElevenLabsServer eleven;
    // Folds code and message into one string so that each case is a single comparison; "ok" means
    // add returned normally.
    auto codeOf = [&](const ElevenVoiceClone& c) {
        try {
            runOn(io, c.add("n", "", {}, wavSample));
        } catch (const ElevenVoiceClone::Failure& f) {
            return f.code() + "|" + f.message();
        }
        return std::string("ok");
    };
    EXPECT_EQ(codeOf(ElevenVoiceClone(std::nullopt, eleven.baseURL())),
              "nokey|Kein ElevenLabs-Schlüssel im Schlüsselbund.");
    EXPECT_EQ(codeOf(ElevenVoiceClone("", eleven.baseURL())), "nokey|Kein ElevenLabs-Schlüssel im Schlüsselbund.");
    // Relies on nothing listening on port 1 of the local machine, so that the connection fails.
    EXPECT_EQ(codeOf(ElevenVoiceClone("k", "http://127.0.0.1:1/")), "network|ElevenLabs nicht erreichbar (Internet?).");
    // A 200 is not enough for success: without a voice ID the new voice could not be used or
    // deleted later.
    eleven.failNextClone(200, R"({"voice_id":""})");
    EXPECT_EQ(codeOf(ElevenVoiceClone(FakeElevenLabsServer::key, eleven.baseURL())),
              "http|ElevenLabs hat keine Stimmen-ID geliefert.");
    // Neither a wrong nor a missing key throws here; the caller just gets no numbers.
    EXPECT_FALSE(runOn(io, ElevenVoiceClone("falsch", eleven.baseURL()).voiceSlots()));
    EXPECT_FALSE(runOn(io, ElevenVoiceClone(std::nullopt, eleven.baseURL()).voiceSlots()));
}

TEST(ElevenVoiceClone, TheFakeModeSendsNothing)
{
    asio::io_context io;
    FakeElevenLabsServer eleven;
    {
        ScopedCloneFake fake("1");
        const ElevenVoiceClone client(std::nullopt, eleven.baseURL());
        const auto id = runOn(io, client.add("n", "", {}, wavSample));
        EXPECT_EQ(id.rfind("testklon", 0), 0u);
        EXPECT_EQ(id.size(), 8u + 11u);
        runOn(io, client.remove(id));
        EXPECT_EQ(runOn(io, client.voiceSlots()), std::make_pair(std::int64_t{10}, std::int64_t{10}));
    }
    struct Case {
        const char* value;
        const char* code;
    };
    // The word after "fehler:" picks the failure that add throws. One the client does not know,
    // like "was", becomes http.
    for (const Case c :
         {Case{"fehler:tier", "tier"}, Case{"fehler:quota", "quota"}, Case{"fehler:permission", "permission"},
          Case{"fehler:auth", "auth"}, Case{"fehler:was", "http"}}) {
        ScopedCloneFake fake(c.value);
        const ElevenVoiceClone client(std::nullopt, eleven.baseURL());
        try {
            runOn(io, client.add("n", "", {}, wavSample));
            ADD_FAILURE() << c.value;
        } catch (const ElevenVoiceClone::Failure& f) {
            EXPECT_EQ(f.code(), c.code) << c.value;
        }
    }
    // Covers both parts of the test: adding, deleting and reading slots all stayed off the
    // network.
    EXPECT_TRUE(eleven.http().requests().empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
