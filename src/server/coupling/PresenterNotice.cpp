#include "server/coupling/PresenterNotice.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {

namespace {

double presenterTenths(double v) { return std::round(v * 10) / 10; }
double presenterMilli(double v) { return std::round(v * 1000) / 1000; }

std::optional<bool> presenterTrue(const JSON& r, std::string_view key)
{
    const JSON* v = json::member(r, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) throw PresenterNotice::Error(std::string(key) + " muss true oder false sein");
    return v->get<bool>();
}

std::optional<std::string> presenterText(const JSON& r, std::string_view key, std::size_t max)
{
    const JSON* v = json::member(r, key);
    if (!v || !v->is_string()) return std::nullopt;
    const auto t = text::trim(v->get_ref<const std::string&>());
    if (t.empty()) return std::nullopt;
    return std::string(text::prefixGraphemes(t, max));
}

std::optional<double> presenterNumber(const JSON& r, std::string_view key)
{
    const JSON* v = json::member(r, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return presenterTenths(d);
}

std::optional<std::vector<std::string>> presenterRows(const JSON& r, std::string_view key)
{
    const JSON* v = json::member(r, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) throw PresenterNotice::Error(std::string(key) + " muss eine Liste von Texten sein");
    if (v->size() > 20) throw PresenterNotice::Error(std::string(key) + ": höchstens 20 Zeilen");
    std::vector<std::string> out;
    for (const auto& e : *v) {
        std::string line;
        if (e.is_string()) line = std::string(text::prefixGraphemes(text::trim(e.get_ref<const std::string&>()), 300));
        out.push_back(std::move(line));
    }
    return out;
}

std::optional<std::string> presenterArea(const JSON& r)
{
    auto f = presenterText(r, "flaeche", 20);
    if (!f) return std::nullopt;
    const std::string lower = text::lower(*f);
    if (lower != "leinwand" && lower != "led" && lower != "beide")
        throw PresenterNotice::Error("flaeche muss leinwand, led oder beide sein");
    return lower;
}

} // namespace

namespace PresenterNotice {

Normalized video(const JSON& r, double now)
{
    const auto running = presenterTrue(r, "laeuft");
    if (!running) throw Error("laeuft (true/false) fehlt");
    JSON o{{"laeuft", *running}, {"quelle", "presenter"}, {"t", presenterMilli(now)}};
    auto title = presenterText(r, "titel", 200);
    if (!title) title = presenterText(r, "name", 200);
    if (*running && !title) throw Error("titel fehlt");
    if (title) {
        o["titel"] = *title;
        o["name"] = *title;
    }
    std::optional<double> rest;
    if (auto v = presenterNumber(r, "rest")) rest = std::max(0.0, *v);
    if (rest) o["rest"] = *rest;
    if (auto v = presenterNumber(r, "dauer")) o["dauer"] = std::max(0.0, *v);
    if (auto end = presenterNumber(r, "endeUm")) {
        o["endeUm"] = *end;
    } else if (*running && rest) {
        std::optional<bool> paused;
        try {
            paused = presenterTrue(r, "pausiert");
        } catch (const Error&) {
            // Refused below, where the field is read for itself.
        }
        if (paused != true) o["endeUm"] = presenterMilli(now + *rest);
    }
    o["countdown"] = presenterTrue(r, "countdown").value_or(false);
    if (auto p = presenterTrue(r, "pausiert")) o["pausiert"] = *p;
    if (auto f = presenterArea(r)) o["flaeche"] = *f;
    if (auto d = presenterText(r, "danach", 20)) o["danach"] = *d;
    return {std::move(o), *running};
}

Normalized liedtext(const JSON& r, double now)
{
    const auto an = presenterTrue(r, "an");
    if (!an) throw Error("an (true/false) fehlt");
    JSON o{{"an", *an}, {"quelle", "presenter"}, {"t", presenterMilli(now)}};
    auto rows = presenterRows(r, "zeilen").value_or(std::vector<std::string>{});
    if (!*an) rows.clear();
    if (*an && rows.empty()) throw Error("zeilen fehlen (Liedfolie an)");
    o["zeilen"] = rows;
    if (auto english = presenterRows(r, "englisch"))
        if (*an && std::any_of(english->begin(), english->end(), [](const std::string& l) { return !l.empty(); }))
            o["englisch"] = *english;
    if (auto v = presenterText(r, "lied", 200)) o["lied"] = *v;
    if (auto v = presenterText(r, "teil", 80)) o["teil"] = *v;
    if (auto v = presenterText(r, "folie", 20)) o["folie"] = *v;
    if (auto f = presenterArea(r)) o["flaeche"] = *f;
    return {std::move(o), *an};
}

Normalized countdown(const JSON& r, double now)
{
    const auto running = presenterTrue(r, "laeuft");
    if (!running) throw Error("laeuft (true/false) fehlt");
    std::string source = text::lower(presenterText(r, "quelle", 20).value_or("timer"));
    if (source != "timer" && source != "video") throw Error("quelle muss timer oder video sein");
    JSON o{{"laeuft", *running}, {"quelle", source}, {"von", "presenter"}, {"t", presenterMilli(now)}};
    auto name = presenterText(r, "name", 200);
    if (!name) name = presenterText(r, "titel", 200);
    const auto rest = presenterNumber(r, "rest");
    const auto end = presenterNumber(r, "endeUm");
    if (*running && (!name || (!rest && !end))) throw Error("name und rest (s) fehlen");
    o["name"] = name ? JSON(*name) : JSON(nullptr);
    if (end) o["endeUm"] = *end;
    std::optional<double> whole;
    if (rest)
        whole = std::round(*rest);
    else if (end)
        whole = std::round(*end - now);
    o["rest"] = whole ? JSON(static_cast<std::int64_t>(*whole)) : JSON(nullptr);
    if (*running && !end && whole) o["endeUm"] = presenterMilli(now + *whole);
    if (auto v = presenterNumber(r, "dauer")) o["dauer"] = std::max(0.0, *v);
    if (auto v = presenterTrue(r, "aufLeinwand")) o["aufLeinwand"] = *v;
    return {std::move(o), *running};
}

Normalized normalise(std::string_view art, const JSON& report, double now)
{
    if (art == "video") return video(report, now);
    if (art == "liedtext") return liedtext(report, now);
    if (art == "countdown") return countdown(report, now);
    throw Error("unbekannte Art " + std::string(art));
}

JSON leer(std::string_view art)
{
    if (art == "video") return JSON{{"laeuft", false}, {"quelle", "presenter"}, {"vorhanden", false}};
    if (art == "liedtext")
        return JSON{{"an", false}, {"zeilen", JSON::array()}, {"quelle", "presenter"}, {"vorhanden", false}};
    return JSON{{"laeuft", false},   {"name", nullptr},    {"rest", nullptr},
                {"quelle", nullptr}, {"von", "presenter"}, {"vorhanden", false}};
}

JSON stale(JSON object, std::string_view art, double now)
{
    object["t"] = presenterMilli(now);
    object["veraltet"] = true;
    if (art == "liedtext") {
        object["an"] = false;
        object["zeilen"] = JSON::array();
    } else {
        object["laeuft"] = false;
    }
    return object;
}

bool essentialDifferent(const JSON& before, const JSON& updated)
{
    static const std::set<std::string, std::less<>> aside{"t", "rest", "endeUm", "absender"};
    std::set<std::string> a, b;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!aside.contains(it.key())) a.insert(it.key());
    for (auto it = updated.begin(); it != updated.end(); ++it)
        if (!aside.contains(it.key())) b.insert(it.key());
    if (a != b) return true;
    for (const auto& key : a) {
        std::string x, y;
        APIFormat::appendJSON(before.at(key), x);
        APIFormat::appendJSON(updated.at(key), y);
        if (x != y) return true;
    }
    const JSON* e1 = json::member(before, "endeUm");
    const JSON* e2 = json::member(updated, "endeUm");
    const bool n1 = e1 && e1->is_number(), n2 = e2 && e2->is_number();
    if (n1 && n2) return std::fabs(e1->get<double>() - e2->get<double>()) > 1.5;
    return n1 != n2;
}

} // namespace PresenterNotice

std::optional<PresenterStore::Entry> PresenterStore::entry(std::string_view art) const
{
    std::lock_guard lock(mutex_);
    auto it = state_.find(art);
    if (it == state_.end()) return std::nullopt;
    return it->second;
}

void PresenterStore::set(Entry entry, std::string_view art)
{
    std::lock_guard lock(mutex_);
    state_.insert_or_assign(std::string(art), std::move(entry));
}

std::vector<std::string> PresenterStore::expire(double now)
{
    std::vector<std::string> out;
    std::lock_guard lock(mutex_);
    for (auto& [art, e] : state_) {
        if (!e.active || !(now - e.received > PresenterNotice::silenceLimit)) continue;
        e.object = PresenterNotice::stale(std::move(e.object), art, now);
        e.active = false;
        out.push_back(art);
    }
    return out; // a std::map walks its keys in order
}

JSON PresenterStore::object(std::string_view art, double now) const
{
    const auto e = entry(art);
    if (!e) return PresenterNotice::leer(art);
    JSON o = e->object;
    o["vorhanden"] = true;
    o["alterS"] = static_cast<std::int64_t>(std::round(now - e->received));
    const JSON* end = json::member(o, "endeUm");
    const JSON* paused = json::member(o, "pausiert");
    if (e->active && end && end->is_number() && !(paused && paused->is_boolean() && paused->get<bool>())) {
        const double rest = end->get<double>() - now;
        if (art == "countdown")
            o["rest"] = static_cast<std::int64_t>(std::round(rest));
        else
            o["rest"] = std::max(0.0, presenterTenths(rest));
    }
    return o;
}

JSON PresenterStore::all(double now) const
{
    JSON out = JSON::object();
    for (auto art : PresenterNotice::kinds) out[std::string(art)] = object(art, now);
    return out;
}

} // namespace kelvane
