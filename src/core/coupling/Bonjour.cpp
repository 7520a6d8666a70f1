#include "core/coupling/Bonjour.hpp"

#include <algorithm>

#include "core/coupling/BonjourLogik.hpp"
#include "core/coupling/KelvaneKopplung.hpp"

namespace kelvane {

std::vector<std::string> BonjourAnzeige::starten(const std::string& name, int port,
                                                 const std::vector<std::string>& schnittstellen,
                                                 const std::map<std::string, std::string>& txt)
{
    stoppen();
    const std::string daten = BonjourLogik::txtDaten(txt);
    std::vector<std::unique_ptr<DnsSd::Handle>> refs;
    std::vector<std::string> namen;
    for (const auto& s : schnittstellen) {
        const unsigned index = dnssd_ ? dnssd_->schnittstellenIndex(s) : 0;
        if (index == 0) continue;
        auto ref = dnssd_->registrieren(index, name, std::string(BonjourLogik::eigenerTyp), port, daten);
        if (!ref) continue;
        refs.push_back(std::move(ref));
        namen.push_back(s);
    }
    std::lock_guard lock(mutex_);
    refs_ = std::move(refs);
    schnittstellen_ = namen;
    return namen;
}

void BonjourAnzeige::stoppen()
{
    std::vector<std::unique_ptr<DnsSd::Handle>> refs;
    {
        std::lock_guard lock(mutex_);
        refs = std::move(refs_);
        refs_.clear();
        schnittstellen_.clear();
    }
    refs.clear();
}

std::vector<std::string> BonjourAnzeige::schnittstellen() const
{
    std::lock_guard lock(mutex_);
    return schnittstellen_;
}

std::shared_ptr<BonjourSuche> BonjourSuche::create(DnsSdPtr dnssd, std::shared_ptr<ZentraleApps> apps, Gaeste gaeste,
                                                   Uhr jetzt)
{
    return std::shared_ptr<BonjourSuche>(
        new BonjourSuche(std::move(dnssd), std::move(apps), std::move(gaeste), std::move(jetzt)));
}

BonjourSuche::BonjourSuche(DnsSdPtr dnssd, std::shared_ptr<ZentraleApps> apps, Gaeste gaeste, Uhr jetzt)
    : dnssd_(std::move(dnssd)), apps_(std::move(apps)), gaeste_(std::move(gaeste)), jetzt_(std::move(jetzt))
{
}

BonjourSuche::~BonjourSuche() { stoppen(); }

void BonjourSuche::starten()
{
    stoppen();
    if (!dnssd_) return;
    std::vector<std::unique_ptr<DnsSd::Handle>> browsers;
    std::weak_ptr<BonjourSuche> weak = weak_from_this();
    for (const auto& typ : BonjourLogik::gesuchteTypen()) {
        auto browser = dnssd_->suchen(typ, [weak, typ](std::vector<DnsSd::Fund> funde) {
            if (auto self = weak.lock()) self->ergebnisse(funde, typ);
        });
        if (browser) browsers.push_back(std::move(browser));
    }
    std::lock_guard lock(mutex_);
    browsers_ = std::move(browsers);
}

void BonjourSuche::stoppen()
{
    std::vector<std::unique_ptr<DnsSd::Handle>> browsers;
    {
        std::lock_guard lock(mutex_);
        browsers = std::move(browsers_);
        browsers_.clear();
    }
    browsers.clear();
}

void BonjourSuche::ergebnisse(const std::vector<DnsSd::Fund>& funde, const std::string& typ)
{
    const auto art = BonjourLogik::art(typ);
    if (!art) return;
    const auto g = gaeste_ ? gaeste_() : std::set<std::string>{};
    std::set<std::string> gesehen;
    for (const auto& fund : funde) {
        if (fund.name.empty()) continue;
        const auto& ifs = fund.schnittstellen;
        if (!g.empty() && !ifs.empty() &&
            std::all_of(ifs.begin(), ifs.end(), [&](const std::string& i) { return g.contains(i); }))
            continue;
        gesehen.insert(fund.name);
        std::string pfad(KelvaneKopplung::pruefPfad);
        if (auto it = fund.txt.find("pfad"); it != fund.txt.end() && it->second.starts_with("/")) pfad = it->second;
        bool aufloesenNoetig = true;
        for (const auto& a : apps_->liste())
            if (a.art == *art && a.name == fund.name && a.host && !a.weg) aufloesenNoetig = false;
        apps_->aktualisieren(*art, fund.name, jetzt_(), [&](ZentraleApps::App& a) {
            a.quellen.insert("bonjour");
            a.weg = false;
            a.pfad = pfad;
            if (!a.schnittstelle && !ifs.empty()) a.schnittstelle = ifs.front();
        });
        if (aufloesenNoetig) aufloesen(fund, *art, fund.name);
    }
    for (const auto& a : apps_->liste()) {
        if (a.art != *art || !a.quellen.contains("bonjour") || gesehen.contains(a.name) || a.weg) continue;
        apps_->aktualisieren(a.art, a.name, jetzt_(), [](ZentraleApps::App& app) { app.weg = true; });
    }
}

void BonjourSuche::aufloesen(const DnsSd::Fund& fund, const std::string& art, const std::string& name)
{
    std::weak_ptr<BonjourSuche> weak = weak_from_this();
    dnssd_->aufloesen(fund, [weak, art, name](std::optional<DnsSd::Ziel> ziel) {
        auto self = weak.lock();
        if (!self || !ziel) return;
        std::string host = ziel->host.substr(0, ziel->host.find('%'));
        self->apps_->aktualisieren(art, name, self->jetzt_(), [&](ZentraleApps::App& a) {
            a.host = host;
            a.port = ziel->port;
        });
    });
}

} // namespace kelvane
