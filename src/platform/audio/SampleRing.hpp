#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace kelvane {

// Single-producer single-consumer ring of samples, the hand-over between a real-time
// audio thread and the queue that processes the audio. Neither side locks or allocates
// after construction; a full ring drops the newest samples and counts them.
template <class T> class SampleRing {
public:
    // The capacity is rounded up to a power of two.
    explicit SampleRing(std::size_t capacity)
    {
        std::size_t size = 1;
        while (size < capacity) size <<= 1;
        buffer_.resize(size);
        mask_ = size - 1;
    }

    // Producer side. Returns how many samples fit; the rest is counted as dropped.
    std::size_t push(const T* samples, std::size_t count, std::size_t stride = 1)
    {
        std::size_t head = head_.load(std::memory_order_relaxed);
        std::size_t tail = tail_.load(std::memory_order_acquire);
        std::size_t space = buffer_.size() - (head - tail);
        std::size_t n = std::min(space, count);
        for (std::size_t i = 0; i < n; ++i) buffer_[(head + i) & mask_] = samples[i * stride];
        head_.store(head + n, std::memory_order_release);
        if (n < count) dropped_.fetch_add(count - n, std::memory_order_relaxed);
        return n;
    }

    // Consumer side: moves up to `max` samples into `out`.
    std::size_t pop(T* out, std::size_t max)
    {
        std::size_t tail = tail_.load(std::memory_order_relaxed);
        std::size_t head = head_.load(std::memory_order_acquire);
        std::size_t n = std::min(head - tail, max);
        for (std::size_t i = 0; i < n; ++i) out[i] = buffer_[(tail + i) & mask_];
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

    // Consumer side, only while no producer runs.
    void clear() { tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release); }

    std::size_t available() const
    {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
    }
    std::size_t capacity() const { return buffer_.size(); }
    std::size_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::vector<T> buffer_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
    std::atomic<std::size_t> dropped_{0};
};

} // namespace kelvane
