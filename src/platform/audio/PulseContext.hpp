#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;
struct pa_channel_map;

namespace kelvane {

class PulseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One connection to the PulseAudio server (PipeWire serves the same protocol) on its own
// threaded main loop: server defaults, the lists of sources and sinks, and hot-plug events.
// Capture streams (PulseCaptureSystem) and playback streams are built on it; they take
// `Lock` around every call into libpulse and never call in from a libpulse callback.
//
// Thread safety: every public member may be called from any thread except the main
// loop's own; listeners run on the main loop's thread with its lock held and must only
// record or post.
class PulseContext : public std::enable_shared_from_this<PulseContext> {
public:
    // A source or a sink. `name` is the persistent name that settings store as device UID.
    struct Device {
        std::uint32_t index = 0;
        std::string name;
        std::string description;
        double sampleRate = 0;
        int channels = 0;
        // Channel positions as PulseAudio names them ("front-left", "aux0", ...).
        std::vector<std::string> channelNames;
        // For a source: the sink whose output it monitors, by index.
        std::optional<std::uint32_t> monitorOfSink;
        bool operator==(const Device&) const = default;
    };

    struct ServerInfo {
        std::string serverName;
        std::string defaultSourceName;
        std::string defaultSinkName;
        double sampleRate = 0;
    };

    enum class Facility { source, sink, server };
    enum class Change { added, removed, changed };
    using Listener = std::function<void(Facility, Change, std::uint32_t index)>;

    // Connects to the server named by the environment (PULSE_SERVER, PULSE_RUNTIME_PATH,
    // the user's runtime folder), never spawning one; throws PulseError.
    static std::shared_ptr<PulseContext> connect(const std::string& applicationName);

    // The channel map of a device from its `channelNames` (an unknown name becomes aux<i>);
    // false when that is no valid map. A stream with its device's own map and no remapping
    // carries channel i on device channel i.
    static bool channelMap(const std::vector<std::string>& names, pa_channel_map& map);
    ~PulseContext();
    PulseContext(const PulseContext&) = delete;
    PulseContext& operator=(const PulseContext&) = delete;

    // False once the server went away; a new connection is needed then.
    bool ready() const;

    ServerInfo serverInfo();
    std::vector<Device> sources();
    std::vector<Device> sinks();
    std::optional<Device> sourceByName(const std::string& name);
    std::optional<Device> sinkByName(const std::string& name);

    std::uint64_t addListener(Listener listener);
    void removeListener(std::uint64_t id);

    // The main loop's lock, for streams built on this context.
    class Lock {
    public:
        explicit Lock(PulseContext& context);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* mainloop_;
    };

    pa_threaded_mainloop* mainloop() const { return mainloop_; }
    pa_context* context() const { return context_; }
    // Waits, with the lock held, until `operation` is done, then releases it.
    void await(pa_operation* operation);
    // Wakes every waiter of the main loop (from a libpulse callback).
    void signal();
    // The last libpulse error, as text.
    std::string lastError() const;

    struct Private {};
    explicit PulseContext(Private);

private:
    void open(const std::string& applicationName);
    void dispatch(Facility facility, Change change, std::uint32_t index);

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;

    std::mutex listenersMutex_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t nextListener_ = 1;
};

using PulseContextPtr = std::shared_ptr<PulseContext>;

} // namespace kelvane
