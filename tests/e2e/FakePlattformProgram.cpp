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
        const auto rest = [&](std::size_t n) { return line.size() > n ? line.substr(n) : std::string(); };
        if (line == "liste") {
            for (const auto& n : plattform.senderNachrichten()) std::cout << "  " << n << "\n";
            for (const auto& n : plattform.besucherNachrichten()) std::cout << "  Besucher: " << n << "\n";
        } else if (line == "trennen") {
            plattform.senderTrennen();
        } else if (line == "ablehnen") {
            plattform.setSenderAblehnen(503);
        } else if (line == "annehmen") {
            plattform.setSenderAblehnen(std::nullopt);
        } else if (line.starts_with("bereit ")) {
            plattform.setBereit(rest(7));
        } else if (line == "danach utf8") {
            plattform.setNachBereit({"{\"type\":\"status\",\"text\":\"\xff\xfe\"}"});
        } else if (line == "danach gross") {
            plattform.setNachBereit({std::string(16 * 1024 * 1024, 'a')});
        } else if (line == "danach nichts") {
            plattform.setNachBereit({});
        } else if (line.starts_with("zeitplan ")) {
            plattform.setZeitplan(rest(9));
        } else if (line.starts_with("stimmen ")) {
            plattform.setStimmen(rest(8));
        } else if (line.starts_with("antwort ")) {
            const std::string r = rest(8);
            const auto space = r.find(' ');
            if (space != std::string::npos) plattform.setAntwort(r.substr(0, space), r.substr(space + 1));
        } else if (line.starts_with("glossar ")) {
            const std::string r = rest(8);
            const auto space = r.find(' ');
            if (space != std::string::npos) plattform.setGlossarKontext(r.substr(0, space), 200, r.substr(space + 1));
        } else if (line.starts_with("rahmen ")) {
            const auto rate = static_cast<std::uint32_t>(std::atoi(rest(7).c_str()));
            std::vector<std::string> frames;
            for (int f = 0; f < 1000; ++f) {
                std::vector<std::int16_t> samples(rate / 50);
                for (std::size_t i = 0; i < samples.size(); ++i)
                    samples[i] = static_cast<std::int16_t>(
                        8000 * std::sin(2 * 3.14159265 * 440 * (f * samples.size() + i) / rate));
                frames.push_back(kelvane::test::FakePlattform::pcmRahmen(rate, samples));
            }
            plattform.setBesucherRahmen(std::move(frames));
        } else if (!line.empty()) {
            plattform.senden(line);
        }
        std::cout << "Sender: " << plattform.senderVerbindungen()
                  << ", Nachrichten: " << plattform.senderNachrichten().size()
                  << ", Blöcke: " << plattform.senderBloecke().size()
                  << ", Besucher-Nachrichten: " << plattform.besucherNachrichten().size() << std::endl;
    }
    return 0;
}
