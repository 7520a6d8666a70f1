#pragma once

#include <gtest/gtest.h>

#include "fakes/PulseDaemon.hpp"
#include "platform/audio/PulseContext.hpp"

namespace kelvane::test {

// A suite on a private PulseAudio daemon, shared by its tests, and one connection to it; a test
// is skipped where pulseaudio is not installed. `Suite` gives each suite its own daemon.
template <class Suite> class PulseSuite : public ::testing::Test {
protected:
    // `prepare` loads further sinks before the connection is made.
    static void startDaemon(void (*prepare)(PulseDaemon&) = nullptr)
    {
        if (!PulseDaemon::installed()) return;
        daemon_ = new PulseDaemon();
        if (!daemon_->started()) return;
        if (prepare) prepare(*daemon_);
        context_ = new PulseContextPtr(PulseContext::connect("Kelvane Live Tests"));
    }
    static void TearDownTestSuite()
    {
        delete context_;
        context_ = nullptr;
        delete daemon_;
        daemon_ = nullptr;
    }
    void SetUp() override
    {
        if (!daemon_) GTEST_SKIP() << "pulseaudio is not installed; the real output path is not exercised";
        ASSERT_TRUE(daemon_->started()) << "the private pulseaudio daemon did not start";
        ASSERT_TRUE(context_);
    }
    static PulseContextPtr connection() { return *context_; }

    static inline PulseDaemon* daemon_ = nullptr;
    static inline PulseContextPtr* context_ = nullptr;
};

} // namespace kelvane::test
