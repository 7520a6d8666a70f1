#include "core/util/AppPaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/util/Edition.hpp"

namespace kelvane {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> processEnvironment(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<fs::path> passwdHome(const char* user)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int rc = user ? ::getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found)
                  : ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc != 0 || !found || !found->pw_dir || !*found->pw_dir) return std::nullopt;
    return fs::path(found->pw_dir);
}

fs::path homeFrom(const AppPaths::Environment& environment)
{
    if (auto home = environment("HOME"); home && !home->empty()) return fs::path(*home);
    if (auto home = passwdHome(nullptr)) return *home;
    return fs::path("/");
}

// An XDG variable counts only when it holds an absolute path.
std::optional<fs::path> xdg(const AppPaths::Environment& environment, std::string_view name)
{
    auto value = environment(name);
    if (!value || value->empty()) return std::nullopt;
    fs::path p(*value);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

} // namespace

AppPaths AppPaths::compute(const Environment& environment, bool kanzelfunk)
{
    AppPaths p;
    p.home = homeFrom(environment);
    const fs::path data = xdg(environment, "XDG_DATA_HOME").value_or(p.home / ".local" / "share");
    const fs::path state = xdg(environment, "XDG_STATE_HOME").value_or(p.home / ".local" / "state");
    const fs::path cache = xdg(environment, "XDG_CACHE_HOME").value_or(p.home / ".cache");
    p.support = data / (kanzelfunk ? "Kanzelfunk" : "KelvaneLive");
    p.logs = state / "KelvaneLive" / "logs";
    p.caches = cache / "KelvaneLive";
    p.music = xdg(environment, "XDG_MUSIC_DIR").value_or(p.home / "Music");
    return p;
}

AppPaths AppPaths::current() { return compute(processEnvironment, edition::isKanzelfunk()); }

fs::path AppPaths::supportDirectory() { return current().support; }

fs::path AppPaths::expandTilde(std::string_view path)
{
    if (path.empty() || path.front() != '~') return fs::path(path);
    const auto slash = path.find('/');
    const std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    std::optional<fs::path> home;
    if (user.empty())
        home = homeFrom(processEnvironment);
    else
        home = passwdHome(std::string(user).c_str());
    if (!home) return fs::path(path);
    return rest.empty() ? *home : *home / fs::path(rest);
}

} // namespace kelvane
