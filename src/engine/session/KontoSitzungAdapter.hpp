#pragma once

// The running session as the account and online-sending parts use it: each call enters the
// session's strand. Holds the session weakly, so a part that outlives it does nothing.

#include <memory>

#include "core/platform_client/KontoSitzung.hpp"

namespace kelvane {

class LiveSession;

class KontoSitzungAdapter final : public KontoSitzung {
public:
    explicit KontoSitzungAdapter(std::weak_ptr<LiveSession> session) : session_(std::move(session)) {}

    Task<Sprachen> sprachen() override;
    Task<std::vector<GlossaryEntry>> glossary() override;
    Task<void> setGlossary(std::vector<GlossaryEntry> entries) override;
    Task<void> setInputTap(EingangTap tap) override;
    Task<void> setInputMeterHold(std::string holder, bool on, bool mayAskPermission) override;
    Task<void> setOnlineAusgang(bool on) override;
    Task<std::vector<std::string>> onlineAusgangSprachen() override;
    Task<void> onlineTon(std::string code, std::vector<float> samples, double rate) override;
    Task<void> lokalStarten() override;
    Task<bool> lokalLaeuft() override;

private:
    std::weak_ptr<LiveSession> session_;
};

} // namespace kelvane
