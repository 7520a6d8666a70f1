#include "core/control/SessionLogController.hpp"

namespace kelvane {

using Path = SessionLogController::Path;
template <class T> using Task = SessionLogController::Task<T>;

Task<std::optional<Path>> SessionLogController::recordingsFolder() { co_return std::nullopt; }
Task<std::optional<std::string>> SessionLogController::runningRecording() { co_return std::nullopt; }
Task<std::optional<Path>> SessionLogController::logFolder() { co_return std::nullopt; }
Task<std::vector<LogLine>> SessionLogController::recentLog(std::int64_t) { co_return std::vector<LogLine>{}; }
Task<void> SessionLogController::noteLine(LogLevel, std::string) { co_return; }

} // namespace kelvane
