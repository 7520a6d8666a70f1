#include "engine/online/OnlineTunnel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <spawn.h>

#include "core/net/TunnelHelper.hpp"
#include "core/secrets/EmbeddedKeys.hpp"
#include "core/secrets/KeychainOneShotReader.hpp"
#include "core/secrets/KeychainRule.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/text/Text.hpp"
#include "core/util/AppPaths.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "engine/diagnostics/SystemStats.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// Glibc 2.36 declares these without C linkage, so they are called through the kernel directly.
int tunnelPidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int tunnelPidfdSignal(int pidfd, int sig)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

} // namespace

// One launched helper. The pidfd keeps signals aimed at this very process: the id is not
// given to another one before the exit watch has reaped it.
struct TunnelProcess {
    TunnelProcess(asio::strand<asio::any_io_executor>& strand, int pid_, int pidfd, int output)
        : pid(pid_), exitWatch(strand, pidfd), pipe(strand, output), killTimer(strand)
    {
    }

    const int pid;
    asio::posix::stream_descriptor exitWatch;
    asio::posix::stream_descriptor pipe;
    asio::steady_timer killTimer;
    fs::path pidFile;
    std::array<char, 4096> buffer{};
    // The start of a line whose end has not arrived yet.
    std::string partial;
    std::atomic<bool> exited{false};

    void signal(int sig)
    {
        if (!exited.load()) tunnelPidfdSignal(exitWatch.native_handle(), sig);
    }
};

namespace {

constexpr std::size_t tunnelPartialLineLimit = 64 * 1024;

// Process starts, output, exit watches and restart timers of every tunnel. Never destroyed:
// a watch may still reap a child while the program winds down.
asio::thread_pool& tunnelPool()
{
    static auto* pool = new asio::thread_pool(2);
    return *pool;
}

// Never destroyed either: the pool's threads reach them while static objects go away.
std::mutex& launchedMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

// Every helper this process started that has not been reaped yet.
std::vector<std::shared_ptr<TunnelProcess>>& launched()
{
    static auto* list = new std::vector<std::shared_ptr<TunnelProcess>>;
    return *list;
}

// Field 22 of /proc/<pid>/stat (start time in clock ticks since boot); none when gone.
std::optional<unsigned long long> processStartTime(int pid)
{
    const auto fields = SystemStats::processStatFields(pid);
    // The list starts at field 3.
    if (!fields || fields->size() < 20) return std::nullopt;
    try {
        return std::stoull((*fields)[19]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string processExecutable(int pid)
{
    std::error_code ec;
    auto target = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? std::string() : target.string();
}

// Waits up to `limit` for the process behind `pidfd` to end.
bool waitForExit(int pidfd, std::chrono::milliseconds limit)
{
    pollfd p{pidfd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

// SIGTERM, then SIGKILL when it has not ended after `limit`; for processes this run cannot reap.
void endProcess(int pidfd, std::chrono::milliseconds limit)
{
    tunnelPidfdSignal(pidfd, SIGTERM);
    if (waitForExit(pidfd, limit)) return;
    tunnelPidfdSignal(pidfd, SIGKILL);
    waitForExit(pidfd, std::chrono::milliseconds(1000));
}

// Ends tunnels that an earlier run left behind: only processes whose PID file still matches
// their start time and executable, so an unrelated process with a reused id is never touched.
void endLeftoverTunnels(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    std::vector<int> ours;
    {
        std::lock_guard lock(launchedMutex());
        for (const auto& p : launched())
            if (!p->exited) ours.push_back(p->pid);
    }
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".json") continue;
        std::optional<std::string> data;
        try {
            data = readFile(entry.path());
        } catch (const FileError&) {
            continue;
        }
        JSON record = JSON::parse(data.value_or(""), nullptr, false);
        if (!record.is_object() || !record.contains("pid") || !record["pid"].is_number_integer()) {
            fs::remove(entry.path(), ec);
            continue;
        }
        const int pid = record["pid"].get<int>();
        if (std::find(ours.begin(), ours.end(), pid) != ours.end()) continue;
        const auto start = processStartTime(pid);
        const bool same = start && record.value("start", 0ULL) == *start &&
                          record.value("exe", std::string()) == processExecutable(pid) && pid > 1;
        if (same) {
            const int pidfd = tunnelPidfdOpen(pid);
            if (pidfd >= 0) {
                endProcess(pidfd, std::chrono::milliseconds(2000));
                ::close(pidfd);
            }
        }
        fs::remove(entry.path(), ec);
    }
}

void writePIDFile(const fs::path& file, int pid)
{
    JSON record = JSON::object();
    record["pid"] = pid;
    record["start"] = processStartTime(pid).value_or(0);
    record["exe"] = processExecutable(pid);
    try {
        writeFileAtomically(file, record.dump(), 0600, 0700);
    } catch (const FileError&) {
        // Without the file a later run cannot end this tunnel after a crash; this run still can.
    }
}

void forget(const std::shared_ptr<TunnelProcess>& process)
{
    std::error_code ec;
    if (!process->pidFile.empty()) fs::remove(process->pidFile, ec);
    std::lock_guard lock(launchedMutex());
    auto& list = launched();
    std::erase(list, process);
}

// SIGTERM now; a helper that ignores it gets SIGKILL after `after`. The exit watch reaps it
// either way.
void endChild(const std::shared_ptr<TunnelProcess>& process, std::chrono::milliseconds after)
{
    process->signal(SIGTERM);
    process->killTimer.expires_after(after);
    process->killTimer.async_wait([process](const boost::system::error_code& ec) {
        if (!ec) process->signal(SIGKILL);
    });
}

bool isEnvironmentNameKept(std::string_view name)
{
    static constexpr std::array<std::string_view, 12> kept{"PATH",       "HOME",        "LANG",       "LANGUAGE",
                                                           "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                                           "no_proxy",   "NO_PROXY",    "all_proxy",  "ALL_PROXY"};
    return name.starts_with("LC_") || std::find(kept.begin(), kept.end(), name) != kept.end();
}

} // namespace

std::shared_ptr<OnlineTunnel> OnlineTunnel::create(Log log, Options options)
{
    return std::make_shared<OnlineTunnel>(Private{}, std::move(log), std::move(options));
}

OnlineTunnel::OnlineTunnel(Private, Log log, Options options)
    : log_(std::move(log)), options_(std::move(options)), strand_(asio::make_strand(tunnelPool().get_executor()))
{
}

OnlineTunnel::~OnlineTunnel()
{
    std::shared_ptr<TunnelProcess> process;
    {
        std::lock_guard lock(mutex_);
        process = std::move(state_.process);
    }
    if (process) endChild(process, options_.killAfter);
}

void OnlineTunnel::setEnabled(bool on)
{
    std::shared_ptr<TunnelProcess> process;
    std::uint64_t g = 0;
    {
        std::lock_guard lock(mutex_);
        if (state_.enabled == on) return;
        state_.enabled = on;
        g = ++state_.generation;
        if (!on) {
            process = std::move(state_.process);
            state_.snapshot = Snapshot{};
        }
    }
    if (on) {
        asio::post(strand_, [weak = weak_from_this(), g] {
            if (auto self = weak.lock()) self->start(g);
        });
        return;
    }
    if (process) endChild(process, options_.killAfter);
    log("Online-Zugang aus", false);
}

bool OnlineTunnel::enabled() const
{
    std::lock_guard lock(mutex_);
    return state_.enabled;
}

OnlineTunnel::Snapshot OnlineTunnel::snapshot() const
{
    std::lock_guard lock(mutex_);
    return state_.snapshot;
}

std::optional<int> OnlineTunnel::childPID() const
{
    std::lock_guard lock(mutex_);
    if (!state_.process) return std::nullopt;
    return state_.process->pid;
}

std::uint64_t OnlineTunnel::generation() const
{
    std::lock_guard lock(mutex_);
    return state_.generation;
}

void OnlineTunnel::log(const std::string& message, bool warning) const
{
    if (log_) log_(message, warning);
}

fs::path OnlineTunnel::runtimeFolder() const
{
    return options_.runtimeFolder.empty() ? runtimeDirectory() : options_.runtimeFolder;
}

void OnlineTunnel::update(const std::string& state, const std::string& error, std::uint64_t g)
{
    std::lock_guard lock(mutex_);
    if (state_.generation != g) return;
    auto& s = state_.snapshot;
    s.state = state;
    if (!error.empty() || state == "online") s.error = error;
    if (state != "online") s.connections = 0;
}

void OnlineTunnel::start(std::uint64_t g)
{
    {
        std::lock_guard lock(mutex_);
        if (state_.generation != g || !state_.enabled) return;
    }
    const auto binary = options_.binary ? options_.binary() : TunnelHelper::binaryURL();
    if (!binary) {
        update("unavailable", std::string(missingBinaryError), g);
        log("Online-Zugang nicht möglich: cloudflared fehlt in dieser Version", true);
        return;
    }
    const auto token = options_.token ? options_.token() : OnlineTunnel::token();
    if (!token) {
        update("unavailable", std::string(missingTokenError), g);
        log("Online-Zugang nicht möglich: Tunnel-Schlüssel fehlt", true);
        return;
    }
    const fs::path folder = runtimeFolder();
    endLeftoverTunnels(folder);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        update("error", std::string("cloudflared startet nicht: ") + std::strerror(errno), g);
        log("Online-Zugang: cloudflared startet nicht", true);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string program = binary->string();
    std::vector<std::string> args{program, "tunnel", "--no-autoupdate", "--loglevel", "info", "run"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto environment = childEnvironment(environ, *token);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    int pidfd = rc == 0 ? tunnelPidfdOpen(pid) : -1;
    if (rc != 0 || pidfd < 0) {
        const int failure = rc != 0 ? rc : errno;
        if (rc == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(fds[0]);
        update("error", std::string("cloudflared startet nicht: ") + std::strerror(failure), g);
        log("Online-Zugang: cloudflared startet nicht", true);
        return;
    }

    auto process = std::make_shared<TunnelProcess>(strand_, pid, pidfd, fds[0]);
    process->pidFile = folder / (std::to_string(pid) + ".json");
    writePIDFile(process->pidFile, pid);
    {
        std::lock_guard lock(launchedMutex());
        std::erase_if(launched(), [](const auto& p) { return p->exited.load(); });
        launched().push_back(process);
    }
    bool current = false;
    {
        std::lock_guard lock(mutex_);
        current = state_.generation == g && state_.enabled;
        if (current) {
            state_.process = process;
            state_.snapshot.state = "starting";
            state_.snapshot.connections = 0;
        }
    }
    readOutput(process, g);
    watchExit(process, g);
    if (!current) {
        // Switched off while it launched.
        endChild(process, options_.killAfter);
        return;
    }
    log("Online-Zugang startet (" + std::string(address) + ")", false);
}

void OnlineTunnel::readOutput(std::shared_ptr<TunnelProcess> process, std::uint64_t g)
{
    auto& pipe = process->pipe;
    pipe.async_read_some(
        asio::buffer(process->buffer),
        asio::bind_executor(
            strand_, [weak = weak_from_this(), process, g](const boost::system::error_code& ec, std::size_t n) {
                auto self = weak.lock();
                if (ec || n == 0) {
                    // End of output: a last line without a line feed still counts.
                    if (self && !process->partial.empty()) self->handleLine(text::toValidUTF8(process->partial), g);
                    process->partial.clear();
                    boost::system::error_code ignored;
                    process->pipe.close(ignored);
                    return;
                }
                std::string_view chunk(process->buffer.data(), n);
                // Whole lines only: a phrase split across two reads would otherwise be missed.
                std::size_t from = 0;
                while (true) {
                    const auto lf = chunk.find('\n', from);
                    if (lf == std::string_view::npos) break;
                    process->partial.append(chunk.substr(from, lf - from));
                    if (self && !process->partial.empty()) self->handleLine(text::toValidUTF8(process->partial), g);
                    process->partial.clear();
                    from = lf + 1;
                }
                process->partial.append(chunk.substr(from));
                if (process->partial.size() > tunnelPartialLineLimit) {
                    if (self) self->handleLine(text::toValidUTF8(process->partial), g);
                    process->partial.clear();
                }
                if (self) {
                    self->readOutput(process, g);
                } else {
                    // Nobody reads any more; keep draining so the helper never blocks on a full pipe.
                    process->pipe.async_read_some(asio::buffer(process->buffer),
                                                  [process](const boost::system::error_code&, std::size_t) {});
                }
            }));
}

void OnlineTunnel::watchExit(std::shared_ptr<TunnelProcess> process, std::uint64_t g)
{
    process->exitWatch.async_wait(
        asio::posix::stream_descriptor::wait_read,
        asio::bind_executor(strand_, [weak = weak_from_this(), process, g](const boost::system::error_code&) {
            int status = 0;
            // The pidfd is readable once the child has ended; reap it whatever else happens.
            while (::waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {}
            process->exited = true;
            process->killTimer.cancel();
            forget(process);
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : status;
            // The pidfd stays open with the process record, so terminateAll() never polls a closed one.
            if (auto self = weak.lock()) self->ended(process, code, g);
        }));
}

void OnlineTunnel::ended(const std::shared_ptr<TunnelProcess>& process, int status, std::uint64_t g)
{
    {
        std::lock_guard lock(mutex_);
        if (state_.generation != g || !state_.enabled) return;
        if (state_.process == process) state_.process.reset();
    }
    update("error", "Tunnel beendet (Code " + std::to_string(status) + "), neuer Versuch in 5 s", g);
    log("Online-Zugang unterbrochen, neuer Versuch in 5 s", true);
    auto timer = std::make_shared<asio::steady_timer>(strand_, options_.restartDelay);
    timer->async_wait([weak = weak_from_this(), timer, g](const boost::system::error_code& ec) {
        if (ec) return;
        if (auto self = weak.lock()) self->start(g);
    });
}

void OnlineTunnel::handleLine(std::string_view line, std::uint64_t g)
{
    const std::string lowered = text::lower(line);
    if (lowered.find("unregistered tunnel connection") != std::string::npos ||
        lowered.find("connection terminated") != std::string::npos) {
        std::lock_guard lock(mutex_);
        if (state_.generation != g) return;
        auto& s = state_.snapshot;
        if (s.connections > 0) --s.connections;
        if (s.connections == 0) s.state = "starting";
        return;
    }
    if (lowered.find("registered tunnel connection") != std::string::npos) {
        bool cameOnline = false;
        {
            std::lock_guard lock(mutex_);
            if (state_.generation != g) return;
            auto& s = state_.snapshot;
            cameOnline = s.state != "online";
            ++s.connections;
            s.state = "online";
            s.error.clear();
        }
        if (cameOnline) log("Online-Zugang verbunden: " + std::string(address), false);
        return;
    }
    if (line.find(" ERR ") == std::string_view::npos) return;
    // The message after the time stamp and the level word.
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    while (i < line.size() && pieces.size() < 3) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        if (pieces.size() == 2) {
            pieces.push_back(line.substr(i));
            break;
        }
        const auto space = line.find(' ', i);
        const auto end = space == std::string_view::npos ? line.size() : space;
        pieces.push_back(line.substr(i, end - i));
        i = end;
    }
    if (pieces.empty()) return;
    const std::string message(text::prefixGraphemes(pieces.back(), errorLimit));
    std::lock_guard lock(mutex_);
    if (state_.generation != g) return;
    state_.snapshot.error = message;
}

std::optional<std::string> OnlineTunnel::token()
{
    if (const char* value = std::getenv("KELVANELIVE_TUNNEL_TOKEN"); value && *value) return std::string(value);
    if (KeychainRule::kelvaneAllowed()) {
        if (auto stored = ServiceKeys::shared().reader(keychainService).read()) {
            std::string trimmed(text::trim(*stored));
            if (!trimmed.empty()) return trimmed;
        }
    }
    return EmbeddedKeys::tunnelToken();
}

fs::path OnlineTunnel::runtimeDirectory()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return fs::path(runtime) / "KelvaneLive" / "tunnel";
    return AppPaths::current().caches / "tunnel";
}

std::vector<std::string> OnlineTunnel::childEnvironment(char** env, const std::string& token)
{
    std::vector<std::string> out;
    bool path = false;
    for (char** e = env; e && *e; ++e) {
        std::string_view entry(*e);
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        const auto name = entry.substr(0, eq);
        if (!isEnvironmentNameKept(name)) continue;
        path = path || name == "PATH";
        out.emplace_back(entry);
    }
    if (!path) out.emplace_back("PATH=/usr/bin:/bin");
    out.push_back("TUNNEL_TOKEN=" + token);
    return out;
}

void OnlineTunnel::terminateAll(std::chrono::milliseconds grace)
{
    std::vector<std::shared_ptr<TunnelProcess>> all;
    {
        std::lock_guard lock(launchedMutex());
        all.swap(launched());
    }
    for (auto& p : all) p->signal(SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (auto& p : all) {
        if (p->exited) continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!waitForExit(p->exitWatch.native_handle(), std::max(left, std::chrono::milliseconds(0))))
            p->signal(SIGKILL);
    }
}

} // namespace kelvane
