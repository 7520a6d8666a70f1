/*
 * Checks the pure parts of the browser sign-in, with no socket or browser involved. One group
 * feeds HTTP request lines to evaluateCallback and expects one of three outcomes: no callback at
 * all, a failure with a text, or the code. The rest pins down the random values and their
 * encoding, the addresses built for the browser, the error texts and the string comparison. The
 * callback tests share one random state, drawn once when the program starts.
 */
#include "core/platform_client/BrowserSignIn.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using B = BrowserSignIn;
using R = BrowserSignIn::Callback;

const std::string state = B::randomness();
const std::string code = "kfc_" + std::string(20, 'x');

std::optional<R> judge(const std::string& line) { return B::evaluateCallback(line, state); }

TEST(BrowserSignIn, TheCallbackGivesTheCode)
{
    // The order of the parameters and extra blanks around the target make no difference, and the
    // code is percent-decoded: %2B arrives as a plus sign.
    EXPECT_EQ(judge("GET /anmeldung?state=" + state + "&code=" + code + " HTTP/1.1"), R::code(code));
    EXPECT_EQ(judge("GET  /anmeldung?code=" + code + "&state=" + state + "  HTTP/1.1"), R::code(code));
    EXPECT_EQ(judge("GET /anmeldung?state=" + state + "&code=kfc_a%2Bb HTTP/1.1"), R::code("kfc_a+b"));
}

TEST(BrowserSignIn, OtherRequestsAreNoCallback)
{
    const std::string query = "?state=" + state + "&code=" + code + " HTTP/1.1";
    // These give no result rather than a failure, so a stray request such as one for the favicon
    // does not end the sign-in. The method is case-sensitive, and a trailing slash makes another
    // path.
    for (const std::string& line : {"POST /anmeldung" + query, "get /anmeldung" + query, "GET /anmeldung/" + query,
                                    std::string("GET /favicon.ico HTTP/1.1"), std::string("GET"), std::string(""),
                                    "GET /anmeldungx" + query, std::string("GET /%zz HTTP/1.1")})
        EXPECT_FALSE(judge(line)) << line;
    // The path is compared after decoding; %64 is the letter d.
    EXPECT_TRUE(judge("GET /anmel%64ung" + query));
}

TEST(BrowserSignIn, PlatformErrorsAndWrongStates)
{
    EXPECT_EQ(judge("GET /anmeldung?error=abgebrochen HTTP/1.1"), R::failure("abgebrochen"));
    // An error is reported before the state is looked at, so it gets through with a wrong state or
    // none.
    EXPECT_EQ(judge("GET /anmeldung?state=falsch&error=abgebrochen HTTP/1.1"), R::failure("abgebrochen"));
    EXPECT_EQ(judge("GET /anmeldung?error&state=" + state + " HTTP/1.1"), R::failure(""));
    EXPECT_EQ(judge("GET /anmeldung HTTP/1.1"), R::failure("state passt nicht"));
    EXPECT_EQ(judge("GET /anmeldung?code=" + code + " HTTP/1.1"), R::failure("state passt nicht"));
    // Of a repeated state the first one counts, as the next check shows with the two swapped.
    EXPECT_EQ(judge("GET /anmeldung?state=" + state + "&state=falsch&code=" + code + " HTTP/1.1"), R::code(code));
    EXPECT_EQ(judge("GET /anmeldung?state=falsch&state=" + state + "&code=" + code + " HTTP/1.1"),
              R::failure("state passt nicht"));
    std::string oneByte = state;
    // The state is random, so the new byte is picked to differ from whatever stands at that place.
    oneByte[10] = oneByte[10] == 'A' ? 'B' : 'A';
    EXPECT_EQ(judge("GET /anmeldung?state=" + oneByte + "&code=" + code + " HTTP/1.1"),
              R::failure("state passt nicht"));
    EXPECT_EQ(judge("GET /anmeldung?state=" + state.substr(0, 42) + "&code=" + code + " HTTP/1.1"),
              R::failure("state passt nicht"));
}

TEST(BrowserSignIn, CodeForm)
{
    auto with = [](const std::string& c) {
        return judge("GET /anmeldung?state=" + state + "&code=" + c + " HTTP/1.1");
    };
    EXPECT_EQ(with("abc_123"), R::failure("code fehlt"));
    EXPECT_EQ(judge("GET /anmeldung?state=" + state + " HTTP/1.1"), R::failure("code fehlt"));
    // The prefix and 96 characters are the longest code accepted; 97 is treated like a missing
    // code.
    EXPECT_EQ(with("kfc_" + std::string(97, 'a')), R::failure("code fehlt"));
    EXPECT_EQ(with("kfc_" + std::string(96, 'a')), R::code("kfc_" + std::string(96, 'a')));
}

TEST(BrowserSignIn, RandomAndBase64url)
{
    for (int i = 0; i < 50; ++i) {
        const std::string z = B::randomness();
        // 32 bytes are 256 bits, which base64url without padding writes as 43 characters of 6
        // bits.
        ASSERT_EQ(z.size(), 43u);
        for (char c : z)
            ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_')
                << z;
    }
    EXPECT_NE(B::randomness(), B::randomness());
    // The bits 11111011 11111111 split into 62, 63 and 60 (filled up with two zero bits), which
    // are the characters -, _ and 8.
    EXPECT_EQ(B::base64url("\xfb\xff"), "-_8");
    // RFC 7636, appendix B.
    EXPECT_EQ(B::challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(BrowserSignIn, Addresses)
{
    EXPECT_EQ(B::redirect(50123), "http://127.0.0.1:50123/anmeldung");
    const boost::urls::url basis("https://konto.example/basis");
    std::string name(150, 'n');
    // Six characters replace six, so the name still has 150. It is cut to 100 before encoding:
    // these six and 94 times n.
    name.replace(0, 6, "Mac+ 1");
    auto u = B::signInURL(basis, B::redirect(50123), "S", "C", name);
    EXPECT_EQ(u.buffer(),
              "https://konto.example/basis/konto/app-anmelden?redirect=http%3A%2F%2F127.0.0.1%3A50123%2Fanmeldung"
              "&state=S&code_challenge=C&code_challenge_method=S256&geraetename=Mac%2B%201" +
                  std::string(94, 'n'));
    boost::urls::encoding_opts opts;
    opts.space_as_plus = true; // even a reader that takes "+" for a blank sees the plus sign
    std::string device;
    for (auto p : u.params(opts))
        if (p.key == "geraetename") device = p.value;
    EXPECT_EQ(device.substr(0, 6), "Mac+ 1");
    EXPECT_EQ(device.size(), 100u);

    EXPECT_EQ(B::doneURL(boost::urls::url("https://konto.example/"), false).buffer(),
              "https://konto.example/konto/app-anmelden/fertig?ergebnis=fehler");
    EXPECT_EQ(B::doneURL(boost::urls::url("https://konto.example"), true).buffer(),
              "https://konto.example/konto/app-anmelden/fertig");
}

TEST(BrowserSignIn, ExchangeErrorTexts)
{
    // A known error code wins over the status: 429 does not turn this into the text about too many
    // attempts. With an unknown code the status decides, then the platform's message, then the
    // bare number.
    EXPECT_EQ(B::failureText("kein_admin", "x", 429),
              "Diesen Computer kann nur ein Admin der Gemeinde verbinden \u2013 bitte frag euren Admin.");
    EXPECT_EQ(B::failureText("code_ungueltig", {}, 400),
              "Die Anmeldung ist nicht mehr gültig. Bitte noch einmal \u201eIm Browser anmelden\u201c klicken.");
    EXPECT_EQ(B::failureText("abgelaufen", {}, 400),
              "Die Anmeldung hat zu lange gedauert. Bitte noch einmal \u201eIm Browser anmelden\u201c klicken.");
    EXPECT_EQ(B::failureText("anderes", {}, 429), "Zu viele Anmeldeversuche. Bitte eine Minute warten.");
    EXPECT_EQ(B::failureText({}, {}, 500), "Anmeldung fehlgeschlagen (Antwort 500).");
    EXPECT_EQ(B::failureText({}, "Server weg", 502), "Anmeldung fehlgeschlagen (Server weg).");
}

TEST(BrowserSignIn, ConstantTimeEquality)
{
    EXPECT_TRUE(B::sameInConstantTime("abc", "abc"));
    EXPECT_FALSE(B::sameInConstantTime("abc", "abd"));
    EXPECT_FALSE(B::sameInConstantTime("abc", "ab"));
    EXPECT_TRUE(B::sameInConstantTime("", ""));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
