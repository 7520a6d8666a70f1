/*
 * Checks the text errorText() gives for an exception pointer: the message of a std::exception, or
 * a fixed German phrase for a null pointer and for thrown values of other types.
 */
#include "core/util/ErrorText.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct NoStandardError {};

TEST(ErrorText, EachKindOfFailureHasItsText)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string text;
    };
    // Null needs its own branch, since std::rethrow_exception must not be given one. An empty
    // message stays empty and is not replaced by the phrase.
    const std::vector<Case> cases{
        {"none", nullptr, "unbekannter Fehler"},
        {"runtime error", std::make_exception_ptr(std::runtime_error("Datei fehlt")), "Datei fehlt"},
        {"logic error", std::make_exception_ptr(std::invalid_argument("Zahl ungültig")), "Zahl ungültig"},
        {"empty message", std::make_exception_ptr(std::runtime_error("")), ""},
        {"no std::exception", std::make_exception_ptr(NoStandardError{}), "unbekannter Fehler"},
        {"a thrown number", std::make_exception_ptr(42), "unbekannter Fehler"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorText(c.error), c.text) << c.name;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
