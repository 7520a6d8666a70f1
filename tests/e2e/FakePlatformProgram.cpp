// The online platform stand-in on a loopback port for trying the account and online-sending
// parts by hand. It prints its base address and the account token; lines on standard input are
// sent on every open sender link as they are (a platform message, e.g.
// {"type":"status","zustand":"laeuft"}), "trennen" drops the sender links, "ablehnen" refuses
// new sender links (503) until "annehmen", "zeitplan <json>" sets the schedule's answer,
// "antwort <type> <json>" answers that message type, "stimmen <json>" the voice list,
// "glossar <lang> <json>" the glossary context, "bereit <json>" the first message of a new sender
// link, "danach utf8|gross|nichts" a frame right behind it (invalid UTF-8, 16 MiB, none), "rahmen <rate>" 20 s of tone
// per visitor, "liste" prints the messages, and the end of the input stops it.
//
//   fake_plattform --port 18520 [--http]
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "fakes/FakePlatform.hpp"

int main(int argc, char** argv)
{
    kelvane::test::FakePlatform::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc)
            options.port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
        else if (arg == "--http")
            options.tls = false;
    }
    kelvane::test::FakePlatform platform(options);
    std::cout << "Plattform: " << platform.url("/") << "\nZugang: " << platform.access() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto rest = [&](std::size_t n) { return line.size() > n ? line.substr(n) : std::string(); };
        if (line == "liste") {
            for (const auto& n : platform.senderMessages()) std::cout << "  " << n << "\n";
            for (const auto& n : platform.visitorsMessages()) std::cout << "  Besucher: " << n << "\n";
        } else if (line == "trennen") {
            platform.senderDisconnect();
        } else if (line == "ablehnen") {
            platform.setSenderRefuse(503);
        } else if (line == "annehmen") {
            platform.setSenderRefuse(std::nullopt);
        } else if (line.starts_with("bereit ")) {
            platform.setReady(rest(7));
        } else if (line == "danach utf8") {
            platform.setAfterReady({"{\"type\":\"status\",\"text\":\"\xff\xfe\"}"});
        } else if (line == "danach gross") {
            platform.setAfterReady({std::string(16 * 1024 * 1024, 'a')});
        } else if (line == "danach nichts") {
            platform.setAfterReady({});
        } else if (line.starts_with("zeitplan ")) {
            platform.setSchedule(rest(9));
        } else if (line.starts_with("stimmen ")) {
            platform.setVoices(rest(8));
        } else if (line.starts_with("antwort ")) {
            const std::string r = rest(8);
            const auto space = r.find(' ');
            if (space != std::string::npos) platform.setAnswer(r.substr(0, space), r.substr(space + 1));
        } else if (line.starts_with("glossar ")) {
            const std::string r = rest(8);
            const auto space = r.find(' ');
            if (space != std::string::npos) platform.setGlossaryContext(r.substr(0, space), 200, r.substr(space + 1));
        } else if (line.starts_with("rahmen ")) {
            const auto rate = static_cast<std::uint32_t>(std::atoi(rest(7).c_str()));
            std::vector<std::string> frames;
            for (int f = 0; f < 1000; ++f) {
                std::vector<std::int16_t> samples(rate / 50);
                for (std::size_t i = 0; i < samples.size(); ++i)
                    samples[i] = static_cast<std::int16_t>(
                        8000 * std::sin(2 * 3.14159265 * 440 * (f * samples.size() + i) / rate));
                frames.push_back(kelvane::test::FakePlatform::pcmFrame(rate, samples));
            }
            platform.setVisitorsFrame(std::move(frames));
        } else if (!line.empty()) {
            platform.send(line);
        }
        std::cout << "Sender: " << platform.senderConnections() << ", Nachrichten: " << platform.senderMessages().size()
                  << ", Blöcke: " << platform.senderBlocks().size()
                  << ", Besucher-Nachrichten: " << platform.visitorsMessages().size() << std::endl;
    }
    return 0;
}
