#pragma once

// Process-wide named notifications with an arbitrary object, the way distant parts announce
// something without knowing who listens (the account translator's sender notice reaches the
// account model this way).
//
// Thread safety: any thread may add, remove and post. Observers run synchronously on the
// posting thread, outside the lock; one that must run elsewhere posts itself there.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kelvane {

class NotificationCenter {
public:
    using Observer = std::function<void(const std::any& object)>;

    // Removes its observer when destroyed.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

        void reset();

    private:
        friend class NotificationCenter;
        Registration(NotificationCenter* center, std::uint64_t id) : center_(center), id_(id) {}
        NotificationCenter* center_ = nullptr;
        std::uint64_t id_ = 0;
    };

    static NotificationCenter& defaultCenter();

    [[nodiscard]] Registration observe(std::string name, Observer observer);
    void post(std::string_view name, const std::any& object);

private:
    void remove(std::uint64_t id);

    struct Entry {
        std::string name;
        std::shared_ptr<Observer> observer;
    };
    std::mutex mutex_;
    std::uint64_t nextID_ = 1;
    std::map<std::uint64_t, Entry> observers_;
};

} // namespace kelvane
