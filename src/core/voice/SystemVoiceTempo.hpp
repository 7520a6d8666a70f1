#pragma once

#include <array>
#include <utility>

namespace kelvane {

// How the system voices' utterance rate maps to the tempo they really speak at.
namespace SystemVoiceTempo {

// (factor, tempo): an utterance rate factor of `factor` speaks at `tempo` times normal speed.
inline constexpr std::array<std::pair<double, double>, 12> curve{{{1.00, 1.000},
                                                                  {1.01, 1.005},
                                                                  {1.02, 1.020},
                                                                  {1.03, 1.047},
                                                                  {1.04, 1.093},
                                                                  {1.05, 1.119},
                                                                  {1.06, 1.165},
                                                                  {1.07, 1.223},
                                                                  {1.08, 1.250},
                                                                  {1.10, 1.295},
                                                                  {1.13, 1.390},
                                                                  {1.16, 1.480}}};

double utteranceFactor(double tempo);

} // namespace SystemVoiceTempo

} // namespace kelvane
