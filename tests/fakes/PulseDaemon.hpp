#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "fakes/RunCommand.hpp"

namespace kelvane::test {

// Waits for the real daemon to have played or recorded something; the bound (6 s) only guards
// a hung daemon.
template <class Predicate> bool eventuallyPlayed(Predicate done)
{
    for (int i = 0; i < 600; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A private PulseAudio daemon with one null sink ("null", its monitor "null.monitor"),
// for tests that exercise real capture and playback. The process's environment points
// libpulse at it while it lives.
class PulseDaemon {
public:
    static bool installed() { return std::system("command -v pulseaudio >/dev/null 2>&1") == 0; }

    PulseDaemon()
    {
        char pattern[] = "/tmp/kelvane-pulse-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        dir_ = pattern;
        ::setenv("PULSE_RUNTIME_PATH", dir_.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        ::unsetenv("PULSE_SERVER");
        started_ = run("pulseaudio -D -n --exit-idle-time=-1 --disallow-exit --log-target=stderr --log-level=error "
                       "--load=module-null-sink --load=module-native-protocol-unix 2>/dev/null") &&
                   std::filesystem::exists(dir_ + "/native");
        ::setenv("PULSE_SERVER", ("unix:" + dir_ + "/native").c_str(), 1);
    }

    ~PulseDaemon()
    {
        if (!dir_.empty()) {
            run("pulseaudio --kill 2>/dev/null");
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
        ::unsetenv("PULSE_SERVER");
    }

    PulseDaemon(const PulseDaemon&) = delete;
    PulseDaemon& operator=(const PulseDaemon&) = delete;

    bool started() const { return started_; }
    const std::string& dir() const { return dir_; }

    // Runs a shell command (pactl, paplay) against this daemon; true on exit status 0.
    bool run(const std::string& command) const
    {
        std::string env = "PULSE_RUNTIME_PATH='" + dir_ + "' XDG_RUNTIME_DIR='" + dir_ + "' ";
        return std::system((env + command).c_str()) == 0;
    }

    // Output of a shell command against this daemon.
    std::string output(const std::string& command) const
    {
        std::string env = "PULSE_RUNTIME_PATH='" + dir_ + "' XDG_RUNTIME_DIR='" + dir_ + "' ";
        return runCommand(env + command).out;
    }

private:
    std::string dir_;
    bool started_ = false;
};

} // namespace kelvane::test
