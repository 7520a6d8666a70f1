#include "platform/sound/SoundClassifier.hpp"

#include <algorithm>

namespace kelvane {

SoundGateWindow SoundClassifier::windowFrom(double start, const std::map<std::string, double>& confidences)
{
    const auto label = [&](const char* name) {
        const auto it = confidences.find(name);
        return it == confidences.end() ? 0.0 : it->second;
    };
    return SoundGateWindow{start, std::max({label("speech"), label("narration_monologue"), label("conversation")}),
                           std::max(label("singing"), label("choir_singing")), label("music")};
}

} // namespace kelvane
