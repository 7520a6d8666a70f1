#pragma once

// The sound classifier's committed fixtures (tests/data/sound, made by
// tests/sound/make-fixtures.py --small): 16 kHz mono 16-bit WAV clips of 3.1 s.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TestSupport.hpp"

namespace kelvane::test {

// The samples of tests/data/sound/<name>.wav, scaled to -1 … 1; empty when unreadable.
inline std::vector<float> soundFixture(const std::string& name)
{
    std::ifstream in(dataPath("sound/" + name + ".wav"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        if (bytes.compare(pos, 4, "data") == 0) {
            std::vector<float> out(std::min<std::size_t>(size, bytes.size() - pos - 8) / 2);
            for (std::size_t i = 0; i < out.size(); ++i) {
                std::int16_t v = 0;
                std::memcpy(&v, bytes.data() + pos + 8 + 2 * i, 2);
                out[i] = static_cast<float>(v) / 32768.0f;
            }
            return out;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

} // namespace kelvane::test
