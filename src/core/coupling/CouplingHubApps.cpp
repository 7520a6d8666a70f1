/*
 * Keeps the table of known sibling applications under the key "kind|name" and derives their
 * display status from the recorded outcomes. Changes go through update() and remove(), which run a
 * callback under mutex_ and raise the change counter afterwards. Readers work on the copy that
 * list() returns. requestSeen() and refused() choose an entry's name from such a copy and only
 * then call update(), so choosing and changing are two separate locked steps.
 */
#include "core/coupling/CouplingHubApps.hpp"

#include <algorithm>

#include "core/coupling/KelvaneCoupling.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Compares the whole set: as soon as another source joins, the entry escapes both the cap on
// refusals and their expiry.
bool appsOnlyRefused(const CouplingHubApps::App& a) { return a.sources == std::set<std::string>{"abgelehnt"}; }

JSON appsOptional(const std::optional<std::string>& v) { return v ? JSON(*v) : JSON(nullptr); }
JSON appsOptional(const std::optional<double>& v) { return v ? JSON(*v) : JSON(nullptr); }

} // namespace

std::optional<std::string> CouplingHubApps::App::address() const
{
    if (!host || !port) return std::nullopt;
    const std::string h = host->find(':') != std::string::npos ? "[" + *host + "]" : *host;
    return h + ":" + std::to_string(*port);
}

std::string CouplingHubApps::App::status() const
{
    // The first match wins. refused() sets passwordWrong and error together, so the password test
    // must come before the error test, or a wrong password would show as "nicht_erreichbar". An
    // unknown `coupled` does not equal true and falls through.
    if (gone) return "weg";
    if (coupled == true) return "gekoppelt";
    if (passwordWrong) return "passwort_falsch";
    if (error) return "nicht_erreichbar";
    return "gefunden";
}

JSON CouplingHubApps::App::json() const
{
    JSON q = JSON::array();
    for (const auto& s : sources) q.push_back(s); // a std::set is sorted already
    JSON out{{"art", art},
             {"name", name},
             {"zustand", status()},
             {"quellen", std::move(q)},
             {"gefunden", found},
             {"gekoppelt", coupled ? JSON(*coupled) : JSON(nullptr)},
             {"adresse", appsOptional(address())},
             {"zuletztGesehen", appsOptional(lastSeen)},
             {"geprueft", appsOptional(checked)},
             {"fehler", appsOptional(error)}};
    // Left out when unknown, whereas the other optional values appear as null.
    if (networkInterface) out["schnittstelle"] = *networkInterface;
    return out;
}

CouplingHubApps::CouplingHubApps(std::function<std::string()> ownName) : ownName_(std::move(ownName)) {}

std::vector<CouplingHubApps::App> CouplingHubApps::list() const
{
    std::vector<App> out;
    {
        std::lock_guard lock(mutex_);
        out.reserve(state_.size());
        for (const auto& [key, app] : state_) out.push_back(app);
    }
    // The map's order is not enough: in the joined keys "ab|x" sorts before "a|x", because "b" is
    // smaller than "|". Sorting copies also keeps this work outside the lock.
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

void CouplingHubApps::update(const std::string& art, const std::string& name, double now,
                             const std::function<void(App&)>& change)
{
    {
        std::lock_guard lock(mutex_);
        const std::string key = art + "|" + name;
        auto it = state_.find(key);
        if (it == state_.end()) {
            App fresh;
            fresh.art = art;
            fresh.name = name;
            // Set only at creation, so `found` keeps the time of the first sighting through later
            // updates.
            fresh.found = now;
            fresh.path = std::string(KelvaneCoupling::pruefPath);
            it = state_.emplace(key, std::move(fresh)).first;
        }
        // Runs with mutex_ held, so the callback must not call list(), update() or remove() on
        // this object: the mutex is not recursive. It must also leave art and name alone, since
        // the map key would not follow.
        change(it->second);
    }
    // Raised after the entry has changed, so whoever reads the new number also finds the change in
    // list().
    hochzaehlen();
}

void CouplingHubApps::remove(const std::function<bool(const App&)>& wo)
{
    {
        std::lock_guard lock(mutex_);
        std::erase_if(state_, [&](const auto& entry) { return wo(entry.second); });
    }
    // Counts even when nothing matched, so one cleanUp() raises the counter by two.
    hochzaehlen();
}

void CouplingHubApps::cleanUp(double now)
{
    // The limit itself is still kept: a gone entry last seen at 1000 stays at 1600 and goes at
    // 1601. Without lastSeen, the time it was found counts.
    remove([now](const App& a) { return a.gone && now - a.lastSeen.value_or(a.found) > alterLimit; });
    remove([now](const App& a) { return appsOnlyRefused(a) && now - a.refusedAm.value_or(a.found) > alterLimit; });
}

void CouplingHubApps::requestSeen(const std::string& art, const std::optional<std::string>& device,
                                  const std::optional<std::string>& address, double now)
{
    // The ownName_ test comes before the call because invoking an empty std::function throws.
    if (art == "translation" && device && ownName_ && *device == ownName_()) return;
    std::optional<std::string> name;
    // The address is tried first, so a request from an app already listed under its DNS-SD name
    // updates that entry instead of adding a second one under the device name. The fallbacks are
    // device, address, then kind.
    if (address)
        for (const auto& a : list())
            if (a.art == art && a.host == address) {
                name = a.name;
                break;
            }
    if (!name) name = device ? device : address;
    if (!name) name = art;
    update(art, *name, now, [&](App& a) {
        a.sources.insert("anfrage");
        // A known host is kept. No port is learned here, so an entry created by a request has no
        // address() yet.
        if (!a.host) a.host = address;
        a.lastSeen = now;
        a.coupled = true;
        // A verified request wipes the traces of earlier refusals, though "abgelehnt" stays among
        // the sources.
        a.error.reset();
        a.passwordWrong = false;
        a.refusedAm.reset();
        a.gone = false;
    });
}

void CouplingHubApps::refused(const std::string& art, const std::optional<std::string>& device,
                              const std::optional<std::string>& address, const std::string& error, double now)
{
    const std::string a = text::lower(art);
    if (a != "presenter" && a != "show" && a != "bridge") return;
    const auto all = list();
    // A refused request proves nothing but the address it came from: its device header is
    // unsigned, so a known app is found by address alone, never by the name a stranger sends.
    std::optional<std::string> name;
    for (const auto& app : all)
        if (address && app.art == a && app.host == address) {
            name = app.name;
            break;
        }
    if (!name) {
        // A new refusal-only entry must not take the key of an app known otherwise.
        auto free = [&](const std::string& candidate) {
            // A name held by a refusal-only entry counts as free, so repeated refusals refresh
            // that entry instead of piling up.
            return std::none_of(all.begin(), all.end(), [&](const App& app) {
                return app.art == a && app.name == candidate && !appsOnlyRefused(app);
            });
        };
        std::vector<std::string> candidates;
        if (device) candidates.emplace_back(text::prefixGraphemes(*device, 80));
        if (address) candidates.push_back(*address);
        candidates.push_back(a);
        // If the device name belongs to an app known otherwise, the address is tried, then the
        // bare kind. With all of them taken, the refusal is dropped.
        for (const auto& k : candidates)
            if (free(k)) {
                name = k;
                break;
            }
        if (!name) return;
        // Refreshing an existing entry adds none, so nothing has to make room.
        const bool known =
            std::any_of(all.begin(), all.end(), [&](const App& app) { return app.art == a && app.name == *name; });
        // A flood of strangers must not hide the newest refusal (a sibling with a wrong
        // password): the oldest refusal-only entry makes room.
        std::vector<const App*> onlyRefused;
        for (const auto& app : all)
            if (appsOnlyRefused(app)) onlyRefused.push_back(&app);
        if (!known && onlyRefused.size() >= maxRefused) {
            std::sort(onlyRefused.begin(), onlyRefused.end(), [](const App* x, const App* y) {
                return x->refusedAm.value_or(x->found) < y->refusedAm.value_or(y->found);
            });
            std::set<std::string> gone;
            // Leaves nine entries, so the new one makes ten: with 10 present only index 0 goes,
            // with 12 the indices 0 to 2.
            for (std::size_t i = 0; i + maxRefused <= onlyRefused.size(); ++i)
                gone.insert(onlyRefused[i]->art + "|" + onlyRefused[i]->name);
            // Tests the sources again under the lock, because an entry may have become known
            // otherwise since `all` was copied.
            remove([&](const App& app) { return appsOnlyRefused(app) && gone.contains(app.art + "|" + app.name); });
        }
    }
    update(a, *name, now, [&](App& app) {
        app.sources.insert("abgelehnt");
        if (!app.host) app.host = address;
        // Applies to a known app matched by address too, which then shows "passwort_falsch".
        // lastSeen stays as it was: a refusal does not count as a sighting.
        app.coupled = false;
        app.passwordWrong = true;
        app.refusedAm = now;
        app.error = error;
        app.gone = false;
    });
}

JSON CouplingHubApps::jsonList() const
{
    JSON out = JSON::array();
    for (const auto& a : list()) out.push_back(a.json());
    return out;
}

} // namespace kelvane
