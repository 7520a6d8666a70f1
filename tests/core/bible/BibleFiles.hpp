#pragma once

// Small generated bibles for the store's tests; no real Bible text.

#include <filesystem>
#include <string>

#include "core/util/AtomicFile.hpp"
#include "core/util/Inflate.hpp"
#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane::test {

// A bible with John 3:16–18 and Psalm 23:1–2, each verse "<lang> <book> <chapter>:<verse>".
inline JSON smallBible(const std::string& lang, const std::string& translation = "Test")
{
    JSON bible = JSON::object();
    bible["_meta"] = {{"translation", translation}, {"license", "frei"}, {"source", "generiert"}, {"language", lang}};
    for (int v = 16; v <= 18; ++v) bible["John"]["3"][std::to_string(v)] = lang + " John 3:" + std::to_string(v);
    for (int v = 1; v <= 2; ++v) bible["Ps"]["23"][std::to_string(v)] = lang + " Ps 23:" + std::to_string(v);
    return bible;
}

// `verses` entries spread over John and Psalms, with John 3:16 among them.
inline JSON bibleWithVerses(std::size_t verses, const std::string& lang = "en")
{
    JSON bible = JSON::object();
    bible["_meta"] = {{"translation", "Gross"}, {"language", lang}};
    std::size_t made = 0;
    for (int chapter = 1; made < verses; ++chapter)
        for (int v = 1; v <= 100 && made < verses; ++v, ++made)
            bible[chapter % 2 ? "John" : "Ps"][std::to_string(chapter)][std::to_string(v)] =
                "Vers " + std::to_string(v);
    if (!bible["John"].contains("3")) bible["John"]["3"] = JSON::object();
    if (!bible["John"]["3"].contains("16") && made > 0) {
        // Keep the count: move one verse into John 3:16.
        auto& first = bible["John"]["1"];
        first.erase(first.begin().key());
        bible["John"]["3"]["16"] = "Also hat Gott";
    }
    return bible;
}

inline void writePlain(const std::filesystem::path& folder, const std::string& lang, const JSON& bible)
{
    writeFileAtomically(folder / (lang + ".json"), json::dump(bible));
}

inline void writeCompressed(const std::filesystem::path& folder, const std::string& lang, const JSON& bible)
{
    writeFileAtomically(folder / (lang + ".json.deflate"), deflateRaw(json::dump(bible)));
}

} // namespace kelvane::test
