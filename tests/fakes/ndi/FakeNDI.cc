// A stand-in for the NDI runtime (libndi.so.6) with the entry points our code calls, so
// the loader, discovery and the NDI input run for real. The test controls it through the
// fake_ndi_* functions: which sources the network announces and which audio frames each
// source sends. Captures return queued frames at once and otherwise wait up to their
// timeout, like the real library.

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ndi/NDILib.hpp"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace kelvane::ndi;

struct Frame {
    int rate, channels, samples, stride;
    std::uint32_t fourCC;
    std::vector<float> data;
};

struct Finder {
    std::uint64_t seenVersion = 0;
    std::vector<Source> view;
    std::vector<std::string> names, urls;
};

struct Receiver {
    std::string source;
    std::string url;
    std::string name;
    int bandwidth = -1;
    // A receiver made by name before its source was announced stays unconnected until it
    // is made again with the source's address, so the reconnect path is taken.
    bool linked = false;
};

struct World {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, std::string>> sources;
    std::uint64_t version = 0;
    std::map<std::string, std::deque<Frame>> frames;
    std::set<Finder*> finders;
    std::set<Receiver*> receivers;
    int receiversCreated = 0;
    std::string lastURL;
    std::string lastReceiverName;
    int lastBandwidth = -1;
};

World& world()
{
    static World w;
    return w;
}

bool announced(World& w, const std::string& name)
{
    for (auto& [n, u] : w.sources)
        if (n == name) return true;
    return false;
}

} // namespace

FAKE_EXPORT bool NDIlib_initialize() { return true; }
FAKE_EXPORT const char* NDIlib_version() { return "NDI SDK FAKE 6.0"; }

FAKE_EXPORT void* NDIlib_find_create_v2(const FindCreate*)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    auto* f = new Finder;
    w.finders.insert(f);
    return f;
}

FAKE_EXPORT void NDIlib_find_destroy(void* finder)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    w.finders.erase(static_cast<Finder*>(finder));
    delete static_cast<Finder*>(finder);
    w.changed.notify_all();
}

FAKE_EXPORT bool NDIlib_find_wait_for_sources(void* finder, std::uint32_t timeoutMs)
{
    auto& w = world();
    auto* f = static_cast<Finder*>(finder);
    std::unique_lock lock(w.mutex);
    w.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return f->seenVersion != w.version; });
    bool changed = f->seenVersion != w.version;
    f->seenVersion = w.version;
    return changed;
}

FAKE_EXPORT const Source* NDIlib_find_get_current_sources(void* finder, std::uint32_t* count)
{
    auto& w = world();
    auto* f = static_cast<Finder*>(finder);
    std::lock_guard lock(w.mutex);
    f->names.clear();
    f->urls.clear();
    for (auto& [n, u] : w.sources) {
        f->names.push_back(n);
        f->urls.push_back(u);
    }
    f->view.clear();
    for (std::size_t i = 0; i < f->names.size(); ++i)
        f->view.push_back(Source{f->names[i].c_str(), f->urls[i] == "<null>" ? nullptr : f->urls[i].c_str()});
    *count = static_cast<std::uint32_t>(f->view.size());
    return f->view.empty() ? nullptr : f->view.data();
}

FAKE_EXPORT void* NDIlib_recv_create_v3(const RecvCreateV3* settings)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    auto* r = new Receiver;
    r->source = settings->sourceToConnectTo.name ? settings->sourceToConnectTo.name : "";
    r->url = settings->sourceToConnectTo.urlAddress ? settings->sourceToConnectTo.urlAddress : "";
    r->name = settings->receiverName ? settings->receiverName : "";
    r->linked = !r->url.empty() || announced(w, r->source);
    w.receivers.insert(r);
    ++w.receiversCreated;
    w.lastURL = r->url;
    w.lastReceiverName = r->name;
    w.lastBandwidth = settings->bandwidth;
    w.changed.notify_all();
    return r;
}

FAKE_EXPORT void NDIlib_recv_destroy(void* receiver)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    w.receivers.erase(static_cast<Receiver*>(receiver));
    delete static_cast<Receiver*>(receiver);
    w.changed.notify_all();
}

#ifndef FAKE_NDI_WITHOUT_CAPTURE
FAKE_EXPORT FrameType NDIlib_recv_capture_v3(void* receiver, VideoFrameV2*, AudioFrameV3* audio, MetadataFrame*,
                                             std::uint32_t timeoutMs)
{
    auto& w = world();
    auto* r = static_cast<Receiver*>(receiver);
    std::unique_lock lock(w.mutex);
    auto ready = [&] { return r->linked && announced(w, r->source) && !w.frames[r->source].empty(); };
    if (!w.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) return frameNone;
    Frame frame = std::move(w.frames[r->source].front());
    w.frames[r->source].pop_front();
    w.changed.notify_all();
    if (!audio) return frameNone;
    audio->sampleRate = frame.rate;
    audio->channels = frame.channels;
    audio->samples = frame.samples;
    audio->fourCC = frame.fourCC;
    audio->channelStrideInBytes = frame.stride;
    auto* copy = new float[frame.data.size() + 1];
    std::memcpy(copy, frame.data.data(), frame.data.size() * sizeof(float));
    audio->data = reinterpret_cast<std::uint8_t*>(copy);
    return frameAudio;
}
#endif

FAKE_EXPORT void NDIlib_recv_free_audio_v3(void*, const AudioFrameV3* audio)
{
    if (audio) delete[] reinterpret_cast<float*>(audio->data);
}

FAKE_EXPORT int NDIlib_recv_get_no_connections(void* receiver)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    auto* r = static_cast<Receiver*>(receiver);
    return r->linked && announced(w, r->source) ? 1 : 0;
}

FAKE_EXPORT void NDIlib_recv_free_video_v2(void*, const VideoFrameV2*) {}

// Control by the test.

// Replaces the announced sources; `urls[i]` "<null>" announces a source without address.
FAKE_EXPORT void fake_ndi_set_sources(const char* const* names, const char* const* urls, int count)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    w.sources.clear();
    for (int i = 0; i < count; ++i) w.sources.emplace_back(names[i], urls[i]);
    ++w.version;
    w.changed.notify_all();
}

// Queues one frame of `samples` per channel, `stride` bytes apart, from the source `name`.
FAKE_EXPORT void fake_ndi_send(const char* name, int rate, int channels, int samples, int stride, std::uint32_t fourCC,
                               const float* data, int floats)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    w.frames[name].push_back(Frame{rate, channels, samples, stride, fourCC, std::vector<float>(data, data + floats)});
    w.changed.notify_all();
}

// Frames of `name` not yet captured.
FAKE_EXPORT int fake_ndi_queued(const char* name)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    return static_cast<int>(w.frames[name].size());
}

FAKE_EXPORT int fake_ndi_live_receivers()
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    return static_cast<int>(w.receivers.size());
}

// Waits up to `timeoutMs` until exactly `count` receivers and no more than `finders`
// finders are alive; true when they are.
FAKE_EXPORT bool fake_ndi_wait_live(int count, int finders, int timeoutMs)
{
    auto& w = world();
    std::unique_lock lock(w.mutex);
    return w.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return static_cast<int>(w.receivers.size()) == count && static_cast<int>(w.finders.size()) <= finders;
    });
}

FAKE_EXPORT int fake_ndi_live_finders()
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    return static_cast<int>(w.finders.size());
}

FAKE_EXPORT int fake_ndi_receivers_created()
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    return w.receiversCreated;
}

// The address, receiver name and bandwidth of the receiver made last; the strings stay
// valid until the next call.
FAKE_EXPORT const char* fake_ndi_last_receiver(int* bandwidth, const char** receiverName)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    static std::string url, name;
    url = w.lastURL;
    name = w.lastReceiverName;
    if (bandwidth) *bandwidth = w.lastBandwidth;
    if (receiverName) *receiverName = name.c_str();
    return url.c_str();
}

FAKE_EXPORT void fake_ndi_reset()
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    w.sources.clear();
    w.frames.clear();
    ++w.version;
    w.changed.notify_all();
}
