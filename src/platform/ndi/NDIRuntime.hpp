#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ndi/NDIAPI.hpp"

namespace kelvane {

// The NDI runtime library, looked for and loaded once per process: from the program's own
// lib folder, from NDI_RUNTIME_DIR_V6, then from the usual library folders. A library
// installed later is found only after a restart.
struct NDIRuntime {
    // Present only when a library was loaded and initialized.
    std::optional<NDIAPI> api;
    // Why no library is usable; one line per candidate that failed.
    std::optional<std::string> error;
    // The file that was loaded.
    std::optional<std::string> libraryPath;

    static constexpr const char* fileName = "libndi.so.6";
    static const std::string notFoundMessage;

    // The process's load result, made on first use (thread-safe), never changed afterwards.
    static const NDIRuntime& shared();
    // Tries `candidates` in order; the same rules as shared(), without caching.
    static NDIRuntime load(const std::vector<std::string>& candidates);
    // The candidate files of this process, in search order.
    static std::vector<std::string> candidates();
};

} // namespace kelvane
