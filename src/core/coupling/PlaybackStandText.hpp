#pragma once

// The two other forms of a playback state beside PlaybackStand::parse: its stored text written
// without the value tree, and the body read through the general JSON tree, which parse falls
// back to for the few bodies its fast reader would read otherwise.

#include <string>
#include <string_view>

#include "core/coupling/PlaybackStand.hpp"

namespace kelvane {

// The canonical form as text, the same bytes as JSON(stand).dump() (PlaybackStandText.cpp).
std::string playbackStandText(const PlaybackStand& stand);

// PlaybackStand::parse through the tree (PlaybackStand.cpp): the reference its tests compare with.
PlaybackStand::Gelesen playbackStandParseThroughTree(std::string_view body, double now);

} // namespace kelvane
