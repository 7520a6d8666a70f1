// A fuzz target's main for builds without libFuzzer (the gcc test build): runs every input of
// the given folders, then random mutations of them until the time is up. It finds less than
// libFuzzer, having no coverage to steer by, but it keeps each parser's corpus and its nearby
// inputs under the sanitizers of every test run; scripts/fuzz does the real search.
// Every target is linked into this one program (one sanitizer build of the libraries for all,
// instead of a copy apiece); the first argument names the target.
//
//   fuzz_replay <name> [-max_total_time=S] [-seed=N] folder...

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzTargets.hpp"

namespace {

using Input = std::vector<std::uint8_t>;

void run(FuzzTarget::Entry target, const Input& input)
{
    // A copy of exactly the input's size, so that ASan sees a read past its end.
    auto* bytes = new std::uint8_t[input.size() + (input.empty() ? 1 : 0)];
    std::copy(input.begin(), input.end(), bytes);
    target(bytes, input.size());
    delete[] bytes;
}

// The mutations libFuzzer starts with, without its dictionary: flip, set, insert, erase,
// duplicate a piece, splice with another input, cut.
Input mutate(const std::vector<Input>& corpus, std::mt19937_64& random)
{
    auto pick = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    Input out = corpus.empty() ? Input{} : corpus[pick(corpus.size())];
    const std::size_t steps = 1 + pick(4);
    for (std::size_t step = 0; step < steps; ++step) {
        const std::size_t at = pick(out.size() + 1);
        switch (pick(7)) {
        case 0:
            if (!out.empty()) out[pick(out.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
            break;
        case 1: {
            static constexpr std::uint8_t interesting[] = {0,   0xff, 0x7f, 0x80, '"',  '\\', '{',  '}',
                                                           '[', ']',  ':',  ',',  '\n', '\r', 0xc3, 0xe2};
            if (!out.empty()) out[pick(out.size())] = interesting[pick(std::size(interesting))];
            break;
        }
        case 2: out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(pick(256))); break;
        case 3:
            if (at < out.size())
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(at),
                          out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), at + 1 + pick(8))));
            break;
        case 4:
            if (at < out.size()) {
                const Input piece(out.begin() + static_cast<std::ptrdiff_t>(at),
                                  out.begin() + static_cast<std::ptrdiff_t>(std::min(out.size(), at + 1 + pick(16))));
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(pick(out.size() + 1)), piece.begin(), piece.end());
            }
            break;
        case 5:
            if (!corpus.empty()) {
                const Input& other = corpus[pick(corpus.size())];
                const std::size_t from = pick(other.size() + 1);
                out.resize(at);
                out.insert(out.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            }
            break;
        default: out.resize(at); break;
        }
        if (out.size() > 64 * 1024) out.resize(64 * 1024);
    }
    return out;
}

Input readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view name = argc > 1 ? argv[1] : "";
    const auto* target = std::find_if(std::begin(fuzzTargets), std::end(fuzzTargets),
                                      [&](const FuzzTarget& t) { return t.name == name; });
    if (target == std::end(fuzzTargets)) {
        std::fprintf(stderr, "fuzz: unknown target \"%s\"; the targets are:", argv[argc > 1 ? 1 : 0]);
        for (const auto& t : fuzzTargets) std::fprintf(stderr, " %s", t.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    double seconds = 0;
    std::uint64_t seed = 1;
    std::vector<Input> corpus;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("-max_total_time=")) {
            seconds = std::strtod(argv[i] + 16, nullptr);
        } else if (arg.starts_with("-seed=")) {
            seed = std::strtoull(argv[i] + 6, nullptr, 10);
        } else if (arg.starts_with("-")) {
            // libFuzzer's other flags mean nothing here.
        } else {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(arg, error))
                if (entry.is_regular_file()) corpus.push_back(readFile(entry.path()));
            if (error) {
                std::fprintf(stderr, "fuzz: cannot read %s: %s\n", argv[i], error.message().c_str());
                return 2;
            }
        }
    }

    run(target->entry, Input{});
    for (const auto& input : corpus) run(target->entry, input);

    std::mt19937_64 random(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint64_t runs = corpus.size() + 1;
    while (std::chrono::steady_clock::now() < end) {
        run(target->entry, mutate(corpus, random));
        ++runs;
    }
    std::printf("Done %llu runs in %.0f second(s)\n", static_cast<unsigned long long>(runs), seconds);
    return 0;
}
