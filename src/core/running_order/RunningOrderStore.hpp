#pragma once

// The current running order and its file, ablauf.json. One order at a time, no history.

#include <filesystem>
#include <optional>

#include "core/running_order/RunningOrder.hpp"

namespace kelvane {

class RunningOrderStore {
public:
    explicit RunningOrderStore(std::filesystem::path url) : url_(std::move(url)) {}
    // The store on "ablauf.json" in the folder that holds `file`.
    static RunningOrderStore nextTo(const std::filesystem::path& file);

    // Reads the file. Missing, empty or unreadable: the empty running order. A file that
    // holds something but does not decode is moved aside ("ablauf.json.unlesbar-<time>")
    // before anything can write over it; keptAside() names where it went.
    void load();
    // Makes `runningOrder` current (also when the write then fails) and writes it atomically;
    // throws FileError. A broken file that could not be moved aside at load is moved now,
    // and the write fails rather than overwrite it.
    void replace(RunningOrder runningOrder);

    const RunningOrder& runningOrder() const { return runningOrder_; }
    const std::filesystem::path& url() const { return url_; }
    const std::optional<std::filesystem::path>& keptAside() const { return keptAside_; }

    // The stored form: pretty, keys sorted, slashes not escaped.
    static std::string encode(const RunningOrder& runningOrder);

private:
    void moveBrokenAside();

    std::filesystem::path url_;
    RunningOrder runningOrder_;
    bool brokenOnDisk_ = false;
    std::optional<std::filesystem::path> keptAside_;
};

} // namespace kelvane
