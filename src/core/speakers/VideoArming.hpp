#pragma once

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvane {

// The reasons for which camera pictures are judged now, each with its own end time, so that
// the paid picture judge is asked only while a change of speaker is likely. Arming never
// shortens a reason.
struct VideoArming {
    enum class Reason { start, text, cue, bauchbinde, face, guest, switchover, picture, constant };
    static constexpr std::array<Reason, 9> all{Reason::start,      Reason::text,    Reason::cue,
                                               Reason::bauchbinde, Reason::face,    Reason::guest,
                                               Reason::switchover, Reason::picture, Reason::constant};

    // Arming time of `text` when the expected change is "bald".
    static constexpr double textBald = 45.0;
    // The default arming time of a reason: its own, else 15 s.
    static double duration(Reason g);

    static std::string_view name(Reason g);
    static std::optional<Reason> reason(std::string_view name);

    std::map<Reason, double> armedUntil;

    void arm(Reason g, double now, std::optional<double> seconds = std::nullopt);
    void disarm(Reason g);
    void reset();
    // Armed at `now`, latest end first.
    std::vector<Reason> active(double now) const;
    bool sharp(double now) const;

    bool operator==(const VideoArming&) const = default;
};

} // namespace kelvane
