/*
 * Lets the admin watch and start the download of the speech model and of the on-device
 * translator's model, with a GET and a POST for each. The handlers look up their controller per
 * request, answer 503 when there is none and send the download state through stateAnswer, so a
 * POST returns the same kind of document as a GET. The POSTs read the body before they look for
 * the controller.
 */
#include "server/SpeechModelRoutes.hpp"

#include <memory>
#include <string>

#include "core/control/SpeechModelController.hpp"
#include "core/control/TranslationModelController.hpp"
#include "core/util/JSON.hpp"
#include "server/format/RequestHelpers.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// In bytes; the handlers take nothing but a model name from the body.
constexpr std::size_t speechModelBodyLimit = 1024;

Response stateAnswer(const SpeechModelDownload& state)
{
    // The conversion uses the JSON mapping of SpeechModelDownload. Speech and translation states
    // both pass through here, so a change to that mapping shows in both endpoints.
    JSON j = state;
    return Response::json(j.dump());
}

} // namespace

void addSpeechModelRoutes(Router& router, const RouteContext& routes)
{
    // Admin only, reading as well: the state names the machine's model folder's future content
    // and the hub's error texts, and the install starts a download of hundreds of megabytes.
    router.get("/api/speech-model",
               routes.guarded(Role::admin,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const auto models = self.controller<SpeechModelController>();
                                  if (!models) throw HTTPError(503, "Sprachmodelle nicht verfügbar");
                                  co_return stateAnswer(co_await models->speechModelDownload());
                              }));
    router.post("/api/speech-model",
                routes.guarded(
                    Role::admin,
                    [](const RouteContext& self, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                        const std::string body = co_await request.collectBody(speechModelBodyLimit);
                        auto name = jsonString(body, "name");
                        // Comes before the controller lookup, so a missing name gives 400 even
                        // where no models are available. Whether the name is a known model is not
                        // checked here.
                        if (!name || name->empty()) throw HTTPError(400, "name fehlt");
                        // Held, and the session with it, across the call.
                        const auto models = self.controller<SpeechModelController>();
                        if (!models) throw HTTPError(503, "Sprachmodelle nicht verfügbar");
                        co_return stateAnswer(co_await models->installSpeechModel(std::move(*name)));
                    }));
    // The on-device translator's model: the same guard and answers; an empty or missing name
    // is the model the catalogue offers.
    router.get("/api/translation-model",
               routes.guarded(Role::admin,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const auto models = self.controller<TranslationModelController>();
                                  if (!models) throw HTTPError(503, "Übersetzungsmodelle nicht verfügbar");
                                  co_return stateAnswer(co_await models->translationModelDownload());
                              }));
    router.post("/api/translation-model",
                routes.guarded(
                    Role::admin,
                    [](const RouteContext& self, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                        const std::string body = co_await request.collectBody(speechModelBodyLimit);
                        // An empty body is not parsed at all. A body without a string name also
                        // ends up as the empty name, which is passed on to the controller, whereas
                        // the speech model's POST refuses it.
                        std::string name = body.empty() ? std::string() : jsonString(body, "name").value_or("");
                        const auto models = self.controller<TranslationModelController>();
                        if (!models) throw HTTPError(503, "Übersetzungsmodelle nicht verfügbar");
                        co_return stateAnswer(co_await models->installTranslationModel(std::move(name)));
                    }));
}

} // namespace kelvane
