/*
 * Checks how SpeechModels finds speech models on disk by folder name and content. The tests build
 * small model folders from dummy files in temporary directories, pass the roots to SpeechModels
 * and compare the paths it picks, so the files' contents play no part. The last test looks up the
 * installed Debian model instead and is skipped where that is absent.
 */
#include "platform/speech/SpeechModels.hpp"

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// An unpacked CMU-style model: acoustic model one level down, dictionary and LM in etc/.
void makeModel(const fs::path& folder)
{
    fs::create_directories(folder / "model_parameters" / "voxforge.cd_cont_6000");
    test::writeText(folder / "model_parameters" / "voxforge.cd_cont_6000" / "mdef", "x");
    test::writeText(folder / "model_parameters" / "voxforge.cd_cont_6000" / "means", "x");
    fs::create_directories(folder / "etc");
    test::writeText(folder / "etc" / "voxforge.dic", "x");
    // Sorts before voxforge.lm.bin and shares its ending, so a search that took the first match
    // would pick this one.
    test::writeText(folder / "etc" / "voxforge-phone.lm.bin", "x");
    test::writeText(folder / "etc" / "voxforge.lm.bin", "x");
}

TEST(SpeechModels, FindsAModelFolderInAnySpellingOfTheLocale)
{
    for (const char* name : {"de_DE", "de-DE", "de-de", "de"}) {
        // A fresh directory for each spelling, so that no folder from an earlier round can answer
        // the lookup.
        test::TempDir dir;
        makeModel(dir / name);
        SpeechModels models({dir.path()});
        auto model = models.find("de_DE");
        ASSERT_TRUE(model) << name;
        // The locale is the full one that was asked for, even when the folder is just called "de".
        EXPECT_EQ(model->locale, "de_DE");
        EXPECT_EQ(model->acoustic, dir / name / "model_parameters" / "voxforge.cd_cont_6000");
        EXPECT_EQ(model->dictionary, dir / name / "etc" / "voxforge.dic");
        // The phone LM decodes phonemes; the word LM is the one to use.
        EXPECT_EQ(model->languageModel, dir / name / "etc" / "voxforge.lm.bin") << name;
    }
}

TEST(SpeechModels, AnIncompleteFolderIsNoModel)
{
    test::TempDir dir;
    makeModel(dir / "de");
    fs::remove(dir / "de" / "etc" / "voxforge.dic");
    SpeechModels models({dir.path()});
    EXPECT_FALSE(models.find("de_DE"));
    // A folder without its dictionary must also stay out of the list, or a locale would be offered
    // that find cannot deliver.
    EXPECT_TRUE(models.locales().empty());
}

TEST(SpeechModels, TheFirstRootWinsAndLocalesListEveryModel)
{
    test::TempDir first, second;
    makeModel(first / "en-us");
    makeModel(second / "en-us");
    makeModel(second / "fr");
    SpeechModels models({first.path(), second.path(), first / "missing"});
    // The dictionary lies in <root>/en-us/etc, so going up twice gives the model folder and with
    // it the root it came from.
    EXPECT_EQ(models.find("en_US")->dictionary.parent_path().parent_path(), first / "en-us");
    // en_US appears once although two roots hold it, a folder without a region keeps its bare
    // name, and the root that does not exist is passed over.
    EXPECT_EQ(models.locales(), (std::vector<std::string>{"en_US", "fr"}));
}

TEST(SpeechModels, TheDebianModelServesAmericanEnglish)
{
    auto model = SpeechModels::standard().find("en_US");
    if (!fs::exists("/usr/share/pocketsphinx/model/en-us")) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    ASSERT_TRUE(model);
    // Here the acoustic model is a subfolder with the same name as its parent, and dictionary and
    // language model lie beside it instead of in etc.
    EXPECT_EQ(model->acoustic, "/usr/share/pocketsphinx/model/en-us/en-us");
    EXPECT_EQ(model->languageModel, "/usr/share/pocketsphinx/model/en-us/en-us.lm.bin");
    EXPECT_EQ(model->dictionary, "/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
