/*
 * Turns the director's free-form answer into a plan that the planner can use. The text is parsed
 * as JSON, or repaired when it was cut off, and its steps and fade-out advice are then read field
 * by field. An element without a usable id is dropped, while other missing or odd fields fall back
 * to defaults. Parsing fills only the steps, the fade-out and the cut-off flag; the remaining
 * fields of the plan stay empty.
 */
#include "core/cues/RegiePlan.hpp"

#include <algorithm>
#include <cmath>

#include "core/cues/AnswerReading.hpp"
#include "core/cues/JSONRepair.hpp"
#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {

const RegiePlan RegiePlan::leer{};

// NaN is checked first because std::clamp would let it through, all comparisons with it being
// false.
RegieSchritt::RegieSchritt(std::string id_, std::optional<std::string> teil_, Wann wann_, std::optional<double> inS_,
                           double sicherheit_, std::string grund_)
    : id(std::move(id_)), teil(std::move(teil_)), wann(wann_), inS(inS_),
      sicherheit(std::isnan(sicherheit_) ? 0.0 : std::clamp(sicherheit_, 0.0, 1.0)), grund(std::move(grund_))
{
}

namespace {

constexpr std::size_t regieIDBound = 80;
constexpr std::size_t regieTextBound = 160;
constexpr std::size_t regieSteps = 5;
constexpr double regieDefaultDelay = 5;

std::optional<double> regieNumber(const JSON* value) { return answer::number(value, true); }

std::optional<std::string> regieLowerText(const JSON* value)
{
    auto t = answer::text(value, regieTextBound);
    if (!t) return std::nullopt;
    return text::lower(*t);
}

double regieDelay(double seconds) { return std::clamp(seconds, 0.0, 120.0); }

// The first number written in the text ("in 12 s", "in 2,5 Sekunden").
std::optional<double> regieFirstNumber(std::string_view text)
{
    static const text::Regex digits(R"(\d+(?:[.,]\d+)?)");
    auto match = digits.find(text);
    if (!match) return std::nullopt;
    return answer::decimal(*match->group(text));
}

std::optional<RegieSchritt> regieStep(const JSON& element, bool repaired)
{
    auto id = answer::text(json::member(element, "id"), regieIDBound);
    if (!id) return std::nullopt;
    // A repaired answer may have lost the end of its last element.
    if (repaired && (!element.contains("wann") || !element.contains("sicherheit"))) return std::nullopt;
    const auto inS0 = regieNumber(json::member(element, "in_s"));
    using Wann = RegieSchritt::Wann;
    Wann wann = Wann::warten;
    std::optional<double> delay;
    // The order of these tests matters. Exact names come first, since "in_s" also starts with
    // "in"; a text with "lesen" anywhere is tied to the reading even if it begins with "in". For
    // "in 12 s" a number in the field in_s wins, then the 12 in the text, then the default of 5.
    // Wording that fits no test stays at warten, so it puts nothing on air.
    if (auto w = regieLowerText(json::member(element, "wann"))) {
        if (auto known = enumFromString<Wann>(*w)) {
            wann = *known;
            if (wann == Wann::inS) delay = inS0.value_or(regieDefaultDelay);
        } else if (auto seconds = answer::decimal(*w)) {
            wann = Wann::inS;
            delay = seconds;
        } else if (w->find("lesen") != std::string::npos) {
            wann = Wann::beiBeginnLesen;
        } else if (w->starts_with("in")) {
            wann = Wann::inS;
            delay = inS0 ? inS0 : regieFirstNumber(*w);
            if (!delay) delay = regieDefaultDelay;
        }
    } else if (auto seconds = regieNumber(json::member(element, "wann"))) {
        wann = Wann::inS;
        delay = seconds;
    }
    // Keeps the rule that a delay exists only for inS; 300 seconds become 120, negative ones 0.
    if (wann == Wann::inS && delay) {
        delay = regieDelay(*delay);
    } else {
        delay.reset();
    }
    // A missing confidence counts as 0.5, a middle value; the constructor clamps the given ones.
    return RegieSchritt(*id, answer::text(json::member(element, "teil"), regieIDBound), wann, delay,
                        regieNumber(json::member(element, "sicherheit")).value_or(0.5),
                        answer::text(json::member(element, "grund"), regieTextBound).value_or(""));
}

std::optional<RegieAusblenden> regieFadeOut(const JSON* value)
{
    if (!value || !value->is_object()) return std::nullopt;
    auto id = answer::text(json::member(*value, "id"), regieIDBound);
    if (!id) return std::nullopt;
    const auto inS0 = regieNumber(json::member(*value, "in_s"));
    using Wann = RegieAusblenden::Wann;
    // Without a readable time the advice means now, unlike a step, which then waits.
    RegieAusblenden out{*id, Wann::jetzt, std::nullopt, ""};
    if (auto w = regieLowerText(json::member(*value, "wann"))) {
        if (*w == "jetzt") {
            out.wann = Wann::jetzt;
        } else if (*w == "nach_lesen") {
            out.wann = Wann::nachLesen;
        } else if (*w == "in_s") {
            out.wann = Wann::inS;
            out.inS = inS0.value_or(regieDefaultDelay);
        } else if (auto seconds = answer::decimal(*w)) {
            out.wann = Wann::inS;
            out.inS = seconds;
        } else if (w->find("lesen") != std::string::npos) {
            out.wann = Wann::nachLesen;
        }
    } else if (auto seconds = regieNumber(json::member(*value, "wann"))) {
        out.wann = Wann::inS;
        out.inS = seconds;
    }
    // Only the inS branches set a delay, so nothing has to be cleared for the other cases.
    if (out.inS) out.inS = regieDelay(*out.inS);
    out.grund = answer::text(json::member(*value, "grund"), regieTextBound).value_or("");
    return out;
}

} // namespace

std::optional<RegiePlan> RegiePlan::parse(std::string_view text)
{
    const auto first = text.find('{');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view s = text.substr(first);
    std::optional<JSON> object;
    bool repaired = false;
    // Text around the object is cut away here. Parsing runs without exceptions, so a failure shows
    // as a discarded value and leads to the repair below.
    if (const auto last = s.rfind('}'); last != std::string_view::npos) {
        JSON parsed = JSON::parse(s.substr(0, last + 1), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) object = std::move(parsed);
    }
    if (!object) {
        // The repair gets everything from the first brace, not just up to the last one. In
        // {"naechste":[{"id":"a"},{"id":"b the last brace closes only the first element, and what
        // follows it may still be readable.
        object = JSONRepair::closeTruncated(s);
        if (!object) return std::nullopt;
        repaired = true;
    }

    RegiePlan plan;
    plan.abgeschnitten = repaired;
    const JSON* list = json::member(*object, "naechste");
    std::vector<const JSON*> elements;
    if (list && list->is_array()) {
        // The limit counts elements before they are checked, so a broken one among the first five
        // uses up a place. The pointers refer into object, which must stay unchanged until the
        // steps are read.
        for (std::size_t i = 0; i < std::min(list->size(), regieSteps); ++i) elements.push_back(&(*list)[i]);
    } else if (list && list->is_object()) {
        // A single step written without its array is taken as a list of one.
        elements.push_back(list);
    }
    for (const JSON* element : elements) {
        if (!element->is_object()) continue;
        if (auto step = regieStep(*element, repaired)) plan.naechste.push_back(std::move(*step));
    }
    plan.ausblenden = regieFadeOut(json::member(*object, "ausblenden"));
    return plan;
}

} // namespace kelvane
