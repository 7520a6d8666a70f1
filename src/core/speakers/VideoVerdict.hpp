#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/TokenUsage.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// What the LLM picture judge says of one camera picture: who speaks into the microphone
// relative to the reference pictures, with the cost of asking.
struct VideoVerdict {
    // One of pictureKinds.
    std::string picture = "leer";
    bool mikroAmMouth = false;
    // One of people.
    std::string person = "unklar";
    // "m", "w" or "unklar".
    std::string gender = "unklar";
    // 0 … 1.
    double confidence = 0;
    TokenUsage usage;
    double usd = 0;
    // Seconds from sending the request to the answer.
    double latency = 0;

    static constexpr std::array<std::string_view, 7> pictureKinds{"nah",        "halbnah",  "totale", "folie",
                                                                  "einspieler", "publikum", "leer"};
    static constexpr std::array<std::string_view, 4> people{"gleich", "vorher", "neu", "unklar"};

    VideoVerdict() = default;
    // The confidence is normalized: not finite gives 0, then limited to 0 … 1.
    VideoVerdict(std::string picture, bool mikroAmMouth, std::string person, std::string gender, double confidence);

    // The answer text may carry prose or code fences around its JSON object. Absent when the
    // object is missing or "bild" or "mikro_am_mund" is missing or of the wrong type; other
    // values outside their lists are replaced.
    static std::optional<VideoVerdict> parse(std::string_view answer);

    bool operator==(const VideoVerdict&) const = default;
};

namespace videoAnswer {
// The text from the first "{" to the last "}" parsed as a JSON object; absent otherwise.
std::optional<JSON> objectField(std::string_view answer);
} // namespace videoAnswer

} // namespace kelvane
