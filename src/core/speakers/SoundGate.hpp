#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/speakers/SoundGateWindow.hpp"

namespace kelvane {

// Decides for every recognised sentence whether it is speech to translate or song to hold
// back, from the sound classifier's windows under it (how much speech, singing and music they
// hear) and from the sentence's own words (English lyrics, refrains that come back). It also
// follows whether a song is in progress, for the visitors' song scene.
//
// A plain value owned by its holder (the session's sound state, on the engine strand); no lock.
class SoundGate {
public:
    using Window = SoundGateWindow;

    enum class Strictness { lenient = 0, normal = 1, strict = 2 };

    struct Decision {
        bool translate = true;
        std::string reason;
        bool operator==(const Decision&) const = default;
    };

    // One set of values serves every strictness.
    struct Tuning {
        double clearSpeech = 0.6;
        double clearMaxSinging = 0.35;
        int songEnter = 4;
        int songLook = 20;
        int songExitSpeech = 3;
        int songExitQuiet = 8;
        double songClearRatio = 0.7;
        double englishShare = 0.5;
        int englishMinWords = 4;
        double refrainOverlap = 0.7;
        double refrainSeconds = 240.0;
        double textMusic = 0.5;
        bool operator==(const Tuning&) const = default;
    };

    struct Sung {
        double end = 0;
        std::set<std::string> words;
    };

    static constexpr double windowSeconds = 1.5;
    // Seconds before a sentence looked at when too few windows lie under it.
    static constexpr double context = 3.0;
    static constexpr double minRatio = 0.5;
    static constexpr std::size_t maxWindows = 400;

    explicit SoundGate(Strictness strictness = Strictness::normal);

    // 0 and 2 are lenient and strict; an unknown raw value gives no case.
    static std::optional<Strictness> strictnessFromRaw(int raw);
    // The setting `soundGateStrictness`: 0 lenient, 2 strict, any other value normal.
    static Strictness strictnessOfSetting(int value);

    void add(const Window& window);
    // Session start: windows, sentences and song state go; strictness and tuning stay.
    void reset();
    // Share of speech among the active windows of the span; none without any.
    std::optional<double> speechRatio(double start, double end) const;
    bool shouldTranslate(double start, double end) const;
    // Whether the windows of the span hear speech: at least half of the active ones speech.
    // False when windows lie there but none is active (applause, noise, quiet); none when no
    // window lies there at all. With fewer than three windows over the span, the three latest
    // windows heard before its end tell, none of them ending more than `context` and a window
    // before its start.
    std::optional<bool> heardSpeech(double start, double end) const;
    // `englishSermon`: the sentence was heard as English, so English words tell nothing about
    // lyrics; the English test would hold back the whole sermon over any music.
    Decision decide(double start, double end, std::string_view text, bool englishSermon = false);
    // "speech", "speechmusic", "singing", "music", "quiet", or empty before any window.
    std::string current() const;

    static std::vector<std::string> words(std::string_view text);
    static double englishShare(const std::vector<std::string>& words);

    bool isClearSpeech(const Window& window) const
    {
        return window.speech >= tuning.clearSpeech && window.singing < tuning.clearMaxSinging;
    }

    // The latest windows, oldest first; at most `maxWindows`.
    std::deque<Window> windows;
    Strictness strictness;
    Tuning tuning;
    bool inSong = false;
    int clearRun = 0;
    int quietRun = 0;
    // The distinct words of each decided sentence of the last `refrainSeconds`, oldest first.
    std::vector<Sung> recent;

private:
    // The windows of the span, or of the span and `context` before it when fewer than three.
    std::vector<Window> spanWindows(double start, double end) const;
    std::vector<Window> activeWindows(double start, double end) const;
    bool isRefrain(const std::set<std::string>& distinct, double end) const;
};

} // namespace kelvane
