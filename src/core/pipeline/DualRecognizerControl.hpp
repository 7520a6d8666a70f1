#pragma once

// The shared object through which the session watches and steers the German/English
// arbitration of the dual recognizer: automatic flag, lock, leading language and the
// switches not yet drained. Outlives the recognizer's runs.
//
// Thread safety: every operation may be called from any thread. `mutex_` guards all
// stored fields and is held only for their reads and writes, never while the arbiter is
// called.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/records/SourceLanguage.hpp"

namespace kelvane {

class DualRecognizerControl {
public:
    struct Change {
        // The language that leads from this switch on.
        SourceLanguage language;
        // Cut-off time of the switch on the recognizers' audio axis, seconds.
        double at = 0;
        bool operator==(const Change&) const = default;
    };

    // The operator commands of one run. Implementations only queue the command (one queue
    // per run, so commands are handled in call order) and return at once.
    class Arbiter {
    public:
        virtual ~Arbiter() = default;
        virtual void setAuto(bool on) = 0;
        virtual void setLock(std::optional<SourceLanguage> language) = 0;
        virtual void select(SourceLanguage language) = 0;
    };

    // What a run applies when it attaches.
    struct Stored {
        bool autoSwitch = true;
        std::optional<SourceLanguage> lock;
    };

    explicit DualRecognizerControl(bool autoSwitch) : storedAuto_(autoSwitch) {}

    bool autoSwitch() const;
    std::optional<SourceLanguage> locked() const;
    std::optional<SourceLanguage> current() const;
    // The recorded switches, oldest first; the list is emptied in the same step.
    std::vector<Change> takeChanges();

    void setAuto(bool on);
    // none removes the lock.
    void setLock(std::optional<SourceLanguage> language);
    // Forwarded to the attached run only; remembered nowhere.
    void select(SourceLanguage language);

    // For the arbiter: points the control at a new run's arbiter and returns the stored flag
    // and lock.
    Stored attach(std::weak_ptr<Arbiter> arbiter);
    // For the arbiter: the leading language of the attached run, without a change entry.
    void setCurrent(SourceLanguage language);
    // For the arbiter: one switch of the leader.
    void record(SourceLanguage language, double at);

private:
    std::shared_ptr<Arbiter> attached() const;

    mutable std::mutex mutex_;
    bool storedAuto_;
    std::optional<SourceLanguage> storedLock_;
    std::optional<SourceLanguage> storedCurrent_;
    std::vector<Change> storedChanges_;
    std::weak_ptr<Arbiter> arbiter_;
};

using DualRecognizerControlPtr = std::shared_ptr<DualRecognizerControl>;

} // namespace kelvane
