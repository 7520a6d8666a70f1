// The online platform stand-in on a loopback port for trying the account and online-sending
// parts by hand. It prints its base address and the account token; lines on standard input are
// sent on every open sender link as they are (a platform message, e.g.
// {"type":"status","zustand":"laeuft"}), "trennen" drops the sender links, and the end of the
// input stops it.
//
//   fake_plattform --port 18520 [--http]
#include <cstdlib>
#include <iostream>
#include <string>

#include "fakes/FakePlattform.hpp"

int main(int argc, char** argv)
{
    kelvane::test::FakePlattform::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc)
            options.port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
        else if (arg == "--http")
            options.tls = false;
    }
    kelvane::test::FakePlattform plattform(options);
    std::cout << "Plattform: " << plattform.url("/") << "\nZugang: " << plattform.zugang() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "trennen")
            plattform.senderTrennen();
        else if (!line.empty())
            plattform.senden(line);
        std::cout << "Sender: " << plattform.senderVerbindungen()
                  << ", Nachrichten: " << plattform.senderNachrichten().size()
                  << ", Blöcke: " << plattform.senderBloecke().size() << std::endl;
    }
    return 0;
}
