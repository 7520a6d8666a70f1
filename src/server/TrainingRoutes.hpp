#pragma once

// The admin's training page: suggestions mined from recent transcripts (names, terms,
// misheard words, inconsistent renderings) to accept into the glossary or to ignore, the
// approved example translations to keep and delete, a test sentence, and the training file's
// export and import. Every change goes through the history areas "glossar" and "training".

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addTrainingRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
