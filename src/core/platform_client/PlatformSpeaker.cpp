/*
 * Turns the platform's JSON speaker list into profiles and answers display questions about one.
 * Parsing is strict per profile but tolerant per list: a malformed entry is dropped and the others
 * stay. Optional fields remain empty when absent, and the later checks give that emptiness a
 * default meaning.
 */
#include "core/platform_client/PlatformSpeaker.hpp"

#include <cmath>

#include "core/platform_client/PlatformJSON.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// An optional key: absent or null leaves it empty; any other kind than the wanted one makes
// the whole profile unreadable (`broken`).
template <class T> std::optional<T> speakerField(const JSON& object, std::string_view key, bool& broken)
{
    const JSON* v = platform::member(object, key);
    if (!v) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        if (v->is_string()) return v->get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (v->is_boolean()) return v->get<bool>();
    } else {
        if (auto whole = platform::ganzzahl(object, key)) return *whole;
    }
    // Reached only when a value is present but of the wrong kind.
    broken = true;
    return std::nullopt;
}

} // namespace

std::optional<PlatformSpeaker> PlatformSpeaker::off(const JSON& o)
{
    if (!o.is_object()) return std::nullopt;
    auto id = platform::text(o, "id");
    auto name = platform::text(o, "name");
    if (!id || !name) return std::nullopt;
    bool broken = false;
    PlatformSpeaker s;
    s.id = std::move(*id);
    s.name = std::move(*name);
    s.color = speakerField<std::int64_t>(o, "farbe", broken);
    s.voiceName = speakerField<std::string>(o, "stimmeName", broken);
    s.cloneName = speakerField<std::string>(o, "klonName", broken);
    s.cloneActive = speakerField<bool>(o, "klonAktiv", broken);
    s.visible = speakerField<bool>(o, "sichtbar", broken);
    s.picture = speakerField<std::string>(o, "bild", broken);
    s.tempo = speakerField<std::string>(o, "tempo", broken);
    s.tempoSpeedUp = speakerField<bool>(o, "tempoBeschleunigen", broken);
    s.accent = speakerField<std::string>(o, "akzent", broken);
    s.terms = speakerField<std::string>(o, "begriffe", broken);
    s.origin = speakerField<bool>(o, "herkunft", broken);
    // The flag is never reset between fields, so one check covers them all: "tempo": 3 rejects the
    // profile even with a good id and name.
    if (broken) return std::nullopt;
    return s;
}

std::vector<PlatformSpeaker> PlatformSpeaker::list(std::string_view bytes)
{
    std::vector<PlatformSpeaker> out;
    auto parsed = platform::parse(bytes);
    if (!parsed || !parsed->is_object()) return out;
    auto it = parsed->find("sprecher");
    if (it == parsed->end() || !it->is_array()) return out;
    for (const auto& element : *it) {
        auto s = off(element);
        // An empty optional differs from false, so a speaker without "sichtbar" is listed; only an
        // explicit false hides it.
        if (s && s->visible != false) out.push_back(std::move(*s));
    }
    return out;
}

std::string PlatformSpeaker::voiceText() const
{
    // The clone's name wins unless cloneActive is explicitly false: cloneName "A" with voiceName
    // "B" gives "A" when cloneActive is absent, "B" when it is false.
    if (cloneName && !cloneName->empty() && cloneActive != false) return *cloneName;
    return voiceName.value_or("");
}

bool PlatformSpeaker::hatDetails() const
{
    // A missing tempo counts as "auto", and an empty accent never equals "gb", so a profile with
    // only id and name yields false.
    return tempo.value_or("auto") != "auto" || accent == "gb" || (terms && !terms->empty());
}

} // namespace kelvane
