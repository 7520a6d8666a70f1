/*
 * Checks how a translation example is turned into JSON and back, compared, and cleaned before use.
 * The tests start from the same sample value, change one aspect of it and look at what decoding,
 * comparison or sanitizing makes of that. Decoding fills in absent fields but throws on wrongly
 * typed ones, while sanitizing returns an empty optional when nothing usable remains.
 */
#include "core/translation/TranslationExample.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Built afresh on each call, so a test can change its copy without touching the value it compares
// against. The half second in the creation time is exactly representable as a double, which lets
// the round trip be compared without a tolerance.
TranslationExample sample()
{
    return {"ID-1", SourceLanguage::de(), "Gott ist gut", {{"en", "God is good"}}, 1700000000.5};
}

TEST(TranslationExampleTest, JSONRoundTrip)
{
    JSON j = json::encode(sample());
    // Compares the exact text: compact output with the keys in alphabetical order, not in the
    // order of the struct's fields.
    EXPECT_EQ(json::dump(j), R"({"created":1700000000.5,"id":"ID-1","source":"de","text":"Gott ist gut",)"
                             R"("translations":{"en":"God is good"}})");
    EXPECT_EQ(json::decode<TranslationExample>(j), sample());
}

TEST(TranslationExampleTest, TolerantDecoding)
{
    // Only the text is given here. The null creation time counts as absent, whereas a string in
    // the same place throws, as the list of bad inputs below shows.
    TranslationExample onlyText = json::decode<TranslationExample>(JSON::parse(R"({"text":"Amen","created":null})"));
    ASSERT_EQ(onlyText.id.size(), 36u);
    // A generated id has the UUID layout 8-4-4-4-12: dashes at indexes 8, 13, 18 and 23,
    // upper-case hex digits elsewhere.
    for (std::size_t i = 0; i < onlyText.id.size(); ++i) {
        char c = onlyText.id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(c, '-') << onlyText.id;
        else
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << onlyText.id;
    }
    // Index 14 opens the third group, which holds the version digit; 4 marks a random UUID.
    EXPECT_EQ(onlyText.id[14], '4');
    // Decoding the same kind of input again must yield a new id, so a constant fallback would fail
    // here.
    EXPECT_NE(json::decode<TranslationExample>(JSON::parse(R"({"text":"Amen"})")).id, onlyText.id);
    EXPECT_EQ(onlyText.source, SourceLanguage::de());
    EXPECT_TRUE(onlyText.translations.empty());
    // A lower bound in Unix seconds is enough: it rules out a default of zero without tying the
    // test to the clock.
    EXPECT_GT(onlyText.created, 1.6e9);

    // A known code is accepted in any case and stored in lower case, while an unknown name such as
    // "english" falls back to German instead of throwing.
    for (auto [source, expected] :
         std::vector<std::pair<std::string, std::string>>{{"EN", "en"}, {"english", "de"}, {"", "de"}}) {
        JSON j = json::encode(sample());
        j["source"] = source;
        EXPECT_EQ(json::decode<TranslationExample>(j).source.rawValue, expected) << source;
    }

    // Leniency ends at wrong types: a number as text, source or translation entry fails the whole
    // decode, and so does a missing text, which has no default.
    for (const char* bad :
         {R"({"id":"x"})", R"({"text":3})", R"({"text":"a","source":4})", R"({"text":"a","translations":{"en":1}})",
          R"({"text":"a","created":"heute"})", R"({"text":"a","id":5})"})
        EXPECT_THROW(json::decode<TranslationExample>(JSON::parse(bad)), DecodeError) << bad;
}

TEST(TranslationExampleTest, EqualityIsCanonical)
{
    TranslationExample composed = sample();
    // The bytes are spelled out so that no editor can normalize them. A hex escape runs on over
    // following hex digits, so the character after one must not be 0-9 or a-f; the space and the
    // "n" here end it properly.
    composed.text = "Gr\xC3\xBC\xC3\x9F Gott"; // ü precomposed
    composed.translations = {{"en", "M\xC3\xBCnchen"}};
    TranslationExample decomposed = composed;
    decomposed.text = "Gru\xCC\x88\xC3\x9F Gott"; // u + combining diaeresis
    decomposed.translations = {{"en", "Mu\xCC\x88nchen"}};
    // The two values differ in their bytes but are canonically equivalent in Unicode, in the text
    // as well as in the translation values.
    EXPECT_EQ(composed, decomposed);

    // One change per field, so that a field left out of the comparison shows up. A new field needs
    // its own entry here.
    for (auto change :
         std::vector<void (*)(TranslationExample&)>{[](TranslationExample& e) { e.id = "ID-2"; },
                                                    [](TranslationExample& e) { e.source = SourceLanguage::en(); },
                                                    [](TranslationExample& e) { e.text = "Gott ist groß"; },
                                                    [](TranslationExample& e) { e.translations["fr"] = "Dieu"; },
                                                    [](TranslationExample& e) { e.created += 1; }}) {
        TranslationExample other = sample();
        change(other);
        EXPECT_NE(other, sample());
    }
}

TEST(TranslationExampleTest, Sanitized)
{
    TranslationExample e = sample();
    e.text = "  Gott ist gut \n";
    // Codes are stripped of spaces and lower-cased, so " EN " becomes "en". Twelve characters
    // still pass and thirteen do not; the entry in the source language and the blank translation
    // are dropped. The line break in "\nuk" survives, although line breaks are trimmed from the
    // text itself.
    e.translations = {{" EN ", " God is good "},
                      {"abcdefghijklm", "zu langer Code"},
                      {"abcdefghijkl", "zwölf"},
                      {"de", "eigene Sprache"},
                      {"fr", "   "},
                      {"\nuk", "Zeilenumbruch bleibt im Code"},
                      {"", "leer"}};
    auto clean = e.sanitized();
    ASSERT_TRUE(clean.has_value());
    EXPECT_EQ(clean->text, "Gott ist gut");
    EXPECT_EQ(clean->translations,
              (std::map<std::string, std::string>{
                  {"\nuk", "Zeilenumbruch bleibt im Code"}, {"abcdefghijkl", "zwölf"}, {"en", "God is good"}}));
    EXPECT_EQ(clean->id, e.id);
    EXPECT_EQ(clean->created, e.created);

    TranslationExample longOne = sample();
    // Text is limited to 400 characters and a translation to 800; both inputs lie above their
    // limit.
    longOne.text = std::string(450, 'a');
    longOne.translations = {{"en", std::string(801, 'b')}};
    auto cut = longOne.sanitized();
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->text.size(), 400u);
    EXPECT_EQ(cut->translations.at("en").size(), 800u);

    // A cut that ends on a blank leaves it out, so cleaning again changes nothing.
    TranslationExample cutAtBlank = sample();
    // The text has 401 characters; its first 400 end in the space, so 399 remain. The translation
    // has 802, and its first 800 end in the line break, which leaves 799.
    cutAtBlank.text = std::string(399, 'a') + " b";
    cutAtBlank.translations = {{"en", std::string(799, 'b') + "\n c"}};
    auto cleanCut = cutAtBlank.sanitized();
    ASSERT_TRUE(cleanCut.has_value());
    EXPECT_EQ(cleanCut->text, std::string(399, 'a'));
    EXPECT_EQ(cleanCut->translations.at("en"), std::string(799, 'b'));
    EXPECT_EQ(cleanCut->sanitized(), cleanCut);

    TranslationExample blank = sample();
    blank.text = "   ";
    EXPECT_EQ(blank.sanitized(), std::nullopt);
    // The German entry matches the source language and the English one is blank, so no translation
    // is left and the whole example is rejected despite its good text.
    TranslationExample noEntries = sample();
    noEntries.translations = {{"de", "nur Quelle"}, {"en", " "}};
    EXPECT_EQ(noEntries.sanitized(), std::nullopt);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
