#pragma once

// The running session as the account and online-sending parts use it: each call enters the
// session's strand. Holds the session weakly, so a part that outlives it does nothing.

#include <memory>

#include "core/platform_client/LiveSessionPort.hpp"

namespace kelvane {

class LiveSession;

class LiveSessionPortAdapter final : public LiveSessionPort {
public:
    explicit LiveSessionPortAdapter(std::weak_ptr<LiveSession> session) : session_(std::move(session)) {}

    Task<Languages> languages() override;
    Task<std::vector<GlossaryEntry>> glossary() override;
    Task<void> setGlossary(std::vector<GlossaryEntry> entries) override;
    Task<void> setInputTap(InputTap tap) override;
    Task<void> setInputMeterHold(std::string holder, bool on, bool mayAskPermission) override;
    Task<void> setOnlineOutput(bool on) override;
    Task<std::vector<std::string>> onlineOutputLanguages() override;
    Task<void> onlineAudio(std::string code, std::vector<float> samples, double rate) override;
    Task<void> localStart() override;
    Task<bool> localRunning() override;

private:
    std::weak_ptr<LiveSession> session_;
};

} // namespace kelvane
