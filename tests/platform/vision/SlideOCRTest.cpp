#include "platform/vision/SlideOCR.hpp"

#include <gtest/gtest.h>

#include "core/propresenter/SlideContext.hpp"
#include "support/RunAwaitable.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::string slidePicture(const std::string& name) { return test::readText(test::dataPath("slides/" + name + ".png")); }

SlideOCR::Result read(const std::string& name)
{
    return test::runAwaitable(SlideOCR::recognize(slidePicture(name), SlideOCR::defaultLanguages()));
}

TEST(SlideOCR, EmptyDataAndNoPictureAreUnreadable)
{
    EXPECT_THROW(test::runAwaitable(SlideOCR::recognize("", SlideOCR::defaultLanguages())), SlideOCR::OCRError);
    EXPECT_THROW(test::runAwaitable(SlideOCR::recognize("kein Bild", SlideOCR::defaultLanguages())),
                 SlideOCR::OCRError);
}

TEST(SlideOCR, ABackgroundWithoutTextGivesNoLine) { EXPECT_EQ(read("leer-1000"), (SlideOCR::Result{"", 0, 0})); }

// The slides of tests/data/slides (tests/tools/RenderSlides.cpp) with what Tesseract must make of
// them: clear slides read word for word above the reliable confidence, weak ones below the
// bar of the second try or not at all.
TEST(SlideOCR, RenderedSlides)
{
    struct Case {
        const char* picture;
        const char* text;
        double atLeast;
        double below;
    };
    const Case cases[] = {
        {"lied-1000", "Großer Gott, wir loben dich\nHerr, wir preisen deine Stärke\nVor dir neigt die Erde sich",
         SlideContext::reliableConfidence, 1.01},
        {"vers-1000", "Johannes 3,16", SlideContext::reliableConfidence, 1.01},
        {"name-1000", "Pastorin Anna Meier", SlideContext::reliableConfidence, 1.01},
        {"ansage-400", "Herzlich willkommen\nzum Gottesdienst", SlideContext::reliableConfidence, 1.01},
        {"unscharf-1000", "Der Herr ist mein Hirte\nmir wird nichts mangeln", SlideContext::reliableConfidence, 1.01},
    };
    for (const auto& c : cases) {
        const auto result = read(c.picture);
        EXPECT_EQ(result.text, c.text) << c.picture;
        EXPECT_GE(result.confidence, c.atLeast) << c.picture;
        EXPECT_LT(result.confidence, c.below) << c.picture;
    }
    // Blown up from a small picture: garbled and unsure, so the screen slide keeps the better reading.
    EXPECT_LT(read("unscharf-400").confidence, SlideContext::screenSecondAttemptBelow);
    EXPECT_LT(read("blass-1000").confidence, SlideContext::reliableConfidence);
    EXPECT_EQ(read("klein-1000").text, "");
}

TEST(SlideOCR, TheServiceFunctionReadsAsRecognizeDoes)
{
    const auto picture = slidePicture("vers-400");
    const auto direct = test::runAwaitable(SlideOCR::recognize(picture, SlideOCR::defaultLanguages()));
    const auto reading = test::runAwaitable(SlideOCR::serviceOCR()(picture));
    EXPECT_EQ(reading.text, direct.text);
    EXPECT_DOUBLE_EQ(reading.confidence, direct.confidence);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
