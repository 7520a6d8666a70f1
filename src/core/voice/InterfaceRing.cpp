/*
 * Buffers mono samples between a pushing side and a rendering side and smooths the seams between
 * sound and silence. Pushing appends at read_ + count_ and keeps the stream positions; rendering
 * consumes from read_, or decays to silence while the ring is not primed. Both sides change the
 * same counters, so calls must not overlap.
 */
#include "core/voice/InterfaceRing.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

// At 48 kHz this is a 5 ms fade, applied after at least 1 ms of silence. An onset needs 0.3 s of
// quiet before it.
constexpr std::int64_t fadeInFrames = 240;
constexpr std::int64_t fadeAfterSilentFrames = 48;
constexpr std::int64_t onsetQuietFrames = 14400;
constexpr float quietLevel = 0.01f;
// A full-scale sample reaches zero in 96 frames, which is 2 ms.
constexpr float decayStep = 1.0f / 96.0f;
constexpr double frameSeconds = 1.0 / InterfaceRing::sampleRate;

} // namespace

InterfaceRing::InterfaceRing(double capacitySeconds)
{
    const double frames = capacitySeconds * sampleRate;
    // The finite check comes before the cast, because converting NaN or infinity to an integer is
    // undefined. One frame is the minimum, since capacity is used as a divisor.
    const auto capacity = std::isfinite(frames) && frames >= 1 ? static_cast<std::int64_t>(frames) : 1;
    buffer_.assign(static_cast<std::size_t>(capacity), 0.0f);
    // Room for the onsets of many calls, so rendering never allocates.
    onsets_.reserve(64);
}

// Moves index and stream position together but leaves count_ to the caller.
void InterfaceRing::advanceRead(std::int64_t frames)
{
    read_ = (read_ + frames) % capacity();
    if (readPosition_) *readPosition_ += static_cast<double>(frames) * frameSeconds;
}

void InterfaceRing::push(std::span<const float> samples, double position)
{
    if (samples.empty()) return;
    // A jump of more than 20 ms against the expected position discards the buffered audio and
    // primes again. Otherwise readPosition_ would be wrong for everything behind the jump.
    if (writePosition_ && std::fabs(*writePosition_ - position) > 0.02) {
        read_ = 0;
        count_ = 0;
        primed_ = false;
        readPosition_.reset();
    }
    if (count_ == 0) readPosition_ = position;
    const std::int64_t cap = capacity();
    for (float s : samples) {
        // A full ring gives up its oldest frame for the new one.
        if (count_ == cap) {
            advanceRead(1);
            count_ = cap - 1;
        }
        // A non-finite sample would stick in the decay of every later underrun.
        buffer_[static_cast<std::size_t>((read_ + count_) % cap)] = std::isfinite(s) ? s : 0.0f;
        ++count_;
    }
    writePosition_ = position + static_cast<double>(samples.size()) * frameSeconds;
    // With 12001 frames held, 10081 are dropped and the newest 1920 stay. advanceRead must run
    // first, as it needs the old count.
    if (count_ > maxFrames) {
        advanceRead(count_ - primeFrames);
        count_ = primeFrames;
        ++trims_;
    }
}

void InterfaceRing::render(float* out, std::int64_t frames, float gain)
{
    renderedFrames_ += frames;
    onsets_.clear();
    const std::int64_t cap = capacity();
    for (std::int64_t i = 0; i < frames; ++i) {
        // Running dry ends the primed state, so the whole cushion is waited for again.
        if (primed_ && count_ == 0) {
            primed_ = false;
            primeLeft_ = 0;
            ++underruns_;
        }
        if (primed_) {
            float s = gain * buffer_[static_cast<std::size_t>(read_)];
            read_ = (read_ + 1) % cap;
            --count_;
            if (s == 0.0f) {
                ++silentRun_;
            } else {
                if (silentRun_ >= fadeAfterSilentFrames) fadeInLeft_ = fadeInFrames;
                silentRun_ = 0;
            }
            if (fadeInLeft_ > 0) {
                // The factor climbs from 1/240 on the first frame to 240/240 on the last.
                s *= static_cast<float>(fadeInFrames + 1 - fadeInLeft_) / static_cast<float>(fadeInFrames);
                --fadeInLeft_;
            }
            s = std::clamp(s, -1.0f, 1.0f);
            const float magnitude = std::fabs(s);
            // Tested after gain and fade, and before readPosition_ advances, so the onset carries
            // the position of this very sample.
            if (magnitude >= quietLevel && quietRun_ >= onsetQuietFrames && readPosition_)
                onsets_.push_back(Onset{*readPosition_, i});
            out[i] = s;
            lastOut_ = s;
            level.add(magnitude);
            quietRun_ = magnitude >= quietLevel ? 0 : quietRun_ + 1;
            if (readPosition_) *readPosition_ += frameSeconds;
            continue;
        }

        // Steps the last played value towards zero instead of dropping to it at once, which would
        // click.
        if (lastOut_ != 0.0f) {
            if (std::fabs(lastOut_) <= decayStep)
                lastOut_ = 0.0f;
            else
                lastOut_ += lastOut_ > 0 ? -decayStep : decayStep;
        }
        out[i] = lastOut_;
        const float magnitude = std::fabs(lastOut_);
        level.add(magnitude);
        quietRun_ = magnitude >= quietLevel ? 0 : quietRun_ + 1;
        ++silentRun_;
        // The cushion is counted in rendered frames from the first one that finds data, not in
        // frames held. After 1920 of them the next frame plays.
        if (count_ > 0) {
            if (primeLeft_ == 0) primeLeft_ = primeFrames;
            if (--primeLeft_ == 0) {
                primed_ = true;
                fadeInLeft_ = fadeInFrames;
            }
        }
    }
}

} // namespace kelvane
