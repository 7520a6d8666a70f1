/*
 * Covers the language table, the normalising of source language codes and the list of scenes,
 * together with their JSON forms. Target languages are looked up by exact code in a table the
 * caller passes in, while source languages go through a normaliser when parsed or decoded. Raw
 * codes and scene names are the stored form, so most tests compare them literally, and input that
 * does not fit must end in an empty result or a DecodeError.
 */
#include "core/records/Language.hpp"

#include <unordered_set>

#include <gtest/gtest.h>

#include "core/records/Scene.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(LanguageTest, DefaultsTable)
{
    const auto& table = Language::defaults();
    // The loop below indexes codes by position, so the size has to be right before it starts. The
    // order of the table is checked along with its content.
    ASSERT_EQ(table.size(), 11u);
    const std::vector<std::string> codes{"en", "fa", "uk", "ru", "ar", "tr", "es", "fr", "pl", "te", "de"};
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].code, codes[i]);
        EXPECT_TRUE(table[i].offered);
        EXPECT_EQ(table[i].voiceIdentifier, std::nullopt);
        EXPECT_EQ(table[i].rtl, table[i].code == "fa" || table[i].code == "ar") << table[i].code;
    }
    EXPECT_EQ(table[1].nativeName, "\xD9\x81\xD8\xA7\xD8\xB1\xD8\xB3\xDB\x8C"); // ends in U+06CC
    EXPECT_EQ(table[1].englishName, "Persian (Farsi)");
    // size() counts UTF-8 bytes, not letters; a Cyrillic letter takes two bytes and a Telugu one
    // three.
    EXPECT_EQ(table[2].nativeName.size(), 20u);
    EXPECT_EQ(table[9].nativeName.size(), 18u);
    EXPECT_EQ(table[10].nativeName, "Deutsch \xC2\xB7 Untertitel");
    EXPECT_EQ(table[10].englishName, "German");
    // Repeated calls return the same object, so a reference to the table can be kept.
    EXPECT_EQ(&Language::defaults(), &table);
}

TEST(LanguageTest, ByCodeIsExact)
{
    const auto& table = Language::defaults();
    EXPECT_EQ(Language::byCode("xx", table), std::nullopt);
    EXPECT_EQ(Language::byCode("de", table), table[10]);
    EXPECT_EQ(Language::byCode("DE", table), std::nullopt);
    // The search covers only the table passed in and does not fall back to the defaults.
    EXPECT_EQ(Language::byCode("en", {}), std::nullopt);
}

TEST(LanguageTest, AlwaysRunning)
{
    // German is the result only for the exact code "en"; any other source listed here gives
    // English. "en-GB" therefore gives "en" as well, because the region is not stripped.
    for (auto [source, expected] :
         std::vector<std::pair<std::string, std::string>>{{"en", "de"}, {"de", "en"}, {"es", "en"}, {"en-GB", "en"}})
        EXPECT_EQ(Language::alwaysRunning(SourceLanguage{source}), expected) << source;
}

TEST(LanguageTest, JSONCoding)
{
    Language plain{"en", "English", "English", false, true, std::nullopt};
    JSON j = json::encode(plain);
    EXPECT_EQ(json::dump(j),
              R"({"code":"en","englishName":"English","nativeName":"English","offered":true,"rtl":false})");
    EXPECT_EQ(json::decode<Language>(j), plain);

    // An empty identifier is written and read back as such; only an unset one leaves the key out.
    for (const std::string voice : {"com.voice.anna", ""}) {
        Language withVoice = plain;
        withVoice.voiceIdentifier = voice;
        JSON v = json::encode(withVoice);
        EXPECT_EQ(v.at("voiceIdentifier"), voice);
        EXPECT_EQ(json::decode<Language>(v), withVoice);
    }

    for (const char* key : {"code", "nativeName", "englishName", "rtl", "offered"}) {
        JSON missing = j;
        missing.erase(key);
        EXPECT_THROW(json::decode<Language>(missing), DecodeError) << key;
        JSON mistyped = j;
        // The number 3 fits neither the text members nor the two flags, so one value serves for
        // each key.
        mistyped[key] = 3;
        EXPECT_THROW(json::decode<Language>(mistyped), DecodeError) << key;
    }
}

TEST(LanguageTest, EqualityAndHashCoverEveryField)
{
    Language base{"en", "English", "English", false, true, std::nullopt};
    // One variant for each field. A new field needs its own entry here, or nothing would show that
    // equality and hash leave it out.
    std::vector<Language> variants(6, base);
    variants[0].code = "de";
    variants[1].nativeName = "Englisch";
    variants[2].englishName = "Eng";
    variants[3].rtl = true;
    variants[4].offered = false;
    variants[5].voiceIdentifier = "";
    std::hash<Language> hash;
    for (const auto& v : variants) {
        EXPECT_NE(v, base);
        EXPECT_NE(hash(v), hash(base));
    }
    // Equal values must hash alike, or unordered containers would not find them.
    EXPECT_EQ(hash(Language(base)), hash(base));
}

TEST(SourceLanguageTest, Normalizing)
{
    struct Case {
        std::string input;
        std::optional<std::string> expected;
    };
    // Blanks and tabs around the code are trimmed, but a newline is not. The rest is split at "-"
    // or "_", empty pieces are dropped, the first piece is lower-cased and the others keep their
    // case: "pt_BR" becomes "pt-BR" and "DE-ch" becomes "de-ch". The first piece needs two or
    // three ASCII letters, so "e" and "engl" fail. Later pieces pass with eight characters but not
    // with one or nine. Invalid UTF-8 gives an empty result, not an exception.
    for (const Case& c : std::vector<Case>{
             {" DE ", "de"},
             {"\tEN", "en"},
             {"\xC2\xA0"
              "en\xE2\x80\x83",
              "en"}, // no-break space and em space are blanks too
             {"pt_BR", "pt-BR"},
             {"DE-ch", "de-ch"},
             {"zh-Hans-CN", "zh-Hans-CN"},
             {"de--CH", "de-CH"},
             {"-de", "de"},
             {"de-", "de"},
             {"deu", "deu"},
             {"de-12345678", "de-12345678"},
             {"de\n", std::nullopt},
             {"e", std::nullopt},
             {"engl", std::nullopt},
             {"1e", std::nullopt},
             {"\xC3\xBC", std::nullopt},
             {"e\xCC\x81n", std::nullopt},
             {"", std::nullopt},
             {"--", std::nullopt},
             {"   ", std::nullopt},
             {"de-x", std::nullopt},
             {"de-123456789", std::nullopt},
             {"de CH", std::nullopt},
             {"\xFF\xFE", std::nullopt},
         }) {
        auto result = SourceLanguage::fromRawValue(c.input);
        if (c.expected) {
            // An assertion, not an expectation, because the next line dereferences the result.
            ASSERT_TRUE(result.has_value()) << c.input;
            EXPECT_EQ(result->rawValue, *c.expected) << c.input;
        } else {
            EXPECT_EQ(result, std::nullopt) << c.input;
        }
    }
}

TEST(SourceLanguageTest, DerivedValues)
{
    struct Case {
        std::string raw;
        std::string basis;
        bool automaticFill;
    };
    for (const Case& c : std::vector<Case>{{"de", "de", true},
                                           {"en", "en", true},
                                           {"pt-BR", "pt", false},
                                           {"zh-Hans-CN", "zh", false},
                                           {"en-US", "en", false},
                                           {"de-CH", "de", false},
                                           {"---", "---", false}}) {
        // Building the value directly skips the normaliser, which is how "---" gets in. The basis
        // is the piece before the first hyphen, "zh" for "zh-Hans-CN"; with no such piece the raw
        // text is returned whole. Only plain "de" and "en" are autoCapable, not their regional
        // forms.
        SourceLanguage s{c.raw};
        EXPECT_EQ(s.basis(), c.basis) << c.raw;
        EXPECT_EQ(s.autoCapable(), c.automaticFill) << c.raw;
        EXPECT_EQ(s.description(), c.raw);
    }
    EXPECT_EQ(SourceLanguage::de().rawValue, "de");
    EXPECT_EQ(SourceLanguage::en().rawValue, "en");
    EXPECT_EQ(SourceLanguage::allCases(), (std::vector<SourceLanguage>{SourceLanguage::de(), SourceLanguage::en()}));
}

TEST(SourceLanguageTest, EnglishName)
{
    EXPECT_EQ(SourceLanguage{"de"}.englishName(), "German");
    EXPECT_EQ(SourceLanguage{"en"}.englishName(), "English");
    EXPECT_EQ(SourceLanguage{"pt-BR"}.englishName(), "Portuguese (Brazil)");
    // A code without a known name is returned as it is, so callers still have something to show.
    EXPECT_EQ(SourceLanguage{"qqq"}.englishName(), "qqq");
}

TEST(SourceLanguageTest, JSONIsAPlainString)
{
    EXPECT_EQ(json::encode(SourceLanguage{"pt-BR"}), JSON("pt-BR"));
    // Decoding normalises as well, so "EN" equals en(). A code that cannot be normalised is quoted
    // in the error text.
    EXPECT_EQ(json::decode<SourceLanguage>(JSON("EN")), SourceLanguage::en());
    try {
        json::decode<SourceLanguage>(JSON("english"));
        FAIL() << "english decoded";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.problem(), "Ungültige Quellsprache english");
    }
    EXPECT_THROW(json::decode<SourceLanguage>(JSON::object({{"rawValue", "de"}})), DecodeError);
    // The hash is that of the raw string, in keeping with equality.
    EXPECT_EQ(std::hash<SourceLanguage>{}(SourceLanguage{"de"}), std::hash<std::string>{}("de"));
}

TEST(SceneTest, Table)
{
    struct Case {
        Scene scene;
        std::string raw;
        std::string title;
        std::optional<int> shortcut;
        bool translates;
        bool records;
    };
    // The rows follow the order of scene::allCases, since the loop compares by index. Translating
    // and recording are separate: a song is recorded but not translated, while intercessions and
    // pause are neither. Pause is also the one scene without a shortcut.
    const std::vector<Case> cases{{Scene::sermon, "predigt", "Predigt", 1, true, true},
                                  {Scene::prayer, "gebet", "Gebet", 2, true, true},
                                  {Scene::announcement, "ansage", "Ansage", 3, true, true},
                                  {Scene::reading, "lesung", "Lesung", 4, true, true},
                                  {Scene::song, "lied", "Lied", 5, false, true},
                                  {Scene::intercessions, "fuerbitten", "Fürbitten", 6, false, false},
                                  {Scene::pause, "pause", "Pause", std::nullopt, false, false}};
    ASSERT_EQ(scene::allCases.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(scene::allCases[i], c.scene);
        EXPECT_EQ(scene::id(c.scene), c.raw);
        EXPECT_EQ(scene::title(c.scene), c.title);
        EXPECT_EQ(scene::shortcut(c.scene), c.shortcut);
        EXPECT_EQ(scene::translates(c.scene), c.translates);
        EXPECT_EQ(scene::records(c.scene), c.records);
        EXPECT_EQ(scene::fromRawValue(c.raw), c.scene);
        EXPECT_EQ(json::encode(c.scene), JSON(c.raw));
        EXPECT_EQ(json::decode<Scene>(JSON(c.raw)), c.scene);
    }
    // Raw values match exactly: the title "Predigt", capitals and the umlaut spelling are refused,
    // as the stored form is "fuerbitten".
    for (const char* bad : {"Predigt", "fürbitten", "", "PAUSE"}) {
        EXPECT_EQ(scene::fromRawValue(bad), std::nullopt) << bad;
        EXPECT_THROW(json::decode<Scene>(JSON(bad)), DecodeError) << bad;
    }
    EXPECT_THROW(json::decode<Scene>(JSON(1)), DecodeError);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
