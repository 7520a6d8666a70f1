#include "core/control/TestFilesController.hpp"

#include "core/control/ControllerError.hpp"

namespace kelvane {

using Bytes = TestFilesController::Bytes;
template <class T> using Task = TestFilesController::Task<T>;

Task<Bytes> TestFilesController::testFilesJSON() { co_return R"({"folders":[],"files":[]})"; }

Task<void> TestFilesController::playTestFile(std::string)
{
    throw ControllerError::unavailable("Testdateien nicht verfügbar");
    co_return;
}

Task<void> TestFilesController::stopTestFile() { co_return; }

Task<void> TestFilesController::playTestFile(std::string, std::optional<double>)
{
    throw ControllerError::unavailable("Testdateien nicht verfügbar");
    co_return;
}

Task<void> TestFilesController::seekTestFile(double)
{
    throw ControllerError::unavailable("Testdateien nicht verfügbar");
    co_return;
}

Task<std::optional<TestPlayerStatus>> TestFilesController::testPlayerStatus() { co_return std::nullopt; }
Task<std::optional<TestFileMedia>> TestFilesController::testFileMedia(std::string) { co_return std::nullopt; }

} // namespace kelvane
