#include "core/propresenter/PlaylistAutomation.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

PlaylistMapping sampleMapping()
{
    PlaylistMapping m;
    m.entries = {
        {"Predigt", Scene::sermon, "p1"}, {"Sonntag", Scene::song, std::nullopt}, {"Gebet", Scene::prayer, {}}};
    return m;
}

TEST(PlaylistMapping, KeysFoldOnlyBlanksAndCase)
{
    EXPECT_EQ(PlaylistMapping::key("  Predigt\n"), PlaylistMapping::key("predigt"));
    EXPECT_NE(PlaylistMapping::key("Predigt 2"), PlaylistMapping::key("predigt"));
    EXPECT_NE(PlaylistMapping::key("Fürbitten"), PlaylistMapping::key("Furbitten"));
    EXPECT_EQ(sampleMapping().entry(" PREDIGT ")->speakerID, "p1");
    EXPECT_EQ(sampleMapping().entry("   "), std::nullopt);
}

TEST(PlaylistMapping, SetReplacesAndRemoves)
{
    auto m = sampleMapping();
    m.set({"predigt", std::nullopt, std::nullopt});
    EXPECT_EQ(m.entry("Predigt"), std::nullopt);
    EXPECT_EQ(m.entries.size(), 2u);
    m.set({"Sonntag", Scene::pause, std::nullopt});
    EXPECT_EQ(m.entries.back().scene, Scene::pause);
    EXPECT_EQ(m.entries.size(), 2u);
}

TEST(PlaylistMappingStore, ReplaceNormalisesAndSaves)
{
    test::TempDir dir;
    PlaylistMappingStore store(dir.path() / "sub" / "propresenter-mapping.json");
    PlaylistMapping given;
    given.entries = {{"A", Scene::prayer, {}},
                     {"B", Scene::song, {}},
                     {" a ", Scene::pause, {}},
                     {"  ", Scene::song, {}},
                     {"C", {}, {}}};
    store.replace(given);
    ASSERT_EQ(store.mapping().entries.size(), 2u);
    EXPECT_EQ(store.mapping().entries[0].name, "B");
    EXPECT_EQ(store.mapping().entries[1].scene, Scene::pause);
    PlaylistMappingStore again(store.url());
    again.load();
    EXPECT_EQ(again.mapping(), store.mapping());
}

TEST(PlaylistMappingStore, DecodingForms)
{
    EXPECT_TRUE(PlaylistMappingStore::decode(R"({"entries":[]})").entries.empty());
    EXPECT_TRUE(PlaylistMappingStore::decode("").entries.empty());
    EXPECT_TRUE(PlaylistMappingStore::decode("[]").entries.empty());
    EXPECT_THROW(PlaylistMappingStore::decode(R"({"eintraege":[]})"), DecodeError);
    EXPECT_THROW(PlaylistMappingStore::decode(R"([{"name":"A","scene":"tanz"}])"), DecodeError);
}

TEST(PlaylistAutomation, Table)
{
    using Trigger = PlaylistAutomation::Trigger;
    struct Step {
        const char* what;
        std::optional<std::string> playlist;
        std::optional<std::string> item;
        bool manualBefore;
        std::optional<Trigger> expected;
    };
    const Step steps[] = {
        {"first report", "Sonntag", "Predigt", false, Trigger{"Predigt", Scene::sermon, "p1"}},
        {"same again", "Sonntag", "Predigt", false, std::nullopt},
        {"item without mapping: the playlist's entry", "Sonntag", "Ansagen", false,
         Trigger{"Sonntag", Scene::song, {}}},
        {"manual change, then an item change", "Sonntag", "Gebet", true, std::nullopt},
        {"item back, still manual", "Sonntag", "Predigt", false, std::nullopt},
        {"another playlist clears the override", "Abend", "Gebet", false, Trigger{"Gebet", Scene::prayer, {}}},
        {"no playlist is no playlist change", std::nullopt, "Gebet", false, std::nullopt},
        {"unmapped item of an unmapped playlist", "Chor", "Probe", false, std::nullopt},
    };
    PlaylistAutomation automation;
    const auto mapping = sampleMapping();
    for (const auto& s : steps) {
        if (s.manualBefore) automation.manualChange();
        EXPECT_EQ(automation.reported(s.playlist, s.item, mapping), s.expected) << s.what;
    }
    EXPECT_EQ(automation.currentPresentation, "Probe");
}

TEST(PlaylistAutomation, SwitchedOffPartsGiveNoTrigger)
{
    PlaylistAutomation automation;
    automation.scenesEnabled = false;
    EXPECT_EQ(automation.reported("Sonntag", std::nullopt, sampleMapping()), std::nullopt);
    EXPECT_EQ(automation.reported("Andere", "Predigt", sampleMapping()),
              (PlaylistAutomation::Trigger{"Predigt", std::nullopt, "p1"}));
}

TEST(PlaylistAutomation, SceneDisplayNames)
{
    EXPECT_EQ(PlaylistAutomation::sceneDisplayName(Scene::intercessions), "Fürbitten");
    EXPECT_EQ(PlaylistAutomation::sceneDisplayName(std::nullopt), "–");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
