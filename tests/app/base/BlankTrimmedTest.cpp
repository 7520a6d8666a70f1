// A typed value loses the spaces and tabs around it and keeps everything else.

#include "app/base/BlankTrimmed.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(BlankTrimmed, CutsOnlyTheBlanksAtBothEnds)
{
    struct Case {
        std::string_view typed;
        std::string kept;
    };
    const std::vector<Case> cases{
        {"", ""},
        {" \t ", ""},
        {"PULT (NDI)", "PULT (NDI)"},
        {"\t kirche.example.org  ", "kirche.example.org"},
        {" zwei  Wörter ", "zwei  Wörter"},
        {"Zeile\n", "Zeile\n"},
        {"\u00a0Name", "\u00a0Name"},
    };
    for (const auto& c : cases) EXPECT_EQ(blankTrimmed(c.typed), c.kept) << c.typed;
    EXPECT_EQ(blankTrimmed("\r\n Lydia \n", " \t\n\r"), "Lydia");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
