/*
 * Checks how a Sentence is written to JSON and how strictly it is read back: required keys, value
 * types, nulls and the language code of the source. The last test covers textFor(), which picks
 * between the sentence's own text and its translations.
 */
#include "core/records/Sentence.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(SentenceTest, InitializerEncoding)
{
    Sentence plain(4, SourceLanguage::de(), "Gott ist gut");
    // Empty maps are written as {}, while start, end, quoteReference and audioAt are left out when
    // unset. The full text is compared, so the sorted key order is part of the check.
    EXPECT_EQ(json::dump(json::encode(plain)),
              R"({"failed":false,"isQuote":false,"seq":4,"source":"de","text":"Gott ist gut",)"
              R"("timestamps":{"firstAudio":{},"synthesized":{},"translated":{}},"translations":{}})");

    Sentence timed(5, SourceLanguage::en(), "Amen", 1.25, 2.5);
    JSON j = json::encode(timed);
    EXPECT_EQ(j.at("start"), 1.25);
    EXPECT_EQ(j.at("end"), 2.5);
    EXPECT_FALSE(j.contains("quoteReference"));
}

TEST(SentenceTest, RoundTripWithEveryField)
{
    // Every field gets a value other than its initial one, so a field forgotten in encoding or
    // decoding breaks the equality below.
    Sentence s(7, SourceLanguage{"pt-BR"}, "Graça", 0.5, 1.5);
    s.translations = {{"en", "Grace"}, {"de", "Gnade"}};
    s.failed = true;
    s.isQuote = true;
    s.quoteReference = "Joh 3,16";
    s.timestamps = SentenceTimestamps{10.0, 11.0};
    s.timestamps.translated = {{"en", 12.0}};
    s.timestamps.synthesized = {{"en", 13.0}};
    s.timestamps.firstAudio = {{"en", 14.0}};
    s.timestamps.audioAt = std::map<std::string, double>{{"en", 15.5}};
    EXPECT_EQ(json::decode<Sentence>(json::encode(s)), s);

    Sentence emptyAudioAt = s;
    // An empty audioAt map is a different state from no map. It is written as {} and compares
    // unequal to the absent one, so the two must not be merged.
    emptyAudioAt.timestamps.audioAt = std::map<std::string, double>{};
    EXPECT_EQ(json::encode(emptyAudioAt).at("timestamps").at("audioAt"), JSON::object());
    EXPECT_NE(emptyAudioAt, s);
    Sentence noAudioAt = s;
    noAudioAt.timestamps.audioAt.reset();
    EXPECT_NE(emptyAudioAt, noAudioAt);
}

TEST(SentenceTest, StrictDecoding)
{
    // The shortest valid sentence is the base, and each case below spoils one key in a fresh copy
    // of it.
    const JSON good = json::encode(Sentence(1, SourceLanguage::de(), "Text"));
    for (const char* key : {"seq", "source", "text", "translations", "failed", "isQuote", "timestamps"}) {
        JSON missing = good;
        missing.erase(key);
        EXPECT_THROW(json::decode<Sentence>(missing), DecodeError) << key;
    }
    for (const char* key : {"translated", "synthesized", "firstAudio"}) {
        JSON missing = good;
        missing["timestamps"].erase(key);
        EXPECT_THROW(json::decode<Sentence>(missing), DecodeError) << key;
    }
    // Values are not converted: 1.5 is not cut to a whole seq and "1" is not read as a number. The
    // optional keys start and quoteReference may be missing, but a wrong type in them still fails.
    for (auto [key, value] : std::vector<std::pair<std::string, JSON>>{
             {"seq", 1.5}, {"failed", "no"}, {"translations", JSON::array()}, {"start", "1"}, {"quoteReference", 3}}) {
        JSON mistyped = good;
        mistyped[key] = value;
        EXPECT_THROW(json::decode<Sentence>(mistyped), DecodeError) << key;
    }

    // For optional keys an explicit null means the same as a missing key, also inside timestamps.
    JSON nulls = good;
    nulls["start"] = nullptr;
    nulls["quoteReference"] = nullptr;
    nulls["timestamps"]["audioAt"] = nullptr;
    Sentence decoded = json::decode<Sentence>(nulls);
    EXPECT_EQ(decoded.start, std::nullopt);
    EXPECT_EQ(decoded.quoteReference, std::nullopt);
    EXPECT_EQ(decoded.timestamps.audioAt, std::nullopt);
}

TEST(SentenceTest, SourceIsNormalizedOrRejected)
{
    JSON j = json::encode(Sentence(1, SourceLanguage::de(), "Text"));
    // A code in capitals is brought to the usual form, so "EN" equals SourceLanguage::en(). A word
    // that is no code is refused, with the key named in the error path.
    j["source"] = "EN";
    EXPECT_EQ(json::decode<Sentence>(j).source, SourceLanguage::en());
    j["source"] = "english";
    try {
        json::decode<Sentence>(j);
        // Without this the test would pass when decoding wrongly succeeds, because the checks in
        // the handler would not run.
        FAIL() << "english decoded";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.problem(), "Ungültige Quellsprache english");
        EXPECT_EQ(e.path(), "source");
    }
}

TEST(SentenceTest, TextFor)
{
    Sentence s(1, SourceLanguage::de(), "Gnade");
    // The source language is de, so the "de" entry must lose against the sentence's own text. "DE"
    // is not the source code and is looked up as written, which finds "Groß".
    s.translations = {{"de", "Übersetzt"}, {"en", "Grace"}, {"DE", "Groß"}};
    struct Case {
        std::string code;
        std::optional<std::string> expected;
    };
    for (const Case& c : std::vector<Case>{{"de", "Gnade"}, {"en", "Grace"}, {"fr", std::nullopt}, {"DE", "Groß"}})
        EXPECT_EQ(s.textFor(c.code), c.expected) << c.code;
    s.translations.erase("DE");
    // Once that entry is gone there is no fallback to the "de" text.
    EXPECT_EQ(s.textFor("DE"), std::nullopt);
    EXPECT_EQ(s.id(), 1);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
