/*
 * Lets an admin follow, move and hear or watch the playing test file. Position and seek answer
 * with the same JSON, built by testPlayerPosition from the test player and the session status. The
 * media route looks the id up in the test file list, opens the file on the blocking pool and lets
 * byteRange decide between whole file, part and refusal. The reply carries the open file with an
 * offset and length instead of its bytes in memory.
 */
#include "server/TestFileMediaRoutes.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/SessionStatusController.hpp"
#include "core/control/TestFilesController.hpp"
#include "core/util/JSON.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/OnlineGate.hpp"
#include "server/StaticFiles.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/http/BlockingPool.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// In bytes; a seek body carries a single number, so it gets a tight limit of its own.
constexpr std::size_t seekBodyLimit = 4'096;
constexpr std::string_view notInTestFiles = "Video nicht in der Testdatei-Liste";

// {"live":…,"player":…}; a player that cannot be written (a number that is not finite) is null.
asio::awaitable<std::string> testPlayerPosition(TestFilesController& files, SessionStatusController& session)
{
    // Two reads one after the other, not one snapshot: the session may change between them.
    const auto player = co_await files.testPlayerStatus();
    const auto status = co_await session.status();
    // Starts as null and is replaced only at the end of a successful encoding, so having no
    // player, a failed encoding and a number that is not finite all look the same to the page.
    JSON playerJSON = nullptr;
    if (player) {
        try {
            JSON encoded = json::encode(*player);
            // Checked before the value joins the reply, so one bad number costs only "player" and
            // "live" still arrives.
            if (allFinite(encoded)) playerJSON = std::move(encoded);
        } catch (const std::exception&) {
            // A player that cannot be written stays null, as the reply promises.
        }
    }
    JSON body = JSON::object();
    body["live"] = status.live;
    body["player"] = std::move(playerJSON);
    co_return jsonText(body);
}

// Blocking: the file when it is a regular file with at least one byte, not reached through a
// link out of its folder.
std::shared_ptr<OpenFile> openTestMedia(const std::filesystem::path& file)
{
    // The root is the file's own folder: a link to another file in that folder or below passes,
    // one that leads elsewhere gives null.
    auto opened = openInside(file, file.parent_path());
    // With empty files refused here, the byteRange call in the media route always gets a size of
    // at least 1.
    if (!opened || opened->size() == 0) return nullptr;
    return opened;
}

} // namespace

void addTestFileMediaRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/testfiles/position",
               routes.guarded(Role::admin,
                              [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                                  co_return Response::json(
                                      co_await testPlayerPosition(*self.controller<TestFilesController>(),
                                                                  *self.controller<SessionStatusController>()));
                              }));
    router.post("/api/testfiles/seek", routes.guarded(Role::admin,
                                                      [](const RouteContext& self, Request& request,
                                                         LiveRequestContext&) -> asio::awaitable<Response> {
                                                          const auto body = co_await request.collectBody(seekBodyLimit);
                                                          const auto seconds = jsonSeconds(body, "seconds");
                                                          // Tests whether a number was read, not its value, so
                                                          // 0 is not mistaken for a missing one.
                                                          if (!seconds) throw HTTPError(400, "seconds nötig");
                                                          auto& files = *self.controller<TestFilesController>();
                                                          // Awaited before the position is read, so the reply
                                                          // is built after the seek.
                                                          co_await files.seekTestFile(*seconds);
                                                          co_return Response::json(co_await testPlayerPosition(
                                                              files, *self.controller<SessionStatusController>()));
                                                      }));
    // This handler asks for the role itself, since the tunnel check has to come first; with a role
    // given to guarded() the order would be reversed.
    Handler media = routes.guarded(
        [](const RouteContext& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
            // Through the tunnel the route does not exist, before any role is asked.
            if (OnlineGate::isOnline(request)) throw HTTPError(404);
            co_await self.requireRole(Role::admin, request, context);
            const auto id = request.queryParameter("id");
            // A missing id, an empty one and one not in the list get the same answer.
            if (!id || id->empty()) throw HTTPError(404, std::string(notInTestFiles));
            const auto found = co_await self.controller<TestFilesController>()->testFileMedia(*id);
            if (!found) throw HTTPError(404, std::string(notInTestFiles));
            auto open = [path = found->url]() -> asio::awaitable<std::shared_ptr<OpenFile>> {
                co_return openTestMedia(path);
            };
            // Canonicalising and opening can block on the disk, so they run on the pool while this
            // coroutine is suspended. The function object itself is handed over, not a started
            // coroutine, so that co_spawn keeps the captured path alive until the open is done.
            auto file = co_await asio::co_spawn(blockingPool(), std::move(open), asio::use_awaitable);
            if (!file) throw HTTPError(404);

            Response r(200);
            r.set("Content-Type", found->contentType);
            r.set("Cache-Control", "private, no-store");
            r.set("Accept-Ranges", "bytes");
            // Taken before the file moves into the reply; Content-Range needs it afterwards.
            const auto size = file->size();
            const auto range = byteRange(request.header("range"), size);
            switch (range.kind) {
            case ByteRangeResult::Kind::whole: r.file = std::move(file); break;
            case ByteRangeResult::Kind::partial:
                r.status = 206;
                r.set("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                                           std::to_string(size));
                r.file = std::move(file);
                // For 1000 bytes and "bytes=200-", the offset is 200, the length 800 and
                // Content-Range says 200-999/1000.
                r.fileOffset = range.first;
                r.fileLength = range.last - range.first + 1;
                break;
            case ByteRangeResult::Kind::unsatisfiable:
                // No file is attached, so the reply has only its headers.
                r.status = 416;
                r.set("Content-Range", "bytes */" + std::to_string(size));
                break;
            }
            co_return r;
        });
    // GET and HEAD share one handler, so the checks, the status and the headers cannot drift
    // apart.
    router.get("/api/testfiles/media", media);
    router.head("/api/testfiles/media", media);
}

} // namespace kelvane
