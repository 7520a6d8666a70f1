#include "core/coupling/Bonjour.hpp"

#include <algorithm>

#include "core/coupling/BonjourLogic.hpp"
#include "core/coupling/KelvaneCoupling.hpp"

namespace kelvane {

std::vector<std::string> BonjourDisplay::starten(const std::string& name, int port,
                                                 const std::vector<std::string>& interfaces,
                                                 const std::map<std::string, std::string>& txt)
{
    stoppen();
    const std::string daten = BonjourLogic::txtData(txt);
    std::vector<std::unique_ptr<DnsSd::Handle>> refs;
    std::vector<std::string> namen;
    for (const auto& s : interfaces) {
        const unsigned index = dnssd_ ? dnssd_->interfacesIndex(s) : 0;
        if (index == 0) continue;
        auto ref = dnssd_->registrieren(index, name, std::string(BonjourLogic::ownType), port, daten);
        if (!ref) continue;
        refs.push_back(std::move(ref));
        namen.push_back(s);
    }
    std::lock_guard lock(mutex_);
    refs_ = std::move(refs);
    interfaces_ = namen;
    return namen;
}

void BonjourDisplay::stoppen()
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
                                                     Guests guests, Clock jetzt)
{
    return std::shared_ptr<BonjourSearch>(
        new BonjourSearch(std::move(dnssd), std::move(apps), std::move(guests), std::move(jetzt)));
}

BonjourSearch::BonjourSearch(DnsSdPtr dnssd, std::shared_ptr<CouplingHubApps> apps, Guests guests, Clock jetzt)
    : dnssd_(std::move(dnssd)), apps_(std::move(apps)), guests_(std::move(guests)), now_(std::move(jetzt))
{
}

BonjourSearch::~BonjourSearch() { stoppen(); }

void BonjourSearch::starten()
{
    stoppen();
    if (!dnssd_) return;
    std::vector<std::unique_ptr<DnsSd::Handle>> browsers;
    std::weak_ptr<BonjourSearch> weak = weak_from_this();
    for (const auto& typ : BonjourLogic::soughtTypes()) {
        auto browser = dnssd_->search(typ, [weak, typ](std::vector<DnsSd::Fund> finds) {
            if (auto self = weak.lock()) self->results(finds, typ);
        });
        if (browser) browsers.push_back(std::move(browser));
    }
    std::lock_guard lock(mutex_);
    browsers_ = std::move(browsers);
}

void BonjourSearch::stoppen()
{
    std::vector<std::unique_ptr<DnsSd::Handle>> browsers;
    {
        std::lock_guard lock(mutex_);
        browsers = std::move(browsers_);
        browsers_.clear();
    }
    browsers.clear();
}

void BonjourSearch::results(const std::vector<DnsSd::Fund>& finds, const std::string& typ)
{
    const auto art = BonjourLogic::art(typ);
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
        std::string pfad(KelvaneCoupling::pruefPath);
        if (auto it = fund.txt.find("pfad"); it != fund.txt.end() && it->second.starts_with("/")) pfad = it->second;
        bool resolveNeeded = true;
        for (const auto& a : apps_->liste())
            if (a.art == *art && a.name == fund.name && a.host && !a.weg) resolveNeeded = false;
        apps_->aktualisieren(*art, fund.name, now_(), [&](CouplingHubApps::App& a) {
            a.quellen.insert("bonjour");
            a.weg = false;
            a.pfad = pfad;
            if (!a.schnittstelle && !ifs.empty()) a.schnittstelle = ifs.front();
        });
        if (resolveNeeded) resolve(fund, *art, fund.name);
    }
    for (const auto& a : apps_->liste()) {
        if (a.art != *art || !a.quellen.contains("bonjour") || seen.contains(a.name) || a.weg) continue;
        apps_->aktualisieren(a.art, a.name, now_(), [](CouplingHubApps::App& app) { app.weg = true; });
    }
}

void BonjourSearch::resolve(const DnsSd::Fund& fund, const std::string& art, const std::string& name)
{
    std::weak_ptr<BonjourSearch> weak = weak_from_this();
    dnssd_->resolve(fund, [weak, art, name](std::optional<DnsSd::Target> ziel) {
        auto self = weak.lock();
        if (!self || !ziel) return;
        std::string host = ziel->host.substr(0, ziel->host.find('%'));
        self->apps_->aktualisieren(art, name, self->now_(), [&](CouplingHubApps::App& a) {
            a.host = host;
            a.port = ziel->port;
        });
    });
}

} // namespace kelvane
