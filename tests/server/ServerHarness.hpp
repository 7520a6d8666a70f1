#pragma once

// A real server on 127.0.0.1, port 0, against the scriptable session, and small blocking
// HTTP and WebSocket clients for the tests. Every client read has a time limit, so a
// broken server fails a test instead of hanging it.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "core/control/Role.hpp"
#include "core/records/Sentence.hpp"
#include "server/LiveServer.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
// A test that scripts the session includes fakes/FakeLiveSessionController.hpp itself.
class FakeLiveSessionController;
} // namespace kelvane

namespace kelvane::test {

// Short timings, so tests of timers take milliseconds.
LiveServerTimings fastTimings();

class RunningServer {
public:
    // Adjusts the configuration, then the server object before it runs.
    struct Setup {
        std::function<void(LiveServerConfig&)> configure;
        std::function<void(LiveServer&)> prepare;
    };

    explicit RunningServer(LiveServerTimings timings = fastTimings(), int port = 0);
    explicit RunningServer(Setup setup, LiveServerTimings timings = fastTimings());
    ~RunningServer();

    // Creates and runs a server for the same folders and session; none when it did not listen.
    std::shared_ptr<LiveServer> startAnother(int port, std::optional<int>& boundPort);
    void stopServer();

    TempDir dir;
    std::filesystem::path webRoot;
    std::filesystem::path hlsRoot;
    std::shared_ptr<FakeLiveSessionController> controller;
    // The scripted session's roles as the server sees them, and its tokens, for the tests that
    // need no more of it.
    ControllerRoles roles() const;
    void setTokens(std::map<std::string, Role> tokens);
    boost::asio::io_context io;
    std::shared_ptr<LiveServer> server;
    int port = 0;

private:
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
    LiveServerTimings timings_;
    Setup setup_;
};

struct HTTPReply {
    int status = 0;
    std::string reason;
    // Names lower-cased.
    std::map<std::string, std::string> headers;
    std::string body;
    bool has(const std::string& name) const { return headers.contains(name); }
    std::string header(const std::string& name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? std::string{} : it->second;
    }
};

// Sends the raw request text and reads one reply. `head` skips the body as for HEAD.
HTTPReply sendRaw(int port, const std::string& raw, bool head = false);
HTTPReply get(int port, const std::string& target, const std::vector<std::string>& headers = {});
HTTPReply head(int port, const std::string& target);
HTTPReply post(int port, const std::string& target, const std::string& body,
               const std::vector<std::string>& headers = {});
HTTPReply put(int port, const std::string& target, const std::string& body,
              const std::vector<std::string>& headers = {});
// The reply to a WebSocket upgrade request, for refused upgrades ("Host: 127.0.0.1" unless a
// header sets another).
HTTPReply upgrade(int port, const std::string& target, const std::vector<std::string>& headers = {},
                  const std::string& host = "127.0.0.1");

class TestWebSocket {
public:
    // `headers` go with the upgrade request ("Name: value").
    TestWebSocket(int port, const std::string& target, const std::vector<std::string>& headers = {});
    ~TestWebSocket();
    // The next text message, or none when the socket closed or nothing came within `wait`.
    std::optional<std::string> read(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));
    // Close code and reason once the server closed.
    int closeCode() const;
    std::string closeReason() const;
    void send(const std::string& text);
    // Whether the last message read was binary.
    bool lastWasBinary() const;
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Polls until `condition` holds or `limit` passes.
template <class F> bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Sentences from..to, "Satz <n>" in German with "Sentence <n>" as their English translation.
std::vector<Sentence> numberedSentences(std::int64_t from, std::int64_t to);

} // namespace kelvane::test
