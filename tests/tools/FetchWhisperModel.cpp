// fetch_whisper_model <name> <models folder> [--from <folder>] [--transcribe <16 kHz mono wav>]...
// Installs ggml-<name>.bin in the models folder as the program does: from the Hugging Face hub
// (HF_ENDPOINT), whisper.cpp's own file or else openai/whisper-<name> converted; with --from,
// converts the hub's files (config.json, vocab.json, model.safetensors) from a local folder.
// Then whisper.cpp transcribes the given recordings with it: the proof that the model works.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <whisper.h>

#include "platform/speech/WhisperConversion.hpp"
#include "platform/speech/WhisperModelAssets.hpp"
#include "platform/speech/WhisperModels.hpp"

namespace {
namespace fs = std::filesystem;

// The samples of a 16-bit PCM WAV file, as floats.
std::vector<float> readWav(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        throw std::runtime_error("no WAV: " + path.string());
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            std::size_t n = std::min<std::size_t>(size, bytes.size() - at - 8) / 2;
            std::vector<float> out(n);
            for (std::size_t i = 0; i < n; ++i) {
                std::int16_t s;
                std::memcpy(&s, bytes.data() + at + 8 + 2 * i, 2);
                out[i] = float(s) / 32768.0f;
            }
            return out;
        }
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error("no data in " + path.string());
}

void silence(ggml_log_level, const char*, void*) {}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <name> <models folder> [--from <folder>] [--transcribe <wav>]...\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const fs::path folder = argv[2];
    fs::path from;
    std::vector<fs::path> recordings;
    for (int i = 3; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--from")
            from = argv[i + 1];
        else if (option == "--transcribe")
            recordings.emplace_back(argv[i + 1]);
        else {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], option.c_str());
            return 2;
        }
    }
    try {
        auto file = kelvane::WhisperModels::fileName(name);
        if (!file) throw std::runtime_error("no model name: " + name);
        const auto out = folder / *file;
        auto start = std::chrono::steady_clock::now();
        if (from.empty()) {
            int shown = -1;
            kelvane::WhisperModelAssets::downloadFromHub(kelvane::WhisperModelAssets::hubEndpoint(), name, folder,
                                                         [&](double f) {
                                                             if (int(f * 10) == shown) return;
                                                             shown = int(f * 10);
                                                             std::fprintf(stderr, "%d %%\n", shown * 10);
                                                         });
            std::printf("installed %s in %.1f s\n", out.c_str(),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        } else {
            fs::create_directories(folder);
            kelvane::WhisperConversion::convert(from, out);
            kelvane::WhisperModels::check(out);
            std::printf("converted %s in %.1f s\n", name.c_str(),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (recordings.empty()) return 0;

        whisper_log_set(silence, nullptr);
        auto params = whisper_context_default_params();
        params.use_gpu = false;
        whisper_context* context = whisper_init_from_file_with_params(out.c_str(), params);
        if (!context) throw std::runtime_error("whisper.cpp does not load " + out.string());
        for (const auto& recording : recordings) {
            auto samples = readWav(recording);
            auto full = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
            full.language = "en";
            full.n_threads = 4;
            full.print_progress = false;
            full.print_realtime = false;
            full.print_timestamps = false;
            if (whisper_full(context, full, samples.data(), int(samples.size())) != 0)
                throw std::runtime_error("whisper_full failed");
            std::string text;
            for (int s = 0; s < whisper_full_n_segments(context); ++s)
                text += whisper_full_get_segment_text(context, s);
            std::printf("%s:%s\n", recording.filename().c_str(), text.c_str());
        }
        whisper_free(context);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
