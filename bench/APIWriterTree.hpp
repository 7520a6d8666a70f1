/*
 * Builds one fixed JSON tree, with equal content on each call, so byte counts and speeds from
 * different runs can be compared.
 */
#pragma once

// The tree both writer benchmarks write: a transcript answer of 2 000 sentences with
// translations and times, about 1 MB of JSON.

#include <string>

#include "core/util/JSON.hpp"

namespace kelvane::bench {

inline JSON apiWriterTree()
{
    JSON sentences = JSON::array();
    // Only the number n changes between entries. For n = 2 the sentence runs from 5.0 to 6.75 and
    // the next starts at 7.5.
    for (int n = 1; n <= 2000; ++n)
        sentences.push_back(
            JSON{{"seq", n},
                 {"source", "de"},
                 {"text", "Und Gott sprach: „Es werde Licht!“ Und es ward Licht. Satz " + std::to_string(n)},
                 {"translations",
                  {{"en", "And God said, \"Let there be light,\" and there was light."},
                   {"fr", "Dieu dit : « Que la lumière soit ! » Et la lumière fut."},
                   {"uk", "І сказав Бог: Хай станеться світло! І сталося світло."}}},
                 {"start", n * 2.5},
                 {"end", n * 2.5 + 1.75},
                 {"wallStart", 1734450000.125 + n},
                 {"wallEnd", 1734450001.875 + n},
                 {"references", JSON::array({"1. Mose 1,3"})}});
    // The outer seq repeats the loop's upper bound, so the two have to change together.
    return JSON{{"session", "aktuell"}, {"live", true}, {"seq", 2000}, {"sentences", std::move(sentences)}};
}

} // namespace kelvane::bench
