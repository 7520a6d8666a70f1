/*
 * Publishes and finds network services through Avahi, whose threaded poll runs the callbacks on
 * its own thread. search() starts a browser; browse() records sightings and starts a resolver for
 * each new one, and resolved() adds TXT data and an IPv4 target, reports the list and answers
 * pending resolve() calls. expired() answers those that wait too long. The shared state is guarded
 * by the poll's lock, which outside calls take through AvahiLock. Handles undo their registration
 * or search when destroyed and hold plain pointers, so they must go before the object that made
 * them.
 */
#include "platform/discovery/AvahiDnsSd.hpp"

#include <net/if.h>

#include <map>
#include <mutex>
#include <set>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>
#include <spdlog/spdlog.h>

namespace kelvane {

namespace {

// Set on the poll thread while it runs one of our callbacks, where the poll's lock is held.
thread_local bool avahiImPoll = false;

// Lets functions called from a callback use AvahiLock again: the poll thread already holds the
// lock and must not take it a second time.
struct AvahiImPoll {
    AvahiImPoll() { avahiImPoll = true; }
    ~AvahiImPoll() { avahiImPoll = false; }
};

class AvahiLock {
public:
    // A null poll_ means that the lock is already held, so the destructor leaves it alone too.
    explicit AvahiLock(AvahiThreadedPoll* poll) : poll_(avahiImPoll ? nullptr : poll)
    {
        if (poll_) avahi_threaded_poll_lock(poll_);
    }
    ~AvahiLock()
    {
        if (poll_) avahi_threaded_poll_unlock(poll_);
    }
    AvahiLock(const AvahiLock&) = delete;
    AvahiLock& operator=(const AvahiLock&) = delete;

private:
    AvahiThreadedPoll* poll_;
};

// Gives an empty string for a negative index or an interface that has vanished;
// AvahiSearch::report() filters those out.
std::string avahiInterface(AvahiIfIndex index)
{
    char name[IF_NAMESIZE] = {};
    if (index < 0 || !if_indextoname(static_cast<unsigned>(index), name)) return {};
    return name;
}

class AvahiDnsSdImpl;

struct AvahiSearch;

// One pending resolve() call. Its address is the timeout's user data, so it lives behind a
// unique_ptr and stays put when the vector grows.
struct AvahiWait {
    AvahiSearch* search;
    std::string name;
    AvahiTimeout* timeout = nullptr;
    std::function<void(std::optional<DnsSd::Target>)> done;
};

// The state of one running search. The browser and its resolvers carry its address as user data,
// so they must be freed before it is.
struct AvahiSearch {
    struct Entry {
        std::set<std::string> interfaces;
        std::map<std::string, std::string> txt;
        std::optional<DnsSd::Target> target;
    };

    AvahiDnsSdImpl* owner = nullptr;
    std::string type;
    std::function<void(std::vector<DnsSd::Fund>)> results;
    AvahiServiceBrowser* browser = nullptr;
    // Keyed by service name, which merges the sightings on several interfaces into one entry.
    std::map<std::string, Entry> finds;
    // (interface, name) pairs as the browser reports them: a service seen twice on one
    // interface (IPv4 and IPv6) counts once per interface.
    std::map<std::string, std::set<std::pair<AvahiIfIndex, AvahiProtocol>>> sightings;
    // Resolvers that have not answered yet; the Browser handle frees them if the search ends
    // first.
    std::set<AvahiServiceResolver*> resolver;
    std::vector<std::unique_ptr<AvahiWait>> wait;

    void report();
    void targetKnown(const std::string& name);
};

class AvahiDnsSdImpl final : public DnsSd {
public:
    AvahiDnsSdImpl(AvahiThreadedPoll* poll) : poll_(poll) {}

    bool start()
    {
        int error = 0;
        // NO_FAIL lets the client be created while the daemon is down, which is why
        // registerService() and search() check for the running state. The client is set up before
        // the poll thread starts, so no lock is needed here.
        client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, &AvahiDnsSdImpl::clientState,
                                   this, &error);
        if (!client_) {
            spdlog::warn("Bonjour: Avahi-Client nicht erstellt: {}", avahi_strerror(error));
            return false;
        }
        return avahi_threaded_poll_start(poll_) == 0;
    }

    ~AvahiDnsSdImpl() override
    {
        // Stopping the poll first means that no callback runs during the teardown. The client uses
        // the poll's API and therefore goes before it.
        avahi_threaded_poll_stop(poll_);
        if (client_) avahi_client_free(client_);
        avahi_threaded_poll_free(poll_);
    }

    unsigned interfacesIndex(const std::string& name) override { return if_nametoindex(name.c_str()); }

    std::unique_ptr<Handle> registerService(unsigned interface, const std::string& name, const std::string& type,
                                            int port, const std::string& txtData) override
    {
        AvahiLock lock(poll_);
        if (!client_ || avahi_client_get_state(client_) != AVAHI_CLIENT_S_RUNNING) return nullptr;
        // The group has no callback, so a returned handle means that the commit was accepted, not
        // that the name is already established on the network.
        AvahiEntryGroup* group = avahi_entry_group_new(client_, nullptr, nullptr);
        if (!group) return nullptr;
        AvahiStringList* txt = nullptr;
        // Expects TXT wire format, where a length byte precedes each string: 3 followed by "a=1"
        // is one entry. Data that does not parse is left out and the service is registered without
        // it.
        if (!txtData.empty() && avahi_string_list_parse(txtData.data(), txtData.size(), &txt) < 0) txt = nullptr;
        const int added = avahi_entry_group_add_service_strlst(
            group, static_cast<AvahiIfIndex>(interface), AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
            name.c_str(), type.c_str(), nullptr, nullptr, static_cast<std::uint16_t>(port), txt);
        avahi_string_list_free(txt);
        if (added < 0 || avahi_entry_group_commit(group) < 0) {
            avahi_entry_group_free(group);
            return nullptr;
        }
        return std::make_unique<Group>(poll_, group);
    }

    std::unique_ptr<Handle> search(const std::string& type, std::function<void(std::vector<Fund>)> results) override
    {
        // Held to the end of the function, so browse() cannot run before the search is registered
        // in search_.
        AvahiLock lock(poll_);
        if (!client_ || avahi_client_get_state(client_) != AVAHI_CLIENT_S_RUNNING) return nullptr;
        auto search = std::make_unique<AvahiSearch>();
        search->owner = this;
        search->type = type;
        search->results = std::move(results);
        search->browser =
            avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(), nullptr,
                                      static_cast<AvahiLookupFlags>(0), &AvahiDnsSdImpl::browse, search.get());
        if (!search->browser) return nullptr;
        search_[type] = search.get();
        return std::make_unique<Browser>(this, std::move(search));
    }

    // Needs a running search for the fund's service type; without one, `done` is not called. A
    // known target is answered at once on the calling thread, with the lock still held. Otherwise
    // the call waits for resolved() or for the timeout.
    void resolve(const Fund& fund, std::function<void(std::optional<Target>)> done) override
    {
        AvahiLock lock(poll_);
        auto it = search_.find(fund.serviceType);
        if (it == search_.end()) return;
        AvahiSearch* search = it->second;
        if (auto f = search->finds.find(fund.name); f != search->finds.end() && f->second.target) {
            done(f->second.target);
            return;
        }
        auto w = std::make_unique<AvahiWait>();
        w->search = search;
        w->name = fund.name;
        w->done = std::move(done);
        struct timeval tv;
        // The timer wants an absolute time, here 5000 ms from now without jitter.
        avahi_elapse_time(&tv, 5000, 0);
        const AvahiPoll* api = avahi_threaded_poll_get(poll_);
        w->timeout = api->timeout_new(api, &tv, &AvahiDnsSdImpl::expired, w.get());
        search->wait.push_back(std::move(w));
    }

    AvahiClient* client() const { return client_; }
    AvahiThreadedPoll* poll() const { return poll_; }
    const AvahiPoll* api() const { return avahi_threaded_poll_get(poll_); }

private:
    class Group final : public Handle {
    public:
        Group(AvahiThreadedPoll* poll, AvahiEntryGroup* group) : poll_(poll), group_(group) {}
        ~Group() override
        {
            AvahiLock lock(poll_);
            avahi_entry_group_free(group_);
        }

    private:
        AvahiThreadedPoll* poll_;
        AvahiEntryGroup* group_;
    };

    class Browser final : public Handle {
    public:
        Browser(AvahiDnsSdImpl* owner, std::unique_ptr<AvahiSearch> search) : owner_(owner), search_(std::move(search))
        {
        }
        ~Browser() override
        {
            // Resolvers, timeouts and the browser all point into the search, so they are freed
            // under the lock before the member itself goes. Calls still waiting are dropped
            // without an answer.
            AvahiLock lock(owner_->poll_);
            owner_->search_.erase(search_->type);
            for (auto* r : search_->resolver) avahi_service_resolver_free(r);
            for (auto& w : search_->wait)
                if (w->timeout) owner_->api()->timeout_free(w->timeout);
            avahi_service_browser_free(search_->browser);
        }

    private:
        AvahiDnsSdImpl* owner_;
        std::unique_ptr<AvahiSearch> search_;
    };

    static void clientState(AvahiClient* client, AvahiClientState state, void*)
    {
        if (state == AVAHI_CLIENT_FAILURE)
            spdlog::warn("Bonjour: Avahi meldet einen Fehler: {}", avahi_strerror(avahi_client_errno(client)));
    }

    static void browse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                       const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* data)
    {
        AvahiImPoll mark;
        auto* search = static_cast<AvahiSearch*>(data);
        // Events about the browser as a whole, such as the end of the initial list, carry no name.
        if (!name) return;
        if (event == AVAHI_BROWSER_NEW) {
            auto& view = search->sightings[name];
            view.insert({interface, protocol});
            search->finds[name].interfaces.insert(avahiInterface(interface));
            // IPv4 only: the check URLs and the peers' addresses are IPv4.
            if (auto* r = avahi_service_resolver_new(search->owner->client(), interface, protocol, name, type, domain,
                                                     AVAHI_PROTO_INET, static_cast<AvahiLookupFlags>(0),
                                                     &AvahiDnsSdImpl::resolved, search))
                search->resolver.insert(r);
            // The first report goes out before the resolver has answered, so a new service appears
            // without TXT data; resolved() reports again.
            search->report();
        } else if (event == AVAHI_BROWSER_REMOVE) {
            auto& view = search->sightings[name];
            view.erase({interface, protocol});
            // Sightings are counted per interface and protocol. With {2, IPv4} and {2, IPv6},
            // losing the first keeps the service, and losing both removes it.
            if (view.empty()) {
                search->sightings.erase(name);
                search->finds.erase(name);
            } else {
                // Rebuilt from what is left instead of erasing one name, because the other
                // protocol may still be seen on the same interface.
                std::set<std::string> ifs;
                for (const auto& [i, p] : view) ifs.insert(avahiInterface(i));
                search->finds[name].interfaces = ifs;
            }
            search->report();
        }
    }

    static void resolved(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                         const char* name, const char*, const char*, const char*, const AvahiAddress* address,
                         std::uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* data)
    {
        AvahiImPoll mark;
        auto* search = static_cast<AvahiSearch*>(data);
        // A resolver is used for one answer. It leaves the set here and is freed at the end, on
        // failure as well.
        search->resolver.erase(r);
        if (event == AVAHI_RESOLVER_FOUND && name) {
            // The service may have been removed while the resolver was running; its answer is then
            // ignored.
            if (auto f = search->finds.find(name); f != search->finds.end()) {
                for (AvahiStringList* l = txt; l; l = avahi_string_list_get_next(l)) {
                    char* key = nullptr;
                    char* value = nullptr;
                    if (avahi_string_list_get_pair(l, &key, &value, nullptr) == 0) {
                        // A key without a value is stored as empty. Answers from several
                        // interfaces merge, and the latest one wins for a repeated key.
                        f->second.txt[key] = value ? value : "";
                        avahi_free(key);
                        avahi_free(value);
                    }
                }
                if (address && address->proto == AVAHI_PROTO_INET) {
                    char text[AVAHI_ADDRESS_STR_MAX];
                    avahi_address_snprint(text, sizeof text, address);
                    // With several interfaces, the IPv4 address resolved last replaces the earlier
                    // one.
                    f->second.target = DnsSd::Target{text, port};
                }
                const std::string n = name;
                search->report();
                search->targetKnown(n);
            }
        }
        avahi_service_resolver_free(r);
    }

    static void expired(AvahiTimeout*, void* data)
    {
        AvahiImPoll mark;
        auto* w = static_cast<AvahiWait*>(data);
        auto* search = w->search;
        // The function is moved out and the entry erased before the call, so `done` may start a
        // new resolve(). After the erase, w is dangling.
        auto done = std::move(w->done);
        search->owner->api()->timeout_free(w->timeout);
        std::erase_if(search->wait, [w](const auto& p) { return p.get() == w; });
        if (done) done(std::nullopt);
    }

    AvahiThreadedPoll* poll_;
    AvahiClient* client_ = nullptr;
    // Guarded by the poll's lock.
    std::map<std::string, AvahiSearch*> search_;
};

// Passes the complete list, sorted by name, not just the change; it is empty once the last service
// has gone.
void AvahiSearch::report()
{
    std::vector<DnsSd::Fund> out;
    for (const auto& [name, e] : finds) {
        DnsSd::Fund f;
        f.name = name;
        f.serviceType = type;
        for (const auto& s : e.interfaces)
            if (!s.empty()) f.interfaces.push_back(s);
        f.txt = e.txt;
        out.push_back(std::move(f));
    }
    if (results) results(std::move(out));
}

void AvahiSearch::targetKnown(const std::string& name)
{
    auto f = finds.find(name);
    if (f == finds.end() || !f->second.target) return;
    const auto target = f->second.target;
    // The functions are collected first and called after the erase, because one of them may call
    // resolve() and add to `wait`. Freeing each timeout keeps expired() from answering a second
    // time.
    std::vector<std::function<void(std::optional<DnsSd::Target>)>> ready;
    std::erase_if(wait, [&](const std::unique_ptr<AvahiWait>& w) {
        if (w->name != name) return false;
        if (w->timeout) owner->api()->timeout_free(w->timeout);
        ready.push_back(std::move(w->done));
        return true;
    });
    for (auto& done : ready) done(target);
}

} // namespace

// Returns null if the poll, the client or the poll thread cannot be set up; the destructor then
// releases what exists. A daemon that is not running does not count as a failure here.
DnsSdPtr makeAvahiDnsSd()
{
    AvahiThreadedPoll* poll = avahi_threaded_poll_new();
    if (!poll) return nullptr;
    auto impl = std::make_shared<AvahiDnsSdImpl>(poll);
    if (!impl->start()) return nullptr;
    return impl;
}

} // namespace kelvane
