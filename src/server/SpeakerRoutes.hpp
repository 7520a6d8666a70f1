#pragma once

// The speaker-card endpoints under /api/speakers: list, edit, recognition mode, enrolment,
// voice clones, import and photos. Edits of the card set run through the change history's
// area "sprecher", so they can be undone; enrolments, sample checks and the mode do not.
//
// Every handler checks the role and the path parameters before it touches the body: an
// upload of up to 80 MiB from someone without the role, or for an unsafe id, is refused
// before a byte of it is read (with "Expect: 100-continue" the client never sends it).

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addSpeakerRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
