#pragma once

// Installs Whisper models by name. The source is the Hugging Face hub (HF_ENDPOINT, by default
// https://huggingface.co): whisper.cpp's own file from ggerganov/whisper.cpp, and where the hub
// refuses that repository, openai/whisper-<name> converted here (WhisperConversion). The hub's
// file list gives each file's SHA-256 (Git's SHA-1 for the small ones), so nothing is taken
// unchecked. A download that breaks off stays as `.ggml-<name>.bin.part` and the next attempt
// asks only for the rest (HTTP Range). Alternatively a model catalogue: a base URL under which
// `ggml-<name>.bin` and `ggml-<name>.bin.sha256` lie (KELVANELIVE_WHISPER_MODEL_URL).
// Only https is fetched, and plain http to a loopback address (tests). The file is written
// under a temporary name in the models folder, checked and flushed to disk and only then renamed
// to its final name, so an interrupted or corrupt download never leaves a file that the
// recognizer would take.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/HTTPClient.hpp"

namespace kelvane {

class WhisperModelAssets {
public:
    using Progress = std::function<void(double)>;

    // KELVANELIVE_WHISPER_MODEL_URL, or nothing when it is unset or empty.
    static std::optional<std::string> catalogue();

    // HF_ENDPOINT without a trailing slash, else "https://huggingface.co".
    static std::string hubEndpoint();

    // The model whose download stopped before its end in `folder` (a crash, a cancel, a lost
    // network): what it fetched is kept there, and installing it again resumes. Nothing when
    // no download is unfinished; the first name in name order when several are.
    static std::optional<std::string> unfinished(const std::filesystem::path& folder);

    // From the catalogue when one is configured, else from the hub. Blocks; returns the path.
    static std::filesystem::path install(const std::string& name, const std::filesystem::path& folder,
                                         const Progress& progress = {}, HTTPClientOptions client = {});

    // Blocks until the model is installed from the hub at `endpoint`; returns its path. A model
    // already in the folder is kept. Throws SpeechModelError with a German text (hub not
    // reachable, refused, checksum, broken file); a partial download is kept for the next try.
    static std::filesystem::path downloadFromHub(const std::string& endpoint, const std::string& name,
                                                 const std::filesystem::path& folder, const Progress& progress = {},
                                                 HTTPClientOptions client = {});

    // Blocks until the model is installed; returns its path. Throws SpeechModelError with a
    // German text (refused address, HTTP status, checksum, broken file). `progress` gets the
    // fraction received when the size is known. `client` is for tests (a trusted test CA).
    static std::filesystem::path download(const std::string& baseURL, const std::string& name,
                                          const std::filesystem::path& folder, const Progress& progress = {},
                                          HTTPClientOptions client = {});
};

} // namespace kelvane
