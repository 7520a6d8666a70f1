#pragma once

// An on-device translation model in a GGUF file, run by llama.cpp on the CPU. Encoder-decoder
// models (T5: flan-t5) get the family's task prefix ("translate German to French: …"), one
// encoding per target in one batch and one decoder sequence per target over it, and reach
// languages other than English through the English translation (a second batch);
// decoder-only chat models get their chat template with an instruction to answer with the
// translation only. Every target of a call decodes in the same batch, greedily, until its end of
// sequence, its first line break or the length cap, and is reported as soon as it ends.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/translation/OnDeviceModel.hpp"

namespace kelvane {

class LlamaModel final : public OnDeviceModel {
public:
    struct Options {
        int threads = 4;
        // Sequences one call can decode at once: the most targets a request may name.
        int maxTargets = 16;
        // Encoder-decoder (T5) models from a source other than English: the English first,
        // then the other targets from it.
        bool pivotThroughEnglish = true;
    };

    // Throws std::runtime_error with a German text when the file is missing or no model
    // llama.cpp can run.
    LlamaModel(std::string name, const std::filesystem::path& file, Options options);
    LlamaModel(std::string name, const std::filesystem::path& file) : LlamaModel(std::move(name), file, Options{}) {}
    ~LlamaModel() override;
    LlamaModel(const LlamaModel&) = delete;
    LlamaModel& operator=(const LlamaModel&) = delete;

    std::string name() const override { return name_; }
    void translate(std::string_view text, std::string_view source, const std::vector<std::string>& targets,
                   const std::function<void(std::size_t, std::string)>& done, std::stop_token stop) override;

    // What the last call decoded, for the benchmarks' tokens a second.
    struct Counts {
        int promptTokens = 0;
        int generatedTokens = 0;
        // Batches of targets: two when the English was gone through.
        int batches = 0;
    };
    Counts lastCounts() const;

    // The most new tokens a translation of an input of `inputTokens` tokens may have.
    static int generationCap(int inputTokens);
    // The English name of a language code ("fr" → "French"), the form both model families'
    // prompts use; the code itself when it is not in the table.
    static std::string languageName(std::string_view code);

private:
    // One batch of targets straight from `source`, under `mutex_`.
    void decode(std::string_view text, std::string_view source, const std::vector<std::string>& targets,
                const std::function<void(std::size_t, std::string)>& done, std::stop_token stop);

    struct Runtime;
    std::string name_;
    bool pivot_ = true;
    // One llama.cpp context: calls take turns.
    mutable std::mutex mutex_;
    std::unique_ptr<Runtime> runtime_;
    Counts last_;
};

} // namespace kelvane
