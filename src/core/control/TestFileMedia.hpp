#pragma once

#include <filesystem>
#include <string>

namespace kelvane {

// The video of a test file, as the admin page's player fetches it.
struct TestFileMedia {
    std::filesystem::path url;
    // Sent as Content-Type, e.g. "video/mp4".
    std::string contentType;

    bool operator==(const TestFileMedia&) const = default;
};

} // namespace kelvane
