/*
 * Turns libpulse's asynchronous requests into blocking calls over one server connection. A query
 * takes the main loop lock, starts an operation and sleeps in await(), which gives up the lock
 * while it waits; callbacks on the loop's thread fill a query struct on the caller's stack and
 * wake the caller through signal(). Subscription events go another way: dispatch() hands them to
 * the registered listeners on the loop's thread. A query made from a listener or a libpulse
 * callback would make that thread wait for itself.
 */
#include "platform/audio/PulseContext.hpp"

#include <pulse/pulseaudio.h>

namespace kelvane {

namespace {

// libpulse keeps the info structs and their strings only while the callback runs, so everything is
// copied here.
PulseContext::Device deviceFrom(std::uint32_t index, const char* name, const char* description,
                                const pa_sample_spec& spec, const pa_channel_map& map)
{
    PulseContext::Device device;
    device.index = index;
    device.name = name ? name : "";
    device.description = description ? description : "";
    device.sampleRate = spec.rate;
    device.channels = spec.channels;
    for (unsigned i = 0; i < map.channels; ++i)
        device.channelNames.emplace_back(pa_channel_position_to_string(map.map[i]));
    return device;
}

// Lives on the stack of sources() or sinks(); await() does not return while a callback could still
// write to it.
struct DeviceQuery {
    PulseContext* context;
    std::vector<PulseContext::Device> devices;
};

// Runs once per source, then once more with a nonzero eol, at the end of the list or on an error.
// Both end the wait.
void onSource(pa_context*, const pa_source_info* info, int eol, void* user)
{
    auto* query = static_cast<DeviceQuery*>(user);
    if (eol || !info) {
        query->context->signal();
        return;
    }
    auto device = deviceFrom(info->index, info->name, info->description, info->sample_spec, info->channel_map);
    // An ordinary source carries PA_INVALID_INDEX; the optional stays empty so that the marker is
    // not taken for a sink's index.
    if (info->monitor_of_sink != PA_INVALID_INDEX) device.monitorOfSink = info->monitor_of_sink;
    query->devices.push_back(std::move(device));
}

void onSink(pa_context*, const pa_sink_info* info, int eol, void* user)
{
    auto* query = static_cast<DeviceQuery*>(user);
    if (eol || !info) {
        query->context->signal();
        return;
    }
    query->devices.push_back(
        deviceFrom(info->index, info->name, info->description, info->sample_spec, info->channel_map));
}

} // namespace

PulseContext::Lock::Lock(PulseContext& context) : mainloop_(context.mainloop_) { pa_threaded_mainloop_lock(mainloop_); }
PulseContext::Lock::~Lock() { pa_threaded_mainloop_unlock(mainloop_); }

PulseContext::PulseContext(Private) {}

// When open() throws, its Lock is released by unwinding before the destructor stops the loop,
// which must not happen with the lock held.
std::shared_ptr<PulseContext> PulseContext::connect(const std::string& applicationName)
{
    auto context = std::make_shared<PulseContext>(Private{});
    context->open(applicationName);
    return context;
}

void PulseContext::open(const std::string& applicationName)
{
    mainloop_ = pa_threaded_mainloop_new();
    if (!mainloop_) throw PulseError("PulseAudio: Hauptschleife nicht angelegt");
    pa_threaded_mainloop_set_name(mainloop_, "KelvaneLive.Pulse");
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), applicationName.c_str());
    if (!context_) throw PulseError("PulseAudio: Verbindung nicht angelegt");
    // Both callbacks are in place before the connection starts, so no state change goes unnoticed.
    pa_context_set_state_callback(
        context_, [](pa_context*, void* user) { static_cast<PulseContext*>(user)->signal(); }, this);
    pa_context_set_subscribe_callback(
        context_,
        [](pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* user) {
            // One value carries both parts: SINK combined with REMOVE is split by the masks into
            // Facility::sink and Change::removed.
            auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            Change change = kind == PA_SUBSCRIPTION_EVENT_NEW      ? Change::added
                            : kind == PA_SUBSCRIPTION_EVENT_REMOVE ? Change::removed
                                                                   : Change::changed;
            if (facility == PA_SUBSCRIPTION_EVENT_SOURCE)
                static_cast<PulseContext*>(user)->dispatch(Facility::source, change, index);
            else if (facility == PA_SUBSCRIPTION_EVENT_SINK)
                static_cast<PulseContext*>(user)->dispatch(Facility::sink, change, index);
            else if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
                static_cast<PulseContext*>(user)->dispatch(Facility::server, change, index);
        },
        this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        throw PulseError(std::string("PulseAudio nicht erreichbar: ") + pa_strerror(pa_context_errno(context_)));
    if (pa_threaded_mainloop_start(mainloop_) < 0) throw PulseError("PulseAudio: Hauptschleife startet nicht");

    // The loop's thread is running now. Without the lock, a state change between the check and the
    // wait would signal before anyone sleeps, and the wait could last forever. A wakeup only says
    // that something happened, hence the loop.
    Lock lock(*this);
    for (;;) {
        auto state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state))
            throw PulseError(std::string("PulseAudio nicht erreichbar: ") + pa_strerror(pa_context_errno(context_)));
        pa_threaded_mainloop_wait(mainloop_);
    }
    auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK |
                                                    PA_SUBSCRIPTION_MASK_SERVER);
    await(pa_context_subscribe(
        context_, mask, [](pa_context*, int, void* user) { static_cast<PulseContext*>(user)->signal(); }, this));
}

// Stopping joins the loop's thread, so no callback runs during the rest; it must therefore not be
// called from that thread. The callbacks are cleared next because disconnecting changes the state
// and would call back into this object. The context uses the loop's API and has to go before the
// loop is freed. The null checks serve an open() that threw early.
PulseContext::~PulseContext()
{
    if (mainloop_) pa_threaded_mainloop_stop(mainloop_);
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (mainloop_) pa_threaded_mainloop_free(mainloop_);
}

bool PulseContext::ready() const
{
    Lock lock(const_cast<PulseContext&>(*this));
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

// With 0 the loop's thread does not wait for the woken thread to accept, so a callback must copy
// its results before signalling.
void PulseContext::signal() { pa_threaded_mainloop_signal(mainloop_, 0); }

std::string PulseContext::lastError() const { return pa_strerror(pa_context_errno(context_)); }

// Takes over the operation's reference. A null operation means the request was not issued and
// throws; a connection lost while waiting ends the wait without an exception, and the caller
// returns what its callbacks have gathered, possibly nothing.
void PulseContext::await(pa_operation* operation)
{
    if (!operation) throw PulseError("PulseAudio: " + lastError());
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        // A server that goes away mid-request cancels nothing by itself.
        if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
            // After cancelling, the callback can no longer run and write to a query struct that is
            // gone.
            pa_operation_cancel(operation);
            break;
        }
        pa_threaded_mainloop_wait(mainloop_);
    }
    pa_operation_unref(operation);
}

PulseContext::ServerInfo PulseContext::serverInfo()
{
    Lock lock(*this);
    struct Query {
        PulseContext* context;
        ServerInfo info;
    } query{this, {}};
    await(pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* user) {
            auto* query = static_cast<Query*>(user);
            // Null on failure; the result then keeps its empty names and a rate of 0.
            if (info) {
                query->info.serverName = info->server_name ? info->server_name : "";
                query->info.defaultSourceName = info->default_source_name ? info->default_source_name : "";
                query->info.defaultSinkName = info->default_sink_name ? info->default_sink_name : "";
                query->info.sampleRate = info->sample_spec.rate;
            }
            query->context->signal();
        },
        &query));
    return query.info;
}

std::vector<PulseContext::Device> PulseContext::sources()
{
    Lock lock(*this);
    DeviceQuery query{this, {}};
    await(pa_context_get_source_info_list(context_, onSource, &query));
    // A member of a local is not moved implicitly on return; plain `return query.devices` would
    // copy the list.
    return std::move(query.devices);
}

std::vector<PulseContext::Device> PulseContext::sinks()
{
    Lock lock(*this);
    DeviceQuery query{this, {}};
    await(pa_context_get_sink_info_list(context_, onSink, &query));
    return std::move(query.devices);
}

std::optional<PulseContext::Device> PulseContext::sourceByName(const std::string& name)
{
    for (auto& device : sources())
        if (device.name == name) return device;
    return std::nullopt;
}

std::optional<PulseContext::Device> PulseContext::sinkByName(const std::string& name)
{
    for (auto& device : sinks())
        if (device.name == name) return device;
    return std::nullopt;
}

std::uint64_t PulseContext::addListener(Listener listener)
{
    std::lock_guard lock(listenersMutex_);
    // Ids count up from 1 and are not reused after removal, so a stale id cannot remove a newer
    // listener.
    auto id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void PulseContext::removeListener(std::uint64_t id)
{
    std::lock_guard lock(listenersMutex_);
    listeners_.erase(id);
}

// Listeners are called as copies, outside listenersMutex_, so one may add or remove listeners
// without deadlock. One removed after the copy was taken still gets this event.
void PulseContext::dispatch(Facility facility, Change change, std::uint32_t index)
{
    std::vector<Listener> snapshot;
    {
        std::lock_guard lock(listenersMutex_);
        for (auto& [id, listener] : listeners_) snapshot.push_back(listener);
    }
    for (auto& listener : snapshot) listener(facility, change, index);
}

bool PulseContext::channelMap(const std::vector<std::string>& names, pa_channel_map& map)
{
    // Checked before the narrowing cast and the writes into the fixed-size array; `map` stays
    // untouched on this path.
    if (names.empty() || names.size() > PA_CHANNELS_MAX) return false;
    map.channels = static_cast<std::uint8_t>(names.size());
    for (unsigned i = 0; i < map.channels; ++i) {
        const pa_channel_position_t position = pa_channel_position_from_string(names[i].c_str());
        // The fallback uses the place in the list: {"front-left", "foo"} becomes front-left and
        // aux1.
        map.map[i] = position == PA_CHANNEL_POSITION_INVALID
                         ? static_cast<pa_channel_position_t>(PA_CHANNEL_POSITION_AUX0 + i)
                         : position;
    }
    return pa_channel_map_valid(&map) != 0;
}

} // namespace kelvane
