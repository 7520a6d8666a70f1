#include "core/coupling/CouplingHubApps.hpp"

#include <algorithm>

#include "core/coupling/KelvaneCoupling.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

bool appsOnlyRefused(const CouplingHubApps::App& a) { return a.quellen == std::set<std::string>{"abgelehnt"}; }

JSON appsOptional(const std::optional<std::string>& v) { return v ? JSON(*v) : JSON(nullptr); }
JSON appsOptional(const std::optional<double>& v) { return v ? JSON(*v) : JSON(nullptr); }

} // namespace

std::optional<std::string> CouplingHubApps::App::adresse() const
{
    if (!host || !port) return std::nullopt;
    const std::string h = host->find(':') != std::string::npos ? "[" + *host + "]" : *host;
    return h + ":" + std::to_string(*port);
}

std::string CouplingHubApps::App::zustand() const
{
    if (weg) return "weg";
    if (coupled == true) return "gekoppelt";
    if (passwordWrong) return "passwort_falsch";
    if (fehler) return "nicht_erreichbar";
    return "gefunden";
}

JSON CouplingHubApps::App::json() const
{
    JSON q = JSON::array();
    for (const auto& s : quellen) q.push_back(s); // a std::set is sorted already
    JSON out{{"art", art},
             {"name", name},
             {"zustand", zustand()},
             {"quellen", std::move(q)},
             {"gefunden", found},
             {"gekoppelt", coupled ? JSON(*coupled) : JSON(nullptr)},
             {"adresse", appsOptional(adresse())},
             {"zuletztGesehen", appsOptional(lastSeen)},
             {"geprueft", appsOptional(checked)},
             {"fehler", appsOptional(fehler)}};
    if (schnittstelle) out["schnittstelle"] = *schnittstelle;
    return out;
}

CouplingHubApps::CouplingHubApps(std::function<std::string()> eigenerName) : ownName_(std::move(eigenerName)) {}

std::vector<CouplingHubApps::App> CouplingHubApps::liste() const
{
    std::vector<App> out;
    {
        std::lock_guard lock(mutex_);
        out.reserve(state_.size());
        for (const auto& [key, app] : state_) out.push_back(app);
    }
    std::sort(out.begin(), out.end(),
              [](const App& a, const App& b) { return std::tie(a.art, a.name) < std::tie(b.art, b.name); });
    return out;
}

std::int64_t CouplingHubApps::change() const
{
    std::lock_guard lock(versionMutex_);
    return version_;
}

void CouplingHubApps::hochzaehlen()
{
    std::lock_guard lock(versionMutex_);
    ++version_;
}

void CouplingHubApps::aktualisieren(const std::string& art, const std::string& name, double jetzt,
                                    const std::function<void(App&)>& change)
{
    {
        std::lock_guard lock(mutex_);
        const std::string key = art + "|" + name;
        auto it = state_.find(key);
        if (it == state_.end()) {
            App neu;
            neu.art = art;
            neu.name = name;
            neu.found = jetzt;
            neu.pfad = std::string(KelvaneCoupling::pruefPath);
            it = state_.emplace(key, std::move(neu)).first;
        }
        change(it->second);
    }
    hochzaehlen();
}

void CouplingHubApps::remove(const std::function<bool(const App&)>& wo)
{
    {
        std::lock_guard lock(mutex_);
        std::erase_if(state_, [&](const auto& entry) { return wo(entry.second); });
    }
    hochzaehlen();
}

void CouplingHubApps::cleanUp(double jetzt)
{
    remove([jetzt](const App& a) { return a.weg && jetzt - a.lastSeen.value_or(a.found) > alterLimit; });
    remove([jetzt](const App& a) { return appsOnlyRefused(a) && jetzt - a.refusedAm.value_or(a.found) > alterLimit; });
}

void CouplingHubApps::requestSeen(const std::string& art, const std::optional<std::string>& device,
                                  const std::optional<std::string>& adresse, double jetzt)
{
    if (art == "translation" && device && ownName_ && *device == ownName_()) return;
    std::optional<std::string> name;
    if (adresse)
        for (const auto& a : liste())
            if (a.art == art && a.host == adresse) {
                name = a.name;
                break;
            }
    if (!name) name = device ? device : adresse;
    if (!name) name = art;
    aktualisieren(art, *name, jetzt, [&](App& a) {
        a.quellen.insert("anfrage");
        if (!a.host) a.host = adresse;
        a.lastSeen = jetzt;
        a.coupled = true;
        a.fehler.reset();
        a.passwordWrong = false;
        a.refusedAm.reset();
        a.weg = false;
    });
}

void CouplingHubApps::refused(const std::string& art, const std::optional<std::string>& device,
                              const std::optional<std::string>& adresse, const std::string& fehler, double jetzt)
{
    const std::string a = text::lower(art);
    if (a != "presenter" && a != "show" && a != "bridge") return;
    const auto alle = liste();
    // A refused request proves nothing but the address it came from: its device header is
    // unsigned, so a known app is found by address alone, never by the name a stranger sends.
    std::optional<std::string> name;
    for (const auto& app : alle)
        if (adresse && app.art == a && app.host == adresse) {
            name = app.name;
            break;
        }
    if (!name) {
        // A new refusal-only entry must not take the key of an app known otherwise.
        auto free = [&](const std::string& kandidat) {
            return std::none_of(alle.begin(), alle.end(), [&](const App& app) {
                return app.art == a && app.name == kandidat && !appsOnlyRefused(app);
            });
        };
        std::vector<std::string> candidates;
        if (device) candidates.emplace_back(text::prefixGraphemes(*device, 80));
        if (adresse) candidates.push_back(*adresse);
        candidates.push_back(a);
        for (const auto& k : candidates)
            if (free(k)) {
                name = k;
                break;
            }
        if (!name) return;
        const bool known =
            std::any_of(alle.begin(), alle.end(), [&](const App& app) { return app.art == a && app.name == *name; });
        // A flood of strangers must not hide the newest refusal (a sibling with a wrong
        // password): the oldest refusal-only entry makes room.
        std::vector<const App*> onlyRefused;
        for (const auto& app : alle)
            if (appsOnlyRefused(app)) onlyRefused.push_back(&app);
        if (!known && onlyRefused.size() >= maxRefused) {
            std::sort(onlyRefused.begin(), onlyRefused.end(), [](const App* x, const App* y) {
                return x->refusedAm.value_or(x->found) < y->refusedAm.value_or(y->found);
            });
            std::set<std::string> weg;
            for (std::size_t i = 0; i + maxRefused <= onlyRefused.size(); ++i)
                weg.insert(onlyRefused[i]->art + "|" + onlyRefused[i]->name);
            remove([&](const App& app) { return appsOnlyRefused(app) && weg.contains(app.art + "|" + app.name); });
        }
    }
    aktualisieren(a, *name, jetzt, [&](App& app) {
        app.quellen.insert("abgelehnt");
        if (!app.host) app.host = adresse;
        app.coupled = false;
        app.passwordWrong = true;
        app.refusedAm = jetzt;
        app.fehler = fehler;
        app.weg = false;
    });
}

JSON CouplingHubApps::jsonList() const
{
    JSON out = JSON::array();
    for (const auto& a : liste()) out.push_back(a.json());
    return out;
}

} // namespace kelvane
