// make_whisper_model <tiny|base> <folder or file> [seed]: writes a random-weight ggml Whisper
// model, for trying the program and the benchmarks where no real model can be had. What it
// recognises is noise.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fakes/WhisperModelWriter.hpp"

int main(int argc, char** argv)
{
    using kelvane::test::WhisperModelShape;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s tiny|base <folder or file> [seed]\n", argv[0]);
        return 2;
    }
    std::string size = argv[1];
    if (size != "tiny" && size != "base") {
        std::fprintf(stderr, "%s: only tiny and base shapes\n", argv[0]);
        return 2;
    }
    try {
        auto shape = size == "tiny" ? WhisperModelShape::tiny() : WhisperModelShape::base();
        auto path =
            kelvane::test::writeWhisperModel(argv[2], shape, argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
        std::printf("%s\n", path.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
