#include "core/text/GlossaryEntry.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(MisheardForm, CodingInBothForms)
{
    struct Case {
        const char* stored;
        MisheardForm form;
        const char* written;
    };
    const std::vector<Case> cases{
        {R"("Jesus Christus")", {"Jesus Christus", std::nullopt, {}}, R"("Jesus Christus")"},
        {R"({"heard": "Kreuz"})", {"Kreuz", std::nullopt, {}}, R"("Kreuz")"},
        {R"({"heard": "Kreuz", "replace": ""})", {"Kreuz", std::nullopt, {}}, R"("Kreuz")"},
        {R"({"heard": "Kreuz", "replace": null, "context": null})", {"Kreuz", std::nullopt, {}}, R"("Kreuz")"},
        {R"({"heard": "Paulus", "replace": "Paulus'"})",
         {"Paulus", "Paulus'", {}},
         R"({"heard":"Paulus","replace":"Paulus'"})"},
        {R"({"heard": "Saal", "context": ["Jerusalem"]})",
         {"Saal", std::nullopt, {"Jerusalem"}},
         R"({"context":["Jerusalem"],"heard":"Saal"})"},
    };
    for (const auto& c : cases) {
        MisheardForm m = json::decode<MisheardForm>(JSON::parse(c.stored));
        EXPECT_EQ(m, c.form) << c.stored;
        EXPECT_EQ(json::dump(json::encode(m)), c.written) << c.stored;
    }
    for (const char* bad : {R"({"replace": "x"})", R"({"heard": 3})", "7", R"({"heard": "a", "context": "b"})"})
        EXPECT_THROW(json::decode<MisheardForm>(JSON::parse(bad)), DecodeError) << bad;
}

TEST(GlossaryEntry, OnlyTermIsRequired)
{
    GlossaryEntry e = json::decode<GlossaryEntry>(JSON::parse(R"({"term": "Gnade", "extra": 1})"));
    EXPECT_EQ(e, (GlossaryEntry{"Gnade", {}, "", "", std::nullopt, "", {}, false}));
    EXPECT_TRUE(e.isAlwaysInPrompt());
    EXPECT_FALSE(e.keepsTerm());
    EXPECT_EQ(json::dump(json::encode(e)), R"({"note":"","term":"Gnade","translations":{}})");

    GlossaryEntry nulls = json::decode<GlossaryEntry>(JSON::parse(
        R"({"term": "Gnade", "translations": null, "note": null, "group": null, "core": null, "rule": null,
            "misheard": null, "uncertain": null})"));
    EXPECT_EQ(nulls, e);

    for (const char* bad :
         {R"({})", R"({"term": null})", R"({"term": "x", "core": "ja"})", R"({"term": "x", "translations": {"en": 1}})",
          R"({"term": "x", "misheard": "y"})", R"({"term": "x", "uncertain": 0})"})
        EXPECT_THROW(json::decode<GlossaryEntry>(JSON::parse(bad)), DecodeError) << bad;
}

TEST(GlossaryEntry, CompactEncodingAndRoundTrip)
{
    GlossaryEntry e{"Abendmahl",
                    {{"en", "Lord's Supper"}, {"fr", "Sainte Cène"}},
                    "Sakrament",
                    "Kirche",
                    false,
                    "wird übersetzt",
                    {{"Abend mal", std::nullopt, {}}, {"Abendmal", "Abendmahl", {"Brot"}}},
                    true};
    JSON j = json::encode(e);
    EXPECT_EQ(j["core"], false);
    EXPECT_EQ(j["uncertain"], true);
    EXPECT_EQ(j["misheard"][0], "Abend mal");
    EXPECT_EQ(json::decode<GlossaryEntry>(j), e);

    GlossaryEntry plain = e;
    plain.core.reset();
    plain.uncertain = false;
    plain.group.clear();
    plain.rule.clear();
    plain.misheard.clear();
    JSON p = json::encode(plain);
    for (const char* key : {"core", "uncertain", "group", "rule", "misheard"}) EXPECT_FALSE(p.contains(key)) << key;
    EXPECT_NE(plain, [&] {
        GlossaryEntry x = plain;
        x.core = true;
        return x;
    }());
}

TEST(GlossaryEntry, DerivedFlags)
{
    struct Case {
        std::optional<bool> core;
        const char* rule;
        const char* group;
        bool inPrompt;
        bool keeps;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, "bleibt englisch", "", true, true},
                                           {true, "Bleibt englisch", "", true, false},
                                           {false, "", "Namen", false, true},
                                           {false, "wird übersetzt", "namen", false, false}}) {
        GlossaryEntry e{"t", {}, "", c.group, c.core, c.rule, {}, false};
        EXPECT_EQ(e.isAlwaysInPrompt(), c.inPrompt) << c.rule << "/" << c.group;
        EXPECT_EQ(e.keepsTerm(), c.keeps) << c.rule << "/" << c.group;
    }
}

TEST(GlossaryEntry, EqualityOrderRules)
{
    GlossaryEntry a{"t", {{"en", "a"}, {"fr", "b"}}, "", "", std::nullopt, "", {{"x", {}, {}}, {"y", {}, {}}}, false};
    GlossaryEntry b = json::decode<GlossaryEntry>(
        JSON::parse(R"({"term":"t","translations":{"fr":"b","en":"a"},"misheard":["x","y"]})"));
    EXPECT_EQ(a, b);
    std::swap(b.misheard[0], b.misheard[1]);
    EXPECT_NE(a, b);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
