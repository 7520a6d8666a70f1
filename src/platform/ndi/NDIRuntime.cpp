#include "platform/ndi/NDIRuntime.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace kelvane {

namespace {

namespace fs = std::filesystem;

template <class F> bool lookUp(void* handle, const char* symbol, F& slot)
{
    void* address = ::dlsym(handle, symbol);
    slot = reinterpret_cast<F>(address);
    return address != nullptr;
}

bool lookUpAll(void* handle, NDIAPI& api)
{
    bool ok = true;
    ok &= lookUp(handle, "NDIlib_initialize", api.initialize);
    ok &= lookUp(handle, "NDIlib_version", api.version);
    ok &= lookUp(handle, "NDIlib_find_create_v2", api.findCreateV2);
    ok &= lookUp(handle, "NDIlib_find_destroy", api.findDestroy);
    ok &= lookUp(handle, "NDIlib_find_get_current_sources", api.findGetCurrentSources);
    ok &= lookUp(handle, "NDIlib_find_wait_for_sources", api.findWaitForSources);
    ok &= lookUp(handle, "NDIlib_recv_create_v3", api.recvCreateV3);
    ok &= lookUp(handle, "NDIlib_recv_destroy", api.recvDestroy);
    ok &= lookUp(handle, "NDIlib_recv_capture_v3", api.recvCaptureV3);
    ok &= lookUp(handle, "NDIlib_recv_free_audio_v3", api.recvFreeAudioV3);
    ok &= lookUp(handle, "NDIlib_recv_get_no_connections", api.recvGetNoConnections);
    ok &= lookUp(handle, "NDIlib_recv_free_video_v2", api.recvFreeVideoV2);
    return ok;
}

} // namespace

const std::string NDIRuntime::notFoundMessage = "libndi.so.6 nicht gefunden – NDI Tools oder NDI SDK installieren "
                                                "(https://ndi.video/for-developers/ndi-sdk/download/)";

std::vector<std::string> NDIRuntime::candidates()
{
    std::vector<std::string> out;
    // The installed tree keeps private libraries in lib/kelvane-live beside bin/.
    std::error_code error;
    auto exe = fs::read_symlink("/proc/self/exe", error);
    if (!error) out.push_back((exe.parent_path().parent_path() / "lib" / "kelvane-live" / fileName).string());
    if (const char* dir = std::getenv("NDI_RUNTIME_DIR_V6"); dir && *dir)
        out.push_back((fs::path(dir) / fileName).string());
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib", "/usr/local/lib", "/opt/ndi/lib"})
        out.push_back((fs::path(dir) / fileName).string());
    return out;
}

NDIRuntime NDIRuntime::load(const std::vector<std::string>& candidates)
{
    std::vector<std::string> lines;
    for (const auto& path : candidates) {
        std::error_code error;
        if (!fs::exists(path, error)) continue;
        void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            lines.push_back(path + ": " + (why && *why ? why : "dlopen fehlgeschlagen"));
            continue;
        }
        NDIAPI api;
        if (!lookUpAll(handle, api)) {
            lines.push_back(path + ": Symbole fehlen (keine NDI-6-Bibliothek?)");
            ::dlclose(handle);
            continue;
        }
        NDIRuntime result;
        result.libraryPath = path;
        // The library stays loaded for the life of the process, also when it refuses to start.
        if (api.initialize())
            result.api = api;
        else
            result.error = "NDIlib_initialize fehlgeschlagen (CPU nicht unterstützt)";
        return result;
    }
    if (lines.empty()) lines.push_back(notFoundMessage);
    NDIRuntime result;
    std::string joined;
    for (const auto& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    result.error = joined;
    return result;
}

const NDIRuntime& NDIRuntime::shared()
{
    // Never destroyed: receive threads that are still winding down at exit keep calling
    // through the table, and the library itself is never unloaded either.
    static const NDIRuntime* runtime = new NDIRuntime(load(candidates()));
    return *runtime;
}

} // namespace kelvane
