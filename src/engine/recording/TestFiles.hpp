#pragma once

// The catalogue of test files: recorded services (audio, or video whose sound is used) that
// the session replays instead of its live input. Four kinds of folder, the accepted file
// types, ids of the form "<folder>/<name>" and durations with a process-wide cache.
//
// Thread safety: every function may be called from any thread; the duration cache guards
// itself. Listing and durations read the disk (durations open the file once per version).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/AppSettings.hpp"

namespace kelvane {

struct TestFiles {
    TestFiles() = delete;

    struct Folder {
        // "ordner", "video", "daten" or "app".
        std::string id;
        std::string label;
        std::filesystem::path url;
    };

    struct File {
        std::string id;
        std::string name;
        std::string folder;
        std::filesystem::path url;
        std::optional<double> seconds;
        std::int64_t bytes = 0;
    };

    static bool isVideo(const std::filesystem::path& file);
    static bool isAccepted(const std::filesystem::path& file);

    // The folders of the settings ("ordner", "video" when set), the data folder's
    // "testdateien" and the shipped one when it exists, in this order.
    static std::vector<Folder> folders(const AppSettings& settings, const std::filesystem::path& dataDirectory,
                                       const std::optional<std::filesystem::path>& shipped);
    // Directly inside each folder, in a file manager's order per folder.
    static std::vector<File> files(const std::vector<Folder>& folders);
    // None for an id of more than 600 characters, with "..", or not of two pieces.
    static std::optional<File> file(std::string_view id, const std::vector<Folder>& folders);
    // The id of a file that lies directly in one of the folders.
    static std::optional<std::string> id(const std::filesystem::path& file, const std::vector<Folder>& folders);
    // Seconds of audio; none when the file cannot be read as media.
    static std::optional<double> duration(const std::filesystem::path& file);
    // "m:ss" below an hour, "h:mm:ss" from there.
    static std::string formatTime(double seconds);
};

} // namespace kelvane
