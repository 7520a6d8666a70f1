#pragma once

// The running session as the account and online-sending parts see it: languages and glossary to
// arrange, and every call recorded.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform_client/KontoSitzung.hpp"

namespace kelvane::test {

class FakeKontoSitzung final : public KontoSitzung {
public:
    Sprachen sprachenWert{"de", {"en"}};
    std::vector<GlossaryEntry> glossar;
    int glossarGeschrieben = 0;
    EingangTap tap;
    std::vector<std::string> aufrufe;
    std::vector<std::string> ausgangSprachen{"en"};
    bool laeuft = false;
    int lokalGestartet = 0;

    struct Ton {
        std::string code;
        std::size_t samples = 0;
        double rate = 0;
    };
    mutable std::mutex tonMutex;
    std::vector<Ton> toene; // guarded by tonMutex

    Task<Sprachen> sprachen() override { co_return sprachenWert; }
    Task<std::vector<GlossaryEntry>> glossary() override { co_return glossar; }
    Task<void> setGlossary(std::vector<GlossaryEntry> entries) override
    {
        glossar = std::move(entries);
        ++glossarGeschrieben;
        co_return;
    }
    Task<void> setInputTap(EingangTap t) override
    {
        aufrufe.push_back(t ? "tap an" : "tap aus");
        tap = std::move(t);
        co_return;
    }
    Task<void> setInputMeterHold(std::string holder, bool on, bool) override
    {
        aufrufe.push_back("halten " + holder + (on ? " an" : " aus"));
        co_return;
    }
    Task<void> setOnlineAusgang(bool on) override
    {
        aufrufe.push_back(on ? "ausgang online" : "ausgang lokal");
        co_return;
    }
    Task<std::vector<std::string>> onlineAusgangSprachen() override { co_return ausgangSprachen; }
    Task<void> onlineTon(std::string code, std::vector<float> samples, double rate) override
    {
        std::lock_guard lock(tonMutex);
        toene.push_back({std::move(code), samples.size(), rate});
        co_return;
    }
    Task<void> lokalStarten() override
    {
        ++lokalGestartet;
        laeuft = true;
        aufrufe.push_back("lokal starten");
        co_return;
    }
    Task<bool> lokalLaeuft() override { co_return laeuft; }

    std::size_t tonAnzahl() const
    {
        std::lock_guard lock(tonMutex);
        return toene.size();
    }
};

} // namespace kelvane::test
