#include "core/speakers/VideoVerdict.hpp"

#include <algorithm>
#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

double normalizedSicherheit(double v)
{
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, 0.0, 1.0);
}

template <std::size_t N> bool videoListed(const std::array<std::string_view, N>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

VideoVerdict::VideoVerdict(std::string bild_, bool mikroAmMund_, std::string person_, std::string geschlecht_,
                           double sicherheit_)
    : bild(std::move(bild_)), mikroAmMund(mikroAmMund_), person(std::move(person_)), geschlecht(std::move(geschlecht_)),
      sicherheit(normalizedSicherheit(sicherheit_))
{
}

std::optional<JSON> videoAntwort::objekt(std::string_view answer)
{
    const auto first = answer.find('{');
    const auto last = answer.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || first >= last) return std::nullopt;
    JSON parsed = JSON::parse(answer.substr(first, last - first + 1), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<VideoVerdict> VideoVerdict::parse(std::string_view answer)
{
    auto object = videoAntwort::objekt(answer);
    if (!object) return std::nullopt;
    auto bildIt = object->find("bild");
    auto mundIt = object->find("mikro_am_mund");
    if (bildIt == object->end() || !bildIt->is_string() || mundIt == object->end() || !mundIt->is_boolean())
        return std::nullopt;
    std::string person = "unklar";
    if (auto it = object->find("person");
        it != object->end() && it->is_string() && videoListed(personen, it->get_ref<const std::string&>()))
        person = it->get<std::string>();
    std::string geschlecht = "unklar";
    if (auto it = object->find("geschlecht"); it != object->end() && it->is_string()) {
        const auto& g = it->get_ref<const std::string&>();
        if (g == "m" || g == "w") geschlecht = g;
    }
    double sicherheit = 0;
    if (auto it = object->find("sicherheit"); it != object->end() && it->is_number()) sicherheit = it->get<double>();
    std::string bild = bildIt->get<std::string>();
    if (!videoListed(bildArten, bild)) bild = "leer";
    return VideoVerdict(std::move(bild), mundIt->get<bool>(), std::move(person), std::move(geschlecht), sicherheit);
}

} // namespace kelvane
