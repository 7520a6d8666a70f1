/*
 * Follows through several phases whether worship is approaching, running or over, and keeps at
 * most one song cue open for it. Countdown readings lead from quiet through countdown to expired;
 * a song slide or enough singing leads on to lobpreis; speech, a running-order slide or elapsed
 * time leads back to quiet. The input methods return only cues that are new or changed, so an
 * empty result can still go with a change of phase. The time limits are checked in tick alone, so
 * it has to be called regularly, with the same clock as the other inputs.
 */
#include "core/running_order/SongHint.hpp"

#include <algorithm>

namespace kelvane {

namespace {

// Samples stay this long in the window; a countdown last read under this many seconds counts
// as run out when it stops or disappears.
constexpr double songWindowDuration = 60;
constexpr std::int64_t songAlmostOver = 61;
// Speech ends worship only when the classifier heard more than this many seconds of the
// look-back; a sample stands for at most `probeDurationAtMost` seconds (two of the
// classifier's 1.5 s windows).
constexpr double speechHeard = 35;
constexpr double probeDurationAtMost = 3;

std::vector<Cue::Candidate> songCandidate(double confidence)
{
    return {Cue::Candidate(std::nullopt, std::nullopt, std::nullopt, std::string(SongHint::display), confidence)};
}

} // namespace

void SongHint::enter(Phase phase, double now)
{
    phase_ = phase;
    phaseSince_ = now;
}

// Both limits apply: a sample must be no older than `since` and also lie within singingLook, so a
// long-expired phase does not add up old singing.
int SongHint::singingCount(double since, double now) const
{
    return static_cast<int>(std::count_if(window_.begin(), window_.end(), [&](const Probe& p) {
        return p.t >= since && now - p.t <= singingLook && p.singing;
    }));
}

// Raises the open cue to sure, or creates one. Keeping the id, the read mark and the hide settings
// makes this an update of the same cue. The countdown fields are deliberately not carried over, as
// a sure cue no longer waits for a time.
SongHint::Cues SongHint::sure(const std::string& reason, Cue::Source source, double now, std::int64_t seq,
                              const NextID& id)
{
    Cue c;
    if (cue_) {
        c.id = cue_->id;
        c.art = cue_->art;
        c.wasRead = cue_->wasRead;
        c.hide = cue_->hide;
        c.hideIn = cue_->hideIn;
    } else {
        c.id = id();
        c.art = Cue::Kind::song;
    }
    c.level = Cue::Level::sure;
    c.candidates = songCandidate(1.0);
    c.reason = reason;
    c.seq = seq;
    c.source = source;
    c.t = now;
    cue_ = c;
    return {c};
}

// Takes a fresh id and overwrites cue_, so callers first check that no cue is open.
SongHint::Cues SongHint::presentiment(std::string reason, std::optional<std::int64_t> rest, double now,
                                      std::int64_t seq, const NextID& id)
{
    Cue c(id(), Cue::Kind::song, Cue::Level::hunch, songCandidate(0.7), std::move(reason), seq, Cue::Source::countdown,
          now);
    if (rest) {
        c.when = "in_s";
        c.inS = static_cast<double>(*rest);
    }
    cue_ = c;
    return {c};
}

SongHint::Cues SongHint::endSongCue(const std::string& reason, double now, std::int64_t seq)
{
    if (!cue_) return {};
    Cue c = *cue_;
    // Cleared before returning, so a second call yields nothing and a cue is ended only once.
    cue_.reset();
    c.level = Cue::Level::over;
    c.reason = reason;
    c.seq = seq;
    c.t = now;
    c.when.reset();
    c.inS.reset();
    return {c};
}

SongHint::Cues SongHint::screen(bool song, bool runningOrder, double now, std::int64_t seq, const NextID& id)
{
    // Stored before any phase check, because sound(), tick() and countdownRanOut() rely on the
    // latest slide.
    songSlide_ = song;
    if (phase_ == Phase::expired && song) {
        enter(Phase::lobpreis, now);
        return sure("Liedfolie in ProPresenter", Cue::Source::screen, now, seq, id);
    }
    if (phase_ == Phase::lobpreis && runningOrder) {
        enter(Phase::quiet, now);
        // For the length of the lock, a song slide with singing cannot start worship again, which
        // prevents flickering between the two states.
        lockedUntil_ = now + lock;
        return endSongCue("Leinwand zeigt Ansage", now, seq);
    }
    if (phase_ == Phase::quiet && song && now >= lockedUntil_ && singingCount(now - singingLook, now) >= 2) {
        enter(Phase::lobpreis, now);
        return sure("Liedfolie und Gesang", Cue::Source::screen, now, seq, id);
    }
    return {};
}

SongHint::Cues SongHint::countdown(const std::optional<CountdownState>& state, double now, std::int64_t seq,
                                   const NextID& id)
{
    const bool running = state && state->running && state->rest >= 1;
    if (running) {
        // A countdown shown during worship is only remembered; it neither ends the phase nor opens
        // a new cue.
        if (phase_ == Phase::lobpreis) {
            lastCountdown_ = state;
            return {};
        }
        if (phase_ == Phase::quiet || phase_ == Phase::expired) enter(Phase::countdown, now);
        Cues out;
        // The check for an open cue means the hunch is sent once, not with each reading below the
        // threshold.
        if (state->rest <= hunchFrom && !cue_)
            out = presentiment("Countdown noch " + std::to_string(state->rest) + " s", state->rest, now, seq, id);
        lastCountdown_ = state;
        return out;
    }
    if (phase_ != Phase::countdown) {
        if (state) lastCountdown_ = state;
        return {};
    }
    // Must be read before lastCountdown_ is overwritten below. A countdown that vanishes after
    // showing 30 s counts as run out; one that vanishes at 200 s counts as stopped and ends the
    // cue.
    const bool nearEnd = lastCountdown_ && lastCountdown_->rest < songAlmostOver;
    Cues out;
    if ((state && state->rest <= 0) || nearEnd) {
        out = countdownRanOut(now, seq, id);
    } else {
        enter(Phase::quiet, now);
        out = endSongCue("Countdown angehalten", now, seq);
    }
    if (state) lastCountdown_ = state;
    return out;
}

SongHint::Cues SongHint::countdownRanOut(double now, std::int64_t seq, const NextID& id)
{
    // The start time moves only on entering the phase, so a repeated call does not extend the wait
    // that tick() limits.
    if (phase_ != Phase::expired) phaseSince_ = now;
    phase_ = Phase::expired;
    if (songSlide_) {
        enter(Phase::lobpreis, now);
        return sure("Liedfolie in ProPresenter", Cue::Source::screen, now, seq, id);
    }
    if (!cue_) return presentiment("Countdown abgelaufen", std::nullopt, now, seq, id);
    // An open hunch is changed in place, keeping its id and level, and a copy is returned.
    cue_->reason = "Countdown abgelaufen";
    cue_->when.reset();
    cue_->inS.reset();
    cue_->seq = seq;
    cue_->t = now;
    return {*cue_};
}

// Adds the sample before counting, so the newest one takes part in the decision. From quiet,
// singing needs a song slide as well; after a countdown it is enough alone, but only samples since
// the expiry count.
SongHint::Cues SongHint::sound(bool singing, bool speaking, double now, std::int64_t seq, const NextID& id)
{
    window_.push_back(Probe{now, singing, speaking});
    std::erase_if(window_, [&](const Probe& p) { return now - p.t > songWindowDuration; });
    if (phase_ == Phase::quiet && songSlide_ && now >= lockedUntil_ &&
        singingCount(now - singingLook, now) >= singingWindow) {
        enter(Phase::lobpreis, now);
        return sure("Liedfolie und Gesang", Cue::Source::screen, now, seq, id);
    }
    if (phase_ == Phase::expired && singingCount(phaseSince_, now) >= singingWindow) {
        enter(Phase::lobpreis, now);
        return sure("Gesang nach dem Countdown", Cue::Source::singing, now, seq, id);
    }
    return {};
}

SongHint::Cues SongHint::tick(double now, std::int64_t seq)
{
    if (phase_ == Phase::lobpreis) {
        // Judged by time, not by a count of samples, which the classifier's window length would
        // cap: each sample stands for the time up to the next one (the newest up to now), at
        // most `probeDurationAtMost`, so a classifier that fell silent hears nothing.
        double heard = 0, speech = 0;
        for (std::size_t i = 0; i < window_.size(); ++i) {
            const Probe& p = window_[i];
            if (now - p.t > speechEnd) continue;
            // The newest sample has no successor and runs up to now. The clamp then limits it to 3
            // s, even if the last sample came 20 s ago.
            const double until = i + 1 < window_.size() ? window_[i + 1].t : now;
            const double span = std::clamp(until - p.t, 0.0, probeDurationAtMost);
            heard += span;
            if (p.speaking) speech += span;
        }
        // 85 % of the time heard; the small allowance lets exactly 85 % count despite rounding.
        if (now - phaseSince_ >= speechEnd && !songSlide_ && heard > speechHeard && 0.85 * heard <= speech + 1e-9) {
            // With 40 s heard, 34 s of speech are enough, as 0.85 * 40 = 34.
            enter(Phase::quiet, now);
            lockedUntil_ = now + lock;
            return endSongCue("Rede erkannt", now, seq);
        }
        // The upper limit applies whatever the slide or the classifier says, so worship cannot
        // stay open forever.
        if (now - phaseSince_ >= lobpreisMax) {
            enter(Phase::quiet, now);
            return endSongCue("Lobpreis vorbei (Zeit)", now, seq);
        }
        return {};
    }
    if (phase_ == Phase::expired && now - phaseSince_ >= waitMax) {
        enter(Phase::quiet, now);
        return endSongCue("kein Lobpreis erkannt", now, seq);
    }
    return {};
}

// Drops samples, countdown and slide state along with the phase, so nothing from before can
// trigger a cue afterwards. The open cue, if there is one, is returned as over.
SongHint::Cues SongHint::finish(const std::string& reason, double now, std::int64_t seq)
{
    if (phase_ != Phase::quiet) phaseSince_ = now;
    phase_ = Phase::quiet;
    window_.clear();
    lastCountdown_.reset();
    songSlide_ = false;
    return endSongCue(reason, now, seq);
}

} // namespace kelvane
