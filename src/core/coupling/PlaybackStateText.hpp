#pragma once

// The two other forms of a playback state beside PlaybackStatus::parse: its stored text written
// without the value tree, and the body read through the general JSON tree, which parse falls
// back to for the few bodies its fast reader would read otherwise.

#include <string>
#include <string_view>

#include "core/coupling/PlaybackState.hpp"

namespace kelvane {

// The canonical form as text, the same bytes as JSON(status).dump() (PlaybackStateText.cpp).
std::string playbackStateText(const PlaybackStatus& status);

// PlaybackStatus::parse through the tree (PlaybackState.cpp): the reference its tests compare with.
PlaybackStatus::ReadResult playbackStateParseThroughTree(std::string_view body, double now);

} // namespace kelvane
