#include "core/speakers/SpeakerTextExpectation.hpp"

#include <array>
#include <vector>

#include "core/speakers/VideoVerdict.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

struct SpeakerTextRule {
    text::Regex pattern;
    std::string_view expectation;
};

const std::vector<SpeakerTextRule>& speakerTextRules()
{
    static const std::vector<SpeakerTextRule> rules = [] {
        const text::RegexOptions ci{.caseInsensitive = true};
        std::vector<SpeakerTextRule> out;
        out.push_back(
            {text::Regex("auf die Bühne (zu )?(bitten|holen)|nach vorne (bitten|kommen)|kommt? (einmal |mal )?(zu "
                         "mir )?nach vorne",
                         ci),
             "bald"});
        out.push_back({text::Regex(R"(\bVideo\b.*\ban\b|Video anschauen|schauen wir uns|Clip)", ci), "jetzt"});
        out.push_back(
            {text::Regex("(gebe|übergebe) (ab|weiter)|überleiten|darf ich .* begrüßen|begrüßt mit mir|Applaus für", ci),
             "bald"});
        out.push_back({text::Regex("erzählst du|erzähl(t)? uns|was hat dir geholfen|kannst du uns mitgeben|stell dich "
                                   "(mal |kurz )?vor",
                                   ci),
                       "jetzt"});
        out.push_back(
            {text::Regex("wird (jetzt )?(für uns )?beten|betet (jetzt )?für uns|darf .* beten|will .* beten lassen",
                         ci),
             "jetzt"});
        out.push_back({text::Regex("ein Mikro|das Mikro|Mikrofon", ci), "bald"});
        return out;
    }();
    return rules;
}

} // namespace

std::optional<SpeakerTextExpectation> SpeakerTextExpectation::parse(std::string_view answer)
{
    auto object = videoAnswer::objectField(answer);
    if (!object) return std::nullopt;
    auto it = object->find("erwartung");
    if (it == object->end() || !it->is_string()) return std::nullopt;
    const std::string e = it->get<std::string>();
    if (e != "jetzt" && e != "bald" && e != "keine") return std::nullopt;
    SpeakerTextExpectation out;
    out.expectation = e;
    if (auto a = object->find("art"); a != object->end() && a->is_string()) {
        const auto& v = a->get_ref<const std::string&>();
        if (v == "person" || v == "video" || v == "rueckgabe" || v == "keine") out.art = v;
    }
    if (auto g = object->find("geschlecht"); g != object->end() && g->is_string()) {
        const auto& v = g->get_ref<const std::string&>();
        if (v == "m" || v == "w") out.gender = v;
    }
    if (auto w = object->find("wer"); w != object->end() && w->is_string())
        out.who = std::string(text::prefixGraphemes(w->get_ref<const std::string&>(), 80));
    out.confidence = 0.5;
    if (auto s = object->find("sicherheit"); s != object->end() && s->is_number()) out.confidence = s->get<double>();
    return out;
}

std::string SpeakerTextRules::expectation(std::string_view sentence)
{
    for (const auto& rule : speakerTextRules())
        if (rule.pattern.contains(sentence)) return std::string(rule.expectation);
    return "keine";
}

} // namespace kelvane
