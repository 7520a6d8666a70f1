// Advertises this program's coupling service on one interface through Avahi, exactly as the hub
// does (instance name, port, TXT record), browses for the sibling services and prints the
// known-app list as JSON once a presenter is found and resolved, or after the time limit.
// Used by tests/tools/avahi-namespace-proof.sh.
//
//   dnssd_probe INTERFACE PORT SECONDS
//
// Exit status 0 when a presenter with an address was found, 1 otherwise, 2 without Avahi.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/coupling/Bonjour.hpp"
#include "core/coupling/BonjourLogic.hpp"
#include "core/util/JSON.hpp"
#include "platform/discovery/AvahiDnsSd.hpp"

int main(int argc, char** argv)
{
    using namespace kelvane;
    if (argc != 4) {
        std::fprintf(stderr, "usage: dnssd_probe INTERFACE PORT SECONDS\n");
        return 2;
    }
    const std::string interfaceName = argv[1];
    const int port = std::atoi(argv[2]);
    const int durationSeconds = std::atoi(argv[3]);
    auto dnssd = makeAvahiDnsSd();
    if (!dnssd) return 2;
    auto now = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    auto apps = std::make_shared<CouplingHubApps>();
    BonjourDisplay display(dnssd);
    auto search = BonjourSearch::create(dnssd, apps, {}, now);
    std::vector<std::string> advertised;
    bool browsing = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(durationSeconds);
    bool found = false;
    while (std::chrono::steady_clock::now() < deadline) {
        // The client reaches the daemon asynchronously: retry until both are in place.
        if (advertised.empty())
            advertised = display.start("Kelvane Live (probe)", port, {interfaceName}, BonjourLogic::txt("1"));
        if (!browsing) {
            search->start();
            browsing = true;
        }
        for (const auto& a : apps->list())
            if (a.art == "presenter" && a.host && a.port) found = true;
        if (found && !advertised.empty()) break;
        if (apps->list().empty() && advertised.empty()) browsing = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::printf("{\"angezeigt\":%zu,\"apps\":%s}\n", advertised.size(), apps->jsonList().dump().c_str());
    std::fflush(stdout);
    // Long enough for the other side to read our record.
    if (found) std::this_thread::sleep_for(std::chrono::seconds(3));
    search->stop();
    display.stop();
    return found && !advertised.empty() ? 0 : 1;
}
