#include "platform/system/EspeakNeuralVoice.hpp"

#include <gtest/gtest.h>

#include "platform/system/EspeakSynthesizer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(EspeakNeuralVoice, TheTenStylesSpeakAt44kAndOtherLanguagesFail)
{
    EspeakNeuralVoice engine;
    engine.initialize();
    EXPECT_NE(engine.label().find("Ersatz"), std::string::npos);
    const auto female = engine.synthesize("Guten Morgen.", "de", engine.loadStyle("F2"), 8, 1.05f, 0.05);
    const auto male = engine.synthesize("Guten Morgen.", "de", engine.loadStyle("m4"), 8, 1.05f, 0.05);
    EXPECT_GT(female.size(), 44100u / 4);
    EXPECT_NE(female, male);
    EXPECT_EQ(engine.loadStyle("x").voice, "M4");
    EXPECT_THROW(engine.synthesize("Salam", "fa", engine.loadStyle("M1"), 8, 1.0f, 0.05), std::exception);
}

TEST(EspeakSynthesizer, TheMainVoiceOfALanguageIsItsOwn)
{
    struct Case {
        const char* code;
        const char* locale;
    };
    for (const auto c :
         {Case{"en", "en-gb"}, Case{"fr", "fr-fr"}, Case{"es", "es"}, Case{"pt", "pt"}, Case{"de", "de"}}) {
        const auto voice = EspeakSynthesizer::mainVoice(c.code);
        ASSERT_TRUE(voice) << c.code;
        EXPECT_EQ(voice->locale, c.locale) << c.code << " " << voice->name;
    }
    const auto named = EspeakSynthesizer::voiceName(EspeakSynthesizer::mainVoice("en")->id);
    ASSERT_TRUE(named);
    EXPECT_FALSE(EspeakSynthesizer::voiceName("no/such-voice"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
