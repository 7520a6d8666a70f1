// fetch_translation_model <name> <models folder> [--translate <source> <targets,…> <text>]...
// Installs an on-device translation model in the models folder as the program does: from the
// Hugging Face hub (HF_ENDPOINT), a GGUF file or else the safetensors form converted here. Then
// it translates the given sentences, each into all its targets at once, and prints one line per
// target as it finishes: the proof that the model works.

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/translation/OnDeviceModels.hpp"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <name> <models folder> [--translate <source> <targets> <text>]...\n", argv[0]);
        return 2;
    }
    try {
        const std::string name = argv[1];
        auto catalog = kelvane::makeOnDeviceModelCatalog(argv[2]);
        auto findInstalled = [&]() -> std::optional<kelvane::OnDeviceModelInfo> {
            for (auto& model : catalog->installed())
                if (model.name == name) return model;
            return std::nullopt;
        };
        auto model = findInstalled();
        if (!model) {
            int shown = -1;
            catalog->install(name,
                             [&](double f) {
                                 if (int(f * 10) != shown)
                                     std::fprintf(stderr, "%s: %d %%\n", name.c_str(), (shown = int(f * 10)) * 10);
                             },
                             {});
            model = findInstalled();
            if (!model) throw std::runtime_error("installed, but not listed");
        }
        std::printf("%s: %s\n", model->name.c_str(), model->file.c_str());
        auto loaded = catalog->load(*model);
        for (int i = 3; i + 3 < argc; i += 4) {
            if (std::string(argv[i]) != "--translate") break;
            std::vector<std::string> targets;
            std::stringstream list(argv[i + 2]);
            for (std::string code; std::getline(list, code, ',');) targets.push_back(code);
            const auto start = std::chrono::steady_clock::now();
            loaded->translate(
                argv[i + 3], argv[i + 1], targets,
                [&](std::size_t index, kelvane::OnDeviceOutput out) {
                    const auto ms =
                        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
                    std::printf("%s [%lld ms, log p mean %.2f min %.2f]: %s\n", targets[index].c_str(),
                                static_cast<long long>(ms.count()), out.meanLogProb, out.minLogProb, out.text.c_str());
                    std::fflush(stdout);
                },
                {});
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
