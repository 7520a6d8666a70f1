#pragma once

// An on-device translation model in a GGUF file, run by llama.cpp on the CPU. Encoder-decoder
// models (T5: flan-t5) get the family's task prefix ("translate German to French: …"), one
// encoding per target in one batch and one decoder sequence per target over it; the targets
// the catalogue measured better that way read the English translation (a second batch);
// decoder-only chat models get their chat template with an instruction to answer with the
// translation only, the sentence before the language asked for, so that the targets' prompts
// share their start, which is computed once and its cache given to every target's sequence. Every target of a call
// decodes in the same batch, greedily, until its end of sequence, its first line break or the length cap, and is
// reported as soon as it ends.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/translation/OnDeviceModel.hpp"

namespace kelvane {

class LlamaModel final : public OnDeviceModel {
public:
    struct Options {
        // 0: each call takes the translator's share of the process's thread budget
        // (ThreadBudget), so beside a running Whisper the two never ask for more than the cores.
        int threads = 0;
        // Sequences one call can decode at once: the most targets a request may name.
        int maxTargets = 16;
        // The targets that read the English translation rather than the source (from a source
        // other than English): the English first, then these from it. Unset: the catalogue's
        // measured list for the model, none for a model it does not know.
        std::optional<std::vector<std::string>> throughEnglish;
    };

    // Throws std::runtime_error with a German text when the file is missing or no model
    // llama.cpp can run.
    LlamaModel(std::string name, const std::filesystem::path& file, Options options);
    LlamaModel(std::string name, const std::filesystem::path& file) : LlamaModel(std::move(name), file, Options{}) {}
    // Throws std::runtime_error with a German text naming `shown` when the file's GGUF header
    // does not read whole (its counts, lengths and offsets checked against the file): a download
    // is not taken on the hub's word for it.
    static void checkFile(const std::filesystem::path& file, const std::string& shown);
    ~LlamaModel() override;
    LlamaModel(const LlamaModel&) = delete;
    LlamaModel& operator=(const LlamaModel&) = delete;

    std::string name() const override { return name_; }
    void translate(std::string_view text, std::string_view source, const std::vector<std::string>& targets,
                   const std::function<void(std::size_t, OnDeviceOutput)>& done, std::stop_token stop) override;

    // What the last call decoded, for the benchmarks' tokens a second.
    struct Counts {
        int promptTokens = 0;
        // Of those, the prompts' shared start, read once for all targets of a batch.
        int sharedTokens = 0;
        // Of the shared start, the tokens the cache still held from the call before.
        int keptTokens = 0;
        int generatedTokens = 0;
        // Batches of targets: two when the English was gone through.
        int batches = 0;
        // Decoding steps (one llama_decode for every open sequence), and the time in the
        // encoder and in the steps.
        int steps = 0;
        double encodeSeconds = 0;
        double decodeSeconds = 0;
        int threads = 0;
    };
    Counts lastCounts() const;

    // Which target reads which text: `fromSource` and `fromEnglish` are positions in `targets`;
    // `english` is the position of the English the others read when the request asks for it,
    // else that English is decoded beside the targets of the source and not reported.
    struct Plan {
        std::vector<std::size_t> fromSource;
        std::vector<std::size_t> fromEnglish;
        bool englishAsked = false;
        std::size_t english = 0;
    };
    static Plan plan(std::string_view source, const std::vector<std::string>& targets,
                     const std::vector<std::string>& throughEnglish);

    // The most new tokens a translation of an input of `inputTokens` tokens may have.
    static int generationCap(int inputTokens);
    // A greedy decoder that falls into a loop ("s'en s'en s'en …") repeats it up to the cap:
    // when the generated tokens end in one to six tokens said four times over, the repeats
    // after the first (their count), else 0.
    static std::size_t repeatedTail(const std::vector<int>& tokens);
    // What of a sequence's text is the translation: its first line past lines that only announce
    // it ("French translation:") or are empty, without quotes round the whole; and whether that
    // line has ended, so that decoding stops.
    static std::string answer(std::string generated);
    static bool answerEnded(std::string_view generated);
    // The tokens every prompt of a batch starts with, short of the shortest prompt's last (each
    // sequence reads its first choice from a token of its own); 0 for a single prompt.
    static std::size_t sharedPrefix(const std::vector<std::vector<int>>& prompts);
    // The English name of a language code ("fr" → "French"), the form both model families'
    // prompts use; the code itself when it is not in the table.
    static std::string languageName(std::string_view code);

private:
    // One text into one language: one sequence of a batch.
    struct Job {
        std::string text;
        std::string source;
        std::string target;
    };
    // Every job in one batch, under `mutex_`; `done(job, translation)` as each ends.
    void decode(const std::vector<Job>& jobs, const std::function<void(std::size_t, OnDeviceOutput)>& done,
                std::stop_token stop);

    struct Runtime;
    std::string name_;
    std::vector<std::string> throughEnglish_;
    // The threads the options fix (0: none), and those the context runs on now.
    int fixedThreads_ = 0;
    int threads_ = 0;
    int wantedThreads() const;
    // One llama.cpp context: calls take turns.
    mutable std::mutex mutex_;
    std::unique_ptr<Runtime> runtime_;
    Counts last_;
};

} // namespace kelvane
