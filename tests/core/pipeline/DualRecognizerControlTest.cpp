/*
 * Checks how DualRecognizerControl stands between the callers and a run. It keeps the flag and the
 * lock itself, returns them when an arbiter is attached, forwards later commands to that arbiter,
 * and collects recorded switches until they are taken. A recording arbiter plays the run, so that
 * the order of calls can be compared as text.
 */
#include "core/pipeline/DualRecognizerControl.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Records the forwarded commands in call order.
class RecordingArbiter final : public DualRecognizerControl::Arbiter {
public:
    void setAuto(bool on) override { calls.push_back(std::string("auto ") + (on ? "an" : "aus")); }
    void setLock(std::optional<SourceLanguage> l) override { calls.push_back("lock " + (l ? l->rawValue : "none")); }
    void select(SourceLanguage l) override { calls.push_back("select " + l.rawValue); }
    std::vector<std::string> calls;
};

TEST(DualRecognizerControl, ANewControlHoldsOnlyItsFlag)
{
    DualRecognizerControl control(false);
    EXPECT_FALSE(control.autoSwitch());
    EXPECT_EQ(control.locked(), std::nullopt);
    EXPECT_EQ(control.current(), std::nullopt);
    EXPECT_TRUE(control.takeChanges().empty());
}

TEST(DualRecognizerControl, CommandsWithoutARunAreStoredButSelectIsForgotten)
{
    DualRecognizerControl control(true);
    control.setLock(SourceLanguage::en());
    control.setAuto(false);
    control.select(SourceLanguage::de());
    EXPECT_EQ(control.locked(), SourceLanguage::en());
    EXPECT_FALSE(control.autoSwitch());

    auto arbiter = std::make_shared<RecordingArbiter>();
    // The stored state comes back as a result and is not replayed through the arbiter, so whoever
    // attaches has to apply it. The earlier select is in neither place.
    auto stored = control.attach(arbiter);
    EXPECT_FALSE(stored.autoSwitch);
    EXPECT_EQ(stored.lock, SourceLanguage::en());
    EXPECT_TRUE(arbiter->calls.empty());
}

TEST(DualRecognizerControl, CommandsReachTheAttachedArbiterInCallOrder)
{
    DualRecognizerControl control(true);
    auto arbiter = std::make_shared<RecordingArbiter>();
    control.attach(arbiter);
    control.setLock(SourceLanguage::en());
    control.setLock(std::nullopt);
    control.select(SourceLanguage::en());
    control.setAuto(false);
    EXPECT_EQ(arbiter->calls, (std::vector<std::string>{"lock en", "lock none", "select en", "auto aus"}));
    EXPECT_EQ(control.locked(), std::nullopt);

    // A run that is gone receives nothing.
    arbiter.reset();
    // The flag still changes after the arbiter has been released: stored state does not need a
    // run.
    control.setAuto(true);
    EXPECT_TRUE(control.autoSwitch());
}

TEST(DualRecognizerControl, RecordedSwitchesAreDrainedOnce)
{
    DualRecognizerControl control(true);
    control.attach(std::weak_ptr<DualRecognizerControl::Arbiter>());
    // Naming the current language is not a switch, so nothing waits to be taken.
    control.setCurrent(SourceLanguage::de());
    EXPECT_EQ(control.current(), SourceLanguage::de());
    EXPECT_TRUE(control.takeChanges().empty());
    control.record(SourceLanguage::en(), 11.2);
    control.record(SourceLanguage::de(), 20.0);
    EXPECT_EQ(control.current(), SourceLanguage::de());
    // Switches come out in the order they were recorded, and taking them empties the list.
    EXPECT_EQ(control.takeChanges(),
              (std::vector<DualRecognizerControl::Change>{{SourceLanguage::en(), 11.2}, {SourceLanguage::de(), 20.0}}));
    EXPECT_TRUE(control.takeChanges().empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
