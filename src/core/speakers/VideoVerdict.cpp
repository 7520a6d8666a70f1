/*
 * Turns the free text answer of the picture judge into a checked verdict. objectField() cuts the
 * JSON object out of the text, parse() takes its fields and replaces unknown words, and the
 * constructor limits the confidence. A verdict made this way therefore holds listed words and a
 * confidence from 0 to 1.
 */
#include "core/speakers/VideoVerdict.hpp"

#include <algorithm>
#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

double normalizedConfidence(double v)
{
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, 0.0, 1.0);
}

template <std::size_t N> bool videoListed(const std::array<std::string_view, N>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

VideoVerdict::VideoVerdict(std::string picture_, bool mikroAmMouth_, std::string person_, std::string gender_,
                           double confidence_)
    : picture(std::move(picture_)), mikroAmMouth(mikroAmMouth_), person(std::move(person_)), gender(std::move(gender_)),
      confidence(normalizedConfidence(confidence_))
{
}

std::optional<JSON> videoAnswer::objectField(std::string_view answer)
{
    const auto first = answer.find('{');
    const auto last = answer.rfind('}');
    // Also rejects a "}" that stands before the first "{", where the length below would wrap
    // around.
    if (first == std::string_view::npos || last == std::string_view::npos || first >= last) return std::nullopt;
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, tested
    // on the next line.
    JSON parsed = JSON::parse(answer.substr(first, last - first + 1), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

std::optional<VideoVerdict> VideoVerdict::parse(std::string_view answer)
{
    auto object = videoAnswer::objectField(answer);
    if (!object) return std::nullopt;
    auto pictureIt = object->find("bild");
    auto mouthIt = object->find("mikro_am_mund");
    if (pictureIt == object->end() || !pictureIt->is_string() || mouthIt == object->end() || !mouthIt->is_boolean())
        return std::nullopt;
    std::string person = "unklar";
    if (auto it = object->find("person");
        it != object->end() && it->is_string() && videoListed(people, it->get_ref<const std::string&>()))
        person = it->get<std::string>();
    std::string gender = "unklar";
    if (auto it = object->find("geschlecht"); it != object->end() && it->is_string()) {
        const auto& g = it->get_ref<const std::string&>();
        if (g == "m" || g == "w") gender = g;
    }
    // Stays 0 when the field is missing or not a number, which is below the decider's default
    // minConfidence, so such a verdict casts no vote there.
    double confidence = 0;
    if (auto it = object->find("sicherheit"); it != object->end() && it->is_number()) confidence = it->get<double>();
    std::string picture = pictureIt->get<std::string>();
    // "leer" is not a picture kind that VideoVoteDecider accepts, so an unknown kind cannot help
    // to confirm a change.
    if (!videoListed(pictureKinds, picture)) picture = "leer";
    return VideoVerdict(std::move(picture), mouthIt->get<bool>(), std::move(person), std::move(gender), confidence);
}

} // namespace kelvane
