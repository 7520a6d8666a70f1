/*
 * Answers the session port from plain public fields, so a test sets values before a call and reads
 * the effects afterwards. None of its coroutines awaits anything; each does its work and ends with
 * co_return. Only the audio list has a lock, so the other fields must not be touched while a
 * coroutine may be running on another thread.
 */
#pragma once

// The running session as the account and online-sending parts see it: languages and glossary to
// arrange, and every call recorded.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform_client/LiveSessionPort.hpp"

namespace kelvane::test {

class FakeLiveSessionPort final : public LiveSessionPort {
public:
    Languages languagesValue{"de", {"en"}};
    std::vector<GlossaryEntry> glossaryEntries;
    int glossaryWritten = 0;
    InputTap tap;
    // Holds fixed strings in call order, pushed by setInputTap, setInputMeterHold, setOnlineOutput
    // and localStart. The getters, setGlossary and onlineAudio add nothing here.
    std::vector<std::string> calls;
    std::vector<std::string> outputLanguages{"en"};
    bool running = false;
    int localStarted = 0;

    struct Tone {
        std::string code;
        std::size_t samples = 0;
        double rate = 0;
    };
    mutable std::mutex audioMutex;
    std::vector<Tone> tones; // guarded by audioMutex

    Task<Languages> languages() override { co_return languagesValue; }
    Task<std::vector<GlossaryEntry>> glossary() override { co_return glossaryEntries; }
    Task<void> setGlossary(std::vector<GlossaryEntry> entries) override
    {
        glossaryEntries = std::move(entries);
        ++glossaryWritten;
        co_return;
    }
    Task<void> setInputTap(InputTap t) override
    {
        // The tap is tested before it is moved from on the next line.
        calls.push_back(t ? "tap an" : "tap aus");
        tap = std::move(t);
        co_return;
    }
    Task<void> setInputMeterHold(std::string holder, bool on, bool) override
    {
        // Holder "x" switched on gives "halten x an"; the unnamed third argument leaves no trace.
        calls.push_back("halten " + holder + (on ? " an" : " aus"));
        co_return;
    }
    Task<void> setOnlineOutput(bool on) override
    {
        calls.push_back(on ? "ausgang online" : "ausgang lokal");
        co_return;
    }
    Task<std::vector<std::string>> onlineOutputLanguages() override { co_return outputLanguages; }
    Task<void> onlineAudio(std::string code, std::vector<float> samples, double rate) override
    {
        // No co_await follows, so the lock is never held across a suspension.
        std::lock_guard lock(audioMutex);
        tones.push_back({std::move(code), samples.size(), rate});
        co_return;
    }
    Task<void> localStart() override
    {
        ++localStarted;
        running = true;
        calls.push_back("lokal starten");
        co_return;
    }
    Task<bool> localRunning() override { co_return running; }

    std::size_t audioCount() const
    {
        std::lock_guard lock(audioMutex);
        return tones.size();
    }
};

} // namespace kelvane::test
