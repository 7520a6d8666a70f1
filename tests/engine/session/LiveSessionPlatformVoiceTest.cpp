/*
 * Checks which of the configured languages a session reports with audio when it speaks through the
 * fake synthesizer. The helper starts a session, reads its status and returns a map from language
 * code to audio flag. The test compares that map in its own process and, outside the product
 * edition, runs its own binary again for the other edition's result.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "core/edition/Edition.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/FakeSynthesizer.hpp"
#include "fakes/RunCommand.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;

const char* withCantonese = R"({"languages": [
    {"code": "de", "nativeName": "Deutsch", "englishName": "German", "rtl": false, "offered": true},
    {"code": "en", "nativeName": "English", "englishName": "English", "rtl": false, "offered": true},
    {"code": "yue", "nativeName": "粵語", "englishName": "Cantonese", "rtl": false, "offered": true}],
    "languageDefaultsVersion": 1, "soundGate": false})";

std::map<std::string, bool> voicesSpoken()
{
    IdleService s;
    s.start(withCantonese, 0, [&](LiveSessionConfig& c) {
        c.synthesizer = std::make_shared<FakeSynthesizer>(s.io.get_executor());
        c.monitorResources = false;
    });
    SessionInfo info;
    s.onSession([&] { info = s.probe().statusSnapshot(); });
    std::map<std::string, bool> out;
    for (const auto& row : info.languages) out[row.code] = row.audio;
    return out;
}

// The product edition offers a voice only where the platform has one (Cantonese has none);
// the edition is fixed for a process, so that side runs in a child started with KF_PRODUKT=1.
TEST(LiveSessionPlatformVoice, TheProductEditionSpeaksOnlyThePlatformsVoices)
{
    // The child takes this branch and returns, so it starts no child of its own.
    if (Edition::isKanzelfunkEdition()) {
        EXPECT_EQ(voicesSpoken(), (std::map<std::string, bool>{{"de", false}, {"en", true}, {"yue", false}}));
        return;
    }
    EXPECT_EQ(voicesSpoken(), (std::map<std::string, bool>{{"de", false}, {"en", true}, {"yue", true}}));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // With the shard variables inherited, the child could be a shard that leaves this test out.
    const auto child = test::runCommand("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX KF_PRODUKT=1 '" + self +
                                        "' --gtest_filter=LiveSessionPlatformVoice.* 2>&1");
    EXPECT_EQ(child.status, 0) << child.out;
    // The exit status alone does not prove that a test ran, so the summary must count one.
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
