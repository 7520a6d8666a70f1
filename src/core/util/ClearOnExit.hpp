#pragma once

namespace kelvane {

// Clears a "one at a time" or "under way" flag however the work that set it ends: a return, an
// exception, or a coroutine destroyed while it waits.
struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
};

} // namespace kelvane
