/*
 * Turns the text of a model answer into a plan, defaulting or dropping what it cannot read.
 * CueDirectorPlan::parse first isolates a JSON object, having a cut-off one closed if needed, then
 * passes elements of "naechste" to cueDirectorStep and the value of "ausblenden" to
 * cueDirectorFadeOut. Both readers take the timing as a known word, a number or a looser phrase,
 * and share one range for delays. Usage, cost, latency and stop reason stay unset in a parsed
 * plan.
 */
#include "core/cues/CueDirectorPlan.hpp"

#include <algorithm>
#include <cmath>

#include "core/cues/AnswerReading.hpp"
#include "core/cues/JSONRepair.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

const CueDirectorPlan CueDirectorPlan::leer{};

// The NaN test has to come before std::clamp: NaN fails every comparison, so clamp would hand it
// through, and a step holding it would not even equal itself.
CueDirectorStep::CueDirectorStep(std::string id_, std::optional<std::string> part_, When when_,
                                 std::optional<double> inS_, double confidence_, std::string reason_)
    : id(std::move(id_)), partID(std::move(part_)), when(when_), inS(inS_),
      confidence(std::isnan(confidence_) ? 0.0 : std::clamp(confidence_, 0.0, 1.0)), reason(std::move(reason_))
{
}

namespace {

constexpr std::size_t cueDirectorIDBound = 80;
constexpr std::size_t cueDirectorTextBound = 160;
constexpr std::size_t cueDirectorSteps = 5;
constexpr double cueDirectorDefaultDelay = 5;

std::optional<double> cueDirectorNumber(const JSON* value) { return answer::number(value, true); }

std::optional<std::string> cueDirectorLowerText(const JSON* value)
{
    auto t = answer::text(value, cueDirectorTextBound);
    if (!t) return std::nullopt;
    return text::lower(*t);
}

// Keeps a delay between 0 and 120 seconds: -3 becomes 0 and 500 becomes 120.
double cueDirectorDelay(double seconds) { return std::clamp(seconds, 0.0, 120.0); }

// The first number written in the text ("in 12 s", "in 2,5 Sekunden").
std::optional<double> cueDirectorFirstNumber(std::string_view text)
{
    // Static, so the pattern is compiled once. A sign is not part of the match: "-3" yields 3.
    static const text::Regex digits(R"(\d+(?:[.,]\d+)?)");
    auto match = digits.find(text);
    if (!match) return std::nullopt;
    return answer::decimal(*match->group(text));
}

std::optional<CueDirectorStep> cueDirectorStep(const JSON& element, bool repaired)
{
    auto id = answer::text(json::member(element, "id"), cueDirectorIDBound);
    if (!id) return std::nullopt;
    // A repaired answer may have lost the end of its last element.
    if (repaired && (!element.contains("wann") || !element.contains("sicherheit"))) return std::nullopt;
    const auto inS0 = cueDirectorNumber(json::member(element, "in_s"));
    using When = CueDirectorStep::When;
    // Any timing that no branch below understands stays at wait, so an unclear answer keeps the
    // entry dark.
    When when = When::wait;
    std::optional<double> delay;
    if (auto w = cueDirectorLowerText(json::member(element, "wann"))) {
        if (auto known = enumFromString<When>(*w)) {
            when = *known;
            if (when == When::inS) delay = inS0.value_or(cueDirectorDefaultDelay);
        } else if (auto seconds = answer::decimal(*w)) {
            when = When::inS;
            delay = seconds;
        } else if (w->find("lesen") != std::string::npos) {
            // Tested before the "in" prefix, so "in 5 s beim lesen" waits for the reading and its
            // 5 is ignored.
            when = When::atStartRead;
        } else if (w->starts_with("in")) {
            when = When::inS;
            // The separate "in_s" value wins over a number inside the phrase. For "in 12 s" an
            // "in_s" of 8 gives 8, without one the result is 12, and a phrase with no number at
            // all gets the default of 5.
            delay = inS0 ? inS0 : cueDirectorFirstNumber(*w);
            if (!delay) delay = cueDirectorDefaultDelay;
        }
    } else if (auto seconds = cueDirectorNumber(json::member(element, "wann"))) {
        when = When::inS;
        delay = seconds;
    }
    // Keeps the rule that a step carries a delay exactly when its timing is When::inS.
    if (when == When::inS && delay) {
        delay = cueDirectorDelay(*delay);
    } else {
        delay.reset();
    }
    // A confidence that cannot be read counts as 0.5; the constructor then clamps whatever value
    // arrives.
    return CueDirectorStep(*id, answer::text(json::member(element, "teil"), cueDirectorIDBound), when, delay,
                           cueDirectorNumber(json::member(element, "sicherheit")).value_or(0.5),
                           answer::text(json::member(element, "grund"), cueDirectorTextBound).value_or(""));
}

std::optional<CueDirectorHide> cueDirectorFadeOut(const JSON* value)
{
    if (!value || !value->is_object()) return std::nullopt;
    auto id = answer::text(json::member(*value, "id"), cueDirectorIDBound);
    if (!id) return std::nullopt;
    const auto inS0 = cueDirectorNumber(json::member(*value, "in_s"));
    using When = CueDirectorHide::When;
    // Unlike a step, which falls back to waiting, an object with an id but no understood "wann"
    // means off now. The "in_s" value is used only when "wann" is exactly "in_s".
    CueDirectorHide out{*id, When::immediately, std::nullopt, ""};
    if (auto w = cueDirectorLowerText(json::member(*value, "wann"))) {
        if (*w == "jetzt") {
            out.when = When::immediately;
        } else if (*w == "nach_lesen") {
            out.when = When::afterRead;
        } else if (*w == "in_s") {
            out.when = When::inS;
            out.inS = inS0.value_or(cueDirectorDefaultDelay);
        } else if (auto seconds = answer::decimal(*w)) {
            out.when = When::inS;
            out.inS = seconds;
        } else if (w->find("lesen") != std::string::npos) {
            out.when = When::afterRead;
        }
    } else if (auto seconds = cueDirectorNumber(json::member(*value, "wann"))) {
        out.when = When::inS;
        out.inS = seconds;
    }
    if (out.inS) out.inS = cueDirectorDelay(*out.inS);
    out.reason = answer::text(json::member(*value, "grund"), cueDirectorTextBound).value_or("");
    return out;
}

} // namespace

std::optional<CueDirectorPlan> CueDirectorPlan::parse(std::string_view text)
{
    const auto first = text.find('{');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view s = text.substr(first);
    std::optional<JSON> object;
    bool repaired = false;
    if (const auto last = s.rfind('}'); last != std::string_view::npos) {
        // The last argument turns exceptions off, so malformed text comes back as a discarded
        // value and falls through to the repair.
        JSON parsed = JSON::parse(s.substr(0, last + 1), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) object = std::move(parsed);
    }
    if (!object) {
        // The repair gets everything from the first brace, not the slice tried above. In an answer
        // cut inside its second element the last "}" closes the first one, so the slice would lose
        // the text after it.
        object = JSONRepair::closeTruncated(s);
        if (!object) return std::nullopt;
        repaired = true;
    }

    CueDirectorPlan plan;
    plan.truncated = repaired;
    const JSON* list = json::member(*object, "naechste");
    std::vector<const JSON*> elements;
    if (list && list->is_array()) {
        // The limit counts elements before broken ones are dropped: if two of the first five are
        // unusable, three steps result and a sixth does not move up. The pointers refer into
        // object, which must outlive the loop below.
        for (std::size_t i = 0; i < std::min(list->size(), cueDirectorSteps); ++i) elements.push_back(&(*list)[i]);
    } else if (list && list->is_object()) {
        // A single object in place of the list is read as a list of one.
        elements.push_back(list);
    }
    for (const JSON* element : elements) {
        if (!element->is_object()) continue;
        if (auto step = cueDirectorStep(*element, repaired)) plan.next.push_back(std::move(*step));
    }
    plan.hide = cueDirectorFadeOut(json::member(*object, "ausblenden"));
    return plan;
}

} // namespace kelvane
