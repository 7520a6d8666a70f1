#pragma once

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

// The recognizer model by name for the admin page: GET and POST /api/speech-model; the
// on-device translator's model beside it: GET and POST /api/translation-model.
void addSpeechModelRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
