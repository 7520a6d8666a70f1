#include "core/http/URLRules.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(URLRules, SecretsOnlyOverTLSOrToThisMachine)
{
    const struct {
        const char* url;
        bool safe;
    } cases[] = {
        {"https://api.anthropic.com/v1/messages", true},
        {"HTTPS://api.elevenlabs.io", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.1.2.3/", true},
        {"http://[::1]:9/", true},
        {"http://localhost:9/", true},
        {"http://LOCALHOST./", true},
        {"http://api.localhost/", true},
        {"http://api.anthropic.com/v1/messages", false},
        {"http://192.168.1.10/", false},
        {"http://localhost.example.com/", false},
        {"http://[::2]/", false},
        {"ftp://127.0.0.1/", false},
        {"https://user:pw@api.example.com/", false},
        {"https:///nohost", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(URLRules::isSafeForSecrets(c.url), c.safe) << c.url;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
