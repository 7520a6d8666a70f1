#pragma once

// Written by tests/sound/fit-classifier.py from the fixtures of tests/sound/make-fixtures.py
// (training split only); do not edit by hand. Features in the order of
// SpectralSoundClassifier::featureNames: syllableModulation, levelSpread, fluxLog, fluxVariation,
// voicedShare, stablePitchShare, semitoneRunSeconds, harmonicToNoise, lowEnergyShare, centroidKHz,
// flatnessLog, pitchOctave, pitchStep, spectralPeaks, voicingChanges, level, harmonicShare,
// noteLevelSlope.
// Held-out fixtures: 94.2 % of windows right for speech against the rest,
// 80.8 % for singing against music.

#include <array>
#include <cstddef>

namespace kelvane::spectral_weights {

inline constexpr std::size_t features = 18;

struct ClassWeights {
    double bias;
    std::array<double, features> weights;
    // The confidences the class counts towards: speech, singing, music.
    std::array<double, 3> counts;
};

inline constexpr std::array<double, features> mean = {0.463928397, 1.11270303,  -0.0132130851, 0.920913004, 0.766324094,
                                                      0.747126974, 0.150058655, 0.86835303,    0.174060615, 0.862239003,
                                                      -1.79982189, 0.493689323, 0.137780646,   2.09281365,  1.39381846,
                                                      0,           0.652315418, -0.0311198613};
inline constexpr std::array<double, features> scale = {0.211129589, 1.26500458,  0.270002104, 0.409562318, 0.230997526,
                                                       0.236452181, 0.165067495, 0.387379861, 0.175631266, 0.568656754,
                                                       0.555417484, 0.735896103, 0.102509514, 0.626587565, 1.15407151,
                                                       1e+09,       0.166436195, 0.247041516};
inline constexpr std::array<ClassWeights, 6> classes = {{
    // speech
    {-1.24777989,
     {0.426863117, 3.24155845, 1.3851081, 0.230648633, -0.514644861, 2.16565248, -1.68010379, 2.41144389, 1.79783907,
      1.68952918, 0.244555703, 0.525125973, 0.445064106, -0.0281804805, 0.0344742742, 1.94158636e-10, 0.232980208,
      0.00916579866},
     {1, 0, 0}},
    // speechmusic
    {1.85696487,
     {0.835194038, -1.59143857, 1.86145482, 0.405589739, 1.50154315, -0.512065061, -0.127327455, 0.0044978974,
      1.72129822, 0.15738138, 1.71987045, 0.266691696, -0.737003344, -0.443699471, 0.343212768, -4.51207993e-09,
      -0.946404126, -0.0853651533},
     {1, 0, 1}},
    // singing
    {3.32453151,
     {-0.201470405, 2.97313825, -1.45834554, -0.758334519, 0.0394177183, -0.14876722, 0.721416609, 0.0596668301,
      0.130541505, 0.367416977, -2.01202719, -0.364320193, 1.04609893, 1.12601668, 0.0727693904, -5.90053953e-09,
      0.555728467, 0.20190783},
     {0, 1, 0}},
    // singingmusic
    {-0.140735769,
     {-0.981689787, -0.766211036, 0.680818173, -0.155723653, 0.227109067, -0.327062282, 0.666635626, -1.67271544,
      -0.992157993, -2.04115707, 1.16784984, -0.689180331, -0.442647273, 0.366109457, -0.299045104, 7.36577545e-09,
      1.0040124, -0.200773275},
     {0, 1, 1}},
    // music
    {-1.54074808,
     {0.103300876, -3.83208792, -2.25734246, 0.380745677, -0.712436504, -0.862811865, 0.41490501, -0.704010218,
      -2.57697291, -0.919495656, -1.48155583, -0.121454165, -0.470138897, -1.49784709, 0.00511391917, 2.614658e-09,
      -0.221260568, 0.0868332024},
     {0, 0, 1}},
    // quiet
    {-2.25223264,
     {-0.182197838, -0.0249591614, -0.211693085, -0.102925878, -0.54098857, -0.314946057, 0.00447399742, -0.0988829556,
      -0.080547892, 0.746325187, 0.361307027, 0.38313702, 0.158626474, 0.477600899, -0.156525248, 2.38027375e-10,
      -0.625056384, -0.0117684031},
     {0, 0, 0}},
}};

} // namespace kelvane::spectral_weights
