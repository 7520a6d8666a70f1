// A stand-in for the NDI runtime (libndi.so.6) with the entry points our code calls, so
// the loader, discovery and the NDI audio and video inputs run for real. The test controls it
// through the fake_ndi_* functions: which sources the network announces and which audio and
// video frames each source sends. Captures return queued frames at once and otherwise wait
// up to their timeout, like the real library.
//
// For a run by hand it also serves pictures from files: FAKE_NDI_VIDEO_DIR names a folder of
// binary PPM pictures (P6, sorted by name), FAKE_NDI_VIDEO_SOURCE the source that announces
// itself and sends them in a loop, FAKE_NDI_VIDEO_FPS the frame rate (default 10),
// FAKE_NDI_VIDEO_REPEAT how many frames each picture lasts (default 1) and
// FAKE_NDI_VIDEO_FORMAT "UYVY" sends that layout instead of BGRX.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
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

struct Picture {
    int width = 0, height = 0, stride = 0;
    std::uint32_t fourCC = 0;
    std::vector<std::uint8_t> data;
};

// Pictures from FAKE_NDI_VIDEO_DIR, paced by the steady clock from the first capture.
struct FileSource {
    std::string name;
    std::vector<Picture> pictures;
    double fps = 10;
    long repeat = 1;
    bool started = false;
    std::chrono::steady_clock::time_point start;
    long sent = 0;
};

std::optional<Picture> readPPM(const std::filesystem::path& path, bool uyvy)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return std::nullopt;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!in) return std::nullopt;
    Picture p;
    p.width = w;
    p.height = h;
    if (uyvy) {
        p.fourCC = fourCCUYVY;
        p.stride = w * 2;
        p.data.assign(static_cast<std::size_t>(p.stride) * h, 128);
    } else {
        p.fourCC = fourCCBGRX;
        p.stride = w * 4;
        p.data.resize(static_cast<std::size_t>(p.stride) * h);
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
            p.data[i * 4] = rgb[i * 3 + 2];
            p.data[i * 4 + 1] = rgb[i * 3 + 1];
            p.data[i * 4 + 2] = rgb[i * 3];
            p.data[i * 4 + 3] = 255;
        }
    }
    return p;
}

std::optional<FileSource> fileSourceFromEnvironment()
{
    const char* dir = std::getenv("FAKE_NDI_VIDEO_DIR");
    const char* name = std::getenv("FAKE_NDI_VIDEO_SOURCE");
    if (!dir || !*dir || !name || !*name) return std::nullopt;
    const char* format = std::getenv("FAKE_NDI_VIDEO_FORMAT");
    const bool uyvy = format && std::string(format) == "UYVY";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.path().extension() == ".ppm") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    FileSource source;
    source.name = name;
    for (const auto& f : files)
        if (auto p = readPPM(f, uyvy)) source.pictures.push_back(std::move(*p));
    if (const char* fps = std::getenv("FAKE_NDI_VIDEO_FPS"); fps && std::atof(fps) > 0) source.fps = std::atof(fps);
    if (const char* repeat = std::getenv("FAKE_NDI_VIDEO_REPEAT"); repeat && std::atol(repeat) > 0)
        source.repeat = std::atol(repeat);
    if (source.pictures.empty()) return std::nullopt;
    return source;
}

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
    std::map<std::string, std::deque<Picture>> pictures;
    // A source that sends nothing for a while: captures of it time out.
    std::set<std::string> stalled;
    std::optional<FileSource> files;
    int videoCaptured = 0;
    int captureCalls = 0;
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

FAKE_EXPORT bool NDIlib_initialize()
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    if (!w.files) {
        w.files = fileSourceFromEnvironment();
        if (w.files) {
            w.sources.emplace_back(w.files->name, "127.0.0.1:5961");
            ++w.version;
        }
    }
    return true;
}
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
FAKE_EXPORT FrameType NDIlib_recv_capture_v3(void* receiver, VideoFrameV2* video, AudioFrameV3* audio, MetadataFrame*,
                                             std::uint32_t timeoutMs)
{
    auto& w = world();
    auto* r = static_cast<Receiver*>(receiver);
    std::unique_lock lock(w.mutex);
    ++w.captureCalls;
    w.changed.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto connected = [&] { return r->linked && announced(w, r->source) && !w.stalled.contains(r->source); };
    auto fromFiles = [&] { return video && w.files && w.files->name == r->source && connected(); };
    // The file source's next picture is due at `start + sent / fps`.
    if (fromFiles()) {
        auto& f = *w.files;
        if (!f.started) {
            f.started = true;
            f.start = std::chrono::steady_clock::now();
        }
        const auto due = f.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(f.sent / f.fps));
        if (due > deadline) {
            w.changed.wait_until(lock, deadline);
            return frameNone;
        }
        w.changed.wait_until(lock, due);
        const Picture& p =
            f.pictures[static_cast<std::size_t>((f.sent / f.repeat) % static_cast<long>(f.pictures.size()))];
        ++f.sent;
        ++w.videoCaptured;
        video->xres = p.width;
        video->yres = p.height;
        video->fourCC = p.fourCC;
        video->lineStrideInBytes = p.stride;
        video->data = new std::uint8_t[p.data.size()];
        std::memcpy(video->data, p.data.data(), p.data.size());
        return frameVideo;
    }
    auto ready = [&] {
        if (!connected()) return false;
        return (video && !w.pictures[r->source].empty()) || (audio && !w.frames[r->source].empty());
    };
    if (!w.changed.wait_until(lock, deadline, ready)) return frameNone;
    if (video && !w.pictures[r->source].empty()) {
        Picture p = std::move(w.pictures[r->source].front());
        w.pictures[r->source].pop_front();
        ++w.videoCaptured;
        w.changed.notify_all();
        video->xres = p.width;
        video->yres = p.height;
        video->fourCC = p.fourCC;
        video->lineStrideInBytes = p.stride;
        video->data = new std::uint8_t[p.data.size() + 1];
        std::memcpy(video->data, p.data.data(), p.data.size());
        return frameVideo;
    }
    Frame frame = std::move(w.frames[r->source].front());
    w.frames[r->source].pop_front();
    w.changed.notify_all();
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

FAKE_EXPORT void NDIlib_recv_free_video_v2(void*, const VideoFrameV2* video)
{
    if (video) delete[] video->data;
}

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

// Queues one video picture of `name`: `bytes` bytes of `fourCC` pixels, `stride` apart.
FAKE_EXPORT void fake_ndi_send_video(const char* name, int width, int height, std::uint32_t fourCC, int stride,
                                     const std::uint8_t* data, int bytes)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    w.pictures[name].push_back(Picture{width, height, stride, fourCC, std::vector<std::uint8_t>(data, data + bytes)});
    w.changed.notify_all();
}

FAKE_EXPORT int fake_ndi_video_queued(const char* name)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    return static_cast<int>(w.pictures[name].size());
}

// Video pictures handed out by captures so far.
FAKE_EXPORT int fake_ndi_video_captured()
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    return w.videoCaptured;
}

// Waits up to `timeoutMs` until captures were called `count` times in all; true when they were.
FAKE_EXPORT bool fake_ndi_wait_capture_calls(int count, int timeoutMs)
{
    auto& w = world();
    std::unique_lock lock(w.mutex);
    return w.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return w.captureCalls >= count; });
}

FAKE_EXPORT int fake_ndi_capture_calls()
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    return w.captureCalls;
}

// While stalled, a source stays announced but its captures send nothing.
FAKE_EXPORT void fake_ndi_stall(const char* name, bool stalled)
{
    auto& w = world();
    std::lock_guard lock(w.mutex);
    if (stalled)
        w.stalled.insert(name);
    else
        w.stalled.erase(name);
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
    w.pictures.clear();
    w.stalled.clear();
    ++w.version;
    w.changed.notify_all();
}
