/*
 * Checks that a Bible reference is turned into words for speaking, while times, dates and other
 * number pairs stay as written.
 */
#include "core/speakers/SpokenText.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(SpokenText, ReferencesAreSpokenOut)
{
    struct Case {
        const char* language;
        const char* text;
        const char* spoken;
    };
    // A number pair counts when a known book stands before it and the chapter exists: "Psalm 151"
    // is one too many. A range takes the plural "Verse". Telugu text stays unchanged, and "pt-BR"
    // finds the Portuguese words despite its region.
    const Case cases[] = {
        {"de", "Lies Johannes 3,16 heute.", "Lies Johannes Kapitel drei, Vers sechzehn heute."},
        {"de", "Römer 8,28-30", "Römer Kapitel acht, Verse achtundzwanzig bis dreißig"},
        {"de", "Wir beginnen um 10:30 Uhr", "Wir beginnen um 10:30 Uhr"},
        {"de", "Montag 3.05", "Montag 3.05"},
        {"de", "Psalm 151:2", "Psalm 151:2"},
        {"en", "Page 3:16", "Page 3:16"},
        {"en", "Read John 3:16.", "Read John chapter three, verse sixteen."},
        {"en", "Meeting 3:16", "Meeting 3:16"},
        {"fr", "Lisez Matthieu 5:3", "Lisez Matthieu chapitre cinq, verset trois"},
        {"te", "John 3:16", "John 3:16"},
        {"pt-BR", "João 3:16", "João capítulo três, versículo dezesseis"},
        {"de", "Ohne Zahl", "Ohne Zahl"},
    };
    for (const auto& c : cases) EXPECT_EQ(SpokenText::forSpeech(c.text, c.language), c.spoken) << c.text;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
