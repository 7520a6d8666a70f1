#pragma once

// The child's side of starting a program in a test: after fork, with its descriptors set up.

#include <unistd.h>

#include <string>
#include <vector>

namespace kelvane::test {

// Replaces the child by `args[0]` with `args` and exactly `env`; exits with 127 when it cannot.
[[noreturn]] inline void execProgram(std::vector<std::string> args, std::vector<std::string> env)
{
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

} // namespace kelvane::test
