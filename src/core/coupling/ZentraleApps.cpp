#include "core/coupling/ZentraleApps.hpp"

#include <algorithm>

#include "core/coupling/KelvaneKopplung.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

bool appsNurAbgelehnt(const ZentraleApps::App& a) { return a.quellen == std::set<std::string>{"abgelehnt"}; }

JSON appsOptional(const std::optional<std::string>& v) { return v ? JSON(*v) : JSON(nullptr); }
JSON appsOptional(const std::optional<double>& v) { return v ? JSON(*v) : JSON(nullptr); }

} // namespace

std::optional<std::string> ZentraleApps::App::adresse() const
{
    if (!host || !port) return std::nullopt;
    const std::string h = host->find(':') != std::string::npos ? "[" + *host + "]" : *host;
    return h + ":" + std::to_string(*port);
}

std::string ZentraleApps::App::zustand() const
{
    if (weg) return "weg";
    if (gekoppelt == true) return "gekoppelt";
    if (passwortFalsch) return "passwort_falsch";
    if (fehler) return "nicht_erreichbar";
    return "gefunden";
}

JSON ZentraleApps::App::json() const
{
    JSON q = JSON::array();
    for (const auto& s : quellen) q.push_back(s); // a std::set is sorted already
    JSON out{{"art", art},
             {"name", name},
             {"zustand", zustand()},
             {"quellen", std::move(q)},
             {"gefunden", gefunden},
             {"gekoppelt", gekoppelt ? JSON(*gekoppelt) : JSON(nullptr)},
             {"adresse", appsOptional(adresse())},
             {"zuletztGesehen", appsOptional(zuletztGesehen)},
             {"geprueft", appsOptional(geprueft)},
             {"fehler", appsOptional(fehler)}};
    if (schnittstelle) out["schnittstelle"] = *schnittstelle;
    return out;
}

ZentraleApps::ZentraleApps(std::function<std::string()> eigenerName) : eigenerName_(std::move(eigenerName)) {}

std::vector<ZentraleApps::App> ZentraleApps::liste() const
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

std::int64_t ZentraleApps::aenderung() const
{
    std::lock_guard lock(versionMutex_);
    return version_;
}

void ZentraleApps::hochzaehlen()
{
    std::lock_guard lock(versionMutex_);
    ++version_;
}

void ZentraleApps::aktualisieren(const std::string& art, const std::string& name, double jetzt,
                                 const std::function<void(App&)>& aenderung)
{
    {
        std::lock_guard lock(mutex_);
        const std::string key = art + "|" + name;
        auto it = state_.find(key);
        if (it == state_.end()) {
            App neu;
            neu.art = art;
            neu.name = name;
            neu.gefunden = jetzt;
            neu.pfad = std::string(KelvaneKopplung::pruefPfad);
            it = state_.emplace(key, std::move(neu)).first;
        }
        aenderung(it->second);
    }
    hochzaehlen();
}

void ZentraleApps::entfernen(const std::function<bool(const App&)>& wo)
{
    {
        std::lock_guard lock(mutex_);
        std::erase_if(state_, [&](const auto& entry) { return wo(entry.second); });
    }
    hochzaehlen();
}

void ZentraleApps::aufraeumen(double jetzt)
{
    entfernen([jetzt](const App& a) { return a.weg && jetzt - a.zuletztGesehen.value_or(a.gefunden) > alterGrenze; });
    entfernen([jetzt](const App& a) {
        return appsNurAbgelehnt(a) && jetzt - a.abgelehntAm.value_or(a.gefunden) > alterGrenze;
    });
}

void ZentraleApps::anfrageGesehen(const std::string& art, const std::optional<std::string>& geraet,
                                  const std::optional<std::string>& adresse, double jetzt)
{
    if (art == "translation" && geraet && eigenerName_ && *geraet == eigenerName_()) return;
    std::optional<std::string> name;
    if (adresse)
        for (const auto& a : liste())
            if (a.art == art && a.host == adresse) {
                name = a.name;
                break;
            }
    if (!name) name = geraet ? geraet : adresse;
    if (!name) name = art;
    aktualisieren(art, *name, jetzt, [&](App& a) {
        a.quellen.insert("anfrage");
        if (!a.host) a.host = adresse;
        a.zuletztGesehen = jetzt;
        a.gekoppelt = true;
        a.fehler.reset();
        a.passwortFalsch = false;
        a.abgelehntAm.reset();
        a.weg = false;
    });
}

void ZentraleApps::abgelehnt(const std::string& art, const std::optional<std::string>& geraet,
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
        auto frei = [&](const std::string& kandidat) {
            return std::none_of(alle.begin(), alle.end(), [&](const App& app) {
                return app.art == a && app.name == kandidat && !appsNurAbgelehnt(app);
            });
        };
        std::vector<std::string> kandidaten;
        if (geraet) kandidaten.emplace_back(text::prefixGraphemes(*geraet, 80));
        if (adresse) kandidaten.push_back(*adresse);
        kandidaten.push_back(a);
        for (const auto& k : kandidaten)
            if (frei(k)) {
                name = k;
                break;
            }
        if (!name) return;
        const bool bekannt =
            std::any_of(alle.begin(), alle.end(), [&](const App& app) { return app.art == a && app.name == *name; });
        // A flood of strangers must not hide the newest refusal (a sibling with a wrong
        // password): the oldest refusal-only entry makes room.
        std::vector<const App*> nurAbgelehnt;
        for (const auto& app : alle)
            if (appsNurAbgelehnt(app)) nurAbgelehnt.push_back(&app);
        if (!bekannt && nurAbgelehnt.size() >= maxAbgelehnte) {
            std::sort(nurAbgelehnt.begin(), nurAbgelehnt.end(), [](const App* x, const App* y) {
                return x->abgelehntAm.value_or(x->gefunden) < y->abgelehntAm.value_or(y->gefunden);
            });
            std::set<std::string> weg;
            for (std::size_t i = 0; i + maxAbgelehnte <= nurAbgelehnt.size(); ++i)
                weg.insert(nurAbgelehnt[i]->art + "|" + nurAbgelehnt[i]->name);
            entfernen([&](const App& app) { return appsNurAbgelehnt(app) && weg.contains(app.art + "|" + app.name); });
        }
    }
    aktualisieren(a, *name, jetzt, [&](App& app) {
        app.quellen.insert("abgelehnt");
        if (!app.host) app.host = adresse;
        app.gekoppelt = false;
        app.passwortFalsch = true;
        app.abgelehntAm = jetzt;
        app.fehler = fehler;
        app.weg = false;
    });
}

JSON ZentraleApps::jsonListe() const
{
    JSON out = JSON::array();
    for (const auto& a : liste()) out.push_back(a.json());
    return out;
}

} // namespace kelvane
