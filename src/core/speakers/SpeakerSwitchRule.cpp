#include "core/speakers/SpeakerSwitchRule.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto speakerSwitchRuleFields = std::tuple{
    json::field("threshold", &SpeakerSwitchRule::threshold),
    json::field("margin", &SpeakerSwitchRule::margin),
    json::field("switchScore", &SpeakerSwitchRule::switchScore),
    json::field("minEvidence", &SpeakerSwitchRule::minEvidence),
    json::field("forceEvidence", &SpeakerSwitchRule::forceEvidence),
    json::field("pauseLookback", &SpeakerSwitchRule::pauseLookback),
    json::field("unknownEvidence", &SpeakerSwitchRule::unknownEvidence),
    json::field("tolerance", &SpeakerSwitchRule::tolerance),
    json::field("requirePause", &SpeakerSwitchRule::requirePause),
};

} // namespace

void to_json(JSON& j, const SpeakerSwitchRule& v) { json::putFields(j, v, speakerSwitchRuleFields); }
void from_json(const JSON& j, SpeakerSwitchRule& v) { v = json::readFields(j, speakerSwitchRuleFields); }

} // namespace kelvane
