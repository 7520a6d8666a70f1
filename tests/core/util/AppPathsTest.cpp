/*
 * Computes the program's folders from a made-up environment, so the rules can be checked without
 * touching the real one. The cases run from plain HOME defaults to XDG variables that win when
 * they hold an absolute path. Two further tests use the real process: one changes a variable and
 * restores it, the other expands a leading tilde.
 */
#include "core/util/AppPaths.hpp"

#include <map>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

AppPaths::Environment env(std::map<std::string, std::string> values)
{
    // The lambda owns the map, so the lookup stays valid after env() returns. An unset name gives
    // nullopt, a name set to "" gives an empty string.
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        auto it = values.find(std::string(name));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(AppPaths, DefaultsUnderHome)
{
    AppPaths p = AppPaths::compute(env({{"HOME", "/home/ton"}}), false);
    EXPECT_EQ(p.support, "/home/ton/.local/share/KelvaneLive");
    EXPECT_EQ(p.logs, "/home/ton/.local/state/KelvaneLive/logs");
    EXPECT_EQ(p.caches, "/home/ton/.cache/KelvaneLive");
    EXPECT_EQ(p.music, "/home/ton/Music");
    EXPECT_EQ(AppPaths::compute(env({{"HOME", "/home/ton"}}), true).support, "/home/ton/.local/share/Kanzelfunk");
}

TEST(AppPaths, XdgVariablesWinWhenAbsolute)
{
    AppPaths p = AppPaths::compute(env({{"HOME", "/home/ton"},
                                        {"XDG_DATA_HOME", "/daten"},
                                        {"XDG_STATE_HOME", "/zustand"},
                                        {"XDG_CACHE_HOME", "/zwischen"},
                                        {"XDG_MUSIC_DIR", "/musik"}}),
                                   true);
    EXPECT_EQ(p.support, "/daten/Kanzelfunk");
    // The flag passed as true renames the support folder alone; logs and caches stay under
    // KelvaneLive.
    EXPECT_EQ(p.logs, "/zustand/KelvaneLive/logs");
    EXPECT_EQ(p.caches, "/zwischen/KelvaneLive");
    EXPECT_EQ(p.music, "/musik");

    AppPaths relative = AppPaths::compute(
        env({{"HOME", "/home/ton"}, {"XDG_DATA_HOME", "daten"}, {"XDG_CACHE_HOME", ""}, {"XDG_MUSIC_DIR", "Musik"}}),
        false);
    // A relative or empty value counts as unset: "daten" and "" both lead back to the default
    // under HOME.
    EXPECT_EQ(relative.support, "/home/ton/.local/share/KelvaneLive");
    EXPECT_EQ(relative.caches, "/home/ton/.cache/KelvaneLive");
    EXPECT_EQ(relative.music, "/home/ton/Music");
}

TEST(AppPaths, CurrentReadsTheProcessEnvironmentAndCreatesNothing)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards old serves
    // just to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/nicht/vorhanden/kelvane-test", 1);
    EXPECT_EQ(AppPaths::supportDirectory().parent_path(), "/nicht/vorhanden/kelvane-test");
    EXPECT_FALSE(std::filesystem::exists("/nicht/vorhanden"));
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(AppPaths, TildeExpansion)
{
    const std::filesystem::path home = AppPaths::current().home;
    EXPECT_EQ(AppPaths::expandTilde("~"), home);
    EXPECT_EQ(AppPaths::expandTilde("~/Music/KelvaneLive"), home / "Music/KelvaneLive");
    EXPECT_EQ(AppPaths::expandTilde("/abs/~x"), "/abs/~x");
    EXPECT_EQ(AppPaths::expandTilde("relativ"), "relativ");
    // Another user's name resolves to that user's home, here root's at /root; an unknown name
    // leaves the text as it was.
    EXPECT_EQ(AppPaths::expandTilde("~root/x"), "/root/x");
    EXPECT_EQ(AppPaths::expandTilde("~gibt-es-nicht-kelvane/x"), "~gibt-es-nicht-kelvane/x");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
