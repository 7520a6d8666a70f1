#pragma once

#include <filesystem>

#include "core/records/LookaheadPause.hpp"

namespace kelvane {

// The pause switch in vorausschau-pause.json, so a paused look-ahead stays paused after a
// restart. A plain value of the live session, used on its strand; no lock of its own.
struct LookaheadPauseStore {
    static constexpr const char* fileName = "vorausschau-pause.json";

    std::filesystem::path path;
    // Not paused until loaded.
    LookaheadPause pause;

    explicit LookaheadPauseStore(std::filesystem::path file) : path(std::move(file)) {}
    // The store's file in the folder of `sibling` (another file of the data folder).
    static LookaheadPauseStore nextTo(const std::filesystem::path& sibling);

    // A missing, unreadable or malformed file means not paused; never fails.
    void load();
    // The state in memory changes first, also when writing then fails (folder, encoding or
    // write errors are thrown): the running program keeps the switch as the operator set it.
    void replace(const LookaheadPause& next);
};

} // namespace kelvane
