#pragma once

// A loaded ggml Whisper model (whisper.cpp, CPU). Loaded once per file for the life of the
// process and shared: each recognition gets an engine with decoding state of its own, so two
// recognitions of one model (the dual recognizer's sides) run side by side.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/speech/WhisperEngine.hpp"

struct whisper_context;

namespace kelvane {

class WhisperModel : public std::enable_shared_from_this<WhisperModel> {
public:
    // Checks the file's structure, then loads it; throws SpeechModelError.
    explicit WhisperModel(const std::filesystem::path& path);
    ~WhisperModel();
    WhisperModel(const WhisperModel&) = delete;
    WhisperModel& operator=(const WhisperModel&) = delete;

    // The model of a file, loaded on first use and kept.
    static std::shared_ptr<WhisperModel> shared(const std::filesystem::path& path);

    // Only for a model held by a shared_ptr.
    WhisperEnginePtr makeEngine() const;
    bool multilingual() const;
    const std::filesystem::path& path() const { return path_; }

    // Decoding threads: KELVANELIVE_WHISPER_THREADS, else Whisper's share of the process's thread
    // budget (ThreadBudget): the cores but one, fewer when the on-device translator serves too.
    static int threads();

private:
    std::filesystem::path path_;
    whisper_context* context_ = nullptr;
};

using WhisperModelPtr = std::shared_ptr<WhisperModel>;

} // namespace kelvane
