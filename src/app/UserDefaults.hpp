#pragma once

// The per-user key-value store of the desktop application (window and page state, the demo's
// port, the setup marker). The models and the demonstration engine see only this interface, so
// tests give them a store in memory; the application gives them QSettings.
//
// Thread safety: implementations may be used from any thread.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace kelvane {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    // None when the key is missing or holds no value of that type.
    virtual std::optional<bool> boolValue(const std::string& key) const = 0;
    virtual std::optional<std::int64_t> integer(const std::string& key) const = 0;
    virtual std::optional<std::string> text(const std::string& key) const = 0;
    virtual void set(const std::string& key, bool value) = 0;
    virtual void set(const std::string& key, std::int64_t value) = 0;
    virtual void set(const std::string& key, const std::string& value) = 0;
    virtual void remove(const std::string& key) = 0;
};

using UserDefaultsPtr = std::shared_ptr<UserDefaults>;

// Keeps the values in memory, for tests and for runs that must leave the user's store alone.
class MemoryDefaults final : public UserDefaults {
public:
    using Value = std::variant<bool, std::int64_t, std::string>;

    std::optional<bool> boolValue(const std::string& key) const override { return get<bool>(key); }
    std::optional<std::int64_t> integer(const std::string& key) const override { return get<std::int64_t>(key); }
    std::optional<std::string> text(const std::string& key) const override { return get<std::string>(key); }
    void set(const std::string& key, bool value) override { put(key, value); }
    void set(const std::string& key, std::int64_t value) override { put(key, value); }
    void set(const std::string& key, const std::string& value) override { put(key, value); }
    void remove(const std::string& key) override
    {
        std::lock_guard lock(mutex_);
        values_.erase(key);
    }
    // Any value, also of a type the readers do not expect.
    void put(const std::string& key, Value value)
    {
        std::lock_guard lock(mutex_);
        values_[key] = std::move(value);
    }
    bool contains(const std::string& key) const
    {
        std::lock_guard lock(mutex_);
        return values_.contains(key);
    }

private:
    template <class T> std::optional<T> get(const std::string& key) const
    {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end() || !std::holds_alternative<T>(it->second)) return std::nullopt;
        return std::get<T>(it->second);
    }
    mutable std::mutex mutex_;
    std::map<std::string, Value> values_;
};

} // namespace kelvane
