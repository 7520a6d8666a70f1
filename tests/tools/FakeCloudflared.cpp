// A stand-in for the tunnel helper: checks that it was started the way the tunnel starts
// cloudflared and then follows a script that the test wrote beside it.
//
// Started as <dir>/<name>, it appends one line per launch to <dir>/<name>.runs:
//   "pid=<pid> args=<ok|bad> token=<TUNNEL_TOKEN> env=<variable names, sorted, comma-separated>"
// and reads <dir>/<name>.script.<launch number> (from 1), else <dir>/<name>.script, one command
// a line: "say <text>" (a line of output), "sleep <ms>", "exit <code>", "hang" (wait for a
// signal), "ignore-term" (SIGTERM no longer ends it). Without a script it hangs.
// Wrong arguments end it with code 64, a missing token with 65.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

int main(int argc, char** argv)
{
    const std::string self = argv[0];
    int launch = 1;
    {
        std::ifstream runs(self + ".runs");
        std::string line;
        while (std::getline(runs, line)) ++launch;
    }
    const std::vector<std::string> expected{"tunnel", "--no-autoupdate", "--loglevel", "info", "run"};
    const std::vector<std::string> given(argv + 1, argv + argc);
    const bool argsOK = given == expected;
    const char* token = std::getenv("TUNNEL_TOKEN");
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        names.push_back(entry.substr(0, entry.find('=')));
    }
    std::sort(names.begin(), names.end());
    std::string env;
    for (const auto& n : names) env += (env.empty() ? "" : ",") + n;
    {
        std::ofstream runs(self + ".runs", std::ios::app);
        runs << "pid=" << getpid() << " args=" << (argsOK ? "ok" : "bad") << " token=" << (token ? token : "")
             << " env=" << env << "\n";
    }
    if (!argsOK) {
        std::printf("bad arguments\n");
        return 64;
    }
    if (!token || !*token) {
        std::printf("no token\n");
        return 65;
    }
    std::ifstream script(self + ".script." + std::to_string(launch));
    if (!script) script.open(self + ".script");
    std::string line;
    while (std::getline(script, line)) {
        const auto space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        if (command == "say") {
            std::printf("%s\n", argument.c_str());
            std::fflush(stdout);
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argument.c_str())));
        } else if (command == "exit") {
            return std::atoi(argument.c_str());
        } else if (command == "ignore-term") {
            signal(SIGTERM, SIG_IGN);
        } else if (command == "hang") {
            break;
        }
    }
    while (true) pause();
}
