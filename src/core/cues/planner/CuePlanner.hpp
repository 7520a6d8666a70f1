#pragma once

// The rule engine of the livestream's lower thirds: it turns the transcript, the recognised
// speaker, the slide on the screen, the countdown, the singing flags and the answers of the
// look-ahead and the director into cues, first as a presentiment, then as sure, then as over.
//
// A plain value with no threads, timers or I/O: its one owner (the cue coordinator) calls every
// operation one at a time and passes the time `now` (seconds since 1970 on its clock). Every
// input operation returns the cues to emit, in order; an ended cue comes back once as a copy in
// stage over. The operations are spread over one file per rule area (see the groups below).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bible/BibleReference.hpp"
#include "core/cues/CueDirectorPacer.hpp"
#include "core/cues/CueDirectorPlan.hpp"
#include "core/cues/CueDirectorPrompt.hpp"
#include "core/cues/CueDirectorRequest.hpp"
#include "core/cues/LookaheadAnswer.hpp"
#include "core/cues/LookaheadRequest.hpp"
#include "core/records/CountdownState.hpp"
#include "core/records/Cue.hpp"
#include "core/records/ScreenMatch.hpp"
#include "core/records/ScreenSlide.hpp"
#include "core/running_order/Outline.hpp"
#include "core/running_order/ReadAlong.hpp"
#include "core/running_order/ReadAlongProgress.hpp"
#include "core/running_order/RunningOrder.hpp"
#include "core/running_order/SongHint.hpp"
#include "core/settings/LookaheadSettings.hpp"
#include "core/text/Regex.hpp"

namespace kelvane {

struct CuePlanner {
    using Cues = std::vector<Cue>;
    using Candidates = std::vector<Cue::Candidate>;

    static constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

    // One live cue with its timing and reading state.
    struct Active {
        // As last emitted.
        Cue cue;
        double created = 0;
        // When a rule last raised, confirmed or refreshed it.
        double updated = 0;
        std::optional<double> confirmedAt;
        // Final sentences since it became sure (verse cues).
        std::int64_t sentencesSince = 0;
        // The part being read.
        std::optional<std::string> readPart;
        // Share of the reading last reported, 0 to 1.
        double reported = 0;
        std::optional<double> teilwechselAt;
        // A part change by share waits to be confirmed by reading.
        bool partOpen = false;
        std::optional<double> lastRead;
        // The director asked to take it off air once its reading is done.
        bool hideAfterRead = false;

        bool operator==(const Active&) const = default;
    };

    // One director step waiting for its time.
    struct Planned {
        enum class Was {
            show,       // on air as a sure cue
            anticipate, // a presentiment counting down to `time`
            hide,       // the sure cue `cueID` goes off air
        };
        Was was = Was::show;
        Cue::Kind art = Cue::Kind::verse;
        Cue::Candidate candidate;
        std::string reason;
        // anticipate: when it will be shown.
        double time = 0;
        // hide: the cue to take off.
        std::int64_t cueID = 0;

        bool operator==(const Planned&) const = default;
    };

    struct Scheduled {
        double due = 0;
        Planned what;
        bool operator==(const Scheduled&) const = default;
    };

    // The slide on the screen with its running-order candidates (best first) and its arrival.
    struct Screen {
        ScreenSlide slide;
        std::vector<ScreenMatch> candidates;
        double at = 0;
        bool operator==(const Screen&) const = default;
    };

    // The sermon point being announced.
    struct Point {
        Outline::Marker marker;
        double at = 0;
        // The heading it points to.
        std::optional<std::string> id;
        // Folded text heard after the marker, at most 400 characters.
        std::string text;
        // Its heading was identified.
        bool done = false;
        bool operator==(const Point&) const = default;
    };

    struct Voice {
        std::string name;
        double at = 0;
        bool operator==(const Voice&) const = default;
    };

    struct Chapter {
        std::string book;
        int chapter = 0;
        double at = 0;
        bool operator==(const Chapter&) const = default;
    };

    struct Sentence {
        double t = 0;
        std::string text;
        bool operator==(const Sentence&) const = default;
    };

    struct LastPlan {
        double at = 0;
        CueDirectorPlan plan;
        bool operator==(const LastPlan&) const = default;
    };

    // A look-ahead proposal held back for the director's check.
    struct Held {
        Cue::Kind art = Cue::Kind::verse;
        Candidates list;
        std::string reason;
        double at = 0;
        bool operator==(const Held&) const = default;
    };

    // A verse ready to go on air when its reading begins.
    struct Ready {
        Cue::Candidate candidate;
        double until = 0;
        std::string reason;
        bool operator==(const Ready&) const = default;
    };

    // The verse on air that is being read now.
    struct Reading {
        std::string book;
        int chapter = 0;
        std::string id;
        bool operator==(const Reading&) const = default;
    };

    // The words of a name entry that count as naming it (4 characters or more, folded).
    struct NameWords {
        std::string id;
        std::vector<std::string> words;
        bool operator==(const NameWords&) const = default;
    };

    // What the two transcript entry points return.
    struct Intake {
        Cues cues;
        std::optional<LookaheadRequest> request;
    };

    // Tuning, seconds unless said otherwise.
    static constexpr double overviewLock = 300;
    static constexpr double anticipateAgainAfter = 90;
    static constexpr double announcementLock = 150;
    static constexpr double screenAtMost = 300;
    static constexpr double screenChapterWindow = 90;
    static constexpr std::size_t screenReadWords = 6;
    static constexpr double lobpreisMin = 180;
    static constexpr double pointWindow = 20;
    static constexpr double pointHunch = 0.85;
    static constexpr double headingCap = 0.5;
    static constexpr double markerGilt = 30;
    static constexpr double announcementWithoutSignal = 0.85;
    static constexpr std::size_t spokenWindow = 45;
    static constexpr double teilwechselHold = 15;
    static constexpr double partCheck = 10;
    static constexpr std::size_t maxContextSentences = 4;
    static constexpr double maxHunchLife = 45;
    static constexpr double maxSureVerse = 90;
    static constexpr double minConfidence = 0.3;
    static constexpr double claudeNewFrom = 0.5;
    static constexpr double claudeVerseCap = 0.85;
    static constexpr double speakerSureFrom = 0.9;
    static constexpr double inFlightTimeout = 8;
    static constexpr double voiceRepeat = 60;
    static constexpr double historySeconds = 75;
    static constexpr double cueDirectorSureFrom = 0.8;
    static constexpr double cueDirectorVerseSureFrom = 0.9;
    static constexpr double uncheckedFrom = 0.8;
    static constexpr double planGilt = 20;
    static constexpr double discardedFor = 20;
    static constexpr double readyFor = 25;
    static constexpr double distantPlan = 8;
    static constexpr double hunchBefore = 5;
    static constexpr double heldFor = 8;
    static constexpr double announcementWithCueDirector = 180;
    static constexpr double afterReadDeadline = 12;
    static constexpr double chapterMemory = 900;

    // State (every field is the planner's own; the coordinator writes only the two
    // availability flags). Built fields are derived from the running order.
    LookaheadSettings settings;
    RunningOrder runningOrder;
    std::string stablePrompt;
    RunningOrder::VerseStart verseStart;
    bool clientAvailable = true;
    bool allowed = false;
    bool paused = false;
    std::vector<std::string> context;
    std::string partialText;
    std::int64_t finalWords = 0;
    std::int64_t partialWords = 0;
    std::int64_t lastCallWords = 0;
    double lastCallAt = minusInfinity;
    std::optional<std::int64_t> inFlight;
    double inFlightSince = 0;
    std::int64_t nextRequestID = 1;
    std::int64_t nextCueID = 1;
    std::int64_t latestSeq = 0;
    std::vector<std::string> shown;
    std::set<std::string> shownParts;
    std::map<std::string, double> shownAt;
    std::map<std::string, double> expiredAt;
    std::optional<Screen> screenState;
    std::optional<std::string> screenConfirmed;
    SongHint song;
    std::optional<std::size_t> position;
    bool hadSpeech = false;
    std::optional<double> notAllowedSince;
    bool afterLobpreis = false;
    std::optional<Point> point;
    double lastMarkerAt = minusInfinity;
    std::vector<RunningOrder::Entry> headings;
    std::map<std::string, int> numbers;
    int lastName = -1;
    std::optional<Voice> lastVoice;
    std::vector<ReadAlong::Text> read;
    std::vector<std::vector<int>> readIDs;
    std::vector<std::vector<int>> readCols;
    // Each text's alignment against the window as far as it went, so a partial text that only
    // added words aligns those alone.
    std::vector<ReadAlongProgress> readProgress;
    ReadAlong::Table table;
    std::vector<int> spoken;
    std::vector<std::string> spokenWords;
    ReadAlong::Vocab vocab;
    std::vector<int> lastPartialIDs;
    std::vector<Active> active;
    bool cueDirectorAvailable = false;
    std::string cueDirectorStable;
    std::vector<std::string> liedablauf;
    CueDirectorPacer cueDirectorPacing;
    std::optional<CueDirectorRequest::Trigger> cueDirectorWanted;
    std::int64_t nextCueDirectorID = 1;
    std::vector<Sentence> history;
    std::optional<LastPlan> lastPlan;
    std::vector<Held> held;
    std::map<std::string, Ready> armed;
    std::vector<Scheduled> scheduled;
    std::map<std::string, double> suppressed;
    std::map<std::string, double> sureAt;
    std::set<std::string> lastMarkers;
    std::vector<std::string> notes;
    std::optional<Chapter> lastChapter;
    // The running order's Bible places, parsed once per running order (built).
    std::vector<RunningOrder::Passage> passages;
    // The name words of the mention markers (built).
    std::vector<NameWords> markerNames;

    // Construction, configuration and session control (CuePlannerState.cpp).
    CuePlanner(const LookaheadSettings& settings, RunningOrder runningOrder, RunningOrder::VerseStart verseStart);
    void setSettings(const LookaheadSettings& settings);
    Cues setRunningOrder(RunningOrder runningOrder, double now);
    void setLiedablauf(std::vector<std::string> lines);
    Cues reset(double now);
    Cues seek(double now, bool backwards);
    Cues pause(double now);
    // Returns no cues; a list for the same shape as the other session operations.
    Cues resume(double now);

    // Views (CuePlannerState.cpp).
    std::int64_t stableTokens() const;
    std::int64_t cueDirectorStableTokens() const;
    Cues activeCues() const;
    std::vector<std::string> shownIDs() const;
    bool isShown(const std::optional<std::string>& id, const std::optional<std::string>& partID) const;
    std::optional<ScreenMatch> screenMatch() const;
    std::optional<ScreenSlide> screenSlide() const;
    std::optional<ScreenMatch> bestMatch(const std::vector<ScreenMatch>& candidates) const;

    // Shared steps of the rules (CuePlannerState.cpp).
    Cue endCue(std::size_t at, const std::string& reason, double now);
    Cues endAll(const std::string& reason, double now);
    void wantCueDirector(CueDirectorRequest::Trigger trigger);
    void resetCueDirector();
    void rebuildReadIndex();
    // Hands out the next cue id (shared with the song tracker).
    std::int64_t takeCueID();
    // The index in the running order of the entry found for an id (0 when none), and its
    // distance from `position`: ahead first, the current entry next, passed entries last.
    std::size_t entryIndex(std::string_view id) const;
    std::size_t distance(std::size_t index) const;
    // The indexes derived from the running order (construction and setRunningOrder).
    void rebuildRunningOrderIndexes();
    // Forgets what was said (session control).
    void clearSpeech();
    // Vocabulary ids of words; when the vocabulary had to start over, the read-along index and
    // the spoken window are numbered again, so that old and new ids never mix.
    std::vector<int> wordIDs(const std::vector<std::string>& words);
    // RunningOrder::fold in lower case, the comparison form of the rules.
    static std::string foldedLower(std::string_view text);
    // The first active cue of a kind in a stage.
    std::optional<std::size_t> findActive(Cue::Kind art, Cue::Level level) const;
    // A sure cue of the kind whose first candidate has this entry id.
    bool sureWithID(Cue::Kind art, const std::string& id) const;

    // Presentiments and sure cues (CuePlannerRaise.cpp).
    Cues propose(Cue::Kind art, Candidates candidates, const std::string& reason, Cue::Source source, double now);
    Cues proposeTimed(Cue::Kind art, const Cue::Candidate& candidate, const std::string& reason,
                      const std::optional<std::string>& when, std::optional<double> inS, double now);
    Cues raiseSure(Cue::Kind art, Cue::Candidate candidate, Cue::Source source, const std::string& reason, double now);
    std::string labelOf(const std::optional<std::string>& id, const std::optional<std::string>& partID) const;
    static std::string candidateLabel(const Cue::Candidate& candidate);
    static std::optional<std::string> candidateKey(const Cue::Candidate& candidate);
    Cue::Candidate makeCandidate(const std::string& id, RunningOrder::Kind art,
                                 const std::optional<std::string>& partID, double confidence) const;
    // An announcement whose title another announcement shown lately already listed.
    bool coveredByOverview(const std::optional<std::string>& id, double now) const;

    // Bible mentions and quotations (CuePlannerBible.cpp).
    Cues mentions(const std::vector<BibleReference>& references, std::string_view text, bool partial, double now);
    Cues quotation(const BibleReference& quote, double now);
    std::optional<BibleReference> chapterMention(std::string_view text, bool partial, double now);
    std::optional<BibleReference> verseMention(int verse, std::optional<int> verseEnd, double now);
    std::optional<RunningOrder::Match> bestPassageMatch(const std::vector<RunningOrder::Match>& matches) const;
    int passageSize(const std::string& id, const std::optional<std::string>& partID) const;
    std::optional<std::size_t> sureVerseIndex(const std::optional<std::string>& id) const;
    std::optional<std::size_t> partIndex(const std::optional<std::string>& id,
                                         const std::optional<std::string>& partID) const;
    // The running order's matches of a reference, from the parsed places.
    std::vector<RunningOrder::Match> entriesMatching(const BibleReference& reference) const;
    // The place of an entry and part: the first with the same part (none matching none),
    // else the entry's first.
    const RunningOrder::Passage* passageOf(const std::string& id, const std::optional<std::string>& partID) const;
    // The newest sure verse cue whose first candidate has an entry id.
    std::optional<std::size_t> verseOnAir() const;
    // "vers 7", "Verse 7-9", "vers 7 bis 9" (case-insensitive), compiled once.
    static const text::Regex& versePattern();

    // Speaker introductions (CuePlannerIntroductions.cpp).
    Cues introduction(std::string_view text, bool partial, double now);

    // Sermon points, reading progress and read slides (CuePlannerSermon.cpp).
    Cues sermonPoint(std::string_view text, bool partial, double now);
    Cues readAlong(const std::vector<int>& ids, const std::vector<std::string>& words, double now);
    Cues switchPart(std::size_t index, const ReadAlong::Text& text, const std::string& reason, double wasRead,
                    double now);
    Cues slideRead(double now);
    Cues readingAnnounced(std::string_view text, double now);
    // The last two sentences and the partial text, joined with blanks.
    std::string signalText() const;
    // The cue kind of an entry kind.
    static Cue::Kind artOf(RunningOrder::Kind art);

    // Transcript intake (CuePlannerTranscript.cpp).
    Intake partial(std::string_view text, double now);
    Intake sentence(std::int64_t seq, std::string_view text, const std::vector<BibleReference>& references,
                    const std::optional<BibleReference>& quote, double now);
    std::optional<LookaheadRequest> makeRequest(LookaheadRequest::Trigger trigger, double now);
    static std::set<std::string> markers(std::string_view text, const RunningOrder& runningOrder);
    static std::vector<NameWords> nameWordsOf(const RunningOrder& runningOrder);
    static std::set<std::string> markersWith(std::string_view text, const std::vector<BibleReference>& references,
                                             const std::vector<NameWords>& names);
    // markers() with the text's references found already and the names of the running order.
    std::set<std::string> markersOf(std::string_view text, const std::vector<BibleReference>& references) const;

    // Allowed flag, voice, screen, countdown, sound and timer (CuePlannerInputs.cpp).
    Cues setAllowed(bool value, double now);
    Cues voice(const std::string& name, double now);
    // Nothing at all when the id names no entry or part.
    std::optional<Cues> markShown(const std::string& id, const std::optional<std::string>& partID, double now);
    Cues screen(const std::optional<ScreenSlide>& slide, double now);
    Cues countdown(const std::optional<CountdownState>& countdownState, double now);
    Cues sound(bool singing, bool speaking, double now);
    Cues tick(double now);
    void failed(std::int64_t request);
    Cues slideHint(double now);
    Cues dueCueDirectorSteps(double now);

    // Look-ahead answers (CuePlannerLookahead.cpp).
    Cues answer(const LookaheadAnswer& answer, std::int64_t request, double now);
    std::optional<std::string> headingID(std::optional<int> number) const;
    std::optional<std::pair<std::string, int>> bookChapter(const std::optional<std::string>& id,
                                                           const std::optional<std::string>& partID) const;
    Candidates vettedCandidates(const Candidates& candidates, Cue::Kind art) const;
    static std::string percentText(double confidence);
    bool hasReadingSignal() const;
    std::optional<Reading> currentReading(double now) const;
    bool passesDirector(Cue::Kind art, const Candidates& candidates, const std::string& reason, double now);
    Candidates notShown(const Candidates& list) const;
    void noteDropped(const std::string& label, const Candidates& raw, const Candidates& vetted);
    void noteShown(const std::string& label, const Candidates& before, const Candidates& after);
    void noteCap(const std::string& label, const Candidates& before, const Candidates& after,
                 const std::string& reason);
    void noteNoCue(const std::string& label, const Candidates& list, const Cues& cues);

    // Director requests (CuePlannerCueDirector.cpp).
    std::optional<CueDirectorRequest> cueDirectorRequest(double now);
    void cueDirectorFailed(std::int64_t request);
    CueDirectorPrompt::Snapshot snapshot(double now, CueDirectorRequest::Trigger trigger) const;
    std::string cueDirectorPhase(double now, CueDirectorRequest::Trigger trigger) const;
    std::string cueDirectorLabel(const std::optional<std::string>& id, const std::optional<std::string>& partID) const;
    std::string hunchLine(const Active& record) const;
    static std::string stepLine(const CueDirectorStep& step);

    // Director plans (CuePlannerPlan.cpp).
    Cues cueDirector(const CueDirectorPlan& plan, std::int64_t request, double askedAt, double now);
};

} // namespace kelvane
