/*
 * Stands in for service discovery with maps and vectors that a test can fill and read. Registering
 * or searching stores an entry under the mutex and returns a handle; destroying the handle takes
 * the entry out again. A test pushes results into a running search through report(), which finds
 * the callback by service type. The handles point back at the fake, so it must outlive them.
 */
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/coupling/DnsSd.hpp"

namespace kelvane::test {

// DNS-SD in memory: registrations are listed, browse callbacks are kept so a test delivers
// result sets itself, and resolutions answer from a table at once (or never for a name not in
// it, as a service that does not accept the connection).
class FakeDnsSd final : public DnsSd {
public:
    struct Registration {
        unsigned networkInterface;
        std::string name, serviceType, txt;
        int port;
    };

    std::map<std::string, unsigned> indices{{"eth0", 2}, {"wlan0", 3}};
    std::map<std::string, Target> targets;

    // 0 stands for an unknown name: with the default table "eth0" gives 2 and "eth1" gives 0.
    unsigned interfacesIndex(const std::string& name) override
    {
        auto it = indices.find(name);
        return it == indices.end() ? 0 : it->second;
    }

    std::unique_ptr<Handle> registerService(unsigned networkInterface, const std::string& name,
                                            const std::string& serviceType, int port,
                                            const std::string& txtData) override
    {
        std::lock_guard lock(mutex);
        // Counts up only, while active shrinks as handles go: two registrations with one handle
        // dropped leave 2 here and one entry there.
        ++registrations;
        active.push_back({networkInterface, name, serviceType, txtData, port});
        return std::make_unique<Abmelder>(this, name, networkInterface);
    }

    std::unique_ptr<Handle> search(const std::string& serviceType,
                                   std::function<void(std::vector<Fund>)> results) override
    {
        std::lock_guard lock(mutex);
        // One callback per type: a second search for the same type takes the place of the first.
        browser[serviceType] = std::move(results);
        return std::make_unique<Beender>(this, serviceType);
    }

    void resolve(const Fund& fund, std::function<void(std::optional<Target>)> done) override
    {
        ++resolutions;
        auto it = targets.find(fund.name);
        if (it != targets.end()) done(it->second);
    }

    // Delivers one type's complete result set as the backend would.
    void report(const std::string& serviceType, std::vector<Fund> finds)
    {
        std::function<void(std::vector<Fund>)> f;
        {
            std::lock_guard lock(mutex);
            auto it = browser.find(serviceType);
            if (it == browser.end()) return;
            // Copied so it can be called after the lock is gone; the callback may then search,
            // register or drop a handle, which all lock this non-recursive mutex.
            f = it->second;
        }
        f(std::move(finds));
    }

    std::mutex mutex;
    std::vector<Registration> active;
    std::map<std::string, std::function<void(std::vector<Fund>)>> browser;
    int registrations = 0;
    int resolutions = 0;

private:
    struct Abmelder final : Handle {
        Abmelder(FakeDnsSd* o, std::string n, unsigned i) : owner(o), name(std::move(n)), index(i) {}
        ~Abmelder() override
        {
            std::lock_guard lock(owner->mutex);
            std::erase_if(owner->active,
                          [&](const Registration& r) { return r.name == name && r.networkInterface == index; });
        }
        FakeDnsSd* owner;
        std::string name;
        unsigned index;
    };
    struct Beender final : Handle {
        Beender(FakeDnsSd* o, std::string t) : owner(o), serviceType(std::move(t)) {}
        ~Beender() override
        {
            std::lock_guard lock(owner->mutex);
            // From here on report() for this type returns without calling anything.
            owner->browser.erase(serviceType);
        }
        FakeDnsSd* owner;
        std::string serviceType;
    };
};

} // namespace kelvane::test
