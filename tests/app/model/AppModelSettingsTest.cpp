// Settings by their path: a change goes to the engine as one document with its title, comes
// back in the model's settings, and a path that names no setting sends nothing.

#include "app/model/AppModelHarness.hpp"
#include "core/util/JSON.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

std::vector<std::string> settingsChanges(ScriptedEngine& engine)
{
    std::vector<std::string> out;
    for (const auto& call : engine.calls())
        if (call.starts_with("changeSettings ")) out.push_back(call);
    return out;
}

TEST_F(AppModelFixture, SettingByPathIsOneDocumentReadBackAndItsRefusalIsTheControlsFailure)
{
    auto& m = make();
    m.setSetting("translator.topic", QString("Ostern"), "Thema des Tages");
    ASSERT_TRUE(until([&] { return m.settings().value("translator").toMap().value("topic") == "Ostern"; }));
    EXPECT_EQ(settingsChanges(*engine),
              std::vector<std::string>{R"(changeSettings {"translator":{"topic":"Ostern"}} Thema des Tages)"});
    EXPECT_EQ(m.changeFailure("translator.topic"), "");

    // Numbers and switches go as JSON values, not texts.
    m.setSetting("translator.contextSentences", 3);
    m.setSetting("translator.clauses", true);
    ASSERT_TRUE(until([&] { return settingsChanges(*engine).size() == 3; }));
    EXPECT_EQ(settingsChanges(*engine)[1], R"(changeSettings {"translator":{"contextSentences":3}})");
    EXPECT_EQ(settingsChanges(*engine)[2], R"(changeSettings {"translator":{"clauses":true}})");

    // A refusal is the failure of the control named by the path; the next change that takes clears it.
    m.setSetting("translator.topic", QString(501, QChar(u'x')));
    ASSERT_TRUE(until([&] { return !m.changeFailure("translator.topic").empty(); }));
    EXPECT_EQ(m.changeFailure("translator.topic"), "Thema zu lang (max. 500 Zeichen)");
    EXPECT_EQ(m.property("changeFailures").toMap().value("translator.topic"), "Thema zu lang (max. 500 Zeichen)");
    EXPECT_EQ(m.settings().value("translator").toMap().value("topic"), "Ostern");
    m.setSetting("translator.topic", QString("Pfingsten"));
    ASSERT_TRUE(until([&] { return m.changeFailure("translator.topic").empty(); }));
    // So does a change from elsewhere (an undo, an admin page) that the history reports.
    m.setSetting("translator.topic", QString(501, QChar(u'x')));
    ASSERT_TRUE(until([&] { return !m.changeFailure("translator.topic").empty(); }));
    {
        std::lock_guard lock(engine->mutex);
        engine->settings.translationTopic = "Advent";
    }
    engine->pushHistory(AppHistoryState{"Einstellungen: Thema des Tages", std::nullopt});
    ASSERT_TRUE(until([&] { return m.changeFailure("translator.topic").empty(); }));
    EXPECT_EQ(m.settings().value("translator").toMap().value("topic"), "Advent");

    // A path with an empty key names no setting.
    const auto sent = settingsChanges(*engine).size();
    m.setSetting("translator..topic", QString("x"));
    m.setSetting("", QString("x"));
    settle();
    EXPECT_EQ(settingsChanges(*engine).size(), sent);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
