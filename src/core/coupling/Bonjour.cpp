#include "core/coupling/Bonjour.hpp"

#include <algorithm>

#include "core/coupling/BonjourLogic.hpp"
#include "core/coupling/KelvaneCoupling.hpp"

namespace kelvane {

std::vector<std::string> BonjourDisplay::start(const std::string& name, int port,
                                               const std::vector<std::string>& interfaces,
                                               const std::map<std::string, std::string>& txt)
{
    stop();
    const std::string txtRecord = BonjourLogic::txtData(txt);
    std::vector<std::unique_ptr<DnsSd::Handle>> refs;
    std::vector<std::string> names;
    for (const auto& s : interfaces) {
        const unsigned index = dnssd_ ? dnssd_->interfacesIndex(s) : 0;
        if (index == 0) continue;
        auto ref = dnssd_->registerService(index, name, std::string(BonjourLogic::ownType), port, txtRecord);
        if (!ref) continue;
        refs.push_back(std::move(ref));
        names.push_back(s);
    }
    std::lock_guard lock(mutex_);
    refs_ = std::move(refs);
    interfaces_ = names;
    return names;
}

void BonjourDisplay::stop()
{
    std::vector<std::unique_ptr<DnsSd::Handle>> refs;
    {
        std::lock_guard lock(mutex_);
        refs = std::move(refs_);
        refs_.clear();
        interfaces_.clear();
    }
    refs.clear();
}

std::vector<std::string> BonjourDisplay::interfaces() const
{
    std::lock_guard lock(mutex_);
    return interfaces_;
}

std::shared_ptr<BonjourSearch> BonjourSearch::create(DnsSdPtr dnssd, std::shared_ptr<CouplingHubApps> apps,
                                                     Guests guests, Clock now)
{
    return std::shared_ptr<BonjourSearch>(
        new BonjourSearch(std::move(dnssd), std::move(apps), std::move(guests), std::move(now)));
}

BonjourSearch::BonjourSearch(DnsSdPtr dnssd, std::shared_ptr<CouplingHubApps> apps, Guests guests, Clock now)
    : dnssd_(std::move(dnssd)), apps_(std::move(apps)), guests_(std::move(guests)), now_(std::move(now))
{
}

BonjourSearch::~BonjourSearch() { stop(); }

void BonjourSearch::start()
{
    stop();
    if (!dnssd_) return;
    std::vector<std::unique_ptr<DnsSd::Handle>> browsers;
    std::weak_ptr<BonjourSearch> weak = weak_from_this();
    for (const auto& serviceType : BonjourLogic::soughtTypes()) {
        auto browser = dnssd_->search(serviceType, [weak, serviceType](std::vector<DnsSd::Fund> finds) {
            if (auto self = weak.lock()) self->results(finds, serviceType);
        });
        if (browser) browsers.push_back(std::move(browser));
    }
    std::lock_guard lock(mutex_);
    browsers_ = std::move(browsers);
}

void BonjourSearch::stop()
{
    std::vector<std::unique_ptr<DnsSd::Handle>> browsers;
    {
        std::lock_guard lock(mutex_);
        browsers = std::move(browsers_);
        browsers_.clear();
    }
    browsers.clear();
}

void BonjourSearch::results(const std::vector<DnsSd::Fund>& finds, const std::string& serviceType)
{
    const auto art = BonjourLogic::art(serviceType);
    if (!art) return;
    const auto g = guests_ ? guests_() : std::set<std::string>{};
    std::set<std::string> seen;
    for (const auto& fund : finds) {
        if (fund.name.empty()) continue;
        const auto& ifs = fund.interfaces;
        if (!g.empty() && !ifs.empty() &&
            std::all_of(ifs.begin(), ifs.end(), [&](const std::string& i) { return g.contains(i); }))
            continue;
        seen.insert(fund.name);
        std::string path(KelvaneCoupling::pruefPath);
        if (auto it = fund.txt.find("pfad"); it != fund.txt.end() && it->second.starts_with("/")) path = it->second;
        bool resolveNeeded = true;
        for (const auto& a : apps_->list())
            if (a.art == *art && a.name == fund.name && a.host && !a.gone) resolveNeeded = false;
        apps_->update(*art, fund.name, now_(), [&](CouplingHubApps::App& a) {
            a.sources.insert("bonjour");
            a.gone = false;
            a.path = path;
            if (!a.networkInterface && !ifs.empty()) a.networkInterface = ifs.front();
        });
        if (resolveNeeded) resolve(fund, *art, fund.name);
    }
    for (const auto& a : apps_->list()) {
        if (a.art != *art || !a.sources.contains("bonjour") || seen.contains(a.name) || a.gone) continue;
        apps_->update(a.art, a.name, now_(), [](CouplingHubApps::App& app) { app.gone = true; });
    }
}

void BonjourSearch::resolve(const DnsSd::Fund& fund, const std::string& art, const std::string& name)
{
    std::weak_ptr<BonjourSearch> weak = weak_from_this();
    dnssd_->resolve(fund, [weak, art, name](std::optional<DnsSd::Target> target) {
        auto self = weak.lock();
        if (!self || !target) return;
        std::string host = target->host.substr(0, target->host.find('%'));
        self->apps_->update(art, name, self->now_(), [&](CouplingHubApps::App& a) {
            a.host = host;
            a.port = target->port;
        });
    });
}

} // namespace kelvane
