#pragma once

// The timing of a gender switch and of a speech pause, for HysteresisGenderDecider and
// SpeechPauseTracker.
namespace kelvane::GenderSwitch {

// Quiet time that counts as a speech pause.
inline constexpr double minPauseSeconds = 0.8;
// Contrary evidence needed before any switch.
inline constexpr double minEvidenceSeconds = 3.0;
// A pause no earlier than this before the start of the contrary run permits the switch.
inline constexpr double pauseLookbackSeconds = 6.0;
// Contrary evidence that switches even without a pause.
inline constexpr double forceSeconds = 8.0;
// Margins closer to 0 than this are ignored once a gender is decided.
inline constexpr double deadband = 0.1;
// Votes for the current gender tolerated inside a contrary run; one more ends the run.
inline constexpr int tolerance = 1;

} // namespace kelvane::GenderSwitch
