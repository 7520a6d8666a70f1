/*
 * Serves the show-control settings, status and self-test over HTTP, and gives the history a way to
 * read and restore the same settings. A changed body and a restored document take the same path:
 * read the adapters' current settings, merge the text over them, hand the result to the
 * configuration's callback, then apply it to the adapters. The PUT route runs the last two steps
 * inside the history's recording, while the area's write records nothing itself. No settings are
 * cached here: both paths start from what the adapters report at that moment.
 */
#include "server/ControlAdapterRoutes.hpp"

#include "core/control/ControlError.hpp"
#include "core/util/JSON.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/control/VuvezivirError.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/history/History.hpp"
#include "server/history/HistoryAreas.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// In bytes: 256 * 1024 = 262144. It bounds the settings PUT, the one route here that reads a body.
constexpr std::size_t controlSettingsBodyLimit = 262'144;

using ControlSettingsStored = std::function<asio::awaitable<void>(ControlSettings)>;

// Coroutines of their own with what they use in their frames: the history may replace its
// area while one runs.
asio::awaitable<std::optional<std::string>> controlAreaRead(ControlAdaptersPtr adapters)
{
    const ControlSettings settings = co_await adapters->currentSettings();
    // The same encoding as the settings routes answer, so a state kept by the history has the form
    // that merging reads back.
    co_return jsonText(encodedObject(settings));
}

// The area is partial: the history hands back the members it restores, merged as the route
// merges a changed body.
asio::awaitable<void> controlAreaWrite(ControlAdaptersPtr adapters, ControlSettingsStored stored, std::string document)
{
    // Read at the time of the restore, not when the area was made, so members the document leaves
    // out keep their present values.
    const ControlSettings current = co_await adapters->currentSettings();
    const ControlSettings settings = current.merging(document);
    // The callback is optional, and calling an empty std::function would throw. If storing throws,
    // apply is not reached and the adapters keep their old settings.
    if (stored) co_await stored(settings);
    co_await adapters->apply(settings);
}

} // namespace

// The pointer and the callback are copied into both closures, so the area does not refer to
// `config` after the return. A callback set in the configuration later does not reach an area
// already made.
std::optional<HistoryArea> controlAdapterArea(const LiveServerConfig& config)
{
    auto adapters = config.controlAdapters;
    if (!adapters) return std::nullopt;
    auto stored = config.onControlSettingsChanged;
    return HistoryAreas::accesses(
        [adapters] { return controlAreaRead(adapters); },
        [adapters, stored](std::string document) { return controlAreaWrite(adapters, stored, std::move(document)); });
}

void addControlAdapterRoutes(Router& router, const RouteContext& routes)
{
    // Tested once, when the routes are added: the handlers below dereference the adapters without
    // asking again.
    if (!routes.config().controlAdapters) return;
    router.get("/api/control-adapters/settings",
               routes.guarded(Role::technician,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const ControlSettings settings =
                                      co_await self.config().controlAdapters->currentSettings();
                                  co_return Response::json(jsonText(encodedObject(settings)));
                              }));

    router.put("/api/control-adapters/settings",
               routes.guarded(Role::admin,
                              [](const RouteContext& self, Request& request,
                                 LiveRequestContext& context) -> asio::awaitable<Response> {
                                  const std::string body = co_await request.collectBody(controlSettingsBodyLimit);
                                  auto adapters = self.config().controlAdapters;
                                  const ControlSettings current = co_await adapters->currentSettings();
                                  // Declared outside the try block because the recorded change
                                  // below needs it.
                                  ControlSettings merged;
                                  try {
                                      // Merged before the history is involved, so a refused body
                                      // answers 400 with nothing stored, applied or recorded.
                                      // Handlers are tried in order: the general one must stay
                                      // last, or it could take over errors whose own message
                                      // should reach the user.
                                      merged = current.merging(body);
                                  } catch (const ControlError& e) {
                                      throw HTTPError(400, e.message());
                                  } catch (const VuvezivirError& e) {
                                      throw HTTPError(400, e.message());
                                  } catch (const std::exception&) {
                                      // No JSON, or a value of the wrong type: the parser's words mean nothing to the
                                      // user.
                                      throw HTTPError(400, "Einstellungen ungültig");
                                  }
                                  auto stored = self.config().onControlSettingsChanged;
                                  // Answers the settings it applied, so the history needs no special case for a change
                                  // without a result.
                                  std::function<asio::awaitable<ControlSettings>()> change =
                                      [adapters, stored, merged]() -> asio::awaitable<ControlSettings> {
                                      // Stored first: adapters that took a change not on disk
                                      // would lose it at the next start, after a 500.
                                      if (stored) co_await stored(merged);
                                      co_await adapters->apply(merged);
                                      co_return merged;
                                  };
                                  // Must match the area name the history uses for
                                  // controlAdapterArea, or the change is filed apart from the
                                  // state it belongs to.
                                  std::string area = "zugaenge";
                                  // Left empty: this route gives no description of its own.
                                  std::optional<std::string> was;
                                  const auto source = HistoryContext::source(context);
                                  co_await self.history().recorded<ControlSettings>(std::move(area), std::move(was),
                                                                                    source, change);
                                  // Asked again after the change, so the reply shows what the
                                  // adapters now report rather than what was sent to them.
                                  const ControlSettings now = co_await adapters->currentSettings();
                                  co_return Response::json(jsonText(encodedObject(now)));
                              }));

    router.get("/api/control-adapters/status",
               routes.guarded(Role::technician,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  const ControlAdaptersStatus status = co_await self.config().controlAdapters->status();
                                  co_return Response::json(jsonText(encodedObject(status)));
                              }));

    router.post("/api/control-adapters/test/{kind}",
                routes.guarded(
                    Role::technician,
                    [](const RouteContext& self, Request&, LiveRequestContext& context) -> asio::awaitable<Response> {
                        const auto text = context.parameter("kind");
                        // A missing parameter and an unknown name both end as nullopt, and so in
                        // the same 404.
                        const auto kind = text ? enumFromString<ControlAdapterKind>(*text) : std::nullopt;
                        if (!kind) throw HTTPError(404, "osc, rosstalk oder vuvezivir");
                        std::optional<std::string> message;
                        std::optional<std::string> refusal;
                        try {
                            message = co_await self.config().controlAdapters->test(*kind);
                        } catch (const ControlError& e) {
                            refusal = e.message();
                        }
                        if (refusal) throw HTTPError(400, *refusal);
                        JSON reply = JSON::object();
                        // Set whenever this line is reached: test either returned a message or
                        // threw, a ControlError became the 400 above, and any other exception has
                        // already left the handler.
                        reply["message"] = *message;
                        reply["ok"] = true;
                        co_return Response::json(jsonText(reply));
                    }));
}

} // namespace kelvane
