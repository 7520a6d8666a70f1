#pragma once

#include "core/voice/SpeechSynthesizer.hpp"

namespace kelvane {

// Answers every text with an empty chunk at 24 kHz and never fails.
class SilentSynthesizer final : public SpeechSynthesizer {
public:
    explicit SilentSynthesizer(std::string name = "still") : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    boost::asio::awaitable<std::vector<std::string>> availableLanguages() override
    {
        co_return std::vector<std::string>{};
    }
    boost::asio::awaitable<std::optional<std::string>> voiceDescription(std::string) override
    {
        co_return std::nullopt;
    }

protected:
    boost::asio::awaitable<AudioChunk> synthesizeAtRate(std::string, std::string, double) override
    {
        co_return AudioChunk{{}, 24000, 0};
    }

private:
    std::string name_;
};

} // namespace kelvane
