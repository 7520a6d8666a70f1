#include "app/shell/CommandLine.hpp"

#include <functional>
#include <set>
#include <string_view>

namespace kelvane {

namespace {

bool commandLineIsInteger(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    static const std::set<std::string, std::less<>> flags{
        "--demo", "--headless", "--no-start", "--einrichtung", "--ohne-einrichtung", "--keine-quelle", "--klon-fertig"};
    static const std::set<std::string, std::less<>> withText{"--data-dir", "--page", "--raster", "--sprecher-modus"};
    static const std::set<std::string, std::less<>> withNumber{"--port", "--einrichtung-schritt", "--kachel"};

    CommandLine line;
    line.arguments = arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (flags.contains(arg)) {
            if (arg == "--no-start") line.noStart = true;
            if (arg == "--demo") line.demo = true;
            continue;
        }
        const bool text = withText.contains(arg);
        const bool number = withNumber.contains(arg);
        if (!text && !number) throw CommandLineError("Unbekannte Option: " + arg);
        if (i + 1 >= arguments.size()) throw CommandLineError("Option " + arg + " braucht einen Wert");
        const std::string& value = arguments[++i];
        if (number && !commandLineIsInteger(value))
            throw CommandLineError("Option " + arg + " erwartet eine ganze Zahl, nicht: " + value);
        if (arg == "--data-dir") {
            if (value.empty()) throw CommandLineError("Option --data-dir braucht einen Ordner");
            // The first occurrence counts, as for every option that takes a value.
            if (!line.dataDir) line.dataDir = value;
        } else if (arg == "--port" && !line.port) {
            const long long port = std::stoll(value);
            if (port < 0 || port > 65535) throw CommandLineError("Option --port erwartet 0 bis 65535, nicht: " + value);
            line.port = static_cast<int>(port);
        }
    }
    return line;
}

std::string commandLineUsage()
{
    return "Aufruf: kelvane-live [--headless] [--data-dir ORDNER] [--demo] [--no-start] [--port N] [--page SEITE]";
}

} // namespace kelvane
