#pragma once

// How large a model's small files from the hub (config.json, vocab.json, tokenizer.json) may
// be, where they are fetched and where a conversion reads them: the largest real one is
// flan-t5's tokenizer of 2.4 MB, so the bound leaves room for any model and caps what a file
// from outside may cost in memory once parsed.

#include <cstddef>

namespace kelvane {

inline constexpr std::size_t hubSmallFileLimit = 64 * 1024 * 1024;

} // namespace kelvane
