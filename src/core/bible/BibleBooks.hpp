#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/text/Words.hpp"

namespace kelvane {

// The 66 books of the Bible with their OSIS codes, German names and the forms by which
// speakers and writers name them. Constant data, built once, readable from any thread.
class BibleBooks {
public:
    BibleBooks() = delete;

    struct Book {
        std::string osis;
        std::string name;
        // The leading number of a counted book ("1. Korinther").
        std::optional<int> number;
        // Lower-case forms without the leading number; a form may belong to several books.
        std::vector<std::string> forms;
    };

    // Canonical order, Genesis to Revelation.
    static const std::vector<Book>& all();
    // Forms that are everyday words, short or shared; accepted only under extra conditions.
    static const WordSet& ambiguous();
    static const WordSet& allForms();
    static std::optional<std::string> germanName(std::string_view osis);
};

} // namespace kelvane
