#pragma once

// Installs Whisper models from a model catalogue: a base URL under which `ggml-<name>.bin` and
// `ggml-<name>.bin.sha256` lie (KELVANELIVE_WHISPER_MODEL_URL). Only https is fetched, and
// plain http to a loopback address (tests). The file is written under a temporary name in the
// models folder, checked against the published SHA-256 and for its structure, flushed to
// disk and only then renamed to its final name, so an interrupted or corrupt download never
// leaves a file that the recognizer would take.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/HTTPClient.hpp"

struct evp_md_ctx_st;

namespace kelvane {

class WhisperModelAssets {
public:
    using Progress = std::function<void(double)>;

    // SHA-256 over pieces, as lower-case hex (the form of the published .sha256 files).
    class Digest {
    public:
        Digest();
        void add(std::string_view piece);
        std::string hex();

    private:
        std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
    };

    // KELVANELIVE_WHISPER_MODEL_URL, or nothing when it is unset or empty.
    static std::optional<std::string> catalogue();

    // Blocks until the model is installed; returns its path. Throws SpeechModelError with a
    // German text (refused address, HTTP status, checksum, broken file). `progress` gets the
    // fraction received when the size is known. `client` is for tests (a trusted test CA).
    static std::filesystem::path download(const std::string& baseURL, const std::string& name,
                                          const std::filesystem::path& folder, const Progress& progress = {},
                                          HTTPClientOptions client = {});
};

} // namespace kelvane
