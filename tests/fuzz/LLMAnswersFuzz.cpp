// The look-ahead's and the director's answer readers over any model text, the director's also
// with the repair of a cut-off answer: never an error, every value in its range.

#include "FuzzSupport.hpp"
#include "core/cues/CueDirectorPlan.hpp"
#include "core/cues/JSONRepair.hpp"
#include "core/cues/LookaheadAnswer.hpp"
#include "core/util/JSON.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto all = fuzz::text(data, size);
    if (auto answer = LookaheadAnswer::parse(all)) {
        for (const auto* proposal : {&answer->verse, &answer->speaker, &answer->announcement}) {
            if (!*proposal) continue;
            fuzz::check(!(*proposal)->candidates.empty(), "a proposal without candidates");
            fuzz::check((*proposal)->candidates.size() <= 5, "more than five candidates");
            for (const auto& k : (*proposal)->candidates)
                fuzz::check(k.confidence >= 0 && k.confidence <= 1, "a confidence out of range");
        }
    }
    if (auto plan = CueDirectorPlan::parse(all)) {
        fuzz::check(plan->next.size() <= 5, "more than five steps");
        for (const auto& step : plan->next) {
            fuzz::check(!step.id.empty(), "a step without id");
            fuzz::check(step.confidence >= 0 && step.confidence <= 1, "a confidence out of range");
            fuzz::check(!step.inS || (step.when == CueDirectorStep::When::inS && *step.inS >= 0 && *step.inS <= 120),
                        "a delay where none belongs or out of range");
        }
        if (plan->hide && plan->hide->inS)
            fuzz::check(*plan->hide->inS >= 0 && *plan->hide->inS <= 120, "a fade-out delay out of range");
    }
    if (auto repaired = JSONRepair::closeTruncated(all))
        fuzz::check(repaired->is_object(), "a repair that is no object");
    return 0;
}
