// The ElevenLabs stand-in as a program of its own, for trying the real program against it:
//   build/test/tests/fake_elevenlabs   -> prints "http://127.0.0.1:PORT/" and serves until killed
// The key it accepts is "eleven-test" (KELVANELIVE_ELEVEN_KEY of the program under trial).

#include <csignal>
#include <iostream>
#include <thread>

#include "fakes/FakeElevenLabsServer.hpp"

int main()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    kelvane::test::FakeElevenLabsServer eleven;
    std::cout << eleven.baseURL() << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
