#pragma once

// The sound classifier's committed fixtures (tests/data/sound, made by
// tests/sound/make-fixtures.py --small): 16 kHz mono 16-bit WAV clips of 3.1 s.

#include <string>
#include <vector>

#include "core/voice/WAVDecoder.hpp"
#include "support/TestSupport.hpp"

namespace kelvane::test {

// The samples of tests/data/sound/<name>.wav, scaled to -1 … 1; empty when unreadable.
inline std::vector<float> soundFixture(const std::string& name)
{
    try {
        const auto chunk = WAVDecoder::decodePCM16(readText(dataPath("sound/" + name + ".wav")));
        std::vector<float> out(chunk.samples.size());
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(chunk.samples[i]) / 32768.0f;
        return out;
    } catch (const WAVDecoder::DecodeError&) {
        return {};
    }
}

} // namespace kelvane::test
