// Plays a sibling app by hand, beside a running program on loopback.
//
//   kopplung_tool sibling ART PASSWORT [VERSATZ_S]   a sibling's check path; prints its port, runs until killed
//   kopplung_tool sign PASSWORT METHODE PFAD [BODYDATEI] [VERSATZ_S]
//                                                   the coupling headers of one request, one per line, for curl -H

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "fakes/FakeSibling.hpp"

int main(int argc, char** argv)
{
    using namespace kelvane;
    if (argc >= 4 && std::string(argv[1]) == "sibling") {
        test::FakeSibling::Options o;
        o.art = argv[2];
        o.device = "Hand-" + o.art;
        o.password = argv[3];
        if (argc >= 5) o.clockOffset = std::atof(argv[4]);
        test::FakeSibling sibling(o);
        std::printf("%d\n", sibling.port());
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (argc >= 5 && std::string(argv[1]) == "sign") {
        std::string body;
        if (argc >= 6 && std::string(argv[5]) != "-") {
            std::ifstream in(argv[5], std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            body = s.str();
        }
        const double offset = argc >= 7 ? std::atof(argv[6]) : 0;
        const auto key = KelvaneCoupling::Key::offPassword(argv[2]);
        if (!key) return 2;
        for (const auto& line : test::signedHeads(*key, argv[3], argv[4], body, "presenter", "Pult", offset))
            std::cout << line << "\n";
        return 0;
    }
    std::fprintf(stderr,
                 "usage: kopplung_tool sibling ART PASSWORT [VERSATZ] | sign PASSWORT METHODE PFAD [BODY] [VERSATZ]\n");
    return 2;
}
