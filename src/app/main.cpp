// Headless entry point: reads the command line, loads the settings through the store and
// says where they are. The desktop shell comes later; until then the other options of the
// command line are accepted and left alone.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/settings/SettingsStore.hpp"
#include "core/util/AppPaths.hpp"

namespace {

namespace fs = std::filesystem;

struct CommandLine {
    std::optional<std::string> dataDir;
};

struct UsageError {
    std::string message;
};

bool isInteger(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

CommandLine parse(const std::vector<std::string>& args)
{
    static const std::set<std::string, std::less<>> flags{
        "--demo", "--no-start", "--einrichtung", "--ohne-einrichtung", "--keine-quelle", "--klon-fertig"};
    static const std::set<std::string, std::less<>> withText{"--data-dir", "--page", "--raster", "--sprecher-modus"};
    static const std::set<std::string, std::less<>> withNumber{"--port", "--einrichtung-schritt", "--kachel"};

    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (flags.contains(arg)) continue;
        const bool text = withText.contains(arg);
        const bool number = withNumber.contains(arg);
        if (!text && !number) throw UsageError{"Unbekannte Option: " + arg};
        if (i + 1 >= args.size()) throw UsageError{"Option " + arg + " braucht einen Wert"};
        const std::string& value = args[++i];
        if (number && !isInteger(value))
            throw UsageError{"Option " + arg + " erwartet eine ganze Zahl, nicht: " + value};
        if (arg == "--data-dir") {
            if (value.empty()) throw UsageError{"Option --data-dir braucht einen Ordner"};
            // The first occurrence counts, as for every option that takes a value.
            if (!line.dataDir) line.dataDir = value;
        }
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    CommandLine line;
    try {
        line = parse(args);
    } catch (const UsageError& e) {
        std::cerr << "kelvane-live: " << e.message << "\n"
                  << "Aufruf: kelvane-live [--data-dir ORDNER] [--demo] [--no-start] [--port N] [--page SEITE]\n";
        return 2;
    }

    fs::path dataDir;
    fs::path settingsPath;
    if (line.dataDir) {
        dataDir = fs::absolute(kelvane::AppPaths::expandTilde(*line.dataDir));
        std::error_code ignored;
        // A folder that cannot be created is reported by the store when it reads or writes.
        // One made here holds passwords and tokens: only the user may enter it.
        if (!fs::exists(dataDir, ignored) && fs::create_directories(dataDir, ignored))
            fs::permissions(dataDir, fs::perms::owner_all, ignored);
        settingsPath = dataDir / "settings.json";
    } else {
        settingsPath = kelvane::SettingsStore::defaultPath();
        dataDir = settingsPath.parent_path();
    }

    kelvane::SettingsStore store(settingsPath);
    int rc = 0;
    try {
        store.load();
    } catch (const std::exception& e) {
        std::cerr << "Einstellungen nicht lesbar: " << e.what() << "\n";
        rc = 1;
    }
    std::cout << "Einstellungen: " << store.path().string() << "\n"
              << "Datenordner: " << dataDir.string() << "\n";
    if (store.keptAside()) std::cout << "Beschädigte Datei beiseitegelegt: " << store.keptAside()->string() << "\n";
    return rc;
}
