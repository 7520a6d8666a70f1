#include "core/pipeline/DualRecognizerControl.hpp"

#include <utility>

namespace kelvane {

bool DualRecognizerControl::autoSwitch() const
{
    std::lock_guard lock(mutex_);
    return storedAuto_;
}

std::optional<SourceLanguage> DualRecognizerControl::locked() const
{
    std::lock_guard lock(mutex_);
    return storedLock_;
}

std::optional<SourceLanguage> DualRecognizerControl::current() const
{
    std::lock_guard lock(mutex_);
    return storedCurrent_;
}

std::vector<DualRecognizerControl::Change> DualRecognizerControl::takeChanges()
{
    std::lock_guard lock(mutex_);
    return std::exchange(storedChanges_, {});
}

std::shared_ptr<DualRecognizerControl::Arbiter> DualRecognizerControl::attached() const { return arbiter_.lock(); }

void DualRecognizerControl::setAuto(bool on)
{
    std::shared_ptr<Arbiter> arbiter;
    {
        std::lock_guard lock(mutex_);
        storedAuto_ = on;
        arbiter = attached();
    }
    if (arbiter) arbiter->setAuto(on);
}

void DualRecognizerControl::setLock(std::optional<SourceLanguage> language)
{
    std::shared_ptr<Arbiter> arbiter;
    {
        std::lock_guard lock(mutex_);
        storedLock_ = language;
        arbiter = attached();
    }
    if (arbiter) arbiter->setLock(std::move(language));
}

void DualRecognizerControl::select(SourceLanguage language)
{
    std::shared_ptr<Arbiter> arbiter;
    {
        std::lock_guard lock(mutex_);
        arbiter = attached();
    }
    if (arbiter) arbiter->select(std::move(language));
}

DualRecognizerControl::Stored DualRecognizerControl::attach(std::weak_ptr<Arbiter> arbiter)
{
    std::lock_guard lock(mutex_);
    arbiter_ = std::move(arbiter);
    return Stored{storedAuto_, storedLock_};
}

void DualRecognizerControl::setCurrent(SourceLanguage language)
{
    std::lock_guard lock(mutex_);
    storedCurrent_ = std::move(language);
}

void DualRecognizerControl::record(SourceLanguage language, double at)
{
    std::lock_guard lock(mutex_);
    storedCurrent_ = language;
    storedChanges_.push_back(Change{std::move(language), at});
}

} // namespace kelvane
