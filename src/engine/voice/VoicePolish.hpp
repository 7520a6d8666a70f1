#pragma once

// The finishing chain of synthesized speech, per backend: softer breaths, time stretch or edge
// trimming, loudness. Stateless; any thread; blocks its caller for a few milliseconds per
// second of speech.

#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

class NeuralVoiceSynthesizer;

namespace VoicePolish {

inline constexpr double elevenMaxDecay = 0.4;
inline constexpr double localMaxDecay = 0.25;

// `rate` is the residual tempo still to be made by stretching.
AudioChunk finish(const AudioChunk& chunk, double rate, double maxDecay, bool loudness);
// System voices: a tail where they end abruptly, then finish at rate 1.
AudioChunk systemFinish(const AudioChunk& chunk);
AudioChunk onDeviceFinish(const AudioChunk& chunk, double residual);
AudioChunk cloudFinish(const AudioChunk& chunk, double residual);

} // namespace VoicePolish

namespace MacVoiceTempo {

inline constexpr double maxNativeRate = 1.0;

// The rate the engine is asked for; the rest is left to the stretch.
double nativeRate(double rate);
// Spoken at the native rate and finished with the residual tempo.
boost::asio::awaitable<AudioChunk> speak(NeuralVoiceSynthesizer& voice, std::string text, std::string language,
                                         std::string name, double rate);

} // namespace MacVoiceTempo

} // namespace kelvane
