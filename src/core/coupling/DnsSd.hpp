#pragma once

// The DNS-SD seam of the coupling: register this program's service on one network interface
// with a TXT record, browse for a service type and learn the complete current result set with
// the interfaces and TXT record of each result, and resolve a result to an IPv4 address and
// port. The Linux implementation is Avahi (platform/discovery/AvahiDnsSd); tests use a fake.
//
// Implementations are safe to call from any thread; their callbacks arrive on a thread of
// their own, one at a time.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class DnsSd {
public:
    // Withdraws its registration or ends its browse when destroyed.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    struct Fund {
        std::string name;
        std::string serviceType;
        // Interfaces on which the service was seen.
        std::vector<std::string> interfaces;
        // The TXT record, once known.
        std::map<std::string, std::string> txt;
    };
    struct Target {
        std::string host;
        int port = 0;
    };

    virtual ~DnsSd() = default;

    // 0 when there is no such interface.
    virtual unsigned interfacesIndex(const std::string& name) = 0;
    // None when the registration fails.
    virtual std::unique_ptr<Handle> registerService(unsigned networkInterface, const std::string& name,
                                                    const std::string& serviceType, int port,
                                                    const std::string& txtData) = 0;
    // `results` gets the whole current result set of the type after every change.
    virtual std::unique_ptr<Handle> search(const std::string& serviceType,
                                           std::function<void(std::vector<Fund>)> results) = 0;
    // `done` is called once with the address, or with none when it does not resolve within
    // five seconds.
    virtual void resolve(const Fund& fund, std::function<void(std::optional<Target>)> done) = 0;
};

using DnsSdPtr = std::shared_ptr<DnsSd>;

} // namespace kelvane
