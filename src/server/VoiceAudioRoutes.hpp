#pragma once

// The technician's audio and voice tools: the transcript, the voice catalogues, input devices
// and NDI sources, the test recording, listening in, the admin listener's sign-off, the test
// files and the running costs. Each handler checks its role, reads at most a few inputs and
// awaits one session operation; the session's JSON goes out byte for byte.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addVoiceAndAudioRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
