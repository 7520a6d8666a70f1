// A ProPresenter host on a loopback port for trying the program by hand, with a service's
// content: a playlist "Sonntag" of a welcome, a song whose slides are pictures only, a
// reading and a sermon. Commands on standard input drive it, one a line:
//
//   slide UUID INDEX        the live slide (uuid "-" for none)
//   playlist UUID NAME ITEM the live playlist and item
//   countdown SECONDS       a countdown timer running in real time
//   drop | stop | start     drop the connections, stop listening, listen again
//   flood on|off            status streams opened from now on send text without end
//
//   fake_propresenter --port 50001 --slides tests/data/slides
#include "fakes/FakeProPresenter.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string fakePPRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    using kelvane::test::FakeProPresenter;
    std::uint16_t port = 0;
    std::string slides = "tests/data/slides";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--port") port = static_cast<std::uint16_t>(std::atoi(argv[i + 1]));
        if (flag == "--slides") slides = argv[i + 1];
    }
    FakeProPresenter host(port);
    host.addPresentation("P-BEGRUESSUNG", "Begrüßung",
                         {{"Begrüßung", {{"Herzlich willkommen zum Gottesdienst"}, {"Wir beten für Zachäus Müller"}}}});
    host.addPresentation("P-LIED", "Großer Gott", {{"Verse 1", {{""}}}, {"Chorus", {{"Halleluja, Halleluja"}}}});
    host.setThumbnail("P-LIED", 0, fakePPRead(slides + "/lied-1000.png"));
    host.addPresentation("P-LESUNG", "Lesung", {{"Lesung", {{"Johannes 3,16"}, {"", "Johannes_3_16.jpg"}}}});
    host.addPresentation("P-PREDIGT", "Predigt", {{"Predigt", {{"Der Herr ist mein Hirte"}}}});
    host.addPlaylist(
        "L-SONNTAG", "Sonntag",
        {{"P-BEGRUESSUNG", "Begrüßung"}, {"P-LIED", "Lied"}, {"P-LESUNG", "Lesung"}, {"P-PREDIGT", "Predigt"}},
        "Gottesdienste");
    host.setSlide("P-BEGRUESSUNG", 0);
    host.setActivePlaylist("L-SONNTAG", "Sonntag", "Begrüßung");
    std::printf("fake_propresenter auf 127.0.0.1:%u\n", static_cast<unsigned>(host.port()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "slide") {
            std::string uuid;
            std::int64_t index = 0;
            words >> uuid >> index;
            if (uuid == "-")
                host.setSlide(std::nullopt);
            else
                host.setSlide(uuid, index);
        } else if (command == "playlist") {
            std::string uuid, name, item;
            words >> uuid >> name >> item;
            host.setActivePlaylist(uuid, name, item);
        } else if (command == "countdown") {
            double seconds = 0;
            words >> seconds;
            host.startRealTimeCountdown("Countdown", seconds);
        } else if (command == "flood") {
            std::string on;
            words >> on;
            host.setStreamFlood(on == "on");
            host.dropConnections();
        } else if (command == "drop") {
            host.dropConnections();
        } else if (command == "stop") {
            host.stop();
        } else if (command == "start") {
            host.start();
        } else if (!command.empty()) {
            std::fprintf(stderr, "unbekannt: %s\n", command.c_str());
            continue;
        }
        std::printf("ok %s\n", command.c_str());
        std::fflush(stdout);
    }
    return 0;
}
