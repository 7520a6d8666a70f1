// The ElevenLabs stand-in as a program of its own, for trying the real program against it:
//   build/test/tests/fake_elevenlabs   -> prints "http://127.0.0.1:PORT/" and serves until killed
//   build/test/tests/fake_elevenlabs --ton   -> every text is spoken as 1.5 s of a 440 Hz tone, so a
//                                               listening sample can be heard at the output
// The key it accepts is "eleven-test" (KELVANELIVE_ELEVEN_KEY of the program under trial).

#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>
#include <numbers>
#include <thread>

#include "fakes/FakeElevenLabsServer.hpp"

int main(int argc, char** argv)
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    kelvane::test::FakeElevenLabsServer eleven;
    if (argc > 1 && std::strcmp(argv[1], "--ton") == 0) {
        // Raw s16le at 24 kHz, as the service answers pcm_24000.
        std::string pcm;
        for (int i = 0; i < 36000; ++i) {
            const auto v = static_cast<std::int16_t>(
                std::lround(0.3 * 32767 * std::sin(2 * std::numbers::pi * 440 * i / 24000.0)));
            pcm.push_back(static_cast<char>(v & 0xFF));
            pcm.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
        eleven.setSpeechBody(std::move(pcm));
    }
    std::cout << eleven.baseURL() << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
