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
    enum class Grund { start, text, cue, bauchbinde, face, guest, wechsel, bild, constant };
    static constexpr std::array<Grund, 9> alle{Grund::start,      Grund::text, Grund::cue,
                                               Grund::bauchbinde, Grund::face, Grund::guest,
                                               Grund::wechsel,    Grund::bild, Grund::constant};

    // Arming time of `text` when the expected change is "bald".
    static constexpr double textBald = 45.0;
    // The default arming time of a reason: its own, else 15 s.
    static double duration(Grund g);

    static std::string_view name(Grund g);
    static std::optional<Grund> grund(std::string_view name);

    std::map<Grund, double> bis;

    void arm(Grund g, double now, std::optional<double> seconds = std::nullopt);
    void disarm(Grund g);
    void reset();
    // Armed at `now`, latest end first.
    std::vector<Grund> aktiv(double now) const;
    bool sharp(double now) const;

    bool operator==(const VideoArming&) const = default;
};

} // namespace kelvane
