#pragma once

// The test files the admin page plays into the session in place of the microphone, and the
// video that belongs to one. The defaults answer as a session without test files: an empty
// list, refused playback, no player.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/control/TestFileMedia.hpp"
#include "core/records/TestPlayerStatus.hpp"

namespace kelvane {

class TestFilesController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;

    virtual ~TestFilesController() = default;

    virtual Task<Bytes> testFilesJSON();
    virtual Task<void> playTestFile(std::string id);
    virtual Task<void> stopTestFile();
    virtual Task<void> playTestFile(std::string id, std::optional<double> from);
    virtual Task<void> seekTestFile(double seconds);
    virtual Task<std::optional<TestPlayerStatus>> testPlayerStatus();
    // The video that belongs to the test file; none when it has none.
    virtual Task<std::optional<TestFileMedia>> testFileMedia(std::string id);
};

using TestFilesControllerPtr = std::shared_ptr<TestFilesController>;

} // namespace kelvane
