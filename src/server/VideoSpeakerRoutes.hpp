#pragma once

// Speaker by picture: the session's settings and state passed through unparsed, read and
// changed by the admin page (/api/voices/video) and by outside tools (/api/v1/video-sprecher),
// and the stage video's preview picture as a JPEG whose headers carry the source size and
// the face boxes, so the page can draw them over the picture.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addVideoSpeakerRoutes(Router& router, const RouteContext& routes);
void addVideoSpeakerAPIRoutes(Router::Group& api, const RouteContext& routes);

} // namespace kelvane
